/*
 * Builds a cookie store's folder under XDG_CONFIG_HOME, or under HOME's .config when that is unset
 * or empty.
 */
#include "browser-store-folder.hpp"

#include <QDir>

QString BrowserStoreFolder(const std::string &storagePath)
{
	const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
	const QString root = xdg.isEmpty() ? qEnvironmentVariable("HOME") + "/.config" : xdg;
	return QDir::cleanPath(root + "/vyn-studio/plugin_config/vyn-browser/" + QString::fromStdString(storagePath));
}
