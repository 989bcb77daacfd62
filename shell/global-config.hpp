#pragma once

#include <cstddef>
#include <string>

typedef struct config_data config_t;

// Absolute path of a name below the user configuration root ("vyn-studio/..."). Returns the
// length written; 0 or less when the path cannot be made.
int GetUserConfigPath(char *path, size_t size, const char *name);

// Creates the folder and its parents; an error box on failure. An existing folder is success.
bool MakeUserDirectory(const char *path);

// Local time as "hh:mm:ss.mmm" (the log line prefix) and the local date and time.
std::string CurrentTimeString();
std::string CurrentDateTimeString();

// True for a configuration value that may name one folder or file inside its parent folder:
// not empty, not "." or "..", and without a path separator.
bool IsSafeConfigPathName(const char *name);

// The current collection's file name (without ".json") from [Basic] SceneCollectionFile. A
// value that could leave the scenes folder is logged and replaced, in the configuration too, by
// the file-safe form of the collection's name (or "Untitled"). Empty when no name is set.
std::string SafeSceneCollectionFile(config_t *config);

// The user's "vyn-studio/global.ini", owned by the application object for the whole run and
// closed without saving when it goes.
class GlobalConfig {
public:
	GlobalConfig() = default;
	~GlobalConfig();
	GlobalConfig(const GlobalConfig &) = delete;
	GlobalConfig &operator=(const GlobalConfig &) = delete;

	// Also known as OpenGlobalConfig. Opens (creating when missing), upgrades and completes global.ini. False after
	// an error box.
	bool Open();
	void Close();

	config_t *Get() const { return config; }
	operator config_t *() const { return config; }

	// The 36 built-in defaults (also known as SetGlobalConfigDefaults).
	static bool SetDefaults(config_t *config);
	// Defaults and first values of the current profile and scene collection, named `untitled`.
	static void SetProfileDefaults(config_t *config, const char *untitled);

private:
	config_t *config = nullptr;
};

// Removes what an interrupted safe save left behind ("*.tmp" beside global.ini, the collections
// and the profiles' files): such a file is never newer than its main file's last good save.
// Only the instance that owns the configuration calls it; returns how many went.
int RemoveStaleSaveFiles();

// Creates basic, logs, profiler_data, updates and plugin_config below "vyn-studio".
// Throws "Failed to create required user directories".
void CreateUserDirectories();

// Moves an old single-profile layout into basic/profiles/<untitled> and basic/scenes, then makes
// sure both folders exist. Throws "Failed to create profile directories".
void InitProfileDirectories(const char *untitled);
