#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Answers set by tests and the calls recorded for them.
struct PlatformState {
	std::mutex mutex;
	std::optional<bool> runningInstance;
	std::optional<std::vector<std::string>> preferredLanguages;
	std::optional<std::string> moviesFolder;
	std::map<int, int> permissions;
	bool macosAtLeast13 = false;
	std::optional<bool> trayAvailable;
	std::vector<std::string> calls;

	static PlatformState &Get();
	void Record(std::string call);
};
