// The sound of media sources: the file's audio decoded where the source's media time is,
// resampled to the mix format. Reading goes on from where the last block ended while that
// matches the time; a jump (seek, loop, restart, pause) seeks the file.
#include "audio-internal.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace standin::audio {

class MediaAudio {
public:
	MediaAudio(std::string path, const MixFormat &format) : path(std::move(path)), format(format) {}
	~MediaAudio()
	{
		av_audio_fifo_free(fifo);
		swr_free(&swr);
		av_frame_free(&frame);
		av_packet_free(&packet);
		avcodec_free_context(&codec);
		avformat_close_input(&input);
	}
	MediaAudio(const MediaAudio &) = delete;
	MediaAudio &operator=(const MediaAudio &) = delete;

	bool open()
	{
		if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0 ||
		    avformat_find_stream_info(input, nullptr) < 0)
			return false;
		const AVCodec *decoder = nullptr;
		stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
		if (stream < 0 || !decoder || !(codec = avcodec_alloc_context3(decoder)) ||
		    avcodec_parameters_to_context(codec, input->streams[stream]->codecpar) < 0 ||
		    avcodec_open2(codec, decoder, nullptr) < 0)
			return false;
		timeBase = input->streams[stream]->time_base;
		const int64_t start = input->streams[stream]->start_time;
		startPts = start == AV_NOPTS_VALUE ? 0 : start;
		AVChannelLayout out{};
		av_channel_layout_default(&out, format.channels);
		AVChannelLayout in{};
		if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
			av_channel_layout_default(&in, codec->ch_layout.nb_channels);
		else
			av_channel_layout_copy(&in, &codec->ch_layout);
		const int rc = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLTP, int(format.rate), &in,
						   codec->sample_fmt, codec->sample_rate, 0, nullptr);
		const bool mono = in.nb_channels == 1;
		av_channel_layout_uninit(&in);
		av_channel_layout_uninit(&out);
		// Mono goes to every speaker at its own level.
		if (rc >= 0 && mono) {
			const double everywhere[maxChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
			swr_set_matrix(swr, everywhere, 1);
		}
		if (rc < 0 || swr_init(swr) < 0)
			return false;
		fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, format.channels, int(blockFrames) * 4);
		packet = av_packet_alloc();
		frame = av_frame_alloc();
		return fifo && packet && frame;
	}

	bool usable = false;

	bool matches(const std::string &p, const MixFormat &f) const
	{
		return p == path && f.rate == format.rate && f.channels == format.channels;
	}

	// The file's sound from timeUs on; silence past its end.
	bool read(int64_t timeUs, float *const *planes, uint32_t frames)
	{
		const int64_t tolerance = 40000; // beyond this the file is sought
		if (!positioned || std::llabs(timeUs - positionUs) > tolerance)
			seek(timeUs);
		while (av_audio_fifo_size(fifo) < int(frames) && decode()) {
		}
		const int got =
		    av_audio_fifo_read(fifo, reinterpret_cast<void **>(const_cast<float **>(planes)), int(frames));
		for (int c = 0; c < format.channels; c++)
			std::fill(planes[c] + std::max(got, 0), planes[c] + frames, 0.0f);
		positionUs += int64_t(frames) * 1000000 / int64_t(format.rate);
		return got > 0;
	}

private:
	void seek(int64_t timeUs)
	{
		const int64_t target = startPts + av_rescale_q(timeUs, AVRational{1, 1000000}, timeBase);
		av_seek_frame(input, stream, target, AVSEEK_FLAG_BACKWARD);
		avcodec_flush_buffers(codec);
		av_audio_fifo_reset(fifo);
		swr_convert(swr, nullptr, 0, nullptr, 0);
		ended = false;
		draining = false;
		positioned = true;
		positionUs = timeUs;
		skipUs = timeUs; // decoded sound before this is dropped
	}

	// Decodes one frame into the queue; false at the end of the file.
	bool decode()
	{
		if (ended)
			return false;
		for (;;) {
			const int got = avcodec_receive_frame(codec, frame);
			if (got == 0)
				break;
			if (got != AVERROR(EAGAIN) || draining) {
				ended = true;
				return false;
			}
			if (av_read_frame(input, packet) < 0) {
				draining = true;
				avcodec_send_packet(codec, nullptr);
				continue;
			}
			if (packet->stream_index == stream)
				avcodec_send_packet(codec, packet);
			av_packet_unref(packet);
		}
		int64_t pts = frame->best_effort_timestamp;
		if (pts == AV_NOPTS_VALUE)
			pts = frame->pts;
		const int64_t frameUs =
		    pts == AV_NOPTS_VALUE ? skipUs : av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000000});
		const int room = swr_get_out_samples(swr, frame->nb_samples);
		if (room > 0 && av_audio_fifo_realloc(fifo, av_audio_fifo_size(fifo) + room) >= 0) {
			converted.resize(size_t(room) * size_t(format.channels));
			uint8_t *out[maxChannels] = {};
			for (int c = 0; c < format.channels; c++)
				out[c] = reinterpret_cast<uint8_t *>(converted.data() + size_t(c) * size_t(room));
			const int n = swr_convert(swr, out, room, const_cast<const uint8_t **>(frame->extended_data),
						  frame->nb_samples);
			int skip = 0;
			if (n > 0 && frameUs < skipUs)
				skip = int(std::min<int64_t>(n, (skipUs - frameUs) * int64_t(format.rate) / 1000000));
			if (n - skip > 0) {
				void *from[maxChannels] = {};
				for (int c = 0; c < format.channels; c++)
					from[c] = out[c] + size_t(skip) * sizeof(float);
				av_audio_fifo_write(fifo, from, n - skip);
			}
			if (n > 0)
				skipUs = 0;
		}
		av_frame_unref(frame);
		return true;
	}

	const std::string path;
	const MixFormat format;
	AVFormatContext *input = nullptr;
	AVCodecContext *codec = nullptr;
	AVPacket *packet = nullptr;
	AVFrame *frame = nullptr;
	SwrContext *swr = nullptr;
	AVAudioFifo *fifo = nullptr;
	std::vector<float> converted;
	int stream = -1;
	AVRational timeBase{1, 1000};
	int64_t startPts = 0;
	int64_t positionUs = 0; // media time of the next sample handed out
	int64_t skipUs = 0;
	bool positioned = false;
	bool ended = false;
	bool draining = false;
};

void MediaAudioDeleter::operator()(MediaAudio *media) const
{
	delete media;
}

bool readMedia(MediaAudioPtr &media, const std::string &path, int64_t timeUs, double, float *const *planes,
	       uint32_t frames, const MixFormat &format)
{
	if (path.empty())
		return false;
	if (!media || !media->matches(path, format)) {
		// A file without sound stays silent rather than being opened again each block.
		media.reset(new MediaAudio(path, format));
		media->usable = media->open();
	}
	return media->usable && media->read(timeUs, planes, frames);
}

} // namespace standin::audio
