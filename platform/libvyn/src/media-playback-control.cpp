// Test hook of the media inputs: how often each one was opened.
#include "media-frames.hpp"
#include "media-module.hpp"

#include "standin-internal.hpp"
#include "standin/graphics-control.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

std::mutex opensMutex;
std::unordered_map<std::string, size_t> opens;

void resetOpens()
{
	std::lock_guard guard(opensMutex);
	opens.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetOpens), true);

} // namespace

namespace standin {

void countMediaOpen(const std::string &path)
{
	std::lock_guard guard(opensMutex);
	opens[path]++;
}

} // namespace standin

size_t standin_media_open_count(const char *path)
{
	std::lock_guard guard(opensMutex);
	auto found = opens.find(path ? path : "");
	return found == opens.end() ? 0 : found->second;
}

bool standin_media_frame_ready(vyn_source_t *source)
{
	return source && standin::mediaModule().mediaFrameReady(source);
}
