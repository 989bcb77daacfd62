// Displays as state holders: what the system asked of each one is kept for the tests.
#include "standin-internal.hpp"
#include "standin/display-control.h"
#include "vyn-display.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

struct vyn_display {
	standin_display_info info{};
};

namespace {

std::mutex displaysMutex;
std::vector<vyn_display *> liveDisplays;
std::atomic<bool> failNextCreate{false};

void resetDisplays()
{
	failNextCreate = false;
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetDisplays), true);

} // namespace

vyn_display_t *vyn_display_create(const struct gs_init_data *data, uint32_t background_color)
{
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

	std::lock_guard lock(displaysMutex);
	liveDisplays.push_back(display);
	return display;
}

void vyn_display_destroy(vyn_display_t *display)
{
	if (!display)
		return;
	{
		std::lock_guard lock(displaysMutex);
		liveDisplays.erase(std::remove(liveDisplays.begin(), liveDisplays.end(), display), liveDisplays.end());
	}
	delete display;
}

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
		std::lock_guard lock(displaysMutex);
		cx = display->info.cx;
		cy = display->info.cy;
	}
	if (width)
		*width = cx;
	if (height)
		*height = cy;
}

void standin_display_fail_next_create(void)
{
	failNextCreate = true;
}

size_t standin_displays(vyn_display_t **displays, size_t capacity)
{
	std::lock_guard lock(displaysMutex);
	if (displays)
		std::copy_n(liveDisplays.begin(), std::min(capacity, liveDisplays.size()), displays);
	return liveDisplays.size();
}

bool standin_display_get_info(const vyn_display_t *display, struct standin_display_info *info)
{
	std::lock_guard lock(displaysMutex);
	if (std::find(liveDisplays.begin(), liveDisplays.end(), display) == liveDisplays.end())
		return false;
	if (info)
		*info = display->info;
	return true;
}
