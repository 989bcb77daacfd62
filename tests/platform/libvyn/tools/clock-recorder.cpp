// Records a clock until it is killed, for the crash tests:
//   vyn-clock-recorder PATH [MUXER_SETTINGS]
// The program is black with a row of white squares that show the tenths of a second since the
// recording became active, in Gray code, least significant bit on the left. "recording" on
// standard output marks time zero.
#include <vyn.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int clockBits = 12;
constexpr uint32_t width = 320, height = 180;

vyn_source_t *colour(const char *name, uint32_t rgba, uint32_t cx, uint32_t cy)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "color", rgba);
	vyn_data_set_int(settings, "width", cx);
	vyn_data_set_int(settings, "height", cy);
	vyn_source_t *source = vyn_source_create("color_source", name, settings, nullptr);
	vyn_data_release(settings);
	return source;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc < 2) {
		std::fprintf(stderr, "usage: %s PATH [MUXER_SETTINGS]\n", argv[0]);
		return 2;
	}
	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = width;
	ovi.base_height = ovi.output_height = height;
	ovi.output_format = VIDEO_FORMAT_NV12;
	if (vyn_reset_video(&ovi) != VYN_VIDEO_SUCCESS)
		return 3;

	vyn_scene_t *scene = vyn_scene_create("Clock");
	vyn_scene_add(scene, colour("Background", 0xFF000000, width, height));
	std::vector<vyn_sceneitem_t *> bits;
	for (int i = 0; i < clockBits; i++) {
		const std::string name = "Bit " + std::to_string(i);
		vyn_sceneitem_t *item = vyn_scene_add(scene, colour(name.c_str(), 0xFFFFFFFF, 20, 20));
		const vec2 pos{float(10 + 25 * i), 80.0f};
		vyn_sceneitem_set_pos(item, &pos);
		vyn_sceneitem_set_visible(item, false);
		bits.push_back(item);
	}
	vyn_set_output_source(0, vyn_scene_get_source(scene));

	vyn_data_t *encoderSettings = vyn_data_create();
	vyn_data_set_int(encoderSettings, "bitrate", 500);
	vyn_data_set_string(encoderSettings, "rate_control", "CBR");
	vyn_encoder_t *video = vyn_video_encoder_create("vyn_x264", "video", encoderSettings, nullptr);
	vyn_data_release(encoderSettings);
	vyn_encoder_set_video(video, vyn_get_video());
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "path", argv[1]);
	if (argc > 2)
		vyn_data_set_string(settings, "muxer_settings", argv[2]);
	vyn_output_t *out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
	vyn_data_release(settings);
	vyn_output_set_video_encoder(out, video);
	if (!vyn_output_start(out)) {
		std::fprintf(stderr, "%s\n", vyn_output_get_last_error(out));
		return 4;
	}
	while (!vyn_output_active(out))
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	const auto zero = std::chrono::steady_clock::now();
	std::printf("recording\n");
	std::fflush(stdout);

	// Runs until killed; a minute at most, so that a lost parent leaves nothing behind.
	for (;;) {
		const auto elapsed = std::chrono::steady_clock::now() - zero;
		if (elapsed > std::chrono::minutes(1))
			break;
		const auto tenths =
		    uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100);
		const uint32_t gray = tenths ^ (tenths >> 1);
		for (int i = 0; i < clockBits; i++)
			vyn_sceneitem_set_visible(bits[size_t(i)], (gray >> i) & 1);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	vyn_output_stop(out);
	return 0;
}
