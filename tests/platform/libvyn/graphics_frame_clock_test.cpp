// The frame clock's counters on a time the test moves by hand: every frame due at the video's
// rate is counted, and the frames the renderer could not take are counted as lagged.
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class FrameClockTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_reset();
		standin_frame_clock_manual(true);
		// The clock starts here, on the default rate; its first frame is rendered before a test
		// counts.
		vyn_add_tick_callback(countTick, &ticks);
		standin_frame_clock_advance(0);
		standin_wait_async();
	}

	void TearDown() override
	{
		vyn_remove_tick_callback(countTick, &ticks);
		standin_reset();
	}

	static void countTick(void *param, float) { ++*static_cast<std::atomic<uint32_t> *>(param); }

	// Starts the clock at fps; its first frame is due at once.
	void startVideo(uint32_t fps)
	{
		vyn_video_info ovi{};
		ovi.fps_num = fps;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 64;
		ovi.base_height = ovi.output_height = 36;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		ASSERT_TRUE(standin_frame_pump_running());
		period = (1000000000ULL + fps - 1) / fps;
		standin_frame_clock_advance(0);
		standin_wait_async();
	}

	std::atomic<uint32_t> ticks{0};
	uint64_t period = 0;
};

TEST_F(FrameClockTest, EveryFrameDueAtTheVideoRateIsCountedAndRendered)
{
	for (const uint32_t fps : {60u, 30u, 24u}) {
		SCOPED_TRACE(fps);
		const uint32_t total = vyn_get_total_frames(), lagged = vyn_get_lagged_frames(), rendered = ticks;
		startVideo(fps);
		// One second of the clock, each frame rendered before the next is due.
		for (uint32_t i = 1; i < fps; i++) {
			standin_frame_clock_advance(period);
			standin_wait_async();
		}
		EXPECT_EQ(vyn_get_total_frames() - total, fps);
		EXPECT_EQ(vyn_get_lagged_frames() - lagged, 0u);
		EXPECT_EQ(ticks - rendered, fps);
	}
}

TEST_F(FrameClockTest, FramesTheRendererCannotTakeAreCountedAsLagged)
{
	startVideo(60);
	const uint32_t total = vyn_get_total_frames(), lagged = vyn_get_lagged_frames(), rendered = ticks;

	// The graphics thread is held while ten frames come due: a few wait to be rendered late
	// with their own times, the others are lagged.
	vyn_enter_graphics();
	for (int i = 0; i < 10; i++)
		standin_frame_clock_advance(period);
	const uint32_t dueWhileHeld = vyn_get_total_frames() - total;
	const uint32_t laggedWhileHeld = vyn_get_lagged_frames() - lagged;
	vyn_leave_graphics();
	standin_wait_async();

	EXPECT_EQ(dueWhileHeld, 10u);
	EXPECT_GT(laggedWhileHeld, 0u);
	EXPECT_LT(laggedWhileHeld, 10u);
	EXPECT_EQ(ticks - rendered, dueWhileHeld - laggedWhileHeld) << "a frame is either rendered or lagged";
	EXPECT_EQ(vyn_get_lagged_frames() - lagged, laggedWhileHeld);

	// A clock woken late by a second counts the whole second.
	const uint32_t totalBefore = vyn_get_total_frames(), laggedBefore = vyn_get_lagged_frames(),
		       renderedBefore = ticks;
	vyn_enter_graphics();
	standin_frame_clock_advance(60 * period);
	vyn_leave_graphics();
	standin_wait_async();
	EXPECT_EQ(vyn_get_total_frames() - totalBefore, 60u);
	EXPECT_EQ(ticks - renderedBefore + (vyn_get_lagged_frames() - laggedBefore), 60u);
	EXPECT_GE(vyn_get_lagged_frames() - laggedBefore, 50u);
}

TEST_F(FrameClockTest, TheActiveRateFollowsTheFramesTimesAcrossANewRate)
{
	// The clock's time runs far faster than the wall clock here: a rate taken on the wall clock
	// would be far off, or no window would have ended yet.
	startVideo(30);
	for (int i = 0; i < 2 * 30; i++) {
		standin_frame_clock_advance(period);
		standin_wait_async();
	}
	EXPECT_NEAR(vyn_get_active_fps(), 30.0, 0.05);

	// Frames held back by a busy renderer are drawn late, back to back, but keep their times.
	vyn_enter_graphics();
	for (int i = 0; i < 3; i++)
		standin_frame_clock_advance(period);
	vyn_leave_graphics();
	standin_wait_async();

	// A new video at another rate: no figure read on the way is below the slower one or above
	// the faster one.
	startVideo(60);
	for (int i = 0; i < 3 * 60; i++) {
		standin_frame_clock_advance(period);
		standin_wait_async();
		const double fps = vyn_get_active_fps();
		ASSERT_TRUE(fps > 29.95 && fps < 60.05) << fps << " at frame " << i;
	}
	EXPECT_NEAR(vyn_get_active_fps(), 60.0, 0.05);
}

TEST_F(FrameClockTest, AClockStartedAgainStartsAGridOfItsOwn)
{
	startVideo(60);
	standin_set_frame_pump(0);
	// Ten seconds go by while the clock is stopped: none of their frames was due.
	standin_frame_clock_advance(10000000000ULL);
	const uint32_t total = vyn_get_total_frames(), lagged = vyn_get_lagged_frames(), rendered = ticks;
	standin_set_frame_pump(1);
	standin_frame_clock_advance(0);
	standin_wait_async();
	EXPECT_EQ(vyn_get_total_frames() - total, 1u);
	EXPECT_EQ(vyn_get_lagged_frames() - lagged, 0u);
	EXPECT_EQ(ticks - rendered, 1u);
}

} // namespace
