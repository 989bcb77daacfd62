/*
 * Drives a fade transition between two scenes through placement on an output channel, start,
 * progress and end. The fixture builds the fade and both scenes and records the fade's start,
 * video stop and stop signals, so tests can compare signal order with the active source and the
 * reported time. Progress is set directly by a test, by a manual time, or by the video clock,
 * which is ticked by hand until the last test lets it run. Scene A is set on the fade before a
 * start wherever the starting scene matters.
 */
#include "scene-test-support.hpp"

#include <thread>

namespace {

class SceneTransitionTest : public SceneTest {
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		// The clock is ticked by hand.
		standin_set_frame_pump(0);
		fade = vyn_source_create_private("fade_transition", "Fade", nullptr);
		a = vyn_scene_create("A");
		b = vyn_scene_create("B");
		// Attached before a test touches the fade, so the signals of its first start are caught.
		rec.watchAll(vyn_source_get_signal_handler(fade),
			     {"transition_start", "transition_video_stop", "transition_stop"});
	}
	void TearDown() override
	{
		// Tests leave the fade on channel 0, so the channel is emptied before the fixture gives up
		// its own references and the base class cleans up.
		vyn_set_output_source(0, nullptr);
		vyn_source_release(fade);
		vyn_scene_release(a);
		vyn_scene_release(b);
		SceneTest::TearDown();
	}

	// Returns a pointer meant for comparison: the reference from the getter is dropped at once, so
	// callers must not release the result. It is null when nothing is active, as after a fade to
	// nothing.
	vyn_source_t *active()
	{
		vyn_source_t *s = vyn_transition_get_active_source(fade);
		vyn_source_release(s);
		return s;
	}

	vyn_source_t *fade = nullptr;
	vyn_scene_t *a = nullptr;
	vyn_scene_t *b = nullptr;
	SignalRecorder rec;
};

} // namespace

TEST_F(SceneTransitionTest, ChannelZeroHoldsTheTransitionAndAnnouncesChanges)
{
	SignalRecorder global;
	global.watch(vyn_get_signal_handler(), "channel_change");
	vyn_set_output_source(0, fade);
	// Setting the same source again is recorded in the channel history but announces nothing,
	// hence two history entries and one signal below.
	vyn_set_output_source(0, fade);
	EXPECT_EQ(global.count("channel_change"), 1u);
	EXPECT_EQ(global.events()[0].source, fade);
	vyn_source_t *held = vyn_get_output_source(0);
	EXPECT_EQ(held, fade);
	vyn_source_release(held);
	EXPECT_EQ(standin_channel_history_count(), 2u);
	// Starts at a value the call has to overwrite, so the check for channel 0 cannot pass on a
	// leftover.
	uint32_t channel = 99;
	vyn_source_t *recorded = nullptr;
	ASSERT_TRUE(standin_channel_history_get(0, &channel, &recorded));
	EXPECT_EQ(channel, 0u);
	EXPECT_EQ(recorded, fade);
}

TEST_F(SceneTransitionTest, StartRunsUntilTheTestFinishesItOnAnotherThread)
{
	vyn_set_output_source(0, fade);
	vyn_transition_set(fade, vyn_scene_get_source(a));
	EXPECT_EQ(active(), vyn_scene_get_source(a));

	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(b)));
	EXPECT_EQ(rec.names(), std::vector<std::string>{"transition_start"});
	EXPECT_FLOAT_EQ(vyn_transition_get_time(fade), 0.0f);
	standin_transition_set_time(fade, 0.5f);
	EXPECT_FLOAT_EQ(vyn_transition_get_time(fade), 0.5f);
	// Halfway through, the old scene still counts as active; the switch to B comes with the end of
	// the run.
	EXPECT_EQ(active(), vyn_scene_get_source(a));

	// Finishing on the graphics thread makes the signals arrive off the test's thread, which the
	// check on the third event, transition_stop, confirms.
	standin_transition_finish(fade, STANDIN_GRAPHICS);
	EXPECT_EQ(rec.names(),
		  (std::vector<std::string>{"transition_start", "transition_video_stop", "transition_stop"}));
	EXPECT_NE(rec.events()[2].thread, std::this_thread::get_id());
	EXPECT_EQ(active(), vyn_scene_get_source(b));
	EXPECT_FLOAT_EQ(vyn_transition_get_time(fade), 1.0f);

	standin_transition_call call;
	// The set to A is call 0 and the start is call 1; moving the time and finishing add no
	// entries.
	ASSERT_EQ(standin_transition_call_count(fade), 2u);
	ASSERT_TRUE(standin_transition_call_get(fade, 1, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_START);
	EXPECT_EQ(call.duration_ms, 300u);
	EXPECT_EQ(call.source, vyn_scene_get_source(b));
}

TEST_F(SceneTransitionTest, RefusedStartsManualTimeAndForcedStops)
{
	vyn_transition_set(fade, vyn_scene_get_source(a));
	// The refusal covers one start: the next one fails without any signal, and the manual start
	// after it succeeds.
	standin_transition_refuse_next_start();
	EXPECT_FALSE(vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(b)));
	EXPECT_TRUE(rec.events().empty());

	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_MANUAL, 300, vyn_scene_get_source(b)));
	vyn_transition_set_manual_time(fade, 512.0f / 1024.0f);
	EXPECT_FLOAT_EQ(vyn_transition_get_time(fade), 0.5f);
	EXPECT_EQ(rec.count("transition_stop"), 0u);
	// A manual run ends by itself when its time reaches 1.0, while 0.5 above left it running.
	vyn_transition_set_manual_time(fade, 1.0f);
	EXPECT_EQ(rec.count("transition_stop"), 1u);
	EXPECT_EQ(active(), vyn_scene_get_source(b));

	// Back to A, stopped by force; a second force stop finds nothing running.
	vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(a));
	vyn_transition_force_stop(fade);
	vyn_transition_force_stop(fade);
	// One stop from the manual run plus one from the first forced stop gives 2; the repeated call
	// adds none.
	EXPECT_EQ(rec.count("transition_stop"), 2u);
	EXPECT_EQ(active(), vyn_scene_get_source(a));

	// Fade to black.
	vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 300, nullptr);
	// The target of this run is null, so finishing it leaves no active source.
	standin_transition_finish(fade, STANDIN_CALLER);
	EXPECT_EQ(active(), nullptr);
	EXPECT_FALSE(vyn_transition_fixed(fade));
	vyn_source_t *cut = vyn_source_create_private("cut_transition", "Cut", nullptr);
	EXPECT_TRUE(vyn_transition_fixed(cut));
	vyn_source_release(cut);
}

TEST_F(SceneTransitionTest, TheTransitionHoldsItsSceneAndSwapsHandItOver)
{
	// A weak reference observes the scene without keeping it alive, so it can show when the last
	// strong reference has gone.
	vyn_weak_source_t *weak = vyn_source_get_weak_source(vyn_scene_get_source(a));
	vyn_transition_set(fade, vyn_scene_get_source(a));
	// From here the fade's own reference is what keeps scene A alive.
	vyn_scene_release(a);
	vyn_source_t *still = vyn_weak_source_get_source(weak);
	EXPECT_NE(still, nullptr);
	vyn_source_release(still);

	vyn_source_t *swipe = vyn_source_create_private("standin_swipe_transition", "Swipe", nullptr);
	vyn_transition_swap_begin(swipe, fade);
	vyn_transition_swap_end(swipe, fade);
	vyn_source_t *taken = vyn_transition_get_active_source(swipe);
	// Looking the scene up through the weak reference takes a second reference besides the one in
	// taken, which is why two releases follow.
	EXPECT_EQ(taken, vyn_weak_source_get_source(weak));
	vyn_source_release(taken);
	vyn_source_release(taken);
	EXPECT_EQ(standin_transition_call_count(swipe), 2u);

	// Both transitions are cleared before checking that the scene is gone, so neither can still be
	// holding it.
	vyn_transition_clear(fade);
	vyn_transition_clear(swipe);
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	// The scene was already released above; a null pointer keeps TearDown from releasing it again.
	a = nullptr;
	vyn_source_release(swipe);
	vyn_weak_source_release(weak);
}

TEST_F(SceneTransitionTest, TheVideoClockRunsATimedTransitionToItsEnd)
{
	vyn_set_output_source(0, fade);
	vyn_transition_set(fade, vyn_scene_get_source(a));
	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 400, vyn_scene_get_source(b)));

	// Ticks are in seconds and the duration in milliseconds: 0.1 s of 400 ms is 0.25, and 0.2 s
	// more makes 0.3 / 0.4 = 0.75.
	standin_tick(0.1f);
	EXPECT_NEAR(vyn_transition_get_time(fade), 0.25f, 1e-4f);
	standin_tick(0.2f);
	EXPECT_NEAR(vyn_transition_get_time(fade), 0.75f, 1e-4f);
	EXPECT_EQ(rec.count("transition_stop"), 0u);
	EXPECT_EQ(active(), vyn_scene_get_source(a));

	// The total is now 0.5 s, past the 0.4 s duration, so the time is held at 1.0 and the stop
	// signals fire.
	standin_tick(0.2f);
	EXPECT_FLOAT_EQ(vyn_transition_get_time(fade), 1.0f);
	EXPECT_EQ(rec.names(),
		  (std::vector<std::string>{"transition_start", "transition_video_stop", "transition_stop"}));
	EXPECT_EQ(active(), vyn_scene_get_source(b));
	standin_tick(0.2f);
	EXPECT_EQ(rec.count("transition_stop"), 1u) << "an ended run stops once";

	// A manual run follows its manual time, not the clock; a cut ends at the next frame.
	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_MANUAL, 400, vyn_scene_get_source(a)));
	vyn_transition_set_manual_time(fade, 0.25f);
	// A full second would have ended a 400 ms timed run, yet the time stays at the manual 0.25.
	standin_tick(1.0f);
	EXPECT_FLOAT_EQ(vyn_transition_get_time(fade), 0.25f);
	vyn_transition_set_manual_time(fade, 1.0f);

	vyn_source_t *cut = vyn_source_create_private("cut_transition", "Cut", nullptr);
	SignalRecorder cutSignals;
	cutSignals.watch(vyn_source_get_signal_handler(cut), "transition_stop");
	ASSERT_TRUE(vyn_transition_start(cut, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(b)));
	// One millisecond is far short of the 300 ms asked for, so the stop shows that a cut ignores
	// its duration.
	standin_tick(0.001f);
	EXPECT_EQ(cutSignals.count("transition_stop"), 1u);
	vyn_source_release(cut);
}

TEST_F(SceneTransitionTest, AProgramRunCountsFramesAndEndsAFadeOnItsOwn)
{
	// Frames are compared with this starting count because the counter need not be at zero when
	// the test begins.
	const uint32_t before = vyn_get_total_frames();
	vyn_set_output_source(0, fade);
	vyn_transition_set(fade, vyn_scene_get_source(a));
	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 50, vyn_scene_get_source(b)));
	// The loop below goes on while either the stop signal or the third new frame is missing, and
	// gives up after 300 waits of 10 ms, about 3 s. The 50 ms fade fits well inside that.
	standin_set_frame_pump(1);
	// Bounded wait for the clock thread: a few frames at the default rate.
	for (int i = 0; i < 300 && (rec.count("transition_stop") == 0 || vyn_get_total_frames() < before + 3); i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	standin_set_frame_pump(-1);
	EXPECT_EQ(rec.count("transition_stop"), 1u);
	EXPECT_GE(vyn_get_total_frames(), before + 3);
	EXPECT_EQ(active(), vyn_scene_get_source(b));
}
