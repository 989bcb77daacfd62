// The scaling filter's libswscale half: the picture scaled to the size the filter asks for.
#include "filters/video-filter.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QThread>

#include <string>

namespace standin::graphics {

namespace {

struct ScaleState : FilterState {
	QImage out;
	SwsContext *context = nullptr;
	AVFrame *from = av_frame_alloc(), *to = av_frame_alloc();
	int fromW = 0, fromH = 0, toW = 0, toH = 0, flags = 0;
	~ScaleState() override
	{
		sws_freeContext(context);
		av_frame_free(&from);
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
		state->context = sws_alloc_context();
		av_opt_set_int(state->context, "srcw", image->width(), 0);
		av_opt_set_int(state->context, "srch", image->height(), 0);
		av_opt_set_int(state->context, "src_format", AV_PIX_FMT_BGRA, 0);
		av_opt_set_int(state->context, "dstw", cx, 0);
		av_opt_set_int(state->context, "dsth", cy, 0);
		av_opt_set_int(state->context, "dst_format", AV_PIX_FMT_BGRA, 0);
		av_opt_set_int(state->context, "sws_flags", flags, 0);
		av_opt_set_int(state->context, "threads", std::max(1, QThread::idealThreadCount()), 0);
		if (sws_init_context(state->context, nullptr, nullptr) < 0) {
			sws_freeContext(state->context);
			state->context = nullptr;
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
	    sws_scale_frame(state->context, state->to, state->from) < 0)
		out.fill(Qt::transparent);
	av_frame_unref(state->from);
	av_frame_unref(state->to);
	return &out;
}

} // namespace standin::graphics
