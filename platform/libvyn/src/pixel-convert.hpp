#pragma once

// Pixel conversions of the stand-in through libswscale: between two fixed shapes, the picture
// cut into slices that the machine's cores convert at once.

#include <QImage>

struct AVFrame;
struct SwsContext;

namespace standin {

class PixelConverter {
public:
	PixelConverter() = default;
	~PixelConverter();
	PixelConverter(const PixelConverter &) = delete;
	PixelConverter &operator=(const PixelConverter &) = delete;

	// Sets the conversion up again when a shape or format changed; false when libswscale
	// refuses it. Formats are AVPixelFormat values; threads 0 is one per core.
	bool prepare(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int threads = 0);
	// Y'CbCr matrices (AVColorSpace values) and ranges of source and destination.
	void setColours(int srcSpace, bool srcFull, int dstSpace, bool dstFull);
	// Both frames hold their buffers; dst is written.
	bool convert(const AVFrame *src, AVFrame *dst);

private:
	SwsContext *context = nullptr;
	int shape[7] = {};
};

// A libswscale context between two shapes with the given scaling flags (SWS_* values) and
// threads (0: one per core); null when libswscale refuses it.
SwsContext *makeSwsContext(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags,
			   int threads);

// Points frame at the image's pixels (native-endian ARGB, no copy); the frame is valid while
// the image keeps those pixels.
bool wrapImage(AVFrame *frame, const QImage &image);

} // namespace standin
