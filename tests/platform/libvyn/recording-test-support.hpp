#pragma once

// Shared by the recording tests: a 320x180, 30 fps program of one colour (or another size and rate), recorded to a file
// at 500 kb/s constant rate by the x264 encoder.

#include <vyn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <string>

struct ColourRecording {
	vyn_scene_t *scene = nullptr;
	vyn_source_t *colour = nullptr;
	vyn_encoder_t *video = nullptr;
	vyn_output_t *out = nullptr;

	// False when the video could not be reset.
	bool make(const char *name, uint32_t rgba, const std::string &path, uint32_t cx = 320, uint32_t cy = 180,
		  uint32_t fps = 30)
	{
		vyn_video_info ovi{};
		ovi.fps_num = fps;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = cx;
		ovi.base_height = ovi.output_height = cy;
		ovi.output_format = VIDEO_FORMAT_NV12;
		if (vyn_reset_video(&ovi) != VYN_VIDEO_SUCCESS)
			return false;
		scene = vyn_scene_create("Program");
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_int(settings, "color", rgba);
		vyn_data_set_int(settings, "width", int(cx));
		vyn_data_set_int(settings, "height", int(cy));
		colour = vyn_source_create("color_source", name, settings, nullptr);
		vyn_data_release(settings);
		vyn_scene_add(scene, colour);
		vyn_set_output_source(0, vyn_scene_get_source(scene));

		vyn_data_t *encoderSettings = vyn_data_create();
		vyn_data_set_int(encoderSettings, "bitrate", 500);
		vyn_data_set_string(encoderSettings, "rate_control", "CBR");
		video = vyn_video_encoder_create("vyn_x264", "video", encoderSettings, nullptr);
		vyn_data_release(encoderSettings);
		vyn_encoder_set_video(video, vyn_get_video());
		vyn_data_t *outSettings = vyn_data_create();
		vyn_data_set_string(outSettings, "path", path.c_str());
		out = vyn_output_create("ffmpeg_muxer", "file", outSettings, nullptr);
		vyn_data_release(outSettings);
		vyn_output_set_video_encoder(out, video);
		return true;
	}

	void release()
	{
		vyn_output_release(out);
		vyn_encoder_release(video);
		vyn_set_output_source(0, nullptr);
		vyn_source_release(colour);
		vyn_scene_release(scene);
		*this = {};
	}
};

// Reads a file's video back as a player does: onPacket(packet, seconds a pts unit) for each of
// the stream's packets in file order, onFrame for each picture decoded. False when the file or
// its decoder does not open.
inline bool decodeVideo(const std::string &path, const std::function<void(const AVPacket &, double)> &onPacket,
			const std::function<void(const AVFrame &)> &onFrame)
{
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return false;
	const AVCodec *codec = nullptr;
	const int stream = avformat_find_stream_info(format, nullptr) >= 0
			       ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
			       : -1;
	AVCodecContext *decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
	const bool opened = decoder && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
			    avcodec_open2(decoder, codec, nullptr) >= 0;
	if (opened) {
		const double base = av_q2d(format->streams[stream]->time_base);
		AVPacket *packet = av_packet_alloc();
		AVFrame *frame = av_frame_alloc();
		auto receive = [&] {
			while (avcodec_receive_frame(decoder, frame) == 0) {
				onFrame(*frame);
				av_frame_unref(frame);
			}
		};
		while (av_read_frame(format, packet) >= 0) {
			if (packet->stream_index == stream) {
				onPacket(*packet, base);
				avcodec_send_packet(decoder, packet);
				receive();
			}
			av_packet_unref(packet);
		}
		avcodec_send_packet(decoder, nullptr);
		receive();
		av_frame_free(&frame);
		av_packet_free(&packet);
	}
	avcodec_free_context(&decoder);
	avformat_close_input(&format);
	return opened;
}
