/*
 * Registers four Qt resource sets; Q_INIT_RESOURCE must stay outside any namespace.
 */
#include "shell/builtin-resources.hpp"

#include <QtGlobal>

void InitBuiltinResources()
{
	Q_INIT_RESOURCE(vyn_images);
	Q_INIT_RESOURCE(vyn_settings_icons);
	Q_INIT_RESOURCE(vyn_source_icons);
	Q_INIT_RESOURCE(vyn_media_icons);
}
