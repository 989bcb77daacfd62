// Starts the engine with a colour source and reports what it mapped, then opens a media file:
//   vyn-media-load-probe MEDIA_FILE
// Lines on standard output: "before N" (FFmpeg libraries mapped after the colour start),
// "unshown N" once a media source was made outside any scene, then "state S duration D" of the
// media source once it was shown in the program and opened its file, "after N", "muxer NAME"
// for the file formats, "encoders N", "type ID" for the engine's encoder types, and every log
// line of the media module as "log TEXT".
#include <vyn.h>
#include <vyn-media-formats.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

int ffmpegMappings()
{
	std::ifstream maps("/proc/self/maps");
	int count = 0;
	for (std::string line; std::getline(maps, line);)
		for (const char *name :
		     {"/libavcodec.so", "/libavformat.so", "/libavutil.so", "/libswscale.so", "/libswresample.so"})
			if (line.find(name) != std::string::npos)
				count++;
	return count;
}

void logLine(int, const char *format, va_list args, void *)
{
	char text[1024];
	std::vsnprintf(text, sizeof text, format, args);
	if (std::strncmp(text, "[media]", 7) == 0)
		std::printf("log %s\n", text);
}

bool framesRendered(uint32_t count)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (vyn_get_total_frames() < count)
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc < 2) {
		std::fprintf(stderr, "usage: %s MEDIA_FILE\n", argv[0]);
		return 2;
	}
	std::setvbuf(stdout, nullptr, _IOLBF, 0);
	base_set_log_handler(logLine, nullptr);
	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 320;
	ovi.base_height = ovi.output_height = 180;
	ovi.output_format = VIDEO_FORMAT_NV12;
	if (vyn_reset_video(&ovi) != VYN_VIDEO_SUCCESS)
		return 3;
	vyn_audio_info2 ai{};
	ai.samples_per_sec = 48000;
	ai.speakers = SPEAKERS_STEREO;
	if (!vyn_reset_audio2(&ai))
		return 3;

	// What a start asks of the encoders: its own ones, and ones the media module has not.
	vyn_encoder_t *video = vyn_video_encoder_create("vyn_x264", "video", nullptr, nullptr);
	vyn_encoder_t *audio = vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr);
	std::printf("asked %d %d\n", vyn_get_encoder_codec("CoreAudio_AAC") != nullptr,
		    vyn_get_encoder_codec("libfdk_aac") != nullptr);

	vyn_data_t *colour = vyn_data_create();
	vyn_data_set_int(colour, "color", 0xFF2040C0);
	vyn_source_t *background = vyn_source_create("color_source", "Background", colour, nullptr);
	vyn_data_release(colour);
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_scene_add(scene, background);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	if (!framesRendered(vyn_get_total_frames() + 10))
		return 4;
	std::printf("before %d\n", ffmpegMappings());

	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", argv[1]);
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Clip", settings, nullptr);
	vyn_data_release(settings);
	std::printf("unshown %d\n", ffmpegMappings());
	vyn_scene_add(scene, media);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (vyn_source_media_get_duration(media) <= 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	std::printf("state %d duration %lld\n", int(vyn_source_media_get_state(media)),
		    static_cast<long long>(vyn_source_media_get_duration(media)));
	std::printf("after %d\n", ffmpegMappings());

	vyn_media_muxer muxer{};
	for (size_t i = 0; vyn_enum_media_muxers(i, &muxer); i++)
		std::printf("muxer %s\n", muxer.name);
	size_t encoders = 0;
	while (vyn_enum_media_encoders(encoders, nullptr))
		encoders++;
	std::printf("encoders %zu\n", encoders);
	const char *type = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &type); i++)
		std::printf("type %s\n", type);

	vyn_encoder_release(audio);
	vyn_encoder_release(video);

	vyn_source_release(media);
	vyn_set_output_source(0, nullptr);
	vyn_scene_release(scene);
	vyn_source_release(background);
	return 0;
}
