#pragma once

#include <QImage>

#include <cstdint>

namespace standin::graphics {

// Scales src into dst, at most the size of src each way, smoothed (bilinear at pixel centres).
// Both RGB32 or both premultiplied ARGB32; false, with dst untouched, for other formats or sizes.
bool scaleDown(const QImage &src, QImage &dst);

// A planar 4:2:0 Y'CbCr picture of 8-bit samples, chroma sited between its luma samples, with
// its matrix's red and blue weights and its range.
struct Yuv420 {
	const uint8_t *planes[3] = {};
	int strides[3] = {};
	int width = 0, height = 0;
	double kr = 0.0, kb = 0.0;
	bool fullRange = false;
};

// Converts src to RGB at dst's size (RGB32, at most src's size each way) in one pass: what
// scaleDown gives for src converted at full size, within a level or two. False, with dst
// untouched, for other formats or sizes.
bool scaleYuv420Down(const Yuv420 &src, QImage &dst);

// The vector instructions the scaler may use. Each is used where the processor has it and the
// mask allows it, so the plain paths can be run on any machine.
enum ScalerFeature : unsigned {
	ScalerSse2 = 1u << 0,
	ScalerSsse3 = 1u << 1,
};
// What the scaler uses now: the processor's features within the mask.
unsigned scalerFeatures();
// All by default; takes effect from the next row scaled.
void setScalerFeatures(unsigned mask);

} // namespace standin::graphics
