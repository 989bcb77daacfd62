// Recording to a file: program frames from the graphics thread and the audio mix, encoded and
// muxed with FFmpeg at the video frame rate.
#include "media-writer.hpp"

#include "audio-internal.hpp"
#include "graphics-internal.hpp"
#include "pixel-convert.hpp"
#include "runtime-internal.hpp"
#include "stream-sender.hpp"
#include "util/base.h"
#include "vyn-output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace standin {

namespace {

std::string avError(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

const AVCodec *findVideoEncoder(const std::string &codec)
{
	if (codec == "h264" || codec.empty()) {
		if (const AVCodec *x264 = avcodec_find_encoder_by_name("libx264"))
			return x264;
		return avcodec_find_encoder(AV_CODEC_ID_H264);
	}
	if (codec == "hevc") {
		if (const AVCodec *x265 = avcodec_find_encoder_by_name("libx265"))
			return x265;
		return avcodec_find_encoder(AV_CODEC_ID_HEVC);
	}
	if (codec == "av1")
		return avcodec_find_encoder(AV_CODEC_ID_AV1);
	return avcodec_find_encoder_by_name(codec.c_str());
}

const AVCodec *findAudioEncoder(const std::string &codec)
{
	if (codec == "aac" || codec.empty())
		return avcodec_find_encoder_by_name("aac");
	if (codec == "opus") {
		if (const AVCodec *opus = avcodec_find_encoder_by_name("libopus"))
			return opus;
		return avcodec_find_encoder(AV_CODEC_ID_OPUS);
	}
	return avcodec_find_encoder_by_name(codec.c_str());
}

AVSampleFormat pickSampleFormat(const AVCodec *codec)
{
	if (!codec->sample_fmts)
		return AV_SAMPLE_FMT_FLTP;
	for (AVSampleFormat wanted : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P})
		for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
			if (*f == wanted)
				return wanted;
	return codec->sample_fmts[0];
}

int pickSampleRate(const AVCodec *codec, int wanted)
{
	if (!codec->supported_samplerates)
		return wanted;
	int best = codec->supported_samplerates[0];
	for (const int *r = codec->supported_samplerates; *r; ++r) {
		if (*r == wanted)
			return wanted;
		if (std::abs(*r - wanted) < std::abs(best - wanted))
			best = *r;
	}
	return best;
}

// Each frame thread holds a frame back from the file: eight keep up with 1080p60 and leave less
// to lose in a crash and less delay. Larger pixel rates get more, up to one a core.
int encoderThreads(int width, int height, double fps)
{
	const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
	const double share = double(width) * double(height) * std::max(fps, 1.0) / (1920.0 * 1080.0 * 60.0);
	const int wanted = int(std::ceil(8.0 * std::min(share, 16.0)));
	return std::min(std::max(8, wanted), cores);
}

// Program frames (native-endian premultiplied ARGB, opaque) to the encoder's picture: scaled to
// the output size and converted to limited-range BT.709.
class Scaler {
public:
	Scaler() : source(av_frame_alloc()) {}
	~Scaler() { av_frame_free(&source); }
	Scaler(const Scaler &) = delete;
	Scaler &operator=(const Scaler &) = delete;

	bool convert(const QImage &image, AVFrame *frame)
	{
		if (!source || !converter.prepare(image.width(), image.height(), AV_PIX_FMT_RGB32, frame->width,
						  frame->height, frame->format))
			return false;
		converter.setColours(SWS_CS_DEFAULT, true, SWS_CS_ITU709, false);
		const bool ok = wrapImage(source, image) && converter.convert(source, frame);
		av_frame_unref(source);
		return ok;
	}

private:
	PixelConverter converter;
	AVFrame *source;
};

struct Stream {
	AVCodecContext *codec = nullptr;
	AVStream *stream = nullptr;
	AVFrame *frame = nullptr;
	int64_t next = 0; // next pts in the codec's time base

	// Audio: the mix of the stream's track in the codec's format, waiting to be encoded.
	size_t mixer = 0;
	SwrContext *swr = nullptr;
	AVAudioFifo *fifo = nullptr;
	int swrRate = 0, swrChannels = 0;
	int64_t queued = 0;          // samples put into the queue since the file began
	uint8_t **scratch = nullptr; // converted samples of one block, kept between blocks
	int scratchSize = 0;

	// Room for that many samples of the codec's format in scratch, silent.
	bool scratchFor(int samples)
	{
		if (samples > scratchSize) {
			if (scratch)
				av_freep(&scratch[0]);
			av_freep(&scratch);
			scratchSize = 0;
			if (av_samples_alloc_array_and_samples(&scratch, nullptr, codec->ch_layout.nb_channels, samples,
							       codec->sample_fmt, 0) < 0)
				return false;
			scratchSize = samples;
		}
		return true;
	}

	~Stream()
	{
		if (scratch)
			av_freep(&scratch[0]);
		av_freep(&scratch);
		av_audio_fifo_free(fifo);
		swr_free(&swr);
		av_frame_free(&frame);
		avcodec_free_context(&codec);
	}
};

} // namespace

struct ReplaySnapshot {
	std::vector<AVCodecParameters *> params;
	std::vector<AVRational> timeBases;
	int videoIndex = -1;
	std::vector<AVPacket *> packets;

	~ReplaySnapshot()
	{
		for (AVCodecParameters *p : params)
			avcodec_parameters_free(&p);
		for (AVPacket *p : packets)
			av_packet_free(&p);
	}
};

struct MediaWriter::Impl : audio::TrackListener {
	MediaWriterConfig config;
	AVFormatContext *format = nullptr;
	std::unique_ptr<Stream> video;
	std::vector<std::unique_ptr<Stream>> audio;
	AVPacket *packet = nullptr;
	bool headerWritten = false;
	bool failed = false; // a write failed: nothing more goes to the file
	std::mutex failureMutex;
	std::function<void(int64_t, const std::string &)> failure;

	std::atomic<uint64_t> written{0};
	std::atomic<int> frames{0};
	std::atomic<bool> paused{false};
	uint64_t fileStartBytes = 0; // written when the current file began

	// Replay buffer: packets in encode order, oldest first.
	mutable std::mutex ringMutex;
	std::deque<AVPacket *> ring;
	int64_t ringBytes = 0;

	// Program frames of the clock waiting for the encoder, oldest first (under mutex). Each one
	// is encoded once, in order; one that finds the queue full is dropped and counted.
	std::mutex mutex;
	std::condition_variable wake;
	struct Queued {
		graphics::OutputFrame frame;
		int droppedBefore; // frames dropped since the one before it
	};
	std::deque<Queued> queue;
	int droppedSinceQueued = 0;
	bool stopping = false;
	std::thread thread;
	uint64_t sinkId = 0;
	size_t maxQueued = 10;
	Scaler scaler;
	std::atomic<int> dropped{0}; // the encoder lagged
	std::atomic<int> skipped{0}; // the renderer lagged: clock frames that never came

	// The audio side's view of the file's time line, and the audio queues; under audioMutex.
	std::mutex audioMutex;
	bool timeline = false;
	uint64_t beginNs = 0;
	uint64_t pausedNs = 0;
	uint64_t pauseStartNs = 0;
	bool audioPaused = false;
	bool listening = false;

	bool buffering() const { return config.bufferSeconds > 0; }
	bool sinking() const { return bool(config.packetSink); }

	~Impl() override
	{
		stopListening();
		for (AVPacket *p : ring)
			av_packet_free(&p);
		av_packet_free(&packet);
		video.reset();
		audio.clear();
		if (format) {
			if (!(format->oformat->flags & AVFMT_NOFILE))
				avio_closep(&format->pb);
			avformat_free_context(format);
		}
	}

	bool addStream(Stream &s, const AVCodec *codec, AVDictionary **options, std::string &error)
	{
		if (format->oformat->flags & AVFMT_GLOBALHEADER)
			s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
		const int rc = avcodec_open2(s.codec, codec, options);
		if (rc < 0) {
			error = std::string("Failed to open encoder '") + codec->name + "': " + avError(rc);
			return false;
		}
		s.stream = avformat_new_stream(format, nullptr);
		if (!s.stream) {
			error = "Failed to add a stream to the file";
			return false;
		}
		s.stream->time_base = s.codec->time_base;
		if (avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0) {
			error = "Failed to describe a stream of the file";
			return false;
		}
		s.frame = av_frame_alloc();
		return s.frame != nullptr;
	}

	bool openVideo(std::string &error)
	{
		const AVCodec *codec = config.videoCodec.empty() && config.videoCodecId
					   ? avcodec_find_encoder(AVCodecID(config.videoCodecId))
					   : findVideoEncoder(config.videoCodec);
		if (!codec) {
			error = "No video encoder for '" + config.videoCodec + "'";
			return false;
		}
		video = std::make_unique<Stream>();
		video->codec = avcodec_alloc_context3(codec);
		if (!video->codec)
			return false;
		AVCodecContext *c = video->codec;
		// 4:2:0 needs even sizes.
		c->width = int(std::max<uint32_t>(2, config.width & ~1u));
		c->height = int(std::max<uint32_t>(2, config.height & ~1u));
		c->time_base = {int(config.fpsDen), int(config.fpsNum)};
		c->framerate = {int(config.fpsNum), int(config.fpsDen)};
		c->pix_fmt = AV_PIX_FMT_YUV420P;
		c->color_primaries = AVCOL_PRI_BT709;
		c->color_trc = AVCOL_TRC_BT709;
		c->colorspace = AVCOL_SPC_BT709;
		c->color_range = AVCOL_RANGE_MPEG;
		const double fps = double(config.fpsNum) / double(config.fpsDen);
		c->gop_size = config.gopSize > 0
				  ? config.gopSize
				  : int(std::max(1.0, (config.keyintSec > 0 ? double(config.keyintSec) : 2.0) * fps));
		c->max_b_frames = 0;

		AVDictionary *options = nullptr;
		const bool quality = config.rateControl == "CRF" || config.rateControl == "CQP";
		const bool x264 = std::strcmp(codec->name, "libx264") == 0 || std::strcmp(codec->name, "libx265") == 0;
		if (quality && x264) {
			av_dict_set_int(&options, config.rateControl == "CRF" ? "crf" : "qp", config.crf, 0);
		} else if (config.videoBitrate > 0) {
			c->bit_rate = config.videoBitrate * 1000;
			if (config.rateControl == "CBR") {
				c->rc_max_rate = c->bit_rate;
				c->rc_min_rate = c->bit_rate;
				c->rc_buffer_size = int(std::min<int64_t>(c->bit_rate, INT32_MAX));
			}
		}
		if (x264) {
			av_dict_set(&options, "preset", config.preset.empty() ? "veryfast" : config.preset.c_str(), 0);
			if (!config.profile.empty())
				av_dict_set(&options, "profile", config.profile.c_str(), 0);
			if (!config.x264opts.empty() && std::strcmp(codec->name, "libx264") == 0)
				av_dict_set(&options, "x264opts", config.x264opts.c_str(), 0);
			// Constant bitrate means constant: what the picture does not need is filled up.
			if (config.rateControl == "CBR" && config.videoBitrate > 0 &&
			    std::strcmp(codec->name, "libx264") == 0)
				av_dict_set(&options, "x264-params", "nal-hrd=cbr:filler=1", 0);
			// A save takes what is kept at that moment: the encoder must not sit on frames.
			if (buffering())
				av_dict_set(&options, "tune", "zerolatency", 0);
			c->thread_count = encoderThreads(c->width, c->height, fps);
		}
		if (!config.videoOptions.empty())
			av_dict_parse_string(&options, config.videoOptions.c_str(), "=", " ", 0);
		const bool ok = addStream(*video, codec, &options, error);
		av_dict_free(&options);
		if (!ok)
			return false;
		video->frame->format = c->pix_fmt;
		video->frame->width = c->width;
		video->frame->height = c->height;
		return av_frame_get_buffer(video->frame, 0) == 0;
	}

	bool openAudio(const MediaAudioTrack &track, std::string &error)
	{
		const AVCodec *codec = track.codec.empty() && config.audioCodecId
					   ? avcodec_find_encoder(AVCodecID(config.audioCodecId))
					   : findAudioEncoder(track.codec);
		if (!codec) {
			error = "No audio encoder for '" + track.codec + "'";
			return false;
		}
		auto s = std::make_unique<Stream>();
		s->codec = avcodec_alloc_context3(codec);
		if (!s->codec)
			return false;
		AVCodecContext *c = s->codec;
		c->sample_fmt = pickSampleFormat(codec);
		c->sample_rate = pickSampleRate(codec, int(config.sampleRate));
		av_channel_layout_default(&c->ch_layout, int(std::clamp<uint32_t>(config.channels, 1, 8)));
		c->time_base = {1, c->sample_rate};
		if (track.bitrate > 0)
			c->bit_rate = track.bitrate * 1000;
		AVDictionary *options = nullptr;
		if (!config.audioOptions.empty())
			av_dict_parse_string(&options, config.audioOptions.c_str(), "=", " ", 0);
		const bool ok = addStream(*s, codec, &options, error);
		av_dict_free(&options);
		if (!ok)
			return false;
		s->frame->format = c->sample_fmt;
		s->frame->sample_rate = c->sample_rate;
		s->frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
		if (av_channel_layout_copy(&s->frame->ch_layout, &c->ch_layout) < 0 ||
		    av_frame_get_buffer(s->frame, 0) < 0)
			return false;
		s->mixer = track.mixer;
		s->fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, s->frame->nb_samples * 4);
		if (!s->fifo)
			return false;
		audio.push_back(std::move(s));
		return true;
	}

	// What is on disk has to outlive a crash: Matroska clusters and MP4 fragments end at least
	// four times a second, each one goes to the file as soon as it is finished, and no stream waits
	// long for another to interleave with.
	void crashSafe(AVDictionary **options)
	{
		const std::string muxer = format->oformat->name;
		if ((muxer == "matroska" || muxer == "webm") &&
		    !av_dict_get(*options, "cluster_time_limit", nullptr, 0))
			av_dict_set(options, "cluster_time_limit", "250", 0);
		const AVDictionaryEntry *movflags = av_dict_get(*options, "movflags", nullptr, 0);
		if ((muxer == "mp4" || muxer == "mov") && movflags && std::strstr(movflags->value, "frag_") &&
		    !av_dict_get(*options, "frag_duration", nullptr, 0))
			av_dict_set(options, "frag_duration", "250000", 0);
		format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
		format->max_interleave_delta = 1000000;
	}

	bool open(std::string &error)
	{
		if (config.path.empty()) {
			error = "No file path was given";
			return false;
		}
		const char *formatName = config.format.empty() ? nullptr : config.format.c_str();
		int rc = avformat_alloc_output_context2(&format, nullptr, formatName, config.path.c_str());
		if (rc < 0 || !format) {
			error = "Unsupported container for '" + config.path + "'";
			return false;
		}
		if (config.video && !openVideo(error))
			return false;
		for (const MediaAudioTrack &track : config.audio)
			if (!openAudio(track, error))
				return false;
		if (buffering() || sinking()) {
			// The container only decides the codecs' header flags; files come from saveReplay
			// or the sink's own muxer.
			packet = av_packet_alloc();
			return packet != nullptr;
		}
		if (!(format->oformat->flags & AVFMT_NOFILE)) {
			rc = avio_open(&format->pb, config.path.c_str(), AVIO_FLAG_WRITE);
			if (rc < 0) {
				error = "Failed to open '" + config.path + "' for writing: " + avError(rc);
				return false;
			}
		}
		AVDictionary *options = nullptr;
		if (!config.muxerSettings.empty())
			av_dict_parse_string(&options, config.muxerSettings.c_str(), "=", " ", 0);
		crashSafe(&options);
		rc = avformat_write_header(format, &options);
		av_dict_free(&options);
		if (rc < 0) {
			error = "Failed to write the header of '" + config.path + "': " + avError(rc);
			return false;
		}
		headerWritten = true;
		if (format->pb) {
			avio_flush(format->pb);
			if (format->pb->error < 0) {
				error = "Failed to write the header of '" + config.path +
					"': " + avError(format->pb->error);
				return false;
			}
		}
		if (!packet)
			packet = av_packet_alloc();
		return packet != nullptr;
	}

	// Sends one frame (null: flush) and writes every packet that comes out.
	void encode(Stream &s, AVFrame *frame)
	{
		if (avcodec_send_frame(s.codec, frame) < 0)
			return;
		while (avcodec_receive_packet(s.codec, packet) == 0) {
			av_packet_rescale_ts(packet, s.codec->time_base, s.stream->time_base);
			packet->stream_index = s.stream->index;
			written += uint64_t(packet->size);
			if (sinking())
				config.packetSink(packet);
			else if (buffering())
				keep();
			else if (!failed)
				writePacket();
		}
	}

	// A write that fails ends the file where it is: what reached the disk stays readable and the
	// output hears why once.
	void writePacket()
	{
		const int rc = av_interleaved_write_frame(format, packet);
		const int cause = format->pb && format->pb->error < 0 ? format->pb->error : rc;
		if (cause >= 0)
			return;
		failed = true;
		const std::string text = "Failed to write '" + config.path + "': " + avError(cause);
		blog(LOG_WARNING, "[ffmpeg muxer] %s", text.c_str());
		std::function<void(int64_t, const std::string &)> handler;
		{
			std::lock_guard lock(failureMutex);
			handler = failure;
		}
		if (handler)
			handler(cause == AVERROR(ENOSPC) ? VYN_OUTPUT_NO_SPACE : VYN_OUTPUT_ERROR, text);
	}

	double seconds(const AVPacket *p) const
	{
		return double(p->pts) * av_q2d(format->streams[p->stream_index]->time_base);
	}

	void keep()
	{
		AVPacket *copy = av_packet_clone(packet);
		if (!copy)
			return;
		std::lock_guard lock(ringMutex);
		ring.push_back(copy);
		ringBytes += copy->size;
		const double newest = seconds(copy);
		const double maxBytes = double(config.bufferBytes) * 1024.0 * 1024.0;
		while (ring.size() > 1 && (seconds(ring.front()) < newest - double(config.bufferSeconds) ||
					   (maxBytes > 0 && double(ringBytes) > maxBytes))) {
			ringBytes -= ring.front()->size;
			av_packet_free(&ring.front());
			ring.pop_front();
		}
	}

	void writeVideo(const QImage &image, int64_t pts)
	{
		const auto began = std::chrono::steady_clock::now();
		if (av_frame_make_writable(video->frame) < 0 || !scaler.convert(image, video->frame))
			return;
		video->frame->pts = pts;
		encode(*video, video->frame);
		video->next = pts + 1;
		++frames;
		holdToPixelRate(began);
	}

	// A test's slower machine: each frame takes at least its share of the pixel rate while frames
	// still come; what is left at the stop is encoded at full speed.
	void holdToPixelRate(std::chrono::steady_clock::time_point began)
	{
		const uint64_t rate = encoderPixelRate();
		if (!rate)
			return;
		const double seconds = double(video->codec->width) * double(video->codec->height) / double(rate);
		std::unique_lock lock(mutex);
		wake.wait_until(lock,
				began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
					    std::chrono::duration<double>(seconds)),
				[this] { return stopping; });
	}

	// From the graphics thread.
	void push(const graphics::OutputFrame &frame)
	{
		{
			std::lock_guard lock(mutex);
			if (stopping)
				return;
			if (queue.size() >= maxQueued) {
				dropped++;
				droppedSinceQueued++;
				countEncoderSkips(1);
				return;
			}
			queue.push_back({frame, droppedSinceQueued});
			droppedSinceQueued = 0;
		}
		wake.notify_one();
	}

	// Puts one block of the stream's track into its queue where the file's time line has it:
	// a gap is filled with silence, sound from before the file began is left out.
	void queueBlock(Stream &s, uint64_t startNs, const float *const *planes, uint32_t frames,
			const audio::MixFormat &format)
	{
		AVCodecContext *c = s.codec;
		if (!s.swr || s.swrRate != int(format.rate) || s.swrChannels != format.channels) {
			swr_free(&s.swr);
			AVChannelLayout in{};
			av_channel_layout_default(&in, format.channels);
			const int rc = swr_alloc_set_opts2(&s.swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &in,
							   AV_SAMPLE_FMT_FLTP, int(format.rate), 0, nullptr);
			av_channel_layout_uninit(&in);
			if (rc < 0 || swr_init(s.swr) < 0) {
				swr_free(&s.swr);
				return;
			}
			s.swrRate = int(format.rate);
			s.swrChannels = format.channels;
		}
		const int room = swr_get_out_samples(s.swr, int(frames));
		if (room <= 0 || av_audio_fifo_realloc(s.fifo, av_audio_fifo_size(s.fifo) + room * 2) < 0)
			return;
		const int64_t at =
		    (int64_t(startNs) - int64_t(beginNs) - int64_t(pausedNs)) * c->sample_rate / 1000000000;
		const int64_t tolerance = c->sample_rate / 200;
		if (s.queued < at - tolerance) {
			const int gap = int(std::min<int64_t>(at - s.queued, c->sample_rate * 2));
			if (av_audio_fifo_realloc(s.fifo, av_audio_fifo_size(s.fifo) + gap + room) < 0)
				return;
			if (!s.scratchFor(gap))
				return;
			av_samples_set_silence(s.scratch, 0, gap, c->ch_layout.nb_channels, c->sample_fmt);
			av_audio_fifo_write(s.fifo, reinterpret_cast<void **>(s.scratch), gap);
			s.queued = at;
		}
		// The converted block goes straight into the queue's free space.
		if (!s.scratchFor(room))
			return;
		uint8_t **out = s.scratch;
		const uint8_t *in[audio::maxChannels] = {};
		for (int c = 0; c < std::min(format.channels, audio::maxChannels); c++)
			in[c] = reinterpret_cast<const uint8_t *>(planes[c]);
		const int n = swr_convert(s.swr, out, room, in, int(frames));
		int skip = 0;
		if (s.queued > at + tolerance)
			skip = int(std::min<int64_t>(n, s.queued - at));
		if (n - skip > 0) {
			const int bytes = av_get_bytes_per_sample(c->sample_fmt);
			const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
			void *from[AV_NUM_DATA_POINTERS] = {};
			const int planes = planar ? c->ch_layout.nb_channels : 1;
			for (int p = 0; p < planes; p++)
				from[p] = out[p] + size_t(skip) * size_t(bytes) *
						       (planar ? 1 : size_t(c->ch_layout.nb_channels));
			av_audio_fifo_write(s.fifo, from, n - skip);
			s.queued += n - skip;
		}
	}

	void audioBlock(uint64_t startNs, const float *const *const *tracks, uint32_t frames,
			const audio::MixFormat &format) override
	{
		std::lock_guard lock(audioMutex);
		if (!timeline)
			return;
		// Time spent paused is left out of the file, as it is for the video.
		if (paused) {
			if (!audioPaused)
				pauseStartNs = startNs;
			audioPaused = true;
			return;
		}
		if (audioPaused) {
			pausedNs += startNs - pauseStartNs;
			audioPaused = false;
		}
		for (auto &s : audio)
			queueBlock(*s, startNs, tracks[std::min(s->mixer, audio::trackCount - 1)], frames, format);
	}

	void startListening()
	{
		if (audio.empty() || listening)
			return;
		listening = true;
		audio::addTrackListener(this);
	}

	void stopListening()
	{
		if (!listening)
			return;
		audio::removeTrackListener(this);
		listening = false;
	}

	// The file's time line starts (again) now.
	void startTimeline(uint64_t nowNs)
	{
		std::lock_guard lock(audioMutex);
		timeline = true;
		beginNs = nowNs;
		pausedNs = 0;
		audioPaused = false;
		for (auto &s : audio) {
			av_audio_fifo_reset(s->fifo);
			s->queued = 0;
		}
	}

	// Encodes every whole frame that is queued; at the end also what is left.
	void writeAudio(Stream &s, bool last)
	{
		for (;;) {
			{
				std::lock_guard lock(audioMutex);
				const int queued = av_audio_fifo_size(s.fifo);
				const int want = s.codec->frame_size > 0 ? s.codec->frame_size : 1024;
				if (queued <= 0 || (queued < want && !last))
					return;
				if (av_frame_make_writable(s.frame) < 0)
					return;
				s.frame->nb_samples = std::min(queued, want);
				av_audio_fifo_read(s.fifo, reinterpret_cast<void **>(s.frame->data),
						   s.frame->nb_samples);
			}
			s.frame->pts = s.next;
			encode(s, s.frame);
			s.next += s.frame->nb_samples;
		}
	}

	// Flushes the encoders and finishes the file; the contexts go with it.
	void finishFile()
	{
		if (video)
			encode(*video, nullptr);
		for (auto &s : audio)
			encode(*s, nullptr);
		av_write_trailer(format);
		if (format->pb)
			avio_flush(format->pb);
		headerWritten = false;
		video.reset();
		audio.clear();
		if (!(format->oformat->flags & AVFMT_NOFILE))
			avio_closep(&format->pb);
		avformat_free_context(format);
		format = nullptr;
	}

	bool splitDue(double seconds) const
	{
		if (!config.nextPath)
			return false;
		if (config.splitTimeSec > 0 && seconds >= double(config.splitTimeSec))
			return true;
		return config.splitSizeBytes > 0 && written - fileStartBytes >= uint64_t(config.splitSizeBytes);
	}

	// The next file of a split, with fresh encoders so that it starts on a keyframe at zero.
	bool startNextFile()
	{
		std::unique_lock audioLock(audioMutex);
		finishFile();
		config.path = config.nextPath();
		fileStartBytes = written;
		std::string error;
		const bool opened = open(error);
		audioLock.unlock();
		if (!opened) {
			blog(LOG_WARNING, "[ffmpeg muxer] Failed to start the next file: %s", error.c_str());
			return false;
		}
		if (config.fileChanged)
			config.fileChanged(config.path);
		return true;
	}

	// Frame times of the clock become timestamps on the output's frame grid: a time the clock
	// left out is a skipped frame, time spent paused is left out of the file.
	void run()
	{
		const double periodNs = 1e9 * double(config.fpsDen) / double(config.fpsNum);
		std::optional<uint64_t> originNs; // time of the current file's first frame
		int64_t lastIndex = -1;
		int64_t pausedFrames = 0;
		startListening();
		std::unique_lock lock(mutex);
		for (;;) {
			wake.wait(lock, [this] { return stopping || !queue.empty(); });
			if (queue.empty())
				break;
			graphics::OutputFrame frame = std::move(queue.front().frame);
			const int droppedBefore = queue.front().droppedBefore;
			queue.pop_front();
			lock.unlock();
			if (!originNs) {
				originNs = frame.timeNs;
				startTimeline(*originNs);
			}
			int64_t index =
			    frame.timeNs < *originNs ? -1 : std::llround(double(frame.timeNs - *originNs) / periodNs);
			if (index > lastIndex) {
				if (paused) {
					pausedFrames += index - lastIndex;
				} else {
					// Frame times between this frame and the last are either dropped
					// here or never rendered.
					skipped += std::max(0, int(index - lastIndex - 1) - droppedBefore);
					const int64_t pts = index - pausedFrames;
					if (video)
						writeVideo(*frame.image, pts);
					frame.image.reset();
					for (auto &s : audio)
						writeAudio(*s, false);
					if (splitDue(double(pts + 1) * periodNs / 1e9)) {
						if (!startNextFile())
							return;
						originNs.reset();
						index = -1;
						pausedFrames = 0;
					}
				}
				lastIndex = index;
			}
			lock.lock();
		}
		lock.unlock();
		stopListening();
		for (auto &s : audio)
			writeAudio(*s, true);
		if (buffering() || sinking()) {
			// Nothing on disk to finish; saves copy what was kept.
			if (video)
				encode(*video, nullptr);
			for (auto &s : audio)
				encode(*s, nullptr);
			return;
		}
		finishFile();
	}
};

std::unique_ptr<MediaWriter> MediaWriter::open(const MediaWriterConfig &config, std::string &error)
{
	// FFmpeg's own chatter (encoder banners) stays out of the log; failures come back as text.
	static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
	(void)quiet;
	auto impl = std::make_unique<Impl>();
	impl->config = config;
	if (!impl->open(error)) {
		if (error.empty())
			error = "Failed to set up the recording";
		blog(LOG_WARNING, "[ffmpeg muxer] %s", error.c_str());
		const bool noFile = impl->buffering() || impl->sinking();
		impl.reset();
		if (noFile)
			return nullptr;
		// A file that never got its header is of no use to anyone.
		std::remove(config.path.c_str());
		return nullptr;
	}
	return std::unique_ptr<MediaWriter>(new MediaWriter(std::move(impl)));
}

MediaWriter::MediaWriter(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

MediaWriter::~MediaWriter()
{
	stop();
}

void MediaWriter::start()
{
	{
		std::lock_guard lock(impl->mutex);
		if (impl->thread.joinable() || impl->stopping)
			return;
		const double fps = double(impl->config.fpsNum) / double(impl->config.fpsDen);
		// Two thirds of a second of frames ride out an encoder slowed by a busy machine.
		impl->maxQueued = size_t(std::clamp(fps * 2.0 / 3.0, 3.0, 40.0));
		impl->thread = std::thread([impl = impl.get()] { impl->run(); });
	}
	impl->sinkId = graphics::addFrameSink([impl = impl.get()](const graphics::OutputFrame &f) { impl->push(f); });
}

void MediaWriter::stop()
{
	// Frames already handed over are still encoded.
	if (impl->sinkId) {
		graphics::removeFrameSink(impl->sinkId);
		impl->sinkId = 0;
	}
	{
		std::lock_guard lock(impl->mutex);
		impl->stopping = true;
	}
	impl->wake.notify_all();
	if (impl->thread.joinable()) {
		impl->thread.join();
	} else if (impl->headerWritten && impl->format) {
		// Never started: the file still gets a valid ending.
		impl->headerWritten = false;
		av_write_trailer(impl->format);
	}
	impl->headerWritten = false;
}

void MediaWriter::onFailure(std::function<void(int64_t code, const std::string &error)> handler)
{
	std::lock_guard lock(impl->failureMutex);
	impl->failure = std::move(handler);
}

void MediaWriter::setPaused(bool paused)
{
	impl->paused = paused;
}

std::shared_ptr<ReplaySnapshot> MediaWriter::snapshot() const
{
	if (!impl->buffering())
		return nullptr;
	auto snap = std::make_shared<ReplaySnapshot>();
	for (unsigned i = 0; i < impl->format->nb_streams; i++) {
		const AVStream *stream = impl->format->streams[i];
		AVCodecParameters *p = avcodec_parameters_alloc();
		if (!p || avcodec_parameters_copy(p, stream->codecpar) < 0) {
			avcodec_parameters_free(&p);
			return nullptr;
		}
		snap->params.push_back(p);
		snap->timeBases.push_back(stream->time_base);
	}
	if (impl->video)
		snap->videoIndex = impl->video->stream->index;

	std::lock_guard lock(impl->ringMutex);
	auto first = impl->ring.begin();
	// A file has to begin with a picture that decodes on its own.
	if (snap->videoIndex >= 0)
		first = std::find_if(impl->ring.begin(), impl->ring.end(), [&](const AVPacket *p) {
			return p->stream_index == snap->videoIndex && (p->flags & AV_PKT_FLAG_KEY);
		});
	for (auto it = first; it != impl->ring.end(); ++it)
		if (AVPacket *copy = av_packet_clone(*it))
			snap->packets.push_back(copy);
	return snap;
}

bool MediaWriter::saveReplay(const ReplaySnapshot &snap, const std::string &path, std::string &error)
{
	if (snap.packets.empty()) {
		error = "The replay buffer holds nothing yet";
		return false;
	}
	AVFormatContext *out = nullptr;
	if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0 || !out) {
		error = "Unsupported container for '" + path + "'";
		return false;
	}
	auto cleanup = [&] {
		if (out->pb)
			avio_closep(&out->pb);
		avformat_free_context(out);
	};
	for (size_t i = 0; i < snap.params.size(); i++) {
		AVStream *stream = avformat_new_stream(out, nullptr);
		if (!stream || avcodec_parameters_copy(stream->codecpar, snap.params[i]) < 0) {
			error = "Failed to add a stream to the file";
			cleanup();
			return false;
		}
		stream->codecpar->codec_tag = 0;
		stream->time_base = snap.timeBases[i];
	}
	int rc = (out->oformat->flags & AVFMT_NOFILE) ? 0 : avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE);
	if (rc < 0 || (rc = avformat_write_header(out, nullptr)) < 0) {
		error = "Failed to write '" + path + "': " + avError(rc);
		cleanup();
		std::remove(path.c_str());
		return false;
	}
	// Time starts at the first packet kept.
	const AVPacket *front = snap.packets.front();
	const AVRational frontBase = snap.timeBases[size_t(front->stream_index)];
	AVPacket *packet = av_packet_alloc();
	for (const AVPacket *source : snap.packets) {
		const AVRational base = snap.timeBases[size_t(source->stream_index)];
		const int64_t offset = av_rescale_q(front->pts, frontBase, base);
		if (source->pts < offset || av_packet_ref(packet, source) < 0)
			continue;
		packet->pts -= offset;
		packet->dts = packet->dts == AV_NOPTS_VALUE ? packet->pts : std::max<int64_t>(0, packet->dts - offset);
		av_packet_rescale_ts(packet, base, out->streams[packet->stream_index]->time_base);
		av_interleaved_write_frame(out, packet);
		av_packet_unref(packet);
	}
	av_packet_free(&packet);
	rc = av_write_trailer(out);
	cleanup();
	if (rc < 0) {
		error = "Failed to finish '" + path + "': " + avError(rc);
		return false;
	}
	return true;
}

std::unique_ptr<StreamLayout> MediaWriter::layout() const
{
	auto layout = std::make_unique<StreamLayout>();
	for (unsigned i = 0; i < impl->format->nb_streams; i++) {
		const AVStream *stream = impl->format->streams[i];
		AVCodecParameters *p = avcodec_parameters_alloc();
		if (!p || avcodec_parameters_copy(p, stream->codecpar) < 0) {
			avcodec_parameters_free(&p);
			return nullptr;
		}
		layout->params.push_back(p);
		layout->timeBases.push_back(stream->time_base);
	}
	if (impl->video)
		layout->videoIndex = impl->video->stream->index;
	return layout;
}

uint64_t MediaWriter::bytes() const
{
	return impl->written.load();
}

int MediaWriter::frames() const
{
	return impl->frames.load();
}

int MediaWriter::framesDropped() const
{
	return impl->dropped.load();
}

int MediaWriter::framesSkipped() const
{
	return impl->skipped.load();
}

} // namespace standin
