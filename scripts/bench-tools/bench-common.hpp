// What the parts of vyn-bench share: the work folder, files, and the studio's configuration.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace bench {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Every home, collection, recording and log of a run lies below it.
extern fs::path work;
// Leaves the work folder in place at the end, also after a failure.
extern bool keep;

// Ends the run with status 2: a figure could not be measured.
[[noreturn]] void Fail(const std::string &what);

std::string ReadFile(const fs::path &path);
void WriteFile(const fs::path &path, const std::string &text);

inline fs::path ConfigDir(const fs::path &home)
{
	return home / ".config" / "vyn-studio";
}

} // namespace bench
