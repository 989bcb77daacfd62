/*
 * Saves a configuration by way of a temporary file and turns a failure into a log line and a text.
 */
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <cerrno>
#include <system_error>

std::string ErrnoText(int error)
{
	return error ? std::generic_category().message(error) : std::string("unknown error");
}

bool SaveConfig(config_t *config, const char *file, std::string *cause)
{
	// Cleared first, so an error left by an earlier call is not reported as the cause.
	errno = 0;
	if (config && config_save_safe(config, "tmp", nullptr) == CONFIG_SUCCESS)
		return true;
	const std::string text = ErrnoText(config ? errno : EINVAL);
	blog(LOG_WARNING, "Could not save %s: %s", file ? file : "a configuration file", text.c_str());
	if (cause)
		*cause = text;
	return false;
}
