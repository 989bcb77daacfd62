// Pictures of media sources: the file's video decoded in step with the source's media time.
#include "graphics-internal.hpp"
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

// One open file of one source. A thread of its own decodes a few frames ahead of the picture
// shown and converts them; the renderer takes the frame due at the source's media time.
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
		av_frame_free(&target);
		av_frame_free(&pending);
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

	// The frame due at ms into the file (the last one not after it); null before the first.
	// Waits for the decoder when it is behind, briefly while playing on.
	QImage frameAt(int64_t ms)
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
				if (!shown.isNull() && spares.size() < 4)
					spares.push_back(std::move(shown));
				shown = std::move(ahead.front().image);
				shownMs = ahead.front().ms;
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
		return shown;
	}

	const uint64_t serial;
	const std::string path;

private:
	struct Ahead {
		int64_t ms;
		QImage image;
	};
	static constexpr size_t aheadFrames = 3;

	bool open()
	{
		if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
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
		pending = av_frame_alloc();
		return packet && pending && target;
	}

	// Under mutex: frames decoded before a seek are of no use after it.
	void dropAhead()
	{
		for (Ahead &frame : ahead)
			if (spares.size() < 4)
				spares.push_back(std::move(frame.image));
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
			QImage image;
			// The oldest spare: the newest may still be on its way to a view.
			if (!spares.empty()) {
				image = std::move(spares.front());
				spares.erase(spares.begin());
			}
			const uint64_t started = generation;
			guard.unlock();
			const bool got = decodeNext();
			if (got)
				convert(pending, image);
			guard.lock();
			if (started != generation)
				continue;
			if (got && !image.isNull())
				ahead.push_back({pendingMs, std::move(image)});
			else if (!got)
				ended = true;
			ready.notify_all();
		}
		ready.notify_all();
	}

	void seek(int64_t ms)
	{
		const int64_t target = startPts + av_rescale_q(ms, AVRational{1, 1000}, timeBase);
		av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD);
		avcodec_flush_buffers(codec);
		draining = false;
	}

	bool decodeNext()
	{
		while (true) {
			const int got = avcodec_receive_frame(codec, pending);
			if (got == 0) {
				int64_t pts = pending->best_effort_timestamp;
				if (pts == AV_NOPTS_VALUE)
					pts = pending->pts == AV_NOPTS_VALUE ? startPts : pending->pts;
				pendingMs = av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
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

	// Any pixel format (8 or more bits, YUV or RGB, with or without alpha) into the picture, in
	// the frame's own matrix and range, through libswscale on the machine's cores.
	void convert(const AVFrame *frame, QImage &image)
	{
		const int w = frame->width, h = frame->height;
		const auto format = AVPixelFormat(frame->format);
		const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
		if (w <= 0 || h <= 0 || !desc)
			return;
		const bool alpha = desc->flags & AV_PIX_FMT_FLAG_ALPHA;
		if (!converter.prepare(w, h, format, w, h, AV_PIX_FMT_RGB32))
			return;
		if (!(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
			const bool full = frame->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
					  format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
			// Untagged HD video is BT.709, untagged SD BT.601.
			int space = frame->colorspace;
			if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
				space = h >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
			converter.setColours(space, full, SWS_CS_DEFAULT, true);
		}
		// Opaque pictures are written in place as RGB32, which draws as a copy instead of a
		// blend; others are premultiplied after.
		QImage &out = alpha ? straight : image;
		const QImage::Format outFormat = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
		if (out.width() != w || out.height() != h || out.format() != outFormat)
			out = QImage(w, h, outFormat);
		out.bits(); // a buffer of its own before it is written
		const bool ok = wrapImage(target, out) && converter.convert(frame, target);
		av_frame_unref(target);
		if (!ok)
			return;
		if (alpha)
			image = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
	}

	// Decoder thread.
	AVFormatContext *format = nullptr;
	AVCodecContext *codec = nullptr;
	AVPacket *packet = nullptr;
	AVFrame *pending = nullptr;
	int stream = -1;
	AVRational timeBase{1, 1000};
	int64_t startPts = 0;
	int64_t pendingMs = 0;
	bool draining = false;
	QImage straight;
	PixelConverter converter;
	AVFrame *target = av_frame_alloc(); // over the picture being converted into

	std::mutex mutex;
	std::condition_variable wake, ready;
	std::deque<Ahead> ahead;    // decoded, not due yet; oldest first
	std::vector<QImage> spares; // buffers to decode into
	std::optional<int64_t> seekTo;
	uint64_t generation = 0;
	bool ended = false;
	bool stopping = false;
	QImage shown;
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
	const QImage image = decoder->frameAt(wanted.timeMs);
	if (!image.isNull())
		drawImage(image, cx, cy);
}

} // namespace standin::graphics
