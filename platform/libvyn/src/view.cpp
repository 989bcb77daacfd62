// Views: channel sources held by reference, and whether the view is being rendered.
#include "camera-writer.hpp"
#include "graphics-internal.hpp"
#include "standin-internal.hpp"
#include "vyn-object.h"
#include "vyn-view.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

// Each non-null channel owns one reference, given back when it is replaced or the view is
// destroyed.
struct vyn_view {
	std::array<vyn_source_t *, VYN_VIEW_CHANNELS> channels{};
	bool added = false;
};

namespace {

// Guards liveViews, lastAdded and the fields of the views; failNextAdd is atomic and read outside
// it.
std::mutex viewsMutex;
std::vector<vyn_view *> liveViews;
vyn_view *lastAdded = nullptr; // the view an output draws from, until it is removed
std::atomic<bool> failNextAdd{false};

void resetViews()
{
	failNextAdd = false;
}

// Initialising this constant registers the hook at program start.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetViews), true);

} // namespace

vyn_view_t *vyn_view_create(void)
{
	auto *view = new vyn_view;
	std::lock_guard lock(viewsMutex);
	liveViews.push_back(view);
	return view;
}

void vyn_view_destroy(vyn_view_t *view)
{
	if (!view)
		return;
	std::array<vyn_source_t *, VYN_VIEW_CHANNELS> held;
	{
		std::lock_guard lock(viewsMutex);
		liveViews.erase(std::remove(liveViews.begin(), liveViews.end(), view), liveViews.end());
		held = view->channels;
		if (lastAdded == view)
			lastAdded = nullptr;
	}
	// Released outside the lock: a release may run "destroy" callbacks.
	for (vyn_source_t *source : held)
		vyn_source_release(source);
	delete view;
}

video_t *vyn_view_add(vyn_view_t *view)
{
	// The exchange clears the flag, so one request fails one add. A null view returns before it
	// and leaves the flag set.
	if (!view || failNextAdd.exchange(false))
		return nullptr;
	std::lock_guard lock(viewsMutex);
	view->added = true;
	lastAdded = view;
	return vyn_get_video();
}

void vyn_view_remove(vyn_view_t *view)
{
	if (!view)
		return;
	std::lock_guard lock(viewsMutex);
	view->added = false;
	// There is no fallback to a view added earlier: after this, addedViewSource returns null until
	// the next add.
	if (lastAdded == view)
		lastAdded = nullptr;
}

void vyn_view_set_source(vyn_view_t *view, uint32_t channel, vyn_source_t *source)
{
	if (!view || channel >= VYN_VIEW_CHANNELS)
		return;
	// Taken before the old reference is released, so setting the same source again keeps it alive.
	vyn_source_t *added = vyn_source_get_ref(source);
	vyn_source_t *previous;
	{
		std::lock_guard lock(viewsMutex);
		previous = view->channels[channel];
		view->channels[channel] = added;
	}
	vyn_source_release(previous);
}

vyn_source_t *vyn_view_get_source(vyn_view_t *view, uint32_t channel)
{
	if (!view || channel >= VYN_VIEW_CHANNELS)
		return nullptr;
	std::lock_guard lock(viewsMutex);
	// The reference is taken under the lock, so a concurrent vyn_view_set_source cannot release
	// the source first.
	return vyn_source_get_ref(view->channels[channel]);
}

void standin::graphics::failNextViewAdd()
{
	failNextAdd = true;
}

size_t standin::graphics::viewCount()
{
	std::lock_guard lock(viewsMutex);
	return liveViews.size();
}

vyn_source *standin::addedViewSource()
{
	std::lock_guard lock(viewsMutex);
	// Only channel 0 counts here; the caller must release the result.
	return lastAdded ? vyn_source_get_ref(lastAdded->channels[0]) : nullptr;
}
