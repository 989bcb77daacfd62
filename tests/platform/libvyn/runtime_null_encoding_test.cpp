// The null output encodes the program with its encoders and throws the packets away; what the
// encoders cannot keep up with are the video's skipped frames.
#include "harness/eventually.hpp"

#include <standin-control.h>
#include <standin/graphics-control.h>
#include <standin/runtime-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr uint32_t kWidth = 640, kHeight = 360, kFps = 30;

struct NullOutputEncodingTest : ::testing::Test {
	vyn_encoder_t *video = nullptr;
	vyn_encoder_t *audio = nullptr;
	vyn_output_t *output = nullptr;

	void SetUp() override
	{
		standin_reset();
		ResetVideo();
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_int(settings, "bitrate", 800);
		vyn_data_set_string(settings, "rate_control", "CBR");
		vyn_data_set_string(settings, "preset", "veryfast");
		video = vyn_video_encoder_create("vyn_x264", "test_x264", settings, nullptr);
		vyn_data_release(settings);
		audio = vyn_audio_encoder_create("ffmpeg_aac", "test_aac", nullptr, 0, nullptr);
		output = vyn_output_create("null_output", "null", nullptr, nullptr);
		ASSERT_NE(video, nullptr);
		ASSERT_NE(audio, nullptr);
		vyn_output_set_video_encoder(output, video);
		vyn_output_set_audio_encoder(output, audio, 0);
		standin_set_frame_pump(1);
	}
	void TearDown() override
	{
		vyn_output_release(output);
		vyn_encoder_release(video);
		vyn_encoder_release(audio);
		standin_reset();
	}

	static void ResetVideo()
	{
		vyn_video_info ovi{};
		ovi.fps_num = kFps;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = kWidth;
		ovi.base_height = ovi.output_height = kHeight;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}

	void Start()
	{
		vyn_encoder_set_video(video, vyn_get_video());
		vyn_encoder_set_audio(audio, vyn_get_audio());
		vyn_output_set_media(output, vyn_get_video(), vyn_get_audio());
		ASSERT_TRUE(vyn_output_start(output));
		ASSERT_EVENTUALLY(vyn_output_active(output), 10000);
	}
	void Stop()
	{
		vyn_output_stop(output);
		ASSERT_EVENTUALLY(!vyn_output_active(output), 20000);
		standin_wait_async();
	}
	static uint32_t Skipped() { return video_output_get_skipped_frames(vyn_get_video()); }
};

} // namespace

TEST_F(NullOutputEncodingTest, ASlowEncoderSkipsWhatItCannotTake)
{
	// This machine keeps up with 360p at 30 fps: a second of the program is encoded, nothing skipped.
	Start();
	EXPECT_EVENTUALLY(vyn_output_get_total_frames(output) >= int(kFps), 20000);
	Stop();
	EXPECT_EQ(Skipped(), 0u);

	// An encoder that takes a third of a second a frame falls behind at once: what no longer fits
	// its queue is skipped, and only while the output runs.
	standin_slow_encoders(uint64_t(kWidth) * kHeight * 3);
	ResetVideo();
	Start();
	EXPECT_EVENTUALLY(Skipped() > 10u, 20000);
	Stop();
	EXPECT_GT(vyn_output_get_total_frames(output), 0) << "it still encoded what it could";
	const uint32_t skipped = Skipped();
	// The frame clock runs on for several frames; a stopped output takes nothing.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(Skipped(), skipped) << "a stopped output skips nothing";

	// A video reset starts the count again.
	ResetVideo();
	EXPECT_EQ(Skipped(), 0u);
}

TEST_F(NullOutputEncodingTest, WithoutEncodersItOnlyGoesThroughItsStates)
{
	vyn_output_t *bare = vyn_output_create("null_output", "bare", nullptr, nullptr);
	ASSERT_TRUE(vyn_output_start(bare));
	EXPECT_EVENTUALLY(vyn_output_active(bare), 10000);
	vyn_output_stop(bare);
	EXPECT_EVENTUALLY(!vyn_output_active(bare), 10000);
	standin_wait_async();
	EXPECT_EQ(vyn_output_get_total_frames(bare), 0);
	vyn_output_release(bare);
}
