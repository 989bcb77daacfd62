/*
 * Starts the web engine on demand and builds widgets and cookie stores on top of it. Creating
 * either one initialises the engine first, and the widgets share one set of pop-up rules.
 */
#include "web-browser-panel.hpp"
#include "browser-store-folder.hpp"
#include "popup-rules.hpp"
#include "web-browser-widget.hpp"
#include "web-cookie-store.hpp"
#include "web-engine-start.hpp"

#include <util/bmem.h>

#include <QFile>
#include <QWebEngineProfile>

WebBrowserPanel::WebBrowserPanel() : popups(std::make_shared<PopupRules>()) {}

WebBrowserPanel::~WebBrowserPanel() = default;

bool WebBrowserPanel::InitBrowser()
{
	std::unique_lock lock(mutex);
	if (initialised)
		return true;
	// The lock is not held during the slow start, and is taken again to publish the result to
	// waiting threads.
	lock.unlock();
	PrepareWebEngine();
	// The default profile starts the engine.
	QWebEngineProfile::defaultProfile();
	lock.lock();
	initialised = true;
	ready.notify_all();
	// False means that this call did the start; later calls return true.
	return false;
}

void WebBrowserPanel::Reserved2() {}

void WebBrowserPanel::WaitForBrowserInit()
{
	std::unique_lock lock(mutex);
	ready.wait(lock, [this] { return initialised; });
}

BrowserWidget *WebBrowserPanel::CreateWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookie_store)
{
	InitBrowser();
	// Null for no store or one of another type; the widget then uses the default profile.
	auto *store = dynamic_cast<WebCookieStore *>(cookie_store);
	std::shared_ptr<QWebEngineProfile> profile =
	    store ? store->Profile()
		  : std::shared_ptr<QWebEngineProfile>(QWebEngineProfile::defaultProfile(), [](auto *) {});
	auto *widget = new WebBrowserWidget(parent, url, std::move(profile), popups);
	// The store can list its cookies only after a page has used its profile.
	if (store)
		QObject::connect(widget, &WebBrowserWidget::pageLoaded, store, &WebCookieStore::PageLoaded);
	return widget;
}

BrowserCookieStore *WebBrowserPanel::CreateCookieStore(const std::string &storage_path, bool persist_session_cookies)
{
	InitBrowser();
	return new WebCookieStore(BrowserStoreFolder(storage_path), persist_session_cookies);
}

char *WebBrowserPanel::GetCookieStorePath(const std::string &storage_path)
{
	// Allocated with bstrdup, so the caller releases it with bfree.
	return bstrdup(QFile::encodeName(BrowserStoreFolder(storage_path)).constData());
}

void WebBrowserPanel::PermitPopupUrl(const std::string &url, QObject *owner)
{
	popups->Permit(QString::fromStdString(url), owner);
}

void WebBrowserPanel::OpenAsPopupUrl(const std::string &url, QObject *owner)
{
	popups->OpenAsPopup(QString::fromStdString(url), owner);
}

BrowserPanel *vyn_browser_web_create()
{
	return new WebBrowserPanel();
}
