/*
 * Holds two base addresses, which start from build macros, behind one mutex and builds full
 * addresses from them. The setters strip trailing slashes, the getters return a copy taken under
 * the lock, and the address functions append a path to such a copy.
 */
#include "shell/web-addresses.hpp"

#include <QMutex>
#include <QUrl>

#ifndef VYN_WEB_URL
#define VYN_WEB_URL ""
#endif
#ifndef VYN_SOURCE_URL
#define VYN_SOURCE_URL ""
#endif

namespace {

QMutex addressMutex;
QString siteUrl = QStringLiteral(VYN_WEB_URL);
QString repositoryUrl = QStringLiteral(VYN_SOURCE_URL);

QString Trimmed(QString url)
{
	while (url.endsWith('/'))
		url.chop(1);
	return url;
}

QString Join(const QString &base, const char *path)
{
	return base.isEmpty() ? QString() : base + QString::fromUtf8(path);
}

} // namespace

QString WebSiteUrl()
{
	QMutexLocker lock(&addressMutex);
	return siteUrl;
}

void SetWebSiteUrl(const QString &url)
{
	QMutexLocker lock(&addressMutex);
	siteUrl = Trimmed(url);
}

QString WebSiteAddress(const char *path)
{
	return Join(WebSiteUrl(), path);
}

QString SourceRepositoryUrl()
{
	QMutexLocker lock(&addressMutex);
	return repositoryUrl;
}

void SetSourceRepositoryUrl(const QString &url)
{
	QMutexLocker lock(&addressMutex);
	repositoryUrl = Trimmed(url);
}

QString SourceRepositoryAddress(const char *path)
{
	return Join(SourceRepositoryUrl(), path);
}

bool IsWebLink(const QUrl &url)
{
	const QString scheme = url.scheme().toLower();
	return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}
