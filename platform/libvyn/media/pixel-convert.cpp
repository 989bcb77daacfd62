// Pixel conversions through libswscale, sliced over the machine's cores.
#include "pixel-convert.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace standin {

// Converts frames between sizes and pixel formats with a cached scaler context.
// PixelConverter::prepare rebuilds the context when one of its seven shape values changes,
// setColours adjusts it and convert runs it. A rebuild loses the colour details, so setColours
// belongs after prepare. wrapImage presents an image's pixels as a frame.
SwsContext *makeSwsContext(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags, int threads)
{
	SwsContext *context = sws_alloc_context();
	if (!context)
		return nullptr;
	av_opt_set_int(context, "srcw", srcW, 0);
	av_opt_set_int(context, "srch", srcH, 0);
	av_opt_set_int(context, "src_format", srcFormat, 0);
	av_opt_set_int(context, "dstw", dstW, 0);
	av_opt_set_int(context, "dsth", dstH, 0);
	av_opt_set_int(context, "dst_format", dstFormat, 0);
	av_opt_set_int(context, "sws_flags", flags, 0);
	av_opt_set_int(context, "threads", threads, 0);
	// The options must be set before this call, which builds the scaler from them.
	if (sws_init_context(context, nullptr, nullptr) < 0) {
		sws_freeContext(context);
		return nullptr;
	}
	return context;
}

PixelConverter::~PixelConverter()
{
	sws_freeContext(context);
}

bool PixelConverter::prepare(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int threads)
{
	const int wanted[7] = {srcW, srcH, srcFormat, dstW, dstH, dstFormat, threads};
	// After a failed build the context is null, so the same shape is tried again.
	if (context && std::equal(wanted, wanted + 7, shape))
		return true;
	sws_freeContext(context);
	std::copy(wanted, wanted + 7, shape);
	context = makeSwsContext(srcW, srcH, srcFormat, dstW, dstH, dstFormat, SWS_BILINEAR, threads);
	return context != nullptr;
}

void PixelConverter::setColours(int srcSpace, bool srcFull, int dstSpace, bool dstFull)
{
	// The last three values are neutral: brightness 0, then contrast and saturation at 1.0 in
	// 16.16 fixed point, which is 65536.
	if (context)
		sws_setColorspaceDetails(context, sws_getCoefficients(srcSpace), srcFull ? 1 : 0,
					 sws_getCoefficients(dstSpace), dstFull ? 1 : 0, 0, 1 << 16, 1 << 16);
}

bool PixelConverter::convert(const AVFrame *src, AVFrame *dst)
{
	return context && sws_scale_frame(context, dst, src) >= 0;
}

// The image must outlive every use of the frame and hold 32-bit 0xAARRGGBB pixels, the layout the
// frame declares.
bool wrapImage(AVFrame *frame, const QImage &image)
{
	av_frame_unref(frame);
	// The image owns the pixels; the reference only lets libswscale share them without a copy.
	frame->buf[0] = av_buffer_create(
	    const_cast<uint8_t *>(image.constBits()), size_t(image.sizeInBytes()), [](void *, uint8_t *) {}, nullptr,
	    0);
	if (!frame->buf[0])
		return false;
	frame->format = AV_PIX_FMT_RGB32;
	frame->width = image.width();
	frame->height = image.height();
	frame->data[0] = frame->buf[0]->data;
	frame->linesize[0] = int(image.bytesPerLine());
	return true;
}

} // namespace standin
