/*
 * Turns a JSON list of update branches into records and resolves the configured branch against
 * them. The cached file and a fetched response go through the same parser, and just a complete
 * parse may replace a list. The cache reads its file at the first listing, under its mutex, unless
 * a fetched list was stored before that. The built-in stable branch is put in front at listing
 * time and is not stored with the others.
 */
#include "shell/update-branches.hpp"

#include "shell/global-config.hpp"
#include "shell/signed-update-file.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

// One entry as the file spells it, with the platform flags that UpdateBranch lacks. All flags
// start false, so an entry without "macos" is dropped, and one without "enabled" is listed but not
// selected.
struct BranchEntry {
	std::string name;
	std::string displayName;
	std::string description;
	bool enabled = false;
	bool visible = false;
	bool windows = false;
	bool macos = false;
};

// A missing key keeps the default; a key of another type throws the parser's type error.
template <typename T> void ReadKey(const nlohmann::json &object, const char *key, T &value)
{
	const auto it = object.find(key);
	if (it != object.end())
		value = it->get<T>();
}

BranchEntry ReadEntry(const nlohmann::json &object)
{
	// find() on a value that is no object returns end(), so without this check an entry such as 5
	// would pass as one with all defaults.
	if (!object.is_object())
		throw nlohmann::json::type_error::create(302, "branch entry must be an object", &object);

	BranchEntry entry;
	ReadKey(object, "name", entry.name);
	ReadKey(object, "display_name", entry.displayName);
	ReadKey(object, "description", entry.description);
	ReadKey(object, "enabled", entry.enabled);
	ReadKey(object, "visible", entry.visible);
	ReadKey(object, "windows", entry.windows);
	ReadKey(object, "macos", entry.macos);
	return entry;
}

} // namespace

UpdateBranch StableUpdateBranch()
{
	return {QStringLiteral("stable"), QString(), QString(), true, true};
}

void ParseUpdateBranches(const std::string &json, std::vector<UpdateBranch> &branches, std::string &error)
{
	try {
		const nlohmann::json root = nlohmann::json::parse(json);
		if (!root.is_array())
			throw nlohmann::json::type_error::create(302, "branches must be an array", &root);

		std::vector<UpdateBranch> parsed;
		for (const nlohmann::json &object : root) {
			const BranchEntry entry = ReadEntry(object);
			// Skipped only after the entry was read in full, so a wrong type in another platform's
			// entry still fails the whole file.
			if (!entry.macos)
				continue;
			parsed.push_back({QString::fromStdString(entry.name), QString::fromStdString(entry.displayName),
					  QString::fromStdString(entry.description), entry.enabled, entry.visible});
		}
		branches = std::move(parsed);
		error.clear();
	} catch (const nlohmann::json::exception &e) {
		// Callers tell failure by this text not being empty.
		error = e.what();
	}
}

bool LoadCachedUpdateBranches(std::vector<UpdateBranch> &branches)
{
	std::string error;
	char path[4096];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/updates/branches.json") <= 0) {
		error = "Opening file failed.";
	} else {
		struct stat info;
		std::string text;
		// No file is what a build without an update host always has: nothing to say.
		if (stat(path, &info) != 0)
			return false;
		if (!S_ISREG(info.st_mode))
			error = "Opening file failed.";
		else if (info.st_size == 0)
			error = "File empty.";
		else if (!QuickReadFile(path, text))
			error = "Opening file failed.";
		else
			ParseUpdateBranches(text, branches, error);
	}

	if (!error.empty()) {
		blog(LOG_WARNING, "Loading branches from file failed: %s", error.c_str());
		return false;
	}
	// A valid array without macOS entries logs nothing but still gives false.
	return !branches.empty();
}

std::vector<UpdateBranch> UpdateBranchCache::ListUpdateBranches()
{
	std::lock_guard lock(mutex);
	if (!branchListLoaded) {
		std::vector<UpdateBranch> loaded;
		if (LoadCachedUpdateBranches(loaded))
			branchList = std::move(loaded);
		// Set after a failed read too, so a missing or bad file is not tried again at each
		// listing.
		branchListLoaded = true;
	}

	std::vector<UpdateBranch> out{StableUpdateBranch()};
	out.insert(out.end(), branchList.begin(), branchList.end());
	return out;
}

void UpdateBranchCache::ReplaceUpdateBranches(const std::string &json)
{
	std::vector<UpdateBranch> parsed;
	std::string error;
	ParseUpdateBranches(json, parsed, error);
	if (!error.empty()) {
		blog(LOG_WARNING, "Reading branches JSON response failed: %s", error.c_str());
		return;
	}

	// Parsing is done before the lock is taken, so listing does not wait for it.
	std::lock_guard lock(mutex);
	branchList = std::move(parsed);
	// Without this, a first listing after the fetch would read the cached file over the fetched
	// list.
	branchListLoaded = true;
}

UpdateBranchCache &AppUpdateBranches()
{
	static UpdateBranchCache cache;
	return cache;
}

bool LookUpConfiguredBranch(config_t *global, UpdateBranchCache &branches, QString &branch)
{
	const char *configured = config_get_string(global, "General", "UpdateBranch");
	if (!configured)
		return true;

	const QString wanted = QString::fromUtf8(configured);
	for (const UpdateBranch &known : branches.ListUpdateBranches()) {
		if (known.name != wanted)
			continue;
		if (known.isEnabled)
			branch = known.name;
		return true;
	}
	return false;
}
