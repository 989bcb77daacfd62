#pragma once

// Shared pieces of the runtime areas (engine, modules, outputs, encoders, services, meters,
// hotkeys); not part of the C interface.
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// Texts handed to a test as a pointer array that stays valid until the next publish.
class TextList {
public:
	size_t publish(std::vector<std::string> texts, const char *const **out)
	{
		std::lock_guard lock(mutex);
		held = std::move(texts);
		pointers.clear();
		for (const auto &t : held)
			pointers.push_back(t.c_str());
		pointers.push_back(nullptr);
		if (out)
			*out = pointers.data();
		return held.size();
	}

private:
	std::mutex mutex;
	std::vector<std::string> held;
	std::vector<const char *> pointers;
};

// Modules: unloads every plug-in (calling its unload entry point) and forgets them.
void unloadModules();

// Counts outputs that use video while they are active (vyn_video_active).
void videoOutputActivated(bool active);

} // namespace standin
