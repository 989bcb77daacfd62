#pragma once

// Shared by the audio tests: tone files made with the ffmpeg tool, and what a listener or
// viewer finds in a recording (levels, the loudest frequency, where sound and flashes begin).
#include <harness/child-process.hpp>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace audiotest {

constexpr double toneDb = -12.0;
// A sine's RMS lies 3.01 dB below its peak.
constexpr double toneRmsDb = toneDb - 3.0103;

// A file of a black 64x48 picture at 30 fps and a 440 Hz sine at -12 dBFS (stereo, 48 kHz);
// with onset > 0 both begin silent/black and the tone and a white flash (0.3 s) start there.
inline bool makeToneFile(const std::string &path, double seconds, double onset = 0.0, double hz = 440.0)
{
	const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
	if (ffmpeg.isEmpty())
		return false;
	const double amplitude = std::pow(10.0, toneDb / 20.0);
	const QString tone = QStringLiteral("aevalsrc=if(gte(t\\,%1)\\,%2*sin(2*PI*%3*t)\\,0):s=48000:c=stereo:d=%4")
				 .arg(onset)
				 .arg(amplitude, 0, 'f', 6)
				 .arg(hz)
				 .arg(seconds);
	const QString picture =
	    QStringLiteral("color=black:s=64x48:r=30:d=%1,drawbox=c=white:t=fill:enable='between(t\\,%2\\,%3)'")
		.arg(seconds)
		.arg(onset)
		.arg(onset + 0.3);
	QProcess p;
	QStringList args{QStringLiteral("-v"),
			 QStringLiteral("error"),
			 QStringLiteral("-y"),
			 QStringLiteral("-f"),
			 QStringLiteral("lavfi"),
			 QStringLiteral("-i"),
			 picture,
			 QStringLiteral("-f"),
			 QStringLiteral("lavfi"),
			 QStringLiteral("-i"),
			 tone,
			 QStringLiteral("-c:v"),
			 QStringLiteral("mpeg4"),
			 QStringLiteral("-g"),
			 QStringLiteral("10"),
			 QStringLiteral("-c:a"),
			 QStringLiteral("pcm_s16le"),
			 QString::fromStdString(path)};
	if (onset <= 0.0) {
		args[6] = QStringLiteral("color=black:s=64x48:r=30:d=%1").arg(seconds);
	}
	EndWithTestProcess(p);
	p.start(ffmpeg, args);
	return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One audio stream of a file decoded to planar float at 48 kHz stereo.
struct Sound {
	std::vector<float> left, right;
	double startSeconds = 0.0; // the stream's first sample in the file's time
	bool read = false;
};

inline Sound readSound(const std::string &path, int audioIndex)
{
	Sound sound;
	AVFormatContext *ctx = nullptr;
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return sound;
	int stream = -1;
	if (avformat_find_stream_info(ctx, nullptr) >= 0)
		for (unsigned i = 0, n = 0; i < ctx->nb_streams; i++)
			if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && int(n++) == audioIndex)
				stream = int(i);
	const AVCodec *decoder = stream >= 0 ? avcodec_find_decoder(ctx->streams[stream]->codecpar->codec_id) : nullptr;
	AVCodecContext *codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
	SwrContext *swr = nullptr;
	if (codec && avcodec_parameters_to_context(codec, ctx->streams[stream]->codecpar) >= 0 &&
	    avcodec_open2(codec, decoder, nullptr) >= 0) {
		AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
		if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, 48000, &codec->ch_layout, codec->sample_fmt,
					codec->sample_rate, 0, nullptr) >= 0 &&
		    swr_init(swr) >= 0) {
			AVPacket *pkt = av_packet_alloc();
			AVFrame *frame = av_frame_alloc();
			bool first = true;
			auto drain = [&] {
				while (avcodec_receive_frame(codec, frame) == 0) {
					if (first && frame->pts != AV_NOPTS_VALUE)
						sound.startSeconds =
						    double(frame->pts) * av_q2d(ctx->streams[stream]->time_base);
					first = false;
					std::vector<float> l(size_t(frame->nb_samples) * 2 + 256), r(l.size());
					uint8_t *out[2] = {reinterpret_cast<uint8_t *>(l.data()),
							   reinterpret_cast<uint8_t *>(r.data())};
					const int n = swr_convert(swr, out, int(l.size()),
								  const_cast<const uint8_t **>(frame->extended_data),
								  frame->nb_samples);
					if (n > 0) {
						sound.left.insert(sound.left.end(), l.begin(), l.begin() + n);
						sound.right.insert(sound.right.end(), r.begin(), r.begin() + n);
					}
				}
			};
			while (av_read_frame(ctx, pkt) >= 0) {
				if (pkt->stream_index == stream && avcodec_send_packet(codec, pkt) >= 0)
					drain();
				av_packet_unref(pkt);
			}
			avcodec_send_packet(codec, nullptr);
			drain();
			av_frame_free(&frame);
			av_packet_free(&pkt);
			sound.read = true;
		}
	}
	swr_free(&swr);
	avcodec_free_context(&codec);
	avformat_close_input(&ctx);
	return sound;
}

// RMS in dBFS of samples [from, to) seconds.
inline double rmsDb(const std::vector<float> &s, double from, double to)
{
	const size_t a = std::min(s.size(), size_t(from * 48000)), b = std::min(s.size(), size_t(to * 48000));
	if (b <= a)
		return -std::numeric_limits<double>::infinity();
	double sum = 0.0;
	for (size_t i = a; i < b; i++)
		sum += double(s[i]) * double(s[i]);
	return sum > 0.0 ? 10.0 * std::log10(sum / double(b - a)) : -std::numeric_limits<double>::infinity();
}

// The loudest of the frequencies 50 Hz ... 4 kHz in 10 Hz steps over one second from `from`.
inline double loudestHz(const std::vector<float> &s, double from)
{
	const size_t a = size_t(from * 48000), n = 48000;
	if (s.size() < a + n)
		return 0.0;
	double best = 0.0, bestPower = -1.0;
	for (double hz = 50.0; hz <= 4000.0; hz += 10.0) {
		// Goertzel over the window.
		const double k = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
		double s1 = 0.0, s2 = 0.0;
		for (size_t i = 0; i < n; i++) {
			const double v = s[a + i] + k * s1 - s2;
			s2 = s1;
			s1 = v;
		}
		const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
		if (power > bestPower) {
			bestPower = power;
			best = hz;
		}
	}
	return best;
}

// Seconds of the first sample from which 10 ms in a row are louder than -30 dBFS; -1: none.
inline double soundOnset(const Sound &sound, const std::vector<float> &s, double after = 0.0)
{
	const size_t window = 480;
	const float threshold = float(std::pow(10.0, -30.0 / 20.0));
	for (size_t i = size_t(after * 48000); i + window <= s.size(); i++) {
		if (std::fabs(s[i]) < threshold)
			continue;
		float peak = 0.0f;
		for (size_t j = i; j < i + window; j++)
			peak = std::max(peak, std::fabs(s[j]));
		if (peak >= threshold)
			return sound.startSeconds + double(i) / 48000.0;
	}
	return -1.0;
}

// Presentation times (seconds) of the video frames whose top left corner (where a 64x48 clip
// is drawn) is bright on average; the times of every frame go to `all` when it is given.
inline std::vector<double> brightFrames(const std::string &path, std::vector<double> *all = nullptr)
{
	std::vector<double> times;
	AVFormatContext *ctx = nullptr;
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return times;
	const AVCodec *decoder = nullptr;
	const int stream = avformat_find_stream_info(ctx, nullptr) >= 0
			       ? av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
			       : -1;
	AVCodecContext *codec = stream >= 0 && decoder ? avcodec_alloc_context3(decoder) : nullptr;
	if (codec && avcodec_parameters_to_context(codec, ctx->streams[stream]->codecpar) >= 0 &&
	    avcodec_open2(codec, decoder, nullptr) >= 0) {
		AVPacket *pkt = av_packet_alloc();
		AVFrame *frame = av_frame_alloc();
		auto drain = [&] {
			while (avcodec_receive_frame(codec, frame) == 0) {
				const double at =
				    double(frame->best_effort_timestamp) * av_q2d(ctx->streams[stream]->time_base);
				if (all)
					all->push_back(at);
				double sum = 0.0;
				const int w = std::min(frame->width, 32), h = std::min(frame->height, 24);
				for (int y = 0; y < h; y++)
					for (int x = 0; x < w; x++)
						sum += frame->data[0][y * frame->linesize[0] + x];
				if (sum / (w * h) > 128.0)
					times.push_back(at);
			}
		};
		while (av_read_frame(ctx, pkt) >= 0) {
			if (pkt->stream_index == stream && avcodec_send_packet(codec, pkt) >= 0)
				drain();
			av_packet_unref(pkt);
		}
		avcodec_send_packet(codec, nullptr);
		drain();
		av_frame_free(&frame);
		av_packet_free(&pkt);
	}
	avcodec_free_context(&codec);
	avformat_close_input(&ctx);
	std::sort(times.begin(), times.end());
	if (all)
		std::sort(all->begin(), all->end());
	return times;
}

} // namespace audiotest
