/*
 * Registers itself with QDesktopServices for each scheme, so an opened address is recorded and
 * then announced by caught, until the destructor unregisters them.
 */
#include "harness/url-catcher.hpp"

#include <QDesktopServices>

UrlCatcher::UrlCatcher(const QStringList &schemes_) : schemes(schemes_)
{
	for (const QString &scheme : schemes)
		QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
	for (const QString &scheme : schemes)
		QDesktopServices::unsetUrlHandler(scheme);
}

void UrlCatcher::open(const QUrl &url)
{
	opened.append(url);
	emit caught(url);
}
