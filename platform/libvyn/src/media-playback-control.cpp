// Test hooks of the media inputs: how often each one was opened, whether a frame is ready, and
// their state and time set by hand.
#include "media-frames.hpp"
#include "media-module.hpp"
#include "scene-internal.hpp"

#include "standin-internal.hpp"
#include "standin/graphics-control.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

std::mutex opensMutex;
std::unordered_map<std::string, size_t> opens;

// Registered as a reset hook below, so counts from before a reset do not carry over.
void resetOpens()
{
	std::lock_guard guard(opensMutex);
	opens.clear();
}

// The comma expression registers the hook while this constant is initialised, so no function has
// to be called for it.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetOpens), true);

} // namespace

namespace standin {

void countMediaOpen(const std::string &path)
{
	std::lock_guard guard(opensMutex);
	// A path not seen before is inserted with a count of zero and then raised to one.
	opens[path]++;
}

} // namespace standin

size_t standin_media_open_count(const char *path)
{
	std::lock_guard guard(opensMutex);
	// A null path is looked up as the empty string. Using find instead of the index operator keeps
	// a query from adding an entry.
	auto found = opens.find(path ? path : "");
	return found == opens.end() ? 0 : found->second;
}

bool standin_media_frame_ready(vyn_source_t *source)
{
	return source && standin::mediaModule().mediaFrameReady(source);
}

void standin_media_set(vyn_source_t *source, enum vyn_media_state state, int64_t time_ms, int64_t duration_ms)
{
	if (source)
		scenegraph::setMediaPosition(source, state, time_ms, duration_ms);
}

void standin_media_end(vyn_source_t *source, int thread)
{
	if (!source)
		return;
	// This reference keeps the source alive until the lambda has run, and the lambda gives it back
	// as its last step.
	vyn_source_addref(source);
	standin::runOn(thread, [source] {
		{
			// The lock covers only the state change and is released before the signal goes out.
			scenegraph::Guard guard(scenegraph::graphLock());
			source->mediaState = VYN_MEDIA_STATE_ENDED;
		}
		scenegraph::emitSource(source, "media_ended");
		vyn_source_release(source);
	});
}

void standin_media_clock_advance(int64_t ms)
{
	scenegraph::skipMediaClock(ms);
}
