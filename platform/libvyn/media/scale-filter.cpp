// The scaling filter's libswscale half: the picture scaled to the size the filter asks for.
#include "filters/video-filter.hpp"
#include "pixel-convert.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QThread>

#include <string>

namespace standin::graphics {

namespace {

// Scaled into planes, then packed again: libswscale scales planar RGB in half the time of packed,
// to the same result.
struct ScaleState : FilterState {
	QImage out;
	SwsContext *context = nullptr, *pack = nullptr;
	AVFrame *from = av_frame_alloc(), *planes = av_frame_alloc(), *to = av_frame_alloc();
	int fromW = 0, fromH = 0, toW = 0, toH = 0, flags = 0;
	~ScaleState() override
	{
		sws_freeContext(context);
		sws_freeContext(pack);
		av_frame_free(&from);
		av_frame_free(&planes);
		av_frame_free(&to);
	}
};

void keepBuffer(void *, uint8_t *) {}

// The image as a frame of libswscale's, its pixels still the image's own.
bool wrap(AVFrame *frame, QImage &image)
{
	av_frame_unref(frame);
	frame->format = AV_PIX_FMT_BGRA;
	frame->width = image.width();
	frame->height = image.height();
	frame->data[0] = image.bits();
	frame->linesize[0] = int(image.bytesPerLine());
	frame->buf[0] = av_buffer_create(image.bits(), size_t(image.sizeInBytes()), keepBuffer, nullptr, 0);
	return frame->buf[0] != nullptr;
}

int swsFlags(const std::string &sampling)
{
	if (sampling == "point")
		return SWS_POINT;
	if (sampling == "bilinear")
		return SWS_BILINEAR;
	if (sampling == "lanczos")
		return SWS_LANCZOS;
	if (sampling == "area")
		return SWS_AREA;
	return SWS_BICUBIC;
}

SwsContext *makeContext(int fromW, int fromH, AVPixelFormat fromFormat, int toW, int toH, AVPixelFormat toFormat,
			int flags)
{
	return makeSwsContext(fromW, fromH, fromFormat, toW, toH, toFormat, flags,
			      std::max(1, QThread::idealThreadCount()));
}

// Premultiplied pixels scale like any others, so the picture goes through libswscale as it is.
} // namespace

std::shared_ptr<FilterState> makeScaler()
{
	return std::make_shared<ScaleState>();
}

QImage *scaleImage(FilterState *base, QImage *image, int cx, int cy, const std::string &sampling)
{
	auto *state = static_cast<ScaleState *>(base);
	const int flags = swsFlags(sampling);
	if (!state->context || state->fromW != image->width() || state->fromH != image->height() || state->toW != cx ||
	    state->toH != cy || state->flags != flags) {
		sws_freeContext(state->context);
		sws_freeContext(state->pack);
		state->context =
		    makeContext(image->width(), image->height(), AV_PIX_FMT_BGRA, cx, cy, AV_PIX_FMT_GBRAP, flags);
		state->pack = makeContext(cx, cy, AV_PIX_FMT_GBRAP, cx, cy, AV_PIX_FMT_BGRA, flags);
		av_frame_unref(state->planes);
		state->planes->format = AV_PIX_FMT_GBRAP;
		state->planes->width = cx;
		state->planes->height = cy;
		if (!state->context || !state->pack || av_frame_get_buffer(state->planes, 0) < 0) {
			sws_freeContext(state->context);
			sws_freeContext(state->pack);
			state->context = state->pack = nullptr;
		}
		state->fromW = image->width();
		state->fromH = image->height();
		state->toW = cx;
		state->toH = cy;
		state->flags = flags;
	}
	QImage &out = sized(state->out, cx, cy);
	if (!state->context) {
		out.fill(Qt::transparent);
		return &out;
	}
	// Through frames: that way libswscale uses its threads.
	if (!wrap(state->from, *image) || !wrap(state->to, out) ||
	    sws_scale_frame(state->context, state->planes, state->from) < 0 ||
	    sws_scale_frame(state->pack, state->to, state->planes) < 0)
		out.fill(Qt::transparent);
	av_frame_unref(state->from);
	av_frame_unref(state->to);
	return &out;
}

} // namespace standin::graphics
