#pragma once

#include <QString>

#include <functional>
#include <string>

typedef struct config_data config_t;

// Calls cb (display name, absolute folder path) for each profile folder below
// "vyn-studio/basic/profiles" that holds a basic.ini, until it returns false.
void EnumProfiles(const std::function<bool(const char *name, const char *path)> &cb);

// True when a profile of exactly that display name exists; folder gets its folder name.
bool GetProfileDir(const char *findName, std::string &folder);

// True when the channel setup or sample rate of newConfig differs from the current profile's;
// listed names (one per line) every one of the two that both profiles define.
bool NeedsRestartForProfile(config_t *newConfig, QString &listed);
// The same against the given current configuration.
bool NeedsRestartForProfile(config_t *current, config_t *newConfig, QString &listed);
