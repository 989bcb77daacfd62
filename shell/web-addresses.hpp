#pragma once

#include <QString>
#include <QUrl>

// The project's web site and its services ("https://host", no trailing slash), from the build's
// VYN_WEB_URL; tests point it at a local server. Empty means the build names no web site.
QString WebSiteUrl();
void SetWebSiteUrl(const QString &url);
// The site's address of a path such as "/logs/upload"; empty while no site is set.
QString WebSiteAddress(const char *path);

// The project's source repository ("https://host/project"), from the build's VYN_SOURCE_URL.
QString SourceRepositoryUrl();
void SetSourceRepositoryUrl(const QString &url);
// The repository's address of a path such as "/releases"; empty while no repository is set.
QString SourceRepositoryAddress(const char *path);

// Only web pages are handed to the system browser from texts that came from a server.
bool IsWebLink(const QUrl &url);
