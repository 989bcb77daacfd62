// Displays: what the system asked of each one, its draw callbacks and its frames. Frames are
// drawn on the graphics thread and handed to the presenter of the display's native window.
#include "display-internal.hpp"
#include "graphics-internal.hpp"
#include "standin-internal.hpp"
#include "standin/display-control.h"
#include "vyn-display.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

using DrawCallback = std::pair<void (*)(void *, uint32_t, uint32_t), void *>;

// Keeps the list of live displays, draws their frames and hands each one to the display's
// presentation. Creation puts a display in the list and destruction takes it out; the test
// controls and the renderer look a pointer up there before following it. Two locks split the
// state: displaysMutex covers the list and every info, the graphics lock covers callbacks and
// back. Where both are held the graphics lock comes first, and displaysMutex is released again
// before draw callbacks run.
struct vyn_display {
	standin_display_info info{};         // under displaysMutex
	std::vector<DrawCallback> callbacks; // under the graphics lock
	QImage back;                         // frame being drawn, graphics lock
	// Shared with the calls queued on the UI thread, which may outlive the display.
	std::shared_ptr<standin::graphics::Presentation> presentation;
};

namespace {

std::mutex displaysMutex;
std::vector<vyn_display *> liveDisplays;
std::atomic<bool> failNextCreate{false};

// Live displays stay listed; just a creation failure still waiting is forgotten.
void resetDisplays()
{
	failNextCreate = false;
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetDisplays), true);

// Compares addresses without following the pointer, so a destroyed display may be asked about.
// Locks displaysMutex itself: a caller already holding it would deadlock.
bool isLive(const vyn_display *display)
{
	std::lock_guard lock(displaysMutex);
	return std::find(liveDisplays.begin(), liveDisplays.end(), display) != liveDisplays.end();
}

// Red is the low byte and alpha the high one: 0xFF0000FF gives opaque red.
QColor backgroundColor(uint32_t abgr)
{
	return QColor(int(abgr & 0xFF), int((abgr >> 8) & 0xFF), int((abgr >> 16) & 0xFF), int(abgr >> 24));
}

// On the graphics thread, inside the graphics lock.
void renderFrame(vyn_display *display, uint32_t cx, uint32_t cy)
{
	// A copy, so that callbacks may resize or recolour the display without a deadlock, and this
	// frame keeps one size throughout.
	standin_display_info info;
	{
		std::lock_guard lock(displaysMutex);
		info = display->info;
	}
	if (!info.enabled)
		return;
	// Each side falls back alone: 0 by 720 on a 1280 by 1080 display draws 1280 by 720.
	const uint32_t w = cx ? cx : info.cx;
	const uint32_t h = cy ? cy : info.cy;
	if (!w || !h)
		return;

	QImage &frame = display->back;
	// presentFrame swaps buffers, so back may be an older frame of another size, or still a null
	// image of width 0.
	if (frame.width() != int(w) || frame.height() != int(h))
		frame = QImage(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
	// An opaque background waits for the first draw, which may cover most of it.
	const QColor background = backgroundColor(info.background_color);
	// fill overwrites every pixel, alpha included, so nothing of the buffer's earlier picture
	// shows through.
	if (background.alpha() != 255)
		frame.fill(background);
	standin::graphics::pushTarget(&frame);
	if (background.alpha() == 255)
		standin::graphics::fillRect(float(w), float(h), background);
	// Callbacks may change the list while it is walked, so a copy is walked; one added meanwhile
	// first runs in the next frame.
	const std::vector<DrawCallback> callbacks = display->callbacks;
	for (const DrawCallback &cb : callbacks) {
		// A callback may remove a later one, or the display itself.
		if (!isLive(display))
			break;
		if (std::find(display->callbacks.begin(), display->callbacks.end(), cb) != display->callbacks.end())
			cb.first(cb.second, w, h);
	}
	standin::graphics::popTarget();
	if (isLive(display))
		standin::graphics::presentFrame(display->presentation, display->back);
}

} // namespace

namespace standin::graphics {

// The graphics lock is taken anew for each display, so one may be destroyed between two frames;
// hence the second look at the list.
void renderAllDisplays()
{
	std::vector<vyn_display *> displays;
	{
		std::lock_guard lock(displaysMutex);
		displays = liveDisplays;
	}
	for (vyn_display *display : displays) {
		Guard guard(standin::graphics::lock());
		if (isLive(display))
			renderFrame(display, 0, 0);
	}
}

// The copied pointers keep the presentations alive once displaysMutex is released. The displays
// stay live and can still be drawn and read back, but their windows get no more frames.
void stopPresenting()
{
	std::vector<std::shared_ptr<Presentation>> presentations;
	{
		std::lock_guard lock(displaysMutex);
		for (vyn_display *display : liveDisplays)
			presentations.push_back(display->presentation);
	}
	for (auto &presentation : presentations)
		closePresentation(presentation);
}

void failNextDisplayCreate()
{
	failNextCreate = true;
}

// The result may exceed capacity: with 3 displays and room for 2, 2 are copied and 3 is returned.
// A null array just asks for the number.
size_t displayList(vyn_display_t **displays, size_t capacity)
{
	std::lock_guard lock(displaysMutex);
	if (displays)
		std::copy_n(liveDisplays.begin(), std::min(capacity, liveDisplays.size()), displays);
	return liveDisplays.size();
}

bool displayInfo(const vyn_display_t *display, standin_display_info *info)
{
	std::lock_guard lock(displaysMutex);
	// Searched here because isLive would lock displaysMutex a second time.
	if (std::find(liveDisplays.begin(), liveDisplays.end(), display) == liveDisplays.end())
		return false;
	if (info)
		*info = display->info;
	return true;
}

void renderDisplayOnGraphicsThread(vyn_display_t *display, uint32_t cx, uint32_t cy)
{
	onGraphicsThread([display, cx, cy] {
		FrameScope frame;
		// Checked when the call runs, as the display may have gone since it was asked for.
		if (isLive(display))
			renderFrame(display, cx, cy);
	});
}

void renderAllDisplaysOnGraphicsThread()
{
	onGraphicsThread([] {
		FrameScope frame;
		renderAllDisplays();
	});
}

bool copyDisplayFrame(vyn_display_t *display, uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy)
{
	// Destruction takes this lock too, so the display can't go between the check and the read.
	Guard guard(lock());
	if (!isLive(display))
		return false;
	// This is the newest frame handed over, whether or not the window has painted it yet.
	return copyImage(lastFrame(display->presentation), data, linesize, cx, cy);
}

uint32_t displayPresented(vyn_display_t *display)
{
	Guard guard(lock());
	return isLive(display) ? presentedCount(display->presentation) : 0;
}

size_t displayDrawCallbackCount(vyn_display_t *display)
{
	Guard guard(lock());
	return isLive(display) ? display->callbacks.size() : 0;
}

} // namespace standin::graphics

vyn_display_t *vyn_display_create(const struct gs_init_data *data, uint32_t background_color)
{
	// exchange uses the failure up, so one creation fails however often it was asked for; null
	// data returns first and leaves it waiting.
	if (!data || failNextCreate.exchange(false))
		return nullptr;

	auto *display = new vyn_display;
	standin_display_info &info = display->info;
	info.view = data->window.view;
	info.cx = data->cx;
	info.cy = data->cy;
	info.num_backbuffers = data->num_backbuffers;
	info.format = uint32_t(data->format);
	info.zsformat = uint32_t(data->zsformat);
	info.adapter = data->adapter;
	info.background_color = background_color;
	info.enabled = true;
	display->presentation = standin::graphics::createPresentation(data->window.view);

	{
		// Listed only when info and presentation are complete, because the graphics thread may
		// draw the display from here on.
		std::lock_guard lock(displaysMutex);
		liveDisplays.push_back(display);
	}
	standin::graphics::ensurePump();
	return display;
}

void vyn_display_destroy(vyn_display_t *display)
{
	if (!display)
		return;
	// A frame of this display that is being drawn finishes first.
	standin::graphics::Guard guard(standin::graphics::lock());
	{
		std::lock_guard lock(displaysMutex);
		liveDisplays.erase(std::remove(liveDisplays.begin(), liveDisplays.end(), display), liveDisplays.end());
	}
	// Unlisted before this, so isLive already denies it; queued UI calls hold the presentation
	// themselves.
	standin::graphics::closePresentation(display->presentation);
	delete display;
}

// Nothing is redrawn here: the next frame drawn at the display's own size picks the new one up.
// Calls with an unchanged size count too.
void vyn_display_resize(vyn_display_t *display, uint32_t cx, uint32_t cy)
{
	if (!display)
		return;
	std::lock_guard lock(displaysMutex);
	display->info.cx = cx;
	display->info.cy = cy;
	display->info.resize_calls++;
}

void vyn_display_update_color_space(vyn_display_t *display)
{
	if (!display)
		return;
	std::lock_guard lock(displaysMutex);
	display->info.color_space_updates++;
}

void vyn_display_set_background_color(vyn_display_t *display, uint32_t color)
{
	if (!display)
		return;
	std::lock_guard lock(displaysMutex);
	display->info.background_color = color;
	display->info.background_calls++;
}

void vyn_display_set_enabled(vyn_display_t *display, bool enable)
{
	if (!display)
		return;
	std::lock_guard lock(displaysMutex);
	// While false, renderFrame returns before drawing, so the last frame handed over stays.
	display->info.enabled = enable;
}

bool vyn_display_enabled(vyn_display_t *display)
{
	if (!display)
		return false;
	std::lock_guard lock(displaysMutex);
	return display->info.enabled;
}

void vyn_display_size(vyn_display_t *display, uint32_t *width, uint32_t *height)
{
	uint32_t cx = 0, cy = 0;
	if (display) {
		// Both sides are read under one lock, so they belong to the same resize; a null display
		// gives 0 by 0.
		std::lock_guard lock(displaysMutex);
		cx = display->info.cx;
		cy = display->info.cy;
	}
	if (width)
		*width = cx;
	if (height)
		*height = cy;
}

void vyn_display_add_draw_callback(vyn_display_t *display, void (*draw)(void *param, uint32_t cx, uint32_t cy),
				   void *param)
{
	if (!display || !draw)
		return;
	standin::graphics::Guard guard(standin::graphics::lock());
	// Duplicates are kept, and a pair added twice is called twice a frame.
	display->callbacks.emplace_back(draw, param);
}

void vyn_display_remove_draw_callback(vyn_display_t *display, void (*draw)(void *param, uint32_t cx, uint32_t cy),
				      void *param)
{
	if (!display)
		return;
	standin::graphics::Guard guard(standin::graphics::lock());
	// Function and param must both match, and one entry goes per call. The lock is held while
	// callbacks run, so a removal from another thread waits for the frame in progress.
	auto it = std::find(display->callbacks.begin(), display->callbacks.end(), DrawCallback(draw, param));
	if (it != display->callbacks.end())
		display->callbacks.erase(it);
}
