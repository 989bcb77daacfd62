// Pictures of media sources: the file's video decoded in step with the source's media time.
#include "graphics-internal.hpp"
#include "image-scale.hpp"
#include "media-frames.hpp"
#include "media-input.hpp"
#include "pixel-convert.hpp"
#include "standin-internal.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "util/base.h"
#include "vyn-object.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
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

// One input of one source. A thread of its own opens it, then decodes a few frames ahead of the
// picture shown; the renderer takes the frame due at the source's media time and converts only
// that one, straight into the target where the picture would cover it. The renderer never waits
// on it beyond a moment: until the frame due is there, the last picture stays.
class Decoder {
public:
	Decoder(vyn_source_t *source, scenegraph::MediaInput input)
	    : input(std::move(input)), weak(vyn_source_get_weak_source(source))
	{
		interrupt.stop = &stopping;
		thread = std::thread([this] { run(); });
	}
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
		closeInput();
		av_frame_free(&target);
		vyn_weak_source_release(weak);
	}
	Decoder(const Decoder &) = delete;
	Decoder &operator=(const Decoder &) = delete;

	bool reads(const scenegraph::MediaInput &other) const
	{
		return input.serial == other.serial && input.generation == other.generation && input.path == other.path;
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

	// Whether the next draw at ms shows the frame due then (a test hook); asks for it when not.
	bool frameReady(int64_t ms)
	{
		std::lock_guard guard(mutex);
		if (stream < 0 || live)
			return false;
		seekFor(ms);
		wantMs = ms;
		// Frames that the one due at ms supersedes make room for the decoder.
		bool dropped = false;
		while (ahead.size() >= 2 && ahead[1].ms <= ms) {
			giveSpare(std::move(ahead.front().frame));
			ahead.pop_front();
			dropped = true;
		}
		if (dropped)
			wake.notify_all();
		const bool due = (shown && shownMs >= 0 && shownMs <= ms) || (!ahead.empty() && ahead.front().ms <= ms);
		const bool next = ended || (!ahead.empty() && ahead.back().ms > ms);
		return !seekTo && due && next;
	}

	// Whether a first draw would show a picture: the input was tried and, when it has video, the
	// frame due at the time it started at is decoded. A live input is not waited for.
	bool primed()
	{
		std::lock_guard guard(mutex);
		const bool decoded = ahead.size() >= 2 || (!ahead.empty() && ahead.back().ms >= wantMs);
		return tried && (stream < 0 || live || ended || shown || decoded);
	}

	const scenegraph::MediaInput input;

private:
	struct Ahead {
		int64_t ms;
		FramePtr frame;
	};
	static constexpr size_t aheadFrames = 3;
	static constexpr size_t keptSpares = 5;
	// A live input whose frames drift this far from the clock is followed from where it is.
	static constexpr int64_t liveSlackMs = 2000;

	// Opens the input, then plays it; a network input that cannot be opened or stops is opened
	// again after the source's delay, a local file is tried once.
	void run()
	{
		while (!stopping) {
			std::string error;
			const bool opened = open(error);
			report(opened, error);
			if (opened)
				startAtSourceTime();
			{
				std::lock_guard guard(mutex);
				tried = true;
			}
			if (opened) {
				const int failed = play();
				if (!failed)
					break;
				error = media::avErrorText(failed);
				report(false, error);
			}
			closeInput();
			if (input.local || stopping)
				break;
			blog(LOG_INFO, "Media input '%s' opens again in %d s", input.path.c_str(),
			     input.reconnectDelaySec);
			std::unique_lock guard(mutex);
			wake.wait_for(guard, std::chrono::seconds(input.reconnectDelaySec),
				      [this] { return stopping.load(); });
		}
		std::lock_guard guard(mutex);
		ready.notify_all();
	}

	// What opening gave, to the source when it is still there.
	void report(bool ok, const std::string &error)
	{
		scenegraph::MediaOpened opened;
		opened.ok = ok;
		opened.error = error;
		opened.durationMs = durationMs;
		opened.width = width;
		opened.height = height;
		if (vyn_source_t *source = vyn_weak_source_get_source(weak)) {
			scenegraph::mediaOpened(source, input.generation, opened);
			vyn_source_release(source);
		}
	}

	// A source shown again, or one that kept playing while hidden, is not at the file's start:
	// its first frames are decoded where it is, before anything draws them.
	void startAtSourceTime()
	{
		vyn_source_t *source = vyn_weak_source_get_source(weak);
		if (!source)
			return;
		const int64_t ms = scenegraph::mediaPicture(source).timeMs;
		vyn_source_release(source);
		std::lock_guard guard(mutex);
		if (stream < 0 || live || ms <= 0 || shownMs >= 0 || seekTo)
			return;
		seekTo = ms;
		seekedMs = ms;
		wantMs = ms;
	}

	bool open(std::string &error)
	{
		if (!target || !media::openInput(format, input.path, input.local, interrupt, error))
			return false;
		durationMs = format->duration != AV_NOPTS_VALUE && format->duration > 0
				 ? format->duration / (AV_TIME_BASE / 1000)
				 : 0;
		const AVCodec *decoder = nullptr;
		const int found = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
		if (found < 0) {
			// Sound alone has nothing to draw.
			if (av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0)
				return true;
			error = "it holds neither video nor sound";
			return false;
		}
		const AVCodecParameters *par = format->streams[found]->codecpar;
		if (!decoder) {
			error = std::string("no decoder for its video (") + avcodec_get_name(par->codec_id) + ")";
			return false;
		}
		int result = AVERROR(ENOMEM);
		if (!(codec = avcodec_alloc_context3(decoder)) ||
		    (result = avcodec_parameters_to_context(codec, par)) < 0) {
			error = "its video decoder does not open: " + media::avErrorText(result);
			return false;
		}
		// One decoding thread keeps up with 1080p30 several times over; frame threads cost more
		// CPU than they save until the picture needs them: one per 1080p30 of pixels a second,
		// up to eight.
		const AVRational rate = av_guess_frame_rate(format, format->streams[found], nullptr);
		const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
		const double load = double(par->width) * double(par->height) * fps / (1920.0 * 1080.0 * 30.0);
		codec->thread_count = int(std::clamp(std::ceil(load - 0.05), 1.0, 8.0));
		codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
		if ((result = avcodec_open2(codec, decoder, nullptr)) < 0) {
			error = "its video decoder does not open: " + media::avErrorText(result);
			return false;
		}
		if (!(packet = av_packet_alloc())) {
			error = media::avErrorText(AVERROR(ENOMEM));
			return false;
		}
		width = par->width;
		height = par->height;
		timeBase = format->streams[found]->time_base;
		const int64_t start = format->streams[found]->start_time;
		startPts = start == AV_NOPTS_VALUE ? 0 : start;
		std::lock_guard guard(mutex);
		stream = found;
		live = !input.local && durationMs <= 0;
		liveOffset.reset();
		seekedMs = -1;
		return true;
	}

	void closeInput()
	{
		{
			std::lock_guard guard(mutex);
			dropAhead();
			stream = -1;
		}
		av_packet_free(&packet);
		avcodec_free_context(&codec);
		avformat_close_input(&format);
		draining = false;
	}

	// Takes the frames due at ms; false while there is none to show. Gives a decoder that is
	// behind a moment while playing on, never more.
	bool advanceTo(int64_t ms)
	{
		std::unique_lock guard(mutex);
		if (stream < 0)
			return shown != nullptr;
		if (live) {
			// A live input's own times run beside the source's clock from its first frame on.
			if (!ahead.empty() &&
			    (!liveOffset || std::abs(ahead.front().ms - *liveOffset - ms) > liveSlackMs))
				liveOffset = ahead.front().ms - ms;
			ms += liveOffset.value_or(0);
		} else {
			seekFor(ms);
		}
		wantMs = ms;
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
			if (!ahead.empty() || ended || stopping || !steady || waited)
				break;
			ready.wait_for(guard, std::chrono::milliseconds(5));
			waited = true;
		}
		return shown != nullptr;
	}

	// Under mutex. Backwards, or far ahead: from the key frame before the time instead of
	// decoding everything in between.
	void seekFor(int64_t ms)
	{
		// Until a frame of a seek is shown, the decoder is on its way to the seek's time.
		const int64_t at = shownMs >= 0 ? shownMs : seekedMs;
		if (((at >= 0 && ms < at) || ms > at + 2000) && (at >= 0 || ms > 0)) {
			seekTo = ms;
			seekedMs = ms;
			dropAhead();
			shownMs = -1;
			wake.notify_all();
		}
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

	// Decodes until stopped (0) or, for a network input, until it fails or a live one ends
	// (FFmpeg's error). A file that gives no picture at all says so once.
	int play()
	{
		std::unique_lock guard(mutex);
		if (stream < 0) {
			wake.wait(guard, [this] { return stopping.load(); });
			return 0;
		}
		bool decodedAny = false, toldUndecodable = false;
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
			const int got = frame ? decodeNext(frame.get(), ms) : AVERROR(ENOMEM);
			guard.lock();
			if (started != generation || got < 0) {
				if (frame)
					giveSpare(std::move(frame));
				if (started != generation)
					continue;
				if (stopping)
					break;
				if (!input.local && (live || got != AVERROR_EOF))
					return got;
				ended = true;
				if (!decodedAny && !toldUndecodable) {
					toldUndecodable = true;
					const int cause = decodeError < 0 ? decodeError : got;
					guard.unlock();
					report(false, "no picture could be decoded: " + media::avErrorText(cause));
					guard.lock();
				}
			} else if (!ahead.empty() && ahead.back().ms <= wantMs && ms <= wantMs) {
				// Both due already: only the later one would be shown.
				decodedAny = true;
				giveSpare(std::move(ahead.back().frame));
				ahead.back() = {ms, std::move(frame)};
			} else {
				decodedAny = true;
				ahead.push_back({ms, std::move(frame)});
			}
			ready.notify_all();
		}
		ready.notify_all();
		return 0;
	}

	void seek(int64_t ms)
	{
		const int64_t at = startPts + av_rescale_q(ms, AVRational{1, 1000}, timeBase);
		av_seek_frame(format, stream, at, AVSEEK_FLAG_BACKWARD);
		avcodec_flush_buffers(codec);
		draining = false;
	}

	// 0 with the next frame; FFmpeg's error otherwise (AVERROR_EOF at the end).
	int decodeNext(AVFrame *frame, int64_t &ms)
	{
		while (true) {
			const int got = avcodec_receive_frame(codec, frame);
			if (got == 0) {
				int64_t pts = frame->best_effort_timestamp;
				if (pts == AV_NOPTS_VALUE)
					pts = frame->pts == AV_NOPTS_VALUE ? startPts : frame->pts;
				ms = av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
				return 0;
			}
			if (got != AVERROR(EAGAIN) || draining)
				return got;
			const int read = av_read_frame(format, packet);
			if (read < 0) {
				if (read != AVERROR_EOF && !input.local)
					return read;
				draining = true;
				avcodec_send_packet(codec, nullptr);
				continue;
			}
			if (packet->stream_index == stream) {
				const int sent = avcodec_send_packet(codec, packet);
				if (sent < 0 && sent != AVERROR(EAGAIN))
					decodeError = sent;
			}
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

	vyn_weak_source_t *const weak;
	std::atomic<bool> stopping{false}; // set under mutex too, for the waits
	media::InputInterrupt interrupt;

	// Decoder thread.
	AVFormatContext *format = nullptr;
	AVCodecContext *codec = nullptr;
	AVPacket *packet = nullptr;
	AVRational timeBase{1, 1000};
	int64_t startPts = 0;
	int64_t durationMs = 0;
	int width = 0, height = 0;
	bool draining = false;
	int decodeError = 0; // the last packet the decoder refused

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
	int stream = -1; // the video stream; -1 until open, or without video
	bool live = false;
	bool tried = false;                // the input was opened, or failed to
	std::optional<int64_t> liveOffset; // a live input's time at the source's time 0
	std::deque<Ahead> ahead;           // decoded, not due yet; oldest first
	std::vector<FramePtr> spares;      // unreferenced, to decode into
	std::optional<int64_t> seekTo;
	int64_t seekedMs = -1; // the time of the last seek
	int64_t wantMs = -1;   // the time last drawn, in the file's time
	uint64_t generation = 0;
	bool ended = false;
	FramePtr shown; // the renderer's, taken under mutex
	uint64_t shownId = 0;
	int64_t shownMs = -1;
	std::thread thread;
};

// The decoders of the sources shown, and of sources drawn without being shown (a stinger's
// file) until they have not been drawn for a while. Decoders end on a thread of their own, once
// no renderer holds them, so that no caller waits for a decoder's thread or its input.
class Decoders {
public:
	// The decoder of what the source reads, made when there is none.
	std::shared_ptr<Decoder> forDrawing(vyn_source_t *source, const scenegraph::MediaInput &input)
	{
		std::lock_guard guard(mutex);
		Entry &entry = entryFor(source, input);
		entry.drawn = Clock::now();
		return entry.decoder;
	}

	void want(vyn_source_t *source, bool wanted)
	{
		if (!wanted) {
			std::lock_guard guard(mutex);
			auto found = bySource.find(source);
			if (found != bySource.end()) {
				end(std::move(found->second.decoder));
				bySource.erase(found);
			}
			return;
		}
		const scenegraph::MediaInput input = scenegraph::mediaInput(source);
		std::lock_guard guard(mutex);
		if (!input.path.empty())
			entryFor(source, input).wanted = true;
	}

	// Every decoder ended before this returns; the keeper stops too.
	void stopAll()
	{
		std::vector<std::shared_ptr<Decoder>> gone;
		std::thread keeping;
		{
			std::lock_guard guard(mutex);
			for (auto &[source, entry] : bySource)
				gone.push_back(std::move(entry.decoder));
			bySource.clear();
			for (auto &decoder : ending)
				gone.push_back(std::move(decoder));
			ending.clear();
			stopping = true;
			keeping = std::move(keeper);
		}
		wake.notify_all();
		if (keeping.joinable())
			keeping.join();
		gone.clear();
		std::lock_guard guard(mutex);
		stopping = false;
	}

	// A shown source whose decoder is not made yet is about to have one.
	bool primed(vyn_source_t *source, const scenegraph::MediaInput &input)
	{
		std::shared_ptr<Decoder> decoder;
		{
			std::lock_guard guard(mutex);
			auto found = bySource.find(source);
			if (found == bySource.end() || !found->second.decoder->reads(input))
				return false;
			decoder = found->second.decoder;
		}
		return decoder->primed();
	}

	size_t count()
	{
		std::lock_guard guard(mutex);
		return bySource.size();
	}

private:
	using Clock = std::chrono::steady_clock;
	// A decoder of a source drawn without being shown ends this long after its last draw.
	static constexpr auto unusedFor = std::chrono::seconds(2);

	struct Entry {
		std::shared_ptr<Decoder> decoder;
		bool wanted = false;
		Clock::time_point drawn;
	};

	// Under mutex. The serial tells a new source at a reused address from the one that opened
	// the input.
	Entry &entryFor(vyn_source_t *source, const scenegraph::MediaInput &input)
	{
		Entry &entry = bySource[source];
		if (entry.decoder && entry.decoder->reads(input))
			return entry;
		end(std::move(entry.decoder));
		entry = Entry{std::make_shared<Decoder>(source, input), false, Clock::now()};
		startKeeper();
		return entry;
	}

	// Under mutex.
	void end(std::shared_ptr<Decoder> decoder)
	{
		if (!decoder)
			return;
		ending.push_back(std::move(decoder));
		startKeeper();
		wake.notify_all();
	}

	void startKeeper()
	{
		if (!keeper.joinable() && !stopping)
			keeper = std::thread([this] { keep(); });
	}

	void keep()
	{
		std::unique_lock guard(mutex);
		while (!stopping) {
			for (auto it = bySource.begin(); it != bySource.end();) {
				if (!it->second.wanted && Clock::now() - it->second.drawn > unusedFor) {
					ending.push_back(std::move(it->second.decoder));
					it = bySource.erase(it);
				} else {
					++it;
				}
			}
			// A decoder a renderer still holds ends on a later round.
			std::vector<std::shared_ptr<Decoder>> done;
			for (auto it = ending.begin(); it != ending.end();) {
				if (it->use_count() == 1) {
					done.push_back(std::move(*it));
					it = ending.erase(it);
				} else {
					++it;
				}
			}
			if (!done.empty()) {
				guard.unlock();
				done.clear();
				guard.lock();
				continue;
			}
			wake.wait_for(guard,
				      ending.empty() ? std::chrono::milliseconds(500) : std::chrono::milliseconds(20));
		}
	}

	std::mutex mutex;
	std::condition_variable wake;
	std::unordered_map<const vyn_source_t *, Entry> bySource;
	std::vector<std::shared_ptr<Decoder>> ending;
	std::thread keeper;
	bool stopping = false;
};

Decoders &decoders()
{
	// Never destroyed: sources may still go while the process exits.
	static auto *all = new Decoders;
	return *all;
}

void stopDecoders()
{
	decoders().stopAll();
}

[[maybe_unused]] const bool registered =
    (standin::addResetHook(stopDecoders), standin::addShutdownHook(stopDecoders), true);

} // namespace

void renderMedia(vyn_source_t *source, float cx, float cy)
{
	const scenegraph::MediaPicture wanted = scenegraph::mediaPicture(source);
	if (wanted.input.path.empty() || !wanted.shown)
		return;
	decoders().forDrawing(source, wanted.input)->draw(wanted.timeMs, cx, cy);
}

bool mediaFrameReady(vyn_source_t *source)
{
	const scenegraph::MediaPicture wanted = scenegraph::mediaPicture(source);
	return !wanted.input.path.empty() && decoders().forDrawing(source, wanted.input)->frameReady(wanted.timeMs);
}

void mediaWanted(vyn_source_t *source, bool wanted)
{
	decoders().want(source, wanted);
}

bool mediaPrimed(vyn_source_t *source)
{
	const scenegraph::MediaPicture wanted = scenegraph::mediaPicture(source);
	return wanted.input.path.empty() || !wanted.shown || decoders().primed(source, wanted.input);
}

} // namespace standin::graphics
