/*
 * Checks how frames reach displays: draw, tick and main render callbacks run on the graphics
 * thread, under a lock that the test's thread can hold too. Most tests render by hand with
 * standin_render_frame or standin_tick, which return once the callbacks have run, so results can
 * be read right after. Others let the frame pump render and wait for its counts. Showing a frame
 * in a native window is a separate step that happens when the test's thread processes events.
 * Callbacks get pointers to locals of the test, so they are removed, or their display destroyed,
 * before those locals go.
 */
#include "graphics-test-support.hpp"
#include "harness/eventually.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Filled in on the graphics thread and read by the test after the render call has returned, so it
// needs no lock.
struct DrawRecord {
	std::thread::id thread;
	uint32_t cx = 0, cy = 0;
	int calls = 0;
};

void recordDraw(void *param, uint32_t cx, uint32_t cy)
{
	auto *r = static_cast<DrawRecord *>(param);
	r->thread = std::this_thread::get_id();
	r->cx = cx;
	r->cy = cy;
	r->calls++;
	// A red square of 10 at (20, 10), in display pixels.
	gs_matrix_push();
	// The shift is kept between push and pop so that it doesn't carry over to whatever is drawn
	// next.
	gs_matrix_translate3f(20.0f, 10.0f, 0.0f);
	fillSolid(10, 10, 0xFFFF0000);
	gs_matrix_pop();
}

using GraphicsDisplay = GraphicsTest;

} // namespace

TEST_F(GraphicsDisplay, FramePumpDrawsOnTheGraphicsThreadOverTheBackground)
{
	// The background is 0xAABBGGRR: blue 20, green 10 and red 08 read back as 0x081020FF. The fill
	// colour in recordDraw is 0xAARRGGBB instead, so 0xFFFF0000 there is red.
	vyn_display_t *display = makeDisplay(64, 48, 0xFF201008);
	ASSERT_NE(display, nullptr);
	DrawRecord r;
	vyn_display_add_draw_callback(display, recordDraw, &r);
	EXPECT_EQ(displayFrame(display).cx, 0u) << "no frame before the first render";

	// A size of 0 x 0 stands for the display's own size, here 64 x 48.
	standin_render_frame(display, 0, 0);
	EXPECT_EQ(r.calls, 1);
	EXPECT_NE(r.thread, std::this_thread::get_id());
	EXPECT_EQ(r.cx, 64u);
	EXPECT_EQ(r.cy, 48u);

	const Frame f = displayFrame(display);
	ASSERT_EQ(f.cx, 64u);
	ASSERT_EQ(f.cy, 48u);
	EXPECT_EQ(f.rgba(0, 0), 0x081020FFu) << "background 0xAABBGGRR";
	EXPECT_EQ(f.rgba(20, 10), 0xFF0000FFu);
	// The square covers 20..29 x 10..19. This is its last pixel, and the next two checks look just
	// past its right and bottom edges.
	EXPECT_EQ(f.rgba(29, 19), 0xFF0000FFu);
	EXPECT_EQ(f.rgba(30, 19), 0x081020FFu);
	EXPECT_EQ(f.rgba(29, 20), 0x081020FFu);

	// A resized display draws at its new size; an explicit size wins for one frame.
	vyn_display_resize(display, 32, 16);
	standin_render_all_displays();
	EXPECT_EQ(displayFrame(display).cx, 32u);
	standin_render_frame(display, 8, 4);
	EXPECT_EQ(r.cx, 8u);
	EXPECT_EQ(displayFrame(display).cy, 4u);

	vyn_display_set_enabled(display, false);
	// The three earlier calls came from the first frame, the resized one and the 8 x 4 one; this
	// frame must not add a fourth.
	standin_render_frame(display, 0, 0);
	EXPECT_EQ(r.calls, 3) << "a disabled display draws nothing";

	vyn_display_remove_draw_callback(display, recordDraw, &r);
	EXPECT_EQ(standin_display_draw_callback_count(display), 0u);
	vyn_display_destroy(display);
}

TEST_F(GraphicsDisplay, RemovingADrawCallbackWaitsForTheRunningFrame)
{
	vyn_display_t *display = makeDisplay(8, 8);
	// Holds a frame in the middle of its callback: the callback reports through entered, then
	// blocks until the test sets release. A promise can be set only once, so the callback must run
	// for a single frame.
	struct Gate {
		std::promise<void> entered;
		std::promise<void> release;
		std::atomic<bool> finished{false};
	} gate;
	auto draw = [](void *param, uint32_t, uint32_t) {
		auto *g = static_cast<Gate *>(param);
		g->entered.set_value();
		g->release.get_future().wait();
		g->finished = true;
	};
	vyn_display_add_draw_callback(display, draw, &gate);

	std::thread frame([display] { standin_render_frame(display, 0, 0); });
	// The removal may start only once the callback is known to be running; earlier, it would have
	// nothing to wait for.
	gate.entered.get_future().wait();
	std::atomic<bool> removed{false};
	std::thread remover([&] {
		vyn_display_remove_draw_callback(display, draw, &gate);
		removed = true;
	});
	// Gives the removal time to return wrongly. A slow machine can't fail this check, since a
	// remover that has not got far leaves removed false as well.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(removed) << "removal must wait for the frame";
	gate.release.set_value();
	remover.join();
	frame.join();
	EXPECT_TRUE(gate.finished);
	EXPECT_TRUE(removed);
	vyn_display_destroy(display);
}

TEST_F(GraphicsDisplay, CallbackMayRemoveItselfOrALaterOne)
{
	vyn_display_t *display = makeDisplay(8, 8);
	struct Pair {
		vyn_display_t *display;
		int first = 0, second = 0;
	} p{display};
	// Static, so that the first callback can name it without capturing it. A lambda with captures
	// would not convert to the plain function pointer the display takes.
	static void (*second)(void *, uint32_t, uint32_t) = [](void *param, uint32_t, uint32_t) {
		static_cast<Pair *>(param)->second++;
	};
	auto first = [](void *param, uint32_t, uint32_t) {
		auto *pp = static_cast<Pair *>(param);
		pp->first++;
		vyn_display_remove_draw_callback(pp->display, second, pp);
	};
	vyn_display_add_draw_callback(display, first, &p);
	vyn_display_add_draw_callback(display, second, &p);
	standin_render_frame(display, 0, 0);
	EXPECT_EQ(p.first, 1);
	// Both callbacks were registered when the frame began, yet the second is skipped in that same
	// frame because the first removed it.
	EXPECT_EQ(p.second, 0);
	vyn_display_destroy(display);
}

TEST_F(GraphicsDisplay, TickPumpRunsEachCallbackAndAllowsRemovalFromInside)
{
	struct Ticks {
		std::vector<float> seconds;
		std::thread::id thread;
	} ticks;
	// Static for the same reason as above: the callback names itself in order to be removed.
	static void (*tick)(void *, float) = [](void *param, float seconds) {
		auto *t = static_cast<Ticks *>(param);
		t->seconds.push_back(seconds);
		t->thread = std::this_thread::get_id();
		// The tick step enters the graphics lock itself (it is recursive).
		vyn_enter_graphics();
		vyn_leave_graphics();
		if (t->seconds.size() == 2)
			vyn_remove_tick_callback(tick, param);
	};
	vyn_add_tick_callback(tick, &ticks);
	standin_tick(0.5f);
	standin_tick(0.25f);
	// The second tick removed the callback, so 0.125 must not appear in the list.
	standin_tick(0.125f);
	ASSERT_EQ(ticks.seconds.size(), 2u);
	EXPECT_FLOAT_EQ(ticks.seconds[0], 0.5f);
	EXPECT_FLOAT_EQ(ticks.seconds[1], 0.25f);
	EXPECT_NE(ticks.thread, std::this_thread::get_id());
}

TEST_F(GraphicsDisplay, GraphicsLockHoldsOffTheFramePump)
{
	vyn_display_t *display = makeDisplay(8, 8);
	std::atomic<int> calls{0};
	vyn_display_add_draw_callback(
	    display, [](void *param, uint32_t, uint32_t) { ++*static_cast<std::atomic<int> *>(param); }, &calls);

	// The lock is taken twice on this thread and must be left twice. The frame is rendered on a
	// thread of its own, because it blocks until then.
	vyn_enter_graphics();
	vyn_enter_graphics();
	std::thread frame([display] { standin_render_frame(display, 0, 0); });
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(calls, 0);
	vyn_leave_graphics();
	std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(calls, 0) << "still held once";
	vyn_leave_graphics();
	frame.join();
	EXPECT_EQ(calls, 1);
	vyn_display_destroy(display);
}

TEST_F(GraphicsDisplay, MainRenderCallbacksDrawIntoTheMainFrame)
{
	struct Sizes {
		uint32_t cx = 0, cy = 0;
	} sizes;
	auto draw = [](void *param, uint32_t cx, uint32_t cy) {
		auto *s = static_cast<Sizes *>(param);
		s->cx = cx;
		s->cy = cy;
		// Fills the left half, x 0..19 of 40, and leaves the right half to show what lies beneath.
		fillSolid(float(cx) / 2, float(cy), 0xFF00FF00);
	};
	vyn_add_main_render_callback(draw, &sizes);
	standin_render_main(40, 20);
	EXPECT_EQ(sizes.cx, 40u);
	EXPECT_EQ(sizes.cy, 20u);
	const Frame f = mainFrame();
	ASSERT_EQ(f.cx, 40u);
	EXPECT_EQ(f.rgba(0, 0), 0x00FF00FFu);
	EXPECT_EQ(f.rgba(39, 19), 0x000000FFu) << "the program output is opaque black where nothing is";

	vyn_remove_main_render_callback(draw, &sizes);
	// Cleared so that the sizes of the first render can't be mistaken for another call.
	sizes = {};
	standin_render_main(40, 20);
	EXPECT_EQ(sizes.cx, 0u);
}

TEST_F(GraphicsDisplay, FramesAreShownInTheDisplaysNativeWindow)
{
	QWindow window;
	window.resize(40, 30);
	window.create();
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
	vyn_display_t *display = makeDisplay(40, 30, 0xFF0000FF, reinterpret_cast<void *>(window.winId()));
	// Both frames are rendered before any event is processed, so the second replaces the first
	// while it waits and only one is presented.
	standin_render_frame(display, 0, 0);
	standin_render_frame(display, 0, 0);
	QCoreApplication::processEvents();
	EXPECT_EQ(standin_display_presented(display), 1u) << "frames waiting to be shown replace each other";

	// A display whose view is no window of this program draws, but shows nothing.
	vyn_display_t *stray = makeDisplay(4, 4, 0xFF0000FF, reinterpret_cast<void *>(uintptr_t(0x7FFF0001)));
	standin_render_frame(stray, 0, 0);
	QCoreApplication::processEvents();
	EXPECT_EQ(standin_display_presented(stray), 0u);
	// The frame itself was drawn at 4 x 4 even though there was no window to present it in.
	EXPECT_EQ(displayFrame(stray).cx, 4u);

	vyn_display_destroy(stray);
	vyn_display_destroy(display);
	// Handles what the displays may have left queued while the window still exists.
	QCoreApplication::processEvents();
}

TEST_F(GraphicsDisplay, AFrameLikeTheOneShownIsShownAgainOnlyWhenTheWindowNeedsIt)
{
	QWindow window;
	window.resize(40, 30);
	window.create();
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
	vyn_display_t *display = makeDisplay(40, 30, 0xFF0000FF, reinterpret_cast<void *>(window.winId()));
	standin_render_frame(display, 0, 0);
	QCoreApplication::processEvents();
	ASSERT_EQ(standin_display_presented(display), 1u);

	// Drawn again but identical, so the count of presented frames must stay at 1.
	standin_render_frame(display, 0, 0);
	QCoreApplication::processEvents();
	EXPECT_EQ(standin_display_presented(display), 1u) << "the window shows that picture already";

	vyn_display_set_background_color(display, 0xFF00FF00);
	standin_render_frame(display, 0, 0);
	QCoreApplication::processEvents();
	EXPECT_EQ(standin_display_presented(display), 2u) << "a new picture is shown";
	EXPECT_EQ(displayFrame(display).rgba(5, 5), 0x00FF00FFu);

	// No frame is rendered after this; the resize alone must bring the count from 2 to 3. It may
	// go higher, as one resize can lead to several repaints.
	window.resize(50, 40);
	ASSERT_EVENTUALLY(standin_display_presented(display) >= 3u, 10000)
	    << "a resized window shows its picture again";

	vyn_display_destroy(display);
	QCoreApplication::processEvents();
}

// Frames reach outputs, screenshots and transitions in a run without a window system too.
TEST_F(GraphicsDisplay, PumpRunsWithoutAWindowSystemUnlessSwitchedOff)
{
	// The value -1 stands for the default, which has the pump running here, while 0 switches it
	// off and 1 on.
	standin_set_frame_pump(-1);
	vyn_display_t *display = makeDisplay(8, 8);
	EXPECT_TRUE(standin_frame_pump_running());
	std::atomic<int> calls{0};
	vyn_display_add_draw_callback(
	    display, [](void *param, uint32_t, uint32_t) { ++*static_cast<std::atomic<int> *>(param); }, &calls);
	// Nothing in this test renders by hand, so these calls can come only from the pump. The
	// counter is atomic because they arrive on another thread.
	EXPECT_EVENTUALLY(calls >= 2, 10000);
	standin_set_frame_pump(0);
	EXPECT_FALSE(standin_frame_pump_running());
	standin_set_frame_pump(-1);
	EXPECT_TRUE(standin_frame_pump_running());
	// The pump is running again, so the display has to go before the counter that its callback
	// adds to.
	vyn_display_destroy(display);
}

// The pump's frames are what the engine reports as rendered, with their render time.
TEST_F(GraphicsDisplay, PumpedFramesAreCounted)
{
	EXPECT_EQ(vyn_get_total_frames(), 0u);
	vyn_display_t *display = makeDisplay(8, 8);
	standin_set_frame_pump(1);
	// Waits in steps of 10 ms for at most about two seconds, and stops as soon as three frames are
	// counted.
	for (int i = 0; i < 200 && vyn_get_total_frames() < 3; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	standin_set_frame_pump(-1);
	const uint32_t total = vyn_get_total_frames();
	EXPECT_GE(total, 3u);
	EXPECT_LE(vyn_get_lagged_frames(), total);
	EXPECT_GT(vyn_get_average_frame_time_ns(), 0u);
	// This counts frames handed on to outputs, apart from those rendered, so it stays at 0 while
	// the pump runs.
	EXPECT_EQ(video_output_get_total_frames(vyn_get_video()), 0u) << "no output takes the frames";
	vyn_display_destroy(display);
}

TEST_F(GraphicsDisplay, ShutdownStopsThePumpAndDropsCallbacks)
{
	ASSERT_TRUE(vyn_startup("en-US", nullptr, nullptr));
	int ticks = 0;
	auto tick = [](void *param, float) { ++*static_cast<int *>(param); };
	vyn_add_tick_callback(tick, &ticks);
	standin_set_frame_pump(1);
	EXPECT_TRUE(standin_frame_pump_running());
	vyn_shutdown();
	EXPECT_FALSE(standin_frame_pump_running());
	// The counter is a plain int that the pump's thread adds to, so it is read only after the
	// shutdown has stopped the pump.
	const int before = ticks;
	standin_tick(1.0f);
	EXPECT_EQ(ticks, before) << "no callback outlives the engine";
}
