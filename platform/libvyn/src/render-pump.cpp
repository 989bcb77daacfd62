// The graphics lock, tick and main render callbacks, the main frame and the frame pump that
// drives them on the graphics thread.
#include "graphics-internal.hpp"
#include "media-frames.hpp"
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"
#include "vyn-render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace standin::graphics {

namespace {

using TickCallback = std::pair<void (*)(void *, float), void *>;
using RenderCallback = std::pair<void (*)(void *, uint32_t, uint32_t), void *>;

// Under lock().
std::vector<TickCallback> tickCallbacks;
std::vector<RenderCallback> mainRenderCallbacks;
QImage mainFrame;

std::atomic<int> pumpMode{-1};
// Owns the smoothed copies of the program that views draw.
const char programCopies = 0;

void runTickCallbacks(float seconds)
{
	FrameScope scope;
	const std::vector<TickCallback> callbacks = tickCallbacks;
	for (const TickCallback &cb : callbacks) {
		// A callback may have removed a later one.
		if (std::find(tickCallbacks.begin(), tickCallbacks.end(), cb) != tickCallbacks.end())
			cb.first(cb.second, seconds);
	}
}

// Draws the frame's program over (0, 0)-(canvas size) through the current transform.
void drawProgram()
{
	uint32_t canvasW, canvasH;
	canvasSize(canvasW, canvasH);
	uint64_t generation = 0;
	std::shared_ptr<DeferredPicture> deferred;
	if (const SharedFrame program = programFrame(&generation, &deferred))
		drawFrameImage(*program, &programCopies, generation, float(canvasW), float(canvasH), deferred.get());
}

// Transitions move first, so that what this frame draws is where they are now; their signals go
// out before the frame takes the graphics lock.
void tick(float seconds)
{
	scenegraph::advanceTransitions(seconds);
	runTickCallbacks(seconds);
}

void renderMain(uint32_t cx, uint32_t cy)
{
	FrameScope scope;
	uint32_t w = cx, h = cy;
	if (!w || !h)
		canvasSize(w, h);
	if (!w || !h)
		return;
	if (mainFrame.width() != int(w) || mainFrame.height() != int(h))
		mainFrame = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
	fillImage(mainFrame, Qt::transparent);
	pushTarget(&mainFrame);
	// The program fills the frame whatever the canvas size is.
	uint32_t canvasW, canvasH;
	canvasSize(canvasW, canvasH);
	gs_ortho(0.0f, float(canvasW), 0.0f, float(canvasH), -100.0f, 100.0f);
	drawProgram();
	gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
	const std::vector<RenderCallback> callbacks = mainRenderCallbacks;
	for (const RenderCallback &cb : callbacks) {
		if (std::find(mainRenderCallbacks.begin(), mainRenderCallbacks.end(), cb) != mainRenderCallbacks.end())
			cb.first(cb.second, w, h);
	}
	popTarget();
}

// Posts one frame to the graphics thread per video frame; a frame still queued is not doubled.
// A test may run it on a time of its own, moved on by hand.
class FrameClock {
public:
	using clock = std::chrono::steady_clock;

	~FrameClock() { stop(); }

	void start()
	{
		std::lock_guard guard(mutex);
		if (thread.joinable())
			return;
		stopping = false;
		thread = std::thread([this] { loop(); });
	}

	void stop()
	{
		{
			std::lock_guard guard(mutex);
			stopping = true;
		}
		wake.notify_all();
		if (thread.joinable())
			thread.join();
	}

	bool running()
	{
		std::lock_guard guard(mutex);
		return thread.joinable() && !stopping;
	}

	// The manual time starts at atNs of the steady clock.
	void setManual(bool on, uint64_t atNs)
	{
		{
			std::lock_guard guard(mutex);
			if (manual == on)
				return;
			manual = on;
			manualNow = clock::time_point(std::chrono::nanoseconds(atNs));
			// The grid starts again on the new time.
			fps = 0;
		}
		wake.notify_all();
	}

	// Moves the manual time on and returns once the clock has handled every frame due by then.
	void advance(uint64_t ns)
	{
		std::unique_lock guard(mutex);
		if (!manual)
			return;
		manualNow += std::chrono::nanoseconds(ns);
		const uint64_t request = ++advances;
		wake.notify_all();
		caughtUp.wait(guard, [this, request] { return stopping || !thread.joinable() || handled >= request; });
	}

private:
	clock::time_point now() const { return manual ? manualNow : clock::now(); }

	clock::time_point due(int64_t n) const
	{
		return epoch +
		       std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(double(n) / fps));
	}

	// Frame n of the clock is due at epoch + n periods. A clock woken late, or a renderer that
	// took long, catches up on a few frames back to back with their own times; frames further
	// behind are counted as lagged and their times left out, so that frame times stay on the grid.
	// Every frame due is counted when it is due; the render counts its time when it is done.
	void loop()
	{
		std::unique_lock guard(mutex);
		// A started clock, like one switched to another time, starts a grid of its own.
		fps = 0;
		auto last = now();
		while (!stopping) {
			const VideoNameInfo video = currentVideoNameInfo();
			const double wanted = video.fpsDen && video.fpsNum ? double(video.fpsNum) / video.fpsDen : 30.0;
			if (wanted != fps) {
				if (fps == 0)
					last = now();
				// A new rate starts a new grid where the old one stopped.
				fps = wanted;
				epoch = now();
				// On the manual time the frames' times are that time's, as the mixer's are.
				epochNs = manual ? uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
								manualNow.time_since_epoch())
								.count())
						 : standin::steadyNs();
				index = 0;
			}
			const double period = 1.0 / fps;
			if (manual) {
				if (due(index) > manualNow) {
					handled = advances;
					caughtUp.notify_all();
					wake.wait(guard);
					continue;
				}
			} else if (wake.wait_until(guard, due(index), [this] { return stopping || manual; })) {
				continue;
			}
			const auto at = now();
			const auto late =
			    int64_t(std::chrono::duration<double>(at - due(index)).count() / period) - catchUpFrames;
			for (int64_t i = 0; i < late; i++)
				countVideoTick(true);
			index += std::max<int64_t>(late, 0);
			const uint64_t timeNs = epochNs + uint64_t(double(index) * period * 1e9);
			index++;
			if (framesPending.fetch_add(1) >= catchUpFrames) {
				framesPending--;
				countVideoTick(true);
				continue;
			}
			countVideoTick(false);
			const float seconds = std::chrono::duration<float>(at - last).count();
			last = at;
			// On a manual time of the frame clock alone the frame's time is not the media clock's.
			const uint64_t pictureNs = manual && !scenegraph::mediaClockManual() ? 0 : timeNs;
			runOn(STANDIN_GRAPHICS | STANDIN_ASYNC, [this, seconds, timeNs, pictureNs] {
				runFrame(seconds, timeNs, pictureNs);
				framesPending--;
			});
		}
		caughtUp.notify_all();
	}

	static void runFrame(float seconds, uint64_t timeNs, uint64_t pictureNs)
	{
		const uint64_t start = standin::steadyNs();
		scenegraph::setFrameTimeNs(pictureNs);
		scenegraph::advanceTransitions(seconds);
		FrameScope scope;
		runTickCallbacks(seconds);
		bool withMain;
		{
			Guard guard(lock());
			withMain = !mainRenderCallbacks.empty();
		}
		if (withMain)
			renderMain(0, 0);
		renderAllDisplays();
		deliverFrame(timeNs);
		scenegraph::setFrameTimeNs(0);
		countVideoFrame(timeNs, standin::steadyNs() - start);
	}

	std::mutex mutex;
	std::condition_variable wake;
	std::condition_variable caughtUp;
	bool stopping = false;
	bool manual = false;
	clock::time_point manualNow;
	// Moves of the manual time asked for, and the last one the clock has caught up with (its
	// rate looked at again).
	uint64_t advances = 0, handled = 0;
	// The grid (clock thread, under mutex).
	double fps = 0;
	clock::time_point epoch;
	uint64_t epochNs = 0;
	int64_t index = 0;
	// Frames posted and not rendered yet; at most this many, also behind the clock.
	static constexpr int64_t catchUpFrames = 3;
	std::atomic<int64_t> framesPending{0};
	std::thread thread;
};

FrameClock &frameClock()
{
	// The graphics thread must outlive the clock that posts to it.
	static const bool threadFirst = (runOn(STANDIN_GRAPHICS, [] {}), true);
	(void)threadFirst;
	static FrameClock clock;
	return clock;
}

bool pumpWanted()
{
	const int mode = pumpMode;
	if (mode >= 0)
		return mode == 1;
	// Frames go to outputs, screenshots and transitions whether or not a window shows them;
	// tests that drive frames by hand switch the clock off.
	return true;
}

void resetPump()
{
	frameClock().stop();
	frameClock().setManual(false, 0);
	countFramesInFlight(false);
	pumpMode = -1;
	onGraphicsThread([] {});
	Guard guard(lock());
	tickCallbacks.clear();
	mainRenderCallbacks.clear();
	mainFrame = QImage();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetPump), standin::addShutdownHook(shutdown), true);

} // namespace

void tickOnGraphicsThread(float seconds)
{
	onGraphicsThread([seconds] { tick(seconds); });
}

void renderMainOnGraphicsThread(uint32_t cx, uint32_t cy)
{
	onGraphicsThread([cx, cy] { renderMain(cx, cy); });
}

void setPumpMode(int mode)
{
	pumpMode = mode < 0 ? -1 : mode ? 1 : 0;
	if (pumpWanted())
		frameClock().start();
	else
		frameClock().stop();
}

void advanceManualFrameClock(uint64_t ns)
{
	frameClock().advance(ns);
}

bool pumpRunning()
{
	return frameClock().running();
}

bool copyMainFrame(uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy)
{
	Guard guard(lock());
	return copyImage(mainFrame, data, linesize, cx, cy);
}

void setManualFrameClock(bool on, uint64_t atNs)
{
	frameClock().setManual(on, atNs);
}

bool copyImage(const QImage &frame, uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy)
{
	if (frame.isNull())
		return false;
	if (cx)
		*cx = uint32_t(frame.width());
	if (cy)
		*cy = uint32_t(frame.height());
	if (!data)
		return true;
	if (linesize < uint32_t(frame.width()) * 4)
		return false;
	const QImage rgba = frame.convertToFormat(QImage::Format_RGBA8888);
	for (int y = 0; y < rgba.height(); y++)
		std::memcpy(data + size_t(y) * linesize, rgba.constScanLine(y), size_t(rgba.width()) * 4);
	return true;
}

void onGraphicsThread(const std::function<void()> &fn)
{
	static std::thread::id graphicsThread = [] {
		std::thread::id id;
		runOn(STANDIN_GRAPHICS, [&id] { id = std::this_thread::get_id(); });
		return id;
	}();
	// A control called from a callback on the graphics thread runs at once.
	if (std::this_thread::get_id() == graphicsThread)
		fn();
	else
		runOn(STANDIN_GRAPHICS, fn);
}

void canvasSize(uint32_t &cx, uint32_t &cy)
{
	scenegraph::canvasSize(cx, cy);
}

void ensurePump()
{
	if (pumpWanted())
		frameClock().start();
}

void shutdown()
{
	frameClock().stop();
	onGraphicsThread([] {});
	stopPresenting();
	Guard guard(lock());
	tickCallbacks.clear();
	mainRenderCallbacks.clear();
}

} // namespace standin::graphics

using namespace standin::graphics;

void vyn_enter_graphics(void)
{
	lock().lock();
}

void vyn_leave_graphics(void)
{
	lock().unlock();
}

void vyn_add_tick_callback(void (*tick)(void *param, float seconds), void *param)
{
	if (!tick)
		return;
	{
		Guard guard(lock());
		tickCallbacks.emplace_back(tick, param);
	}
	ensurePump();
}

void vyn_remove_tick_callback(void (*tick)(void *param, float seconds), void *param)
{
	// Waits for a tick that is running on another thread.
	Guard guard(lock());
	auto it = std::find(tickCallbacks.begin(), tickCallbacks.end(), TickCallback(tick, param));
	if (it != tickCallbacks.end())
		tickCallbacks.erase(it);
}

void vyn_add_main_render_callback(void (*draw)(void *param, uint32_t cx, uint32_t cy), void *param)
{
	if (!draw)
		return;
	{
		Guard guard(lock());
		mainRenderCallbacks.emplace_back(draw, param);
	}
	ensurePump();
}

void vyn_remove_main_render_callback(void (*draw)(void *param, uint32_t cx, uint32_t cy), void *param)
{
	Guard guard(lock());
	auto it = std::find(mainRenderCallbacks.begin(), mainRenderCallbacks.end(), RenderCallback(draw, param));
	if (it != mainRenderCallbacks.end())
		mainRenderCallbacks.erase(it);
}

void vyn_render_main_texture(void)
{
	FrameScope scope;
	record("vyn_render_main_texture");
	drawProgram();
}

void vyn_render_main_texture_src_color_only(void)
{
	FrameScope scope;
	record("vyn_render_main_texture_src_color_only");
	drawProgram();
}
