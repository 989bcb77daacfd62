// Audio filter types by id: what the mixer runs for a filter source of that type.
#include "audio-internal.hpp"

#include <mutex>
#include <unordered_map>

namespace standin::audio {

namespace {

std::mutex mutex;
std::unordered_map<std::string, FilterFactory> &factories()
{
	static std::unordered_map<std::string, FilterFactory> map;
	return map;
}

} // namespace

FilterFactory findFilter(const std::string &typeId)
{
	std::lock_guard lock(mutex);
	auto found = factories().find(typeId);
	return found == factories().end() ? nullptr : found->second;
}

void addFilterType(const std::string &typeId, FilterFactory factory)
{
	std::lock_guard lock(mutex);
	factories()[typeId] = factory;
}

} // namespace standin::audio
