/*
 * Prefers en-US, then loads the locale from the folder's global.ini; when that can't be opened, no
 * locale is made and loaded() stays false.
 */
#include "harness/english-locale.hpp"

#include <standin/platform-control.h>
#include <util/config-file.h>

EnglishLocale::EnglishLocale(const QString &folder)
{
	const char *tags[] = {"en-US", nullptr};
	standin_platform_set_preferred_languages(tags);
	if (config_open(&global, (folder + "/global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS)
		return;
	locale = std::make_unique<AppLocale>();
	ok = locale->InitLocale(global);
}

EnglishLocale::~EnglishLocale()
{
	// Goes first, as it was initialised from the configuration closed next.
	locale.reset();
	config_close(global);
	standin_platform_set_preferred_languages(nullptr);
}
