/*
 * Shared helpers for capture tests, which compare what the engine shows with what it records. A
 * program is recorded to a file, and FFmpeg then decodes that file into its last picture or its
 * sound level; the live program picture can be read in the same pixel form. The fixture adds an X
 * server whose screen matches the engine's canvas, along with windows and sources to put on it.
 * The reading helpers report failure as an empty picture or a very low level, so callers must
 * check for that.
 */
#pragma once

#include "harness/eventually.hpp"
#include "harness/x-server.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Pixels read back from the stand-in or from a decoded recording, as 0xRRGGBB.
struct Picture {
	int cx = 0, cy = 0;
	// Rows from the top without padding, cx * cy entries. at() checks no bounds, so an empty
	// picture has no valid coordinate.
	std::vector<uint32_t> rgb;
	uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(cx) + size_t(x)]; }
};

// For 0x3060c0 the three helpers give 0x30, 0x60 and 0xc0, as signed ints so that differences can
// go below zero.
inline int red(uint32_t c)
{
	return int(c >> 16) & 0xFF;
}
inline int green(uint32_t c)
{
	return int(c >> 8) & 0xFF;
}
inline int blue(uint32_t c)
{
	return int(c) & 0xFF;
}
// Within tol of each channel of expected.
inline bool near(uint32_t c, uint32_t expected, int tol = 4)
{
	// The bound is inclusive: with a tol of 4, 0x3464bc matches 0x3060c0 and 0x3560c0 does not.
	return std::abs(red(c) - red(expected)) <= tol && std::abs(green(c) - green(expected)) <= tol &&
	       std::abs(blue(c) - blue(expected)) <= tol;
}

// The program output as the engine renders it now.
inline Picture programPicture()
{
	standin_render_main(0, 0);
	uint32_t cx = 0, cy = 0;
	Picture p;
	// The call without a buffer only asks for the size; the second one fills a buffer made to fit.
	// With no frame the picture stays empty.
	if (!standin_main_frame(nullptr, 0, &cx, &cy))
		return p;
	std::vector<uint8_t> bytes(size_t(cx) * cy * 4);
	standin_main_frame(bytes.data(), cx * 4, &cx, &cy);
	p.cx = int(cx);
	p.cy = int(cy);
	p.rgb.resize(size_t(cx) * cy);
	// Four bytes per pixel, of which the fourth is dropped: 30 60 c0 ff becomes 0x3060c0.
	for (size_t i = 0; i < p.rgb.size(); i++)
		p.rgb[i] = uint32_t(bytes[i * 4]) << 16 | uint32_t(bytes[i * 4 + 1]) << 8 | bytes[i * 4 + 2];
	return p;
}

// The last video frame of a recording, decoded as a player would show it.
inline Picture lastRecordedPicture(const std::string &path)
{
	Picture p;
	AVFormatContext *ctx = nullptr;
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return p;
	const int stream = avformat_find_stream_info(ctx, nullptr) >= 0
			       ? av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
			       : -1;
	if (stream < 0) {
		avformat_close_input(&ctx);
		return p;
	}
	const AVCodec *codec = avcodec_find_decoder(ctx->streams[stream]->codecpar->codec_id);
	AVCodecContext *dec = avcodec_alloc_context3(codec);
	avcodec_parameters_to_context(dec, ctx->streams[stream]->codecpar);
	avcodec_open2(dec, codec, nullptr);
	AVPacket *pkt = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	// A packet can yield no frame or several, so this empties the decoder each time. Every
	// accepted frame overwrites p, which leaves the last one at the end.
	auto take = [&] {
		while (avcodec_receive_frame(dec, frame) == 0) {
			// The conversion below reads three 8-bit planes with halved chroma; frames of another
			// format leave p as it was.
			if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)
				continue;
			p.cx = frame->width;
			p.cy = frame->height;
			p.rgb.resize(size_t(p.cx) * size_t(p.cy));
			const bool full =
			    frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
			for (int y = 0; y < p.cy; y++)
				for (int x = 0; x < p.cx; x++) {
					// Rows are found through linesize, which may be wider than the picture. One
					// chroma sample serves a 2x2 block: pixels (6,4) and (7,5) both read (3,2).
					const double Y = frame->data[0][y * frame->linesize[0] + x];
					const double U = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128.0;
					const double V = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128.0;
					// Limited range puts black at 16 and white at 235: 16 gives 0, and 235 gives
					// 1.164 * 219, about 254.9. Chroma is stretched likewise.
					const double l = full ? Y : 1.164 * (Y - 16.0);
					const double k = full ? 1.0 : 1.138;
					// Clamped before the cast, as a negative double has no defined unsigned value
					// and one above 255 would spill into the neighbouring channel.
					auto clamp = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
					p.rgb[size_t(y) * size_t(p.cx) + size_t(x)] =
					    clamp(l + k * 1.402 * V) << 16 |
					    clamp(l - k * (0.344 * U + 0.714 * V)) << 8 | clamp(l + k * 1.772 * U);
				}
		}
	};
	while (av_read_frame(ctx, pkt) >= 0) {
		if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) == 0)
			take();
		av_packet_unref(pkt);
	}
	// A null packet makes the decoder hand over the frames it still holds; without it the result
	// could be an earlier picture than the last.
	avcodec_send_packet(dec, nullptr);
	take();
	av_frame_free(&frame);
	av_packet_free(&pkt);
	avcodec_free_context(&dec);
	avformat_close_input(&ctx);
	return p;
}

// RMS in dBFS of the first audio stream's first channel from skipSeconds on, decoded as a
// player would; below -200 when there is no audio.
inline double recordedRmsDb(const std::string &path, double skipSeconds)
{
	AVFormatContext *ctx = nullptr;
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return -300.0;
	const int stream = avformat_find_stream_info(ctx, nullptr) >= 0
			       ? av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
			       : -1;
	double sum = 0.0;
	size_t count = 0;
	if (stream >= 0) {
		const AVCodec *codec = avcodec_find_decoder(ctx->streams[stream]->codecpar->codec_id);
		AVCodecContext *dec = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(dec, ctx->streams[stream]->codecpar);
		avcodec_open2(dec, codec, nullptr);
		AVPacket *pkt = av_packet_alloc();
		AVFrame *frame = av_frame_alloc();
		// Counts first-channel samples across all frames, so the skip does not depend on frame
		// size: 0.5 seconds at 48000 Hz leaves out the first 24000.
		size_t seen = 0;
		auto take = [&] {
			while (avcodec_receive_frame(dec, frame) == 0) {
				// In planar float data[0] holds the first channel alone; an interleaved format
				// would mix the channels here.
				if (frame->format != AV_SAMPLE_FMT_FLTP)
					continue;
				const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
				for (int i = 0; i < frame->nb_samples; i++, seen++)
					if (double(seen) >= skipSeconds * frame->sample_rate) {
						sum += double(samples[i]) * samples[i];
						count++;
					}
			}
		};
		while (av_read_frame(ctx, pkt) >= 0) {
			if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) == 0)
				take();
			av_packet_unref(pkt);
		}
		avcodec_send_packet(dec, nullptr);
		take();
		av_frame_free(&frame);
		av_packet_free(&pkt);
		avcodec_free_context(&dec);
	}
	avformat_close_input(&ctx);
	// Digital silence ends here too, since the logarithm of zero is not finite.
	if (!count || sum <= 0.0)
		return -300.0;
	// Ten times the logarithm of the mean square equals twenty times that of the RMS. A sine of
	// amplitude 0.5 has a mean square of 0.125, so -9.03.
	return 10.0 * std::log10(sum / double(count));
}

// The program recorded to path for about the given time with the engine's H.264 and AAC encoders.
inline bool recordProgram(const std::string &path, std::chrono::milliseconds length, std::string *error)
{
	vyn_data_t *vs = vyn_data_create();
	vyn_data_set_int(vs, "bitrate", 2000);
	vyn_encoder_t *video = vyn_video_encoder_create("vyn_x264", "video", vs, nullptr);
	vyn_data_release(vs);
	vyn_encoder_t *audio = vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr);
	// The encoders are tied to the engine's current video and audio, so both must be set up before
	// a recording is made.
	vyn_encoder_set_video(video, vyn_get_video());
	vyn_encoder_set_audio(audio, vyn_get_audio());
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "path", path.c_str());
	vyn_output_t *out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
	vyn_data_release(settings);
	vyn_output_set_video_encoder(out, video);
	vyn_output_set_audio_encoder(out, audio, 0);
	// The return value tells only whether the output started; error is written only when it did
	// not, and may be null.
	bool ok = vyn_output_start(out);
	if (!ok && error)
		*error = vyn_output_get_last_error(out) ? vyn_output_get_last_error(out) : "start failed";
	if (ok) {
		standin_wait_async();
		// Until the frames of that length are recorded (the captures run on the wall clock).
		vyn_video_info ovi{};
		vyn_get_video_info(&ovi);
		const double fps = ovi.fps_den ? double(ovi.fps_num) / ovi.fps_den : 30.0;
		// At 30 frames per second, 2000 ms make 60 frames. Waiting for frames rather than time
		// keeps a slow machine from making a short file, while the bound and the active check end
		// the wait if the output stalls or stops.
		const int frames = int(double(length.count()) * fps / 1000.0);
		const auto bound = std::chrono::steady_clock::now() + length + std::chrono::seconds(20);
		while (vyn_output_get_total_frames(out) < frames && vyn_output_active(out) &&
		       std::chrono::steady_clock::now() < bound)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		vyn_output_stop(out);
		standin_wait_async();
	}
	vyn_output_release(out);
	vyn_encoder_release(video);
	vyn_encoder_release(audio);
	return ok;
}

// One Xvfb screen with a solid root colour, and the engine's video at the screen's size.
class XCaptureTest : public ::testing::Test {
protected:
	static constexpr int screenWidth = 640;
	static constexpr int screenHeight = 360;

	void SetUp() override
	{
		standin_reset();
		QString why;
		ASSERT_TRUE(x.start(screenWidth, screenHeight, &why)) << why.toStdString();
		bool ok = false;
		x.run("xsetroot", {"-solid", rootColorName}, &ok);
		ASSERT_TRUE(ok) << "xsetroot failed";
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		// Canvas, output and screen share one size, so a screen capture at the origin can be
		// compared pixel by pixel without scaling.
		ovi.base_width = ovi.output_width = screenWidth;
		ovi.base_height = ovi.output_height = screenHeight;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}

	void TearDown() override
	{
		vyn_set_output_source(0, nullptr);
		for (vyn_source_t *s : sources)
			vyn_source_release(s);
		vyn_scene_release(scene);
		standin_reset();
		x.stop();
	}

	// An xterm of a solid background at (left, top), its window id once it is mapped.
	unsigned long openTerminal(const QString &title, const QString &background, int left, int top)
	{
		// Text and background share a colour, so nothing written in the window breaks the solid
		// area. The geometry is 20 columns by 6 rows, with only the offsets in pixels, and the
		// sleep keeps the window open for ten minutes.
		x.spawn("xterm", {"-title", title, "-bg", background, "-fg", background, "-geometry",
				  QStringLiteral("20x6+%1+%2").arg(left).arg(top), "-e", "sleep", "600"});
		return x.waitForWindow(title);
	}

	// The source shown alone in the program at the canvas origin.
	vyn_source_t *show(const char *id, vyn_data_t *settings)
	{
		vyn_source_t *source = vyn_source_create(id, id, settings, nullptr);
		// The fixture keeps this reference and releases it in TearDown, so tests must not release
		// the returned source.
		sources.push_back(source);
		// Made on the first call and reused, so a further call adds its source to the same scene.
		if (!scene)
			scene = vyn_scene_create("Capture");
		vyn_scene_add(scene, source);
		vyn_set_output_source(0, vyn_scene_get_source(scene));
		return source;
	}

	// The same colour twice, as text for xsetroot and as a number for pixel checks: change both
	// together.
	static constexpr const char *rootColorName = "#3060c0";
	static constexpr uint32_t rootColor = 0x3060c0;
	XServer x;
	vyn_scene_t *scene = nullptr;
	std::vector<vyn_source_t *> sources;
	QTemporaryDir dir;
};
