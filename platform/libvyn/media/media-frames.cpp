// Pictures of media sources: the file's video decoded in step with the source's media time.
#include "graphics-internal.hpp"
#include "image-scale.hpp"
#include "media-frames.hpp"
#include "pixel-convert.hpp"
#include "standin-internal.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace standin::graphics {

namespace {

// A 1080p frame converts in under a millisecond on one core, and waking more threads for each
// frame costs more CPU than they save; larger frames take a thread per 1080p of pixels.
int convertThreads(int w, int h)
{
	const double frames = double(w) * double(h) / (1920.0 * 1080.0);
	const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
	return int(std::clamp(std::ceil(frames - 0.05), 1.0, double(std::min(cores, 4))));
}

struct FrameFree {
	void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Y'CbCr matrices by AVColorSpace value, as red and blue weights.
bool matrixWeights(int space, double &kr, double &kb)
{
	switch (space) {
	case AVCOL_SPC_BT709:
		kr = 0.2126, kb = 0.0722;
		return true;
	case AVCOL_SPC_BT470BG:
	case AVCOL_SPC_SMPTE170M:
		kr = 0.299, kb = 0.114;
		return true;
	case AVCOL_SPC_FCC:
		kr = 0.30, kb = 0.11;
		return true;
	case AVCOL_SPC_SMPTE240M:
		kr = 0.212, kb = 0.087;
		return true;
	case AVCOL_SPC_BT2020_NCL:
		kr = 0.2627, kb = 0.0593;
		return true;
	default:
		return false;
	}
}

// Untagged HD video is BT.709, untagged SD BT.601.
int frameColourSpace(const AVFrame *frame)
{
	const int space = frame->colorspace;
	if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
		return frame->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
	return space;
}

bool fullRange(const AVFrame *frame)
{
	const auto pixels = AVPixelFormat(frame->format);
	return frame->color_range == AVCOL_RANGE_JPEG || pixels == AV_PIX_FMT_YUVJ420P ||
	       pixels == AV_PIX_FMT_YUVJ422P || pixels == AV_PIX_FMT_YUVJ444P;
}

// Any pixel format (8 or more bits, YUV or RGB, with or without alpha) into out, the frame's
// size, in the frame's own matrix and range, through libswscale on the machine's cores.
bool convertInto(PixelConverter &converter, AVFrame *wrap, const AVFrame *frame, QImage &out)
{
	const int w = frame->width, h = frame->height;
	const auto pixels = AVPixelFormat(frame->format);
	const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(pixels);
	if (w <= 0 || h <= 0 || !desc || out.width() != w || out.height() != h)
		return false;
	if (!converter.prepare(w, h, pixels, w, h, AV_PIX_FMT_RGB32, convertThreads(w, h)))
		return false;
	if (!(desc->flags & AV_PIX_FMT_FLAG_RGB))
		converter.setColours(frameColourSpace(frame), fullRange(frame), SWS_CS_DEFAULT, true);
	out.bits(); // a buffer of its own before it is written
	const bool ok = wrapImage(wrap, out) && converter.convert(frame, wrap);
	av_frame_unref(wrap);
	return ok;
}

// A decoded 4:2:0 frame left over the program: written at full size when something reads the
// program, converted straight at a view's size when a view shows it smaller.
class DeferredFrame : public DeferredPicture {
public:
	~DeferredFrame() override
	{
		av_frame_free(&frame);
		av_frame_free(&wrap);
	}

	// The picture of source, when it can be scaled straight; false otherwise.
	bool take(const AVFrame *source)
	{
		const auto pixels = AVPixelFormat(source->format);
		Yuv420 yuv;
		if ((pixels != AV_PIX_FMT_YUV420P && pixels != AV_PIX_FMT_YUVJ420P) || !frame || !wrap ||
		    !matrixWeights(frameColourSpace(source), yuv.kr, yuv.kb))
			return false;
		av_frame_unref(frame);
		if (av_frame_ref(frame, source) < 0)
			return false;
		for (int i = 0; i < 3; i++) {
			yuv.planes[i] = frame->data[i];
			yuv.strides[i] = frame->linesize[i];
		}
		yuv.width = frame->width;
		yuv.height = frame->height;
		yuv.fullRange = fullRange(frame);
		picture = yuv;
		return true;
	}

	void release() { av_frame_unref(frame); }

	bool scaleInto(QImage &image) override { return scaleYuv420Down(picture, image); }

protected:
	// A frame that cannot be converted leaves the program black, as under no picture.
	void write(QImage &image) override
	{
		if (!convertInto(converter, wrap, frame, image))
			image.fill(Qt::black);
	}

private:
	AVFrame *frame = av_frame_alloc();
	AVFrame *wrap = av_frame_alloc();
	PixelConverter converter;
	Yuv420 picture;
};

// One open file of one source. A thread of its own decodes a few frames ahead of the picture
// shown; the renderer takes the frame due at the source's media time and converts only that one,
// straight into the target where the picture would cover it.
class Decoder {
public:
	Decoder(uint64_t serial, std::string path) : serial(serial), path(std::move(path)) {}
	~Decoder()
	{
		{
			std::lock_guard guard(mutex);
			stopping = true;
		}
		wake.notify_all();
		if (thread.joinable())
			thread.join();
		// The frames hold the decoder's buffers: they go first.
		ahead.clear();
		spares.clear();
		shown.reset();
		av_frame_free(&target);
		av_packet_free(&packet);
		avcodec_free_context(&codec);
		avformat_close_input(&format);
	}
	Decoder(const Decoder &) = delete;
	Decoder &operator=(const Decoder &) = delete;

	bool start()
	{
		if (!open())
			return false;
		thread = std::thread([this] { run(); });
		return true;
	}

	// Draws the frame due at ms into the file (the last one not after it) over (0, 0)-(cx, cy);
	// nothing before the first.
	void draw(int64_t ms, float cx, float cy)
	{
		std::lock_guard drawing(drawMutex);
		if (!advanceTo(ms))
			return;
		const AVFrame *frame = shown.get();
		if (pictureId != shownId) {
			// A frame drawn again (paused, or in a second view) is converted once more, into a
			// picture of its own that later draws copy.
			QImage *covered = nullptr;
			if (straightId != shownId && frame->width == int(cx) && frame->height == int(cy) &&
			    drawsOpaque(frame)) {
				if (deferOver(frame, cx, cy)) {
					straightId = shownId;
					return;
				}
				covered = coveredTarget(cx, cy);
			}
			if (covered) {
				if (convert(frame, *covered, false)) {
					straightId = shownId;
					overwroteTarget();
				}
				return;
			}
			if (!convert(frame, picture, true))
				return;
			pictureId = shownId;
		}
		drawImage(picture, cx, cy);
	}

	const uint64_t serial;
	const std::string path;

private:
	struct Ahead {
		int64_t ms;
		FramePtr frame;
	};
	static constexpr size_t aheadFrames = 3;
	static constexpr size_t keptSpares = 5;

	bool open()
	{
		if (!target || avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
		    avformat_find_stream_info(format, nullptr) < 0)
			return false;
		const AVCodec *decoder = nullptr;
		stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
		if (stream < 0 || !decoder || !(codec = avcodec_alloc_context3(decoder)) ||
		    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
			return false;
		// One decoding thread keeps up with 1080p30 several times over; frame threads cost more
		// CPU than they save until the picture needs them: one per 1080p30 of pixels a second,
		// up to eight.
		const AVCodecParameters *par = format->streams[stream]->codecpar;
		const AVRational rate = av_guess_frame_rate(format, format->streams[stream], nullptr);
		const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
		const double load = double(par->width) * double(par->height) * fps / (1920.0 * 1080.0 * 30.0);
		codec->thread_count = int(std::clamp(std::ceil(load - 0.05), 1.0, 8.0));
		codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
		if (avcodec_open2(codec, decoder, nullptr) < 0)
			return false;
		timeBase = format->streams[stream]->time_base;
		const int64_t start = format->streams[stream]->start_time;
		startPts = start == AV_NOPTS_VALUE ? 0 : start;
		packet = av_packet_alloc();
		return packet;
	}

	// Takes the frames due at ms; false while there is none to show. Waits for the decoder when
	// it is behind, briefly while playing on.
	bool advanceTo(int64_t ms)
	{
		std::unique_lock guard(mutex);
		// Backwards, or far ahead: from the key frame before the time instead of decoding
		// everything in between.
		if ((shownMs >= 0 && ms < shownMs) || ms > shownMs + 2000) {
			if (shownMs >= 0 || ms > 0) {
				seekTo = ms;
				dropAhead();
				shownMs = -1;
				wake.notify_all();
			}
		}
		const bool steady = shownMs >= 0 && ms >= shownMs && ms - shownMs <= 100;
		bool waited = false;
		for (;;) {
			bool took = false;
			while (!ahead.empty() && ahead.front().ms <= ms) {
				if (shown)
					giveSpare(std::move(shown));
				shown = std::move(ahead.front().frame);
				shownMs = ahead.front().ms;
				shownId++;
				ahead.pop_front();
				took = true;
			}
			if (took)
				wake.notify_all();
			if (!ahead.empty() || ended || stopping)
				break;
			// Playing on, a decoder that falls behind the clock costs the frame a moment at most
			// and the last picture stays; a jump waits for its picture.
			if (steady) {
				if (waited)
					break;
				ready.wait_for(guard, std::chrono::milliseconds(5));
				waited = true;
				continue;
			}
			ready.wait(guard);
		}
		return shown != nullptr;
	}

	// Under mutex.
	void giveSpare(FramePtr frame)
	{
		av_frame_unref(frame.get());
		if (spares.size() < keptSpares)
			spares.push_back(std::move(frame));
	}

	FramePtr takeSpare()
	{
		if (spares.empty())
			return FramePtr(av_frame_alloc());
		FramePtr frame = std::move(spares.back());
		spares.pop_back();
		return frame;
	}

	// Under mutex: frames decoded before a seek are of no use after it.
	void dropAhead()
	{
		for (Ahead &frame : ahead)
			giveSpare(std::move(frame.frame));
		ahead.clear();
		ended = false;
		generation++;
	}

	void run()
	{
		std::unique_lock guard(mutex);
		while (!stopping) {
			if (seekTo) {
				const int64_t ms = *seekTo;
				seekTo.reset();
				guard.unlock();
				seek(ms);
				guard.lock();
				continue;
			}
			if (ended || ahead.size() >= aheadFrames) {
				wake.wait(guard);
				continue;
			}
			FramePtr frame = takeSpare();
			const uint64_t started = generation;
			guard.unlock();
			int64_t ms = 0;
			const bool got = frame && decodeNext(frame.get(), ms);
			guard.lock();
			if (started != generation || !got) {
				if (frame)
					giveSpare(std::move(frame));
				if (started != generation)
					continue;
				ended = true;
			} else {
				ahead.push_back({ms, std::move(frame)});
			}
			ready.notify_all();
		}
		ready.notify_all();
	}

	void seek(int64_t ms)
	{
		const int64_t at = startPts + av_rescale_q(ms, AVRational{1, 1000}, timeBase);
		av_seek_frame(format, stream, at, AVSEEK_FLAG_BACKWARD);
		avcodec_flush_buffers(codec);
		draining = false;
	}

	bool decodeNext(AVFrame *frame, int64_t &ms)
	{
		while (true) {
			const int got = avcodec_receive_frame(codec, frame);
			if (got == 0) {
				int64_t pts = frame->best_effort_timestamp;
				if (pts == AV_NOPTS_VALUE)
					pts = frame->pts == AV_NOPTS_VALUE ? startPts : frame->pts;
				ms = av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
				return true;
			}
			if (got != AVERROR(EAGAIN) || draining)
				return false;
			const int read = av_read_frame(format, packet);
			if (read < 0) {
				draining = true;
				avcodec_send_packet(codec, nullptr);
				continue;
			}
			if (packet->stream_index == stream)
				avcodec_send_packet(codec, packet);
			av_packet_unref(packet);
		}
	}

	// Leaves the frame over a target that takes deferred pictures, in one of two that take turns:
	// the program holds the last one until it is drawn again.
	bool deferOver(const AVFrame *frame, float cx, float cy)
	{
		for (std::shared_ptr<DeferredFrame> &slot : deferred) {
			if (!slot)
				slot = std::make_shared<DeferredFrame>();
			else if (slot.use_count() > 1)
				continue;
			if (slot->take(frame) && deferTarget(cx, cy, slot))
				return true;
			slot->release();
			return false;
		}
		return false;
	}

	// Y'CbCr and grey pictures convert to opaque pixels; RGB ones may carry padding or a
	// palette's alpha in the fourth byte.
	static bool drawsOpaque(const AVFrame *frame)
	{
		const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
		return desc && !(desc->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_RGB));
	}

	// The frame into out as convertInto does. A picture of its own (own) takes the frame's size
	// and format; otherwise out is a target of that size.
	bool convert(const AVFrame *frame, QImage &out, bool own)
	{
		const int w = frame->width, h = frame->height;
		const auto pixels = AVPixelFormat(frame->format);
		const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(pixels);
		if (w <= 0 || h <= 0 || !desc)
			return false;
		const bool alpha = desc->flags & AV_PIX_FMT_FLAG_ALPHA;
		if (own) {
			// Opaque pictures are written as RGB32, which draws as a copy instead of a blend;
			// others are premultiplied in place after.
			const QImage::Format wanted = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
			if (out.width() != w || out.height() != h || out.depth() != 32)
				out = QImage(w, h, wanted);
			else if (out.format() != wanted)
				out.reinterpretAsFormat(wanted);
		}
		const bool ok = convertInto(converter, target, frame, out);
		if (ok && own && alpha)
			out.convertTo(QImage::Format_ARGB32_Premultiplied);
		return ok;
	}

	// Decoder thread.
	AVFormatContext *format = nullptr;
	AVCodecContext *codec = nullptr;
	AVPacket *packet = nullptr;
	int stream = -1;
	AVRational timeBase{1, 1000};
	int64_t startPts = 0;
	bool draining = false;

	// Renderer, under drawMutex.
	std::mutex drawMutex;
	PixelConverter converter;
	AVFrame *target = av_frame_alloc(); // over the pixels being converted into
	QImage picture;
	uint64_t pictureId = 0;  // the shown frame the picture holds
	uint64_t straightId = 0; // the shown frame last written straight into a target
	std::shared_ptr<DeferredFrame> deferred[2];

	std::mutex mutex;
	std::condition_variable wake, ready;
	std::deque<Ahead> ahead;      // decoded, not due yet; oldest first
	std::vector<FramePtr> spares; // unreferenced, to decode into
	std::optional<int64_t> seekTo;
	uint64_t generation = 0;
	bool ended = false;
	bool stopping = false;
	FramePtr shown; // the renderer's, taken under mutex
	uint64_t shownId = 0;
	int64_t shownMs = -1;
	std::thread thread;
};

// Decoders by source; each one is used by one renderer at a time, as a source's picture is
// drawn once per frame.
std::mutex decodersMutex;
std::map<const vyn_source_t *, std::shared_ptr<Decoder>> decoders;

void resetDecoders()
{
	std::map<const vyn_source_t *, std::shared_ptr<Decoder>> gone;
	std::lock_guard guard(decodersMutex);
	gone.swap(decoders);
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetDecoders), true);

} // namespace

void renderMedia(vyn_source_t *source, float cx, float cy)
{
	const scenegraph::MediaPicture wanted = scenegraph::mediaPicture(source);
	std::shared_ptr<Decoder> decoder;
	std::shared_ptr<Decoder> gone; // its thread is joined outside the lock
	{
		std::lock_guard guard(decodersMutex);
		auto found = decoders.find(source);
		if (wanted.path.empty() || !wanted.shown) {
			if (found != decoders.end() && wanted.path.empty()) {
				gone = std::move(found->second);
				decoders.erase(found);
			}
			return;
		}
		// The serial tells a new source at a reused address from the one that opened the file.
		if (found != decoders.end() && found->second->serial == wanted.serial &&
		    found->second->path == wanted.path)
			decoder = found->second;
	}
	if (!decoder) {
		decoder = std::make_shared<Decoder>(wanted.serial, wanted.path);
		if (!decoder->start())
			return;
		std::map<const vyn_source_t *, std::shared_ptr<Decoder>> old;
		std::lock_guard guard(decodersMutex);
		// Decoders of sources gone stay until their address comes back; keep their number small.
		if (decoders.size() >= 16)
			old.swap(decoders);
		decoders[source] = decoder;
	}
	decoder->draw(wanted.timeMs, cx, cy);
}

} // namespace standin::graphics
