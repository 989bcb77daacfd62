#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

void ResetVideo(uint32_t cx, uint32_t cy, uint32_t fps)
{
	vyn_video_info ovi{};
	ovi.graphics_module = "libvyn-opengl.dylib";
	ovi.fps_num = fps;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = cx;
	ovi.base_height = ovi.output_height = cy;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
}

// Runs a null output for about ms and answers the video's skipped frames.
uint32_t SkippedWhileRunning(int ms)
{
	vyn_output_t *out = vyn_output_create("null_output", "null", nullptr, nullptr);
	EXPECT_TRUE(vyn_output_start(out));
	for (int i = 0; i < 200 && !vyn_output_active(out); i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
	vyn_output_force_stop(out);
	standin_wait_async();
	vyn_output_release(out);
	return video_output_get_skipped_frames(vyn_get_video());
}

} // namespace

TEST(NullOutputCapacity, TheVideoSkipsWhatTheCapacityCannotTake)
{
	standin_reset();
	ResetVideo(1280, 720, 60);
	EXPECT_EQ(SkippedWhileRunning(100), 0u) << "without a capacity nothing is skipped";

	// Half the pixel rate: half of the 60 frames a second are skipped, only while it runs.
	standin_set_null_output_capacity(1280ULL * 720 * 30);
	ResetVideo(1280, 720, 60);
	const uint32_t skipped = SkippedWhileRunning(400);
	EXPECT_GE(skipped, 10u);
	EXPECT_LE(skipped, 16u);
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(video_output_get_skipped_frames(vyn_get_video()), skipped) << "stopped outputs skip nothing";

	// A video reset starts the count again; a size within the capacity skips nothing.
	ResetVideo(1280, 720, 30);
	EXPECT_EQ(video_output_get_skipped_frames(vyn_get_video()), 0u);
	EXPECT_EQ(SkippedWhileRunning(100), 0u);
	standin_reset();
}
