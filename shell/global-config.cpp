/*
 * Finds, opens, upgrades and completes the user's global.ini and prepares the folders around it.
 * Open first points the stored collection and profile at what the command line asked for, then
 * carries over settings from older versions, saves if something changed, and sets the defaults
 * last. SetProfileDefaults then fills in a current profile and collection where none is stored.
 * IsSafeConfigPathName is the shared gate for text that becomes a folder or file name. Opening the
 * configuration reports failure as false, while the folder set-up throws a text.
 */
#include "shell/global-config.hpp"

#include "shell/launch-state.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-refs.hpp"
#include "shell/output-file-naming.hpp"
#include "shell/config-save.hpp"
#include "main-window/owner-only-file.hpp"

#include <vyn.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace {

// Size of the stack buffers for paths. A buffer is used only after GetUserConfigPath returned more
// than 0; otherwise it holds no usable path.
constexpr size_t kPathSize = 512;

// Takes either slash as a separator: "profiles/Main" and "profiles\Main" both give "Main". A path
// that ends in a slash gives an empty string, which IsSafeConfigPathName refuses.
std::string BaseName(std::string path)
{
	for (char &c : path) {
		if (c == '\\')
			c = '/';
	}
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Major, minor and patch packed as the version keys store them.
constexpr int64_t MakeVersion(int64_t major, int64_t minor, int64_t patch)
{
	// Minor has 8 bits and patch 16, so packed values compare in the same order as the versions:
	// 24.1.0 gives 402653184 + 65536 = 402718720. A minor above 255 would spill into the major.
	return (major << 24) | (minor << 16) | patch;
}

// Looks through the collection files for one whose stored "name" matches the command-line text and
// makes it the current one. Name and file name are stored separately because they can differ.
// Without a match the configuration and `changed` stay as they were.
void MatchStartCollection(config_t *config, bool &changed)
{
	const std::string &wanted = Launch().startCollection;
	if (wanted.empty())
		return;

	char pattern[kPathSize];
	if (GetUserConfigPath(pattern, sizeof(pattern), "vyn-studio/basic/scenes/*.json") <= 0)
		return;

	os_glob_info *glob = nullptr;
	if (os_glob(pattern, 0, &glob) != 0)
		return;

	std::string file;
	// The first match ends the loop, as `file` is then no longer empty; a name that passed the
	// check below cannot be empty.
	for (size_t i = 0; i < glob->gl_pathc && file.empty(); i++) {
		const os_globent &entry = glob->gl_pathv[i];
		if (entry.directory)
			continue;
		std::string path = entry.path;
		// ".json" has 5 characters. For a shorter path the unsigned size() - 5 below would wrap
		// round to a huge length.
		if (path.size() <= 5)
			continue;
		// The collection file is named without its ".json"; a file of no such name is never chosen.
		std::string name = BaseName(path.substr(0, path.size() - 5));
		if (!IsSafeConfigPathName(name.c_str()))
			continue;
		VYNData data = Adopt(vyn_data_create_from_json_file_safe(entry.path, "bak"));
		if (!data)
			continue;
		if (astrcmpi(vyn_data_get_string(data, "name"), wanted.c_str()) == 0)
			file = name;
	}
	// `file` holds its own copy of the text, so it stays valid after the glob result is freed.
	os_globfree(glob);

	if (file.empty())
		return;
	config_set_string(config, "Basic", "SceneCollection", wanted.c_str());
	config_set_string(config, "Basic", "SceneCollectionFile", file.c_str());
	changed = true;
}

// The same search for profiles: a profile is a folder with a basic.ini in it, and its name is read
// from that file. ProfileDir gets the folder's own name, which may differ from the profile's name.
void MatchStartProfile(config_t *config, bool &changed)
{
	const std::string &wanted = Launch().startProfile;
	if (wanted.empty())
		return;

	char pattern[kPathSize];
	if (GetUserConfigPath(pattern, sizeof(pattern), "vyn-studio/basic/profiles/*") <= 0)
		return;

	os_glob_info *glob = nullptr;
	if (os_glob(pattern, 0, &glob) != 0)
		return;

	std::string match;
	for (size_t i = 0; i < glob->gl_pathc && match.empty(); i++) {
		const os_globent &entry = glob->gl_pathv[i];
		if (!entry.directory || !IsSafeConfigPathName(BaseName(entry.path).c_str()))
			continue;
		std::string iniPath = std::string(entry.path) + "/basic.ini";
		if (!os_file_exists(iniPath.c_str()))
			continue;
		config_t *profile = nullptr;
		if (config_open(&profile, iniPath.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
			continue;
		if (astrcmpi(config_get_string(profile, "General", "Name"), wanted.c_str()) == 0)
			match = entry.path;
		// Closed whether it matched or not, so no more than one profile is open at a time.
		config_close(profile);
	}
	os_globfree(glob);

	if (match.empty())
		return;
	config_set_string(config, "Basic", "Profile", wanted.c_str());
	config_set_string(config, "Basic", "ProfileDir", BaseName(match).c_str());
	changed = true;
}

// Stores for each flag whether the last run was older than the version the flag names. With
// LastVersion 20.1.3, packed as 335609859, the value is above 318767103 (19.0.0 - 1) and below
// 352321535 (21.0.0 - 1), so Pre19Defaults becomes false and the other three true. A LastVersion
// below 1 gives false for all four.
void SetVersionFlags(config_t *config, int64_t lastVersion, bool &changed)
{
	struct Flag {
		const char *key;
		int64_t newestOlder; // last version that still counts as older
	};
	static const Flag flags[] = {
	    {"Pre19Defaults", MakeVersion(19, 0, 0) - 1},
	    {"Pre21Defaults", MakeVersion(21, 0, 0) - 1},
	    {"Pre23Defaults", MakeVersion(23, 0, 0) - 1},
	    {"Pre24.1Defaults", MakeVersion(24, 1, 0) - 1},
	};

	// Decided once per file: a later run never changes a stored flag.
	for (const Flag &flag : flags) {
		if (config_has_user_value(config, "General", flag.key))
			continue;
		config_set_bool(config, "General", flag.key, lastVersion >= 1 && lastVersion <= flag.newestOlder);
		changed = true;
	}
}

// Turns a layout stored as a word into its index in the table: "verticalleft" becomes 2. The
// table's order is thus part of the file format and must not change. A number or an unknown word
// matches nothing and is left alone, so running this again changes nothing.
void UpgradeMultiviewLayout(config_t *config, bool &changed)
{
	if (!config_has_user_value(config, "BasicWindow", "MultiviewLayout"))
		return;

	static const char *const layouts[] = {"horizontaltop", "horizontalbottom", "verticalleft", "verticalright"};
	const char *value = config_get_string(config, "BasicWindow", "MultiviewLayout");
	for (int64_t i = 0; i < 4; i++) {
		if (astrcmpi(value, layouts[i]) == 0) {
			config_set_int(config, "BasicWindow", "MultiviewLayout", i);
			changed = true;
			return;
		}
	}
}

// Either way of creating the folder shows an error box before the throw; only a path that cannot
// be built throws without one. The thrown value is a plain text, so a handler has to catch const
// char *.
void CreateRequiredDirectory(const char *name, bool useMakeUserDirectory)
{
	char path[kPathSize];
	if (GetUserConfigPath(path, sizeof(path), name) <= 0)
		throw "Failed to create required user directories";
	if (useMakeUserDirectory) {
		if (!MakeUserDirectory(path))
			throw "Failed to create required user directories";
		return;
	}
	if (os_mkdirs(path) == MKDIR_ERROR) {
		ErrorBox(nullptr, "Failed to create directory %s", path);
		throw "Failed to create required user directories";
	}
}

// The old layout kept one profile's files directly in basic/ and the collection as basic/scenes.json.
void MoveOldLayout(const char *untitled)
{
	char basic[kPathSize], profiles[kPathSize], scenes[kPathSize];
	if (GetUserConfigPath(basic, sizeof(basic), "vyn-studio/basic") <= 0 ||
	    GetUserConfigPath(profiles, sizeof(profiles), "vyn-studio/basic/profiles") <= 0 ||
	    GetUserConfigPath(scenes, sizeof(scenes), "vyn-studio/basic/scenes") <= 0)
		return;
	// Without a basic folder there is no old layout to move.
	if (!os_file_exists(basic))
		return;

	// A missing profiles folder is the sign of the old layout. Once it exists, later runs skip
	// this step and leave files in basic/ alone.
	if (!os_file_exists(profiles)) {
		std::string profileDir = std::string(profiles) + "/" + untitled;
		if (os_mkdir(profiles) == MKDIR_SUCCESS && os_mkdir(profileDir.c_str()) == MKDIR_SUCCESS) {
			std::string pattern = std::string(basic) + "/*.*";
			os_glob_info *glob = nullptr;
			if (os_glob(pattern.c_str(), 0, &glob) == 0) {
				for (size_t i = 0; i < glob->gl_pathc; i++) {
					const os_globent &entry = glob->gl_pathv[i];
					std::string name = BaseName(entry.path);
					// scenes.json stays behind for the collection step below, which gives it a
					// place of its own.
					if (entry.directory || astrcmpi(name.c_str(), "scenes.json") == 0)
						continue;
					std::string target = profileDir + "/" + name;
					os_rename(entry.path, target.c_str());
				}
				os_globfree(glob);
			}
		}
	}

	// Judged apart from the profiles, so this half also runs when the profiles folder was already
	// there. With `untitled` as "Main", basic/scenes.json becomes basic/scenes/Main.json.
	if (!os_file_exists(scenes)) {
		if (os_mkdir(scenes) == MKDIR_SUCCESS) {
			std::string from = std::string(basic) + "/scenes.json";
			std::string to = std::string(scenes) + "/" + untitled + ".json";
			os_rename(from.c_str(), to.c_str());
		}
	}
}

} // namespace

int GetUserConfigPath(char *path, size_t size, const char *name)
{
	return os_get_config_path(path, size, name);
}

// Tells the user about the failure itself, so a caller only has to react to false.
bool MakeUserDirectory(const char *path)
{
	if (os_mkdirs(path) == MKDIR_ERROR) {
		ErrorBox(nullptr, "Failed to create directory %s", path);
		return false;
	}
	return true;
}

std::string CurrentTimeString()
{
	using namespace std::chrono;

	auto now = system_clock::now();
	time_t seconds = system_clock::to_time_t(now);
	auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
	// Before the epoch the remainder is negative; the seconds were rounded towards zero too.
	if (millis < 0)
		millis += 1000;

	// Log lines come in bursts: the clock time is worked out once a second.
	thread_local time_t shownSecond = 0;
	// Each thread keeps its own cached text, so no lock is needed. An empty text counts as not
	// cached and is worked out again on the next call.
	thread_local std::string shown;
	if (shown.empty() || seconds != shownSecond) {
		tm local{};
		localtime_r(&seconds, &local);
		char buffer[80];
		// strftime returns the number of characters written and 0 on failure, so a failure assigns
		// an empty text, not undefined buffer content.
		shown.assign(buffer, strftime(buffer, sizeof(buffer), "%T", &local));
		shownSecond = seconds;
	}
	if (shown.empty())
		return shown;
	const auto ms = unsigned(millis);
	// `millis` lies between 0 and 999 here, so each part is one digit and leading zeros are kept:
	// 47 gives ".047".
	const char millisText[4] = {'.', char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10)};
	std::string text;
	text.reserve(shown.size() + sizeof(millisText));
	text.append(shown).append(millisText, sizeof(millisText));
	return text;
}

std::string CurrentDateTimeString()
{
	time_t now = time(nullptr);
	tm local{};
	localtime_r(&now, &local);

	char buffer[80];
	// After a return of 0 the buffer's content is undefined; ending it at its first character
	// makes the result an empty string.
	if (strftime(buffer, sizeof(buffer), "%Y-%m-%d, %X", &local) == 0)
		buffer[0] = 0;
	return buffer;
}

// Both slashes are refused whatever the platform, in line with BaseName, which splits at either.
// Dots matter only as the whole name: "a..b" passes, while "../a" fails because of its slash.
bool IsSafeConfigPathName(const char *name)
{
	if (!name || !*name)
		return false;
	if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
		return false;
	return strpbrk(name, "/\\") == nullptr;
}

std::string SafeSceneCollectionFile(config_t *config)
{
	if (!config)
		return {};
	const char *file = config_get_string(config, "Basic", "SceneCollectionFile");
	// No name means no collection file at all: nothing to repair.
	if (!file || !*file)
		return {};
	if (IsSafeConfigPathName(file))
		return file;

	// The replacement has to pass the same check as the stored value did; "Untitled" is the last
	// resort when the collection has no name or none that can be used.
	std::string safe;
	const char *name = config_get_string(config, "Basic", "SceneCollection");
	if (!name || !*name || !MakeFileSafeName(name, safe) || !IsSafeConfigPathName(safe.c_str()))
		safe = "Untitled";
	blog(LOG_WARNING, "Scene collection file name '%s' is not a plain file name, using '%s'", file ? file : "",
	     safe.c_str());
	// Stored so that later readers of `config` get the same name as this caller. Nothing is saved
	// to disk here.
	config_set_string(config, "Basic", "SceneCollectionFile", safe.c_str());
	return safe;
}

GlobalConfig::~GlobalConfig()
{
	Close();
}

// The pointer is cleared so that Get() cannot hand out a closed configuration and the destructor
// does not close the same one twice.
void GlobalConfig::Close()
{
	config_close(config);
	config = nullptr;
}

bool GlobalConfig::Open()
{
	char path[kPathSize];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/global.ini") <= 0)
		return false;

	// Comes after the path is built: a failure there leaves a configuration that is already open
	// in place, while from here on the old one is gone.
	Close();
	int errorCode = config_open(&config, path, CONFIG_OPEN_ALWAYS);
	if (errorCode != CONFIG_SUCCESS) {
		config_close(config);
		config = nullptr;
		ErrorBox(nullptr, "Failed to open global.ini: %d", errorCode);
		return false;
	}

	// Collects the result of all the steps below, so that one Open writes the file at most once.
	bool changed = false;
	MatchStartCollection(config, changed);
	MatchStartProfile(config, changed);

	int64_t lastVersion = config_get_int(config, "General", "LastVersion");
	SetVersionFlags(config, lastVersion, changed);
	UpgradeMultiviewLayout(config, changed);

	// Coming from a version before 24.0.0, the old yes/no key is carried over into the
	// HotkeyFocusType text, and the file is saved whatever `changed` says. A LastVersion below 1
	// is no upgrade and takes the other branch.
	if (lastVersion >= 1 && lastVersion < MakeVersion(24, 0, 0)) {
		if (config_get_bool(config, "General", "DisableHotkeysInFocus"))
			config_set_string(config, "General", "HotkeyFocusType", "DisableHotkeysInFocus");
		SaveConfig(config, "global.ini");
	} else if (changed) {
		SaveConfig(config, "global.ini");
	}

	return SetDefaults(config);
}

// Returns true in every case, so the result of Open depends only on the path and on opening the
// file.
bool GlobalConfig::SetDefaults(config_t *config)
{
	config_set_default_uint(config, "General", "MaxLogs", 10);
	config_set_default_int(config, "General", "InfoIncrement", -1);
	config_set_default_string(config, "General", "ProcessPriority", "Normal");
	config_set_default_bool(config, "General", "EnableAutoUpdates", true);
	config_set_default_bool(config, "General", "ConfirmOnExit", true);
	config_set_default_string(config, "Video", "Renderer", "OpenGL");

	config_set_default_bool(config, "BasicWindow", "PreviewEnabled", true);
	config_set_default_bool(config, "BasicWindow", "PreviewProgramMode", false);
	config_set_default_bool(config, "BasicWindow", "SceneDuplicationMode", true);
	config_set_default_bool(config, "BasicWindow", "SwapScenesMode", true);
	config_set_default_bool(config, "BasicWindow", "SnappingEnabled", true);
	config_set_default_bool(config, "BasicWindow", "ScreenSnapping", true);
	config_set_default_bool(config, "BasicWindow", "SourceSnapping", true);
	config_set_default_bool(config, "BasicWindow", "CenterSnapping", false);
	config_set_default_double(config, "BasicWindow", "SnapDistance", 10.0);
	config_set_default_bool(config, "BasicWindow", "SpacingHelpersEnabled", true);
	config_set_default_bool(config, "BasicWindow", "RecordWhenStreaming", false);
	config_set_default_bool(config, "BasicWindow", "KeepRecordingWhenStreamStops", false);
	config_set_default_bool(config, "BasicWindow", "SysTrayEnabled", true);
	config_set_default_bool(config, "BasicWindow", "SysTrayWhenStarted", false);
	config_set_default_bool(config, "BasicWindow", "SaveProjectors", false);
	config_set_default_bool(config, "BasicWindow", "ShowTransitions", true);
	config_set_default_bool(config, "BasicWindow", "ShowListboxToolbars", true);
	config_set_default_bool(config, "BasicWindow", "ShowStatusBar", true);
	config_set_default_bool(config, "BasicWindow", "ShowSourceIcons", true);
	config_set_default_bool(config, "BasicWindow", "ShowContextToolbars", true);
	config_set_default_bool(config, "BasicWindow", "StudioModeLabels", true);

	config_set_default_string(config, "General", "HotkeyFocusType", "NeverDisableHotkeys");

	config_set_default_bool(config, "BasicWindow", "VerticalVolControl", false);
	config_set_default_bool(config, "BasicWindow", "MultiviewMouseSwitch", true);
	config_set_default_bool(config, "BasicWindow", "MultiviewDrawNames", true);
	config_set_default_bool(config, "BasicWindow", "MultiviewDrawAreas", true);

	config_set_default_bool(config, "General", "BrowserHWAccel", true);
	config_set_default_bool(config, "Video", "DisableOSXVSync", true);
	config_set_default_bool(config, "Video", "ResetOSXVSyncOnExit", true);

	config_set_default_bool(config, "BasicWindow", "MediaControlsCountdownTimer", true);
	return true;
}

void GlobalConfig::SetProfileDefaults(config_t *config, const char *untitled)
{
	// The name becomes a folder and a file name; a translation that could leave its folder is not used.
	if (!IsSafeConfigPathName(untitled))
		untitled = "Untitled";

	config_set_default_string(config, "Basic", "Profile", untitled);
	config_set_default_string(config, "Basic", "ProfileDir", untitled);
	config_set_default_string(config, "Basic", "SceneCollection", untitled);
	config_set_default_string(config, "Basic", "SceneCollectionFile", untitled);
	config_set_default_bool(config, "Basic", "ConfigOnNewProfile", true);

	// Name and folder are written as a pair, and the name alone decides: a ProfileDir stored
	// without a Profile is replaced, so that the two belong together. A profile that
	// MatchStartProfile stored is kept.
	if (!config_has_user_value(config, "Basic", "Profile")) {
		config_set_string(config, "Basic", "Profile", untitled);
		config_set_string(config, "Basic", "ProfileDir", untitled);
	}
	if (!config_has_user_value(config, "Basic", "SceneCollection")) {
		config_set_string(config, "Basic", "SceneCollection", untitled);
		config_set_string(config, "Basic", "SceneCollectionFile", untitled);
	}
	// Runs last so that it checks the final value, also one that came from the file. Only its
	// repair of `config` is wanted here, not the returned name.
	SafeSceneCollectionFile(config);
}

// A pattern whose path cannot be built or searched is skipped and the others still run. The last
// pattern reaches exactly one level below profiles, into each profile's own folder.
int RemoveStaleSaveFiles()
{
	int removed = 0;
	for (const char *pattern :
	     {"vyn-studio/*.tmp", "vyn-studio/basic/scenes/*.tmp", "vyn-studio/basic/profiles/*/*.tmp"}) {
		char path[kPathSize];
		if (GetUserConfigPath(path, sizeof(path), pattern) <= 0)
			continue;
		os_glob_info *glob = nullptr;
		if (os_glob(path, 0, &glob) != 0)
			continue;
		for (size_t i = 0; i < glob->gl_pathc; i++) {
			const os_globent &entry = glob->gl_pathv[i];
			// A file that cannot be deleted stays and is neither logged nor counted.
			if (entry.directory || os_unlink(entry.path) != 0)
				continue;
			blog(LOG_INFO, "Removed '%s' left by an interrupted save", entry.path);
			removed++;
		}
		os_globfree(glob);
	}
	return removed;
}

void CreateUserDirectories()
{
	// The first folder that fails throws, so neither the folders after it nor the access step at
	// the end is reached.
	CreateRequiredDirectory("vyn-studio/basic", false);
	CreateRequiredDirectory("vyn-studio/logs", false);
	CreateRequiredDirectory("vyn-studio/profiler_data", false);
	CreateRequiredDirectory("vyn-studio/updates", false);
	CreateRequiredDirectory("vyn-studio/plugin_config", true);

	// Collections hold browser-source addresses with their tokens, logs what was done: the whole
	// folder is the user's alone, whatever made its files.
	char path[kPathSize];
	// Follows the creation so that the new folders are covered too. A failure is only logged,
	// unlike a missing folder, which throws.
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio") > 0 && !RestrictTreeToOwner(path))
		blog(LOG_WARNING, "Could not make the configuration folder private: %s", path);
}

void InitProfileDirectories(const char *untitled)
{
	// The same fallback as in SetProfileDefaults, so that for the same `untitled` the folder made
	// here carries the name stored there.
	if (!IsSafeConfigPathName(untitled))
		untitled = "Untitled";

	// Has to come before the loop: MoveOldLayout recognises the old layout by the missing folders
	// and would move nothing once the loop had made them.
	MoveOldLayout(untitled);

	for (const char *name : {"vyn-studio/basic/profiles", "vyn-studio/basic/scenes"}) {
		char path[kPathSize];
		if (GetUserConfigPath(path, sizeof(path), name) <= 0)
			throw "Failed to create profile directories";
		if (os_mkdirs(path) == MKDIR_ERROR) {
			ErrorBox(nullptr, "Failed to create directory %s", path);
			throw "Failed to create profile directories";
		}
	}
}
