#pragma once

#include <QString>

#include <string>

/* The absolute folder of a cookie store: the storage path under the browser module's folder in
 * the user's configuration. */
QString BrowserStoreFolder(const std::string &storagePath);
