#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

/* Keeps a browser source's page to its own files. A page loaded from a local file may load what
 * lies in that file's folder and below, and no other file; any other page loads no file at all.
 * Shared collections carry their pages, so a page is not trusted with the user's files. UI thread. */
class PageFileGuard : public QWebEngineUrlRequestInterceptor {
public:
	PageFileGuard(const QUrl &page, QObject *parent);

	void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
	QString pageFolder; // empty when the page may load no file
	QString folder;     // pageFolder with links resolved, once it exists
	bool refusedOnce = false;
};
