#include "page-file-guard.hpp"

#include <util/base.h>

#include <QFileInfo>

namespace {

// Links and ".." are resolved first: a link inside the folder that points out of it leads out.
bool Inside(const QString &file, const QString &canonicalFolder)
{
	if (canonicalFolder.isEmpty())
		return false;
	const QString target = QFileInfo(file).canonicalFilePath();
	if (target.isEmpty())
		return false;
	if (target == canonicalFolder)
		return true;
	return target.startsWith(canonicalFolder.endsWith('/') ? canonicalFolder : canonicalFolder + '/');
}

} // namespace

PageFileGuard::PageFileGuard(const QUrl &page, QObject *parent) : QWebEngineUrlRequestInterceptor(parent)
{
	if (page.isLocalFile())
		pageFolder = QFileInfo(page.toLocalFile()).absolutePath();
}

void PageFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
	const QUrl url = info.requestUrl();
	if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
		return;
	// Resolved on first use: a page may be written only after its source was made.
	if (folder.isEmpty() && !pageFolder.isEmpty())
		folder = QFileInfo(pageFolder).canonicalFilePath();
	// A file address naming a host is read differently by the engine and by the path check.
	if (url.host().isEmpty() && Inside(url.toLocalFile(), folder))
		return;
	info.block(true);
	// Once per page: a page that keeps trying must not fill the log.
	if (refusedOnce)
		return;
	refusedOnce = true;
	blog(LOG_WARNING, "[browser] A browser source's page was refused the file '%s': %s",
	     url.toDisplayString(QUrl::PreferLocalFile).toUtf8().constData(),
	     pageFolder.isEmpty() ? "only a page loaded from a local file may load files"
				  : "it lies outside the page's folder");
}
