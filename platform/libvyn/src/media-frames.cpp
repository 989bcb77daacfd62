// Pictures of media sources: the file's video decoded in step with the source's media time.
#include "graphics-internal.hpp"
#include "media-frames.hpp"
#include "standin-internal.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>

#include <map>
#include <memory>
#include <string>

namespace standin::graphics {

namespace {

// One open file of one source; lives under the graphics lock.
class Decoder {
public:
	Decoder(uint64_t serial, std::string path) : serial(serial), path(std::move(path)) {}
	~Decoder()
	{
		// These calls accept a null pointer, so a decoder whose open stopped halfway is released
		// by the same steps.
		av_frame_free(&pending);
		av_frame_free(&shown);
		av_packet_free(&packet);
		avcodec_free_context(&codec);
		avformat_close_input(&format);
	}
	Decoder(const Decoder &) = delete;
	Decoder &operator=(const Decoder &) = delete;

	// Must succeed before frameAt is called. On failure, whatever was already opened stays in the
	// members for the destructor.
	bool open()
	{
		if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
		    avformat_find_stream_info(format, nullptr) < 0)
			return false;
		const AVCodec *decoder = nullptr;
		stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
		if (stream < 0 || !decoder || !(codec = avcodec_alloc_context3(decoder)) ||
		    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
		    avcodec_open2(codec, decoder, nullptr) < 0)
			return false;
		timeBase = format->streams[stream]->time_base;
		const int64_t start = format->streams[stream]->start_time;
		// Media time counts from the stream's own start: if its first timestamp is 90000 in units
		// of 1/90000 s, that frame is due at 0 ms, not at 1000.
		startPts = start == AV_NOPTS_VALUE ? 0 : start;
		packet = av_packet_alloc();
		pending = av_frame_alloc();
		shown = av_frame_alloc();
		return packet && pending && shown;
	}

	// The frame due at ms into the file (the last one not after it); null before the first.
	const QImage *frameAt(int64_t ms)
	{
		// Backwards, or far ahead: from the key frame before the time instead of decoding
		// everything in between.
		if ((shownMs >= 0 && ms < shownMs) || ms > shownMs + 2000) {
			if (shownMs >= 0 || ms > 0)
				seek(ms);
		}
		bool changed = false;
		// Takes every frame already due and keeps the first later one in pending for a coming
		// call. With frames at 0, 33, 67 and 100 ms and ms = 70, shown ends as the frame at 67 and
		// the one at 100 waits.
		while (true) {
			if (!hasPending && !decodeNext())
				break;
			if (pendingMs > ms)
				break;
			// av_frame_move_ref overwrites its target without releasing it, so the old buffers
			// must go first.
			av_frame_unref(shown);
			av_frame_move_ref(shown, pending);
			shownMs = pendingMs;
			hasPending = false;
			changed = true;
		}
		// Frames passed over on the way are decoded but not converted; only the last one due costs
		// the pixel work.
		if (changed)
			convert();
		return image.isNull() ? nullptr : &image;
	}

	const uint64_t serial;
	const std::string path;

private:
	void seek(int64_t ms)
	{
		// 5000 ms in a 1/90000 time base is 450000, added to the stream's start. The backward flag
		// lands on a key frame at or before it, and frameAt decodes forward from there.
		const int64_t target = startPts + av_rescale_q(ms, AVRational{1, 1000}, timeBase);
		av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD);
		// Drops frames from the old position and lets a codec that was already drained take
		// packets again.
		avcodec_flush_buffers(codec);
		hasPending = false;
		draining = false;
		// The picture in image is kept, so it is still returned if nothing can be decoded after
		// the seek.
		shownMs = -1;
	}

	// Fills pending with the next frame in output order, feeding packets until the codec gives
	// one. False means the end of the stream or a decoding error.
	bool decodeNext()
	{
		while (true) {
			const int got = avcodec_receive_frame(codec, pending);
			if (got == 0) {
				int64_t pts = pending->best_effort_timestamp;
				if (pts == AV_NOPTS_VALUE)
					pts = pending->pts == AV_NOPTS_VALUE ? startPts : pending->pts;
				// In a 1/90000 time base, 3003 ticks past the start become 33 ms, rounded to the
				// nearest.
				pendingMs = av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000});
				hasPending = true;
				return true;
			}
			if (got != AVERROR(EAGAIN) || draining)
				return false;
			const int read = av_read_frame(format, packet);
			if (read < 0) {
				draining = true;
				// A null packet tells the codec that the input has ended; the frames it held back
				// for reordering then come out of the next receive calls.
				avcodec_send_packet(codec, nullptr);
				continue;
			}
			if (packet->stream_index == stream)
				avcodec_send_packet(codec, packet);
			// Sending does not take over the packet's reference, so it is dropped here, as are
			// packets of other streams.
			av_packet_unref(packet);
		}
	}

	// 8-bit YUV (planar or interleaved chroma) and RGB frames into the picture.
	void convert()
	{
		const int w = shown->width, h = shown->height;
		const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(shown->format));
		// Palette, grey and deeper formats are left out: the code below reads one byte per
		// component. The earlier picture then stays.
		if (w <= 0 || h <= 0 || !desc || desc->nb_components < 3 || (desc->flags & AV_PIX_FMT_FLAG_PAL) ||
		    desc->comp[0].depth != 8 || desc->comp[1].depth != 8 || desc->comp[2].depth != 8)
			return;
		if (image.width() != w || image.height() != h)
			image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
		const bool rgb = desc->flags & AV_PIX_FMT_FLAG_RGB;
		const bool full = shown->color_range == AVCOL_RANGE_JPEG || shown->format == AV_PIX_FMT_YUVJ420P ||
				  shown->format == AV_PIX_FMT_YUVJ422P || shown->format == AV_PIX_FMT_YUVJ444P;
		// Without a stated matrix, the height decides: 720 lines or more count as BT.709.
		const bool hd =
		    shown->colorspace == AVCOL_SPC_BT709 || (shown->colorspace == AVCOL_SPC_UNSPECIFIED && h >= 720);
		// Y'CbCr to R'G'B' for the frame's matrix and range.
		const float kr = hd ? 0.2126f : 0.299f, kb = hd ? 0.0722f : 0.114f, kg = 1.0f - kr - kb;
		// In limited range, luma 235 becomes (235 - 16) * 255 / 219 = 255, and chroma 240 becomes
		// 112 * 255 / 224 = 127.5.
		const float yScale = full ? 1.0f : 255.0f / 219.0f, cScale = full ? 1.0f : 255.0f / 224.0f;
		const float yOffset = full ? 0.0f : 16.0f;
		auto sample = [this, desc](int c, int x, int y) {
			const AVComponentDescriptor &comp = desc->comp[c];
			const bool chroma = c == 1 || c == 2;
			// Chroma planes may be smaller: in 4:2:0, pixels 4 and 5 both read chroma column 2,
			// without smoothing.
			const int cx = chroma && !(desc->flags & AV_PIX_FMT_FLAG_RGB) ? x >> desc->log2_chroma_w : x;
			const int cy = chroma && !(desc->flags & AV_PIX_FMT_FLAG_RGB) ? y >> desc->log2_chroma_h : y;
			return float(shown->data[comp.plane][ptrdiff_t(cy) * shown->linesize[comp.plane] +
							     cx * comp.step + comp.offset]);
		};
		auto clamp = [](float v) { return uint32_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
		for (int y = 0; y < h; y++) {
			auto *line = reinterpret_cast<uint32_t *>(image.scanLine(y));
			for (int x = 0; x < w; x++) {
				float r, g, b;
				if (rgb) {
					r = sample(0, x, y);
					g = sample(1, x, y);
					b = sample(2, x, y);
				} else {
					const float luma = (sample(0, x, y) - yOffset) * yScale;
					const float cb = (sample(1, x, y) - 128.0f) * cScale;
					const float cr = (sample(2, x, y) - 128.0f) * cScale;
					r = luma + 2.0f * (1.0f - kr) * cr;
					b = luma + 2.0f * (1.0f - kb) * cb;
					// Solves luma = kr * r + kg * g + kb * b for green, so r and b must still be
					// unclamped here.
					g = (luma - kr * r - kb * b) / kg;
				}
				// Alpha is full, so the premultiplied format needs no multiplication.
				line[x] = 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
			}
		}
	}

	AVFormatContext *format = nullptr;
	AVCodecContext *codec = nullptr;
	AVPacket *packet = nullptr;
	AVFrame *pending = nullptr; // decoded, not due yet
	AVFrame *shown = nullptr;
	int stream = -1;
	AVRational timeBase{1, 1000};
	int64_t startPts = 0;
	int64_t pendingMs = 0;
	int64_t shownMs = -1;
	bool hasPending = false;
	bool draining = false;
	QImage image;
};

// The keys are only compared, not followed, since a source may be gone while its entry remains.
std::map<const vyn_source_t *, std::unique_ptr<Decoder>> decoders; // graphics lock

void resetDecoders()
{
	Guard guard(lock());
	decoders.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetDecoders), true);

} // namespace

void renderMedia(vyn_source_t *source, float cx, float cy)
{
	Guard guard(lock());
	const scenegraph::MediaPicture wanted = scenegraph::mediaPicture(source);
	auto found = decoders.find(source);
	if (wanted.path.empty() || !wanted.shown) {
		// A source that still names a file but is not shown keeps its decoder, and with it its
		// position.
		if (found != decoders.end() && wanted.path.empty())
			decoders.erase(found);
		return;
	}
	// The serial tells a new source at a reused address from the one that opened the file.
	if (found == decoders.end() || found->second->serial != wanted.serial || found->second->path != wanted.path) {
		// Decoders of sources gone stay until their address comes back; keep their number small.
		if (decoders.size() >= 16)
			decoders.clear();
		auto decoder = std::make_unique<Decoder>(wanted.serial, wanted.path);
		if (!decoder->open())
			return;
		// Taken from the insertion, as the clear above may have invalidated the earlier iterator.
		found = decoders.insert_or_assign(source, std::move(decoder)).first;
	}
	if (const QImage *image = found->second->frameAt(wanted.timeMs))
		drawImage(*image, cx, cy);
}

} // namespace standin::graphics
