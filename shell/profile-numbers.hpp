#pragma once

#include <cstdint>
#include <optional>

typedef struct config_data config_t;

// Numbers of the profile that reach the engine. The profile is a text file anyone can edit: a
// value that is no whole number, or lies outside what the setting's control allows, is replaced.

// The value of section/name when it is a whole decimal number within low … high; none otherwise.
std::optional<int64_t> ProfileNumberIn(config_t *config, const char *section, const char *name, int64_t low,
				       int64_t high);

// The same, falling back to `fallback`; a value that was there but unusable gets one warning line
// naming the key, what it held and what is used instead.
int64_t ProfileNumber(config_t *config, const char *section, const char *name, int64_t low, int64_t high,
		      int64_t fallback);

// The warning line for a value replaced by `used`; nothing when the key holds no value at all.
void LogReplacedProfileNumber(config_t *config, const char *section, const char *name, int64_t used);
