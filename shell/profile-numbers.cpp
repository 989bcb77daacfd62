/*
 * Reads whole numbers from the profile as text and checks them before use. ProfileNumberIn does
 * the parsing and the range check, and ProfileNumber adds the fallback and the log line.
 */
#include "shell/profile-numbers.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <string>

std::optional<int64_t> ProfileNumberIn(config_t *config, const char *section, const char *name, int64_t low,
				       int64_t high)
{
	const char *text = config_get_string(config, section, name);
	if (!text || !*text)
		return std::nullopt;
	// Digits only, with an optional minus: no blanks, fractions, exponents or hexadecimal.
	const char *digits = *text == '-' ? text + 1 : text;
	// A lone "-" holds no digits and is refused.
	if (!*digits)
		return std::nullopt;
	for (const char *c = digits; *c; ++c)
		if (*c < '0' || *c > '9')
			return std::nullopt;
	// strtoll clamps an overflowing number and reports it only through errno, which it does not
	// reset on success. Without this check 99999999999999999999 would pass as the largest value
	// when high allows that.
	errno = 0;
	const long long value = std::strtoll(text, nullptr, 10);
	if (errno == ERANGE || value < low || value > high)
		return std::nullopt;
	return int64_t(value);
}

int64_t ProfileNumber(config_t *config, const char *section, const char *name, int64_t low, int64_t high,
		      int64_t fallback)
{
	if (const std::optional<int64_t> value = ProfileNumberIn(config, section, name, low, high))
		return *value;
	LogReplacedProfileNumber(config, section, name, fallback);
	return fallback;
}

void LogReplacedProfileNumber(config_t *config, const char *section, const char *name, int64_t used)
{
	const char *text = config_get_string(config, section, name);
	// An empty value is still logged, since only a null text returns here.
	if (!text)
		return;
	// The value is cut short: a profile line can be of any length.
	const std::string shown = std::string(text).substr(0, 64);
	blog(LOG_WARNING, "Profile value %s/%s '%s' is not usable: using %" PRId64, section, name, shown.c_str(), used);
}
