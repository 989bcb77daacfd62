#pragma once

/* Interface of the browser plug-in module "vyn-browser". The front end finds the module's two
 * exports by name in its library; everything else is reached through the virtual operations
 * below, whose order is part of the interface. */
#include <QWidget>

#include <functional>
#include <string>

class BrowserCookieStore {
public:
	virtual ~BrowserCookieStore() = default;

	/* Both texts empty: every cookie of the store. Otherwise the cookies of a URL or bare host
	 * name, limited to a cookie name or path when one is given. */
	virtual bool DeleteCookies(const std::string &url_or_domain, const std::string &name_or_path) = 0;
	/* Writes the store to disk. */
	virtual void FlushStore() = 0;
	/* The callback tells later, possibly on another thread, whether the cookie exists. */
	virtual void CheckForCookie(const std::string &site_url, const std::string &cookie_name,
				    std::function<void(bool)> callback) = 0;
};

class BrowserWidget : public QWidget {
	Q_OBJECT

public:
	using QWidget::QWidget;

	virtual void SetUrl(const std::string &url) = 0;
	/* Runs in every page the widget loads. */
	virtual void SetStartupScript(const std::string &script) = 0;
	/* Module version 1 and later. */
	virtual void SetUserDockFlag(bool flag) = 0;
	/* Module version 2 and later: closes the page before its dock goes. */
	virtual void CloseBrowser() = 0;
	virtual void ReloadPage() = 0;
	/* Runs in the current page now. */
	virtual void RunScript(const std::string &script) = 0;

signals:
	void titleChanged(const QString &title);
	void urlChanged(const QString &url);
};

class BrowserPanel {
public:
	virtual ~BrowserPanel() = default;

	/* Starts the browser engine when that has not begun; true when it is initialised already. */
	virtual bool InitBrowser() = 0;
	virtual void Reserved2() = 0;
	/* Blocks until the browser engine is initialised; only for worker threads. */
	virtual void WaitForBrowserInit() = 0;
	/* A widget loading the URL, or null. A null store means the default one. */
	virtual BrowserWidget *CreateWidget(QWidget *parent, const std::string &url,
					    BrowserCookieStore *cookie_store = nullptr) = 0;
	/* Owned by the caller. */
	virtual BrowserCookieStore *CreateCookieStore(const std::string &storage_path,
						      bool persist_session_cookies = false) = 0;
	/* The store's absolute folder; a new text freed with bfree. */
	virtual char *GetCookieStorePath(const std::string &storage_path) = 0;
	/* The owner's pages may open the URL as a pop-up. */
	virtual void PermitPopupUrl(const std::string &url, QObject *owner) = 0;
	/* The owner's pages open the URL in a pop-up window. */
	virtual void OpenAsPopupUrl(const std::string &url, QObject *owner) = 0;
};

/* The exports "vyn_browser_create_qcef" (the process-wide panel, owned by the caller, or null)
 * and "vyn_browser_qcef_version_export". */
using BrowserPanelCreateFunc = BrowserPanel *(*)();
using BrowserPanelVersionFunc = int (*)();
