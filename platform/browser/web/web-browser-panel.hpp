/*
 * Declares the panel through which the application gets browser widgets and cookie stores, and the
 * exported function that creates it.
 */
#pragma once

#include "browser-panel.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

class PopupRules;

/* The web engine's panel: widgets are web views, cookie stores are web profiles. */
class WebBrowserPanel : public BrowserPanel {
public:
	WebBrowserPanel();
	~WebBrowserPanel() override;

	bool InitBrowser() override;
	void Reserved2() override;
	void WaitForBrowserInit() override;
	BrowserWidget *CreateWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookie_store) override;
	BrowserCookieStore *CreateCookieStore(const std::string &storage_path, bool persist_session_cookies) override;
	char *GetCookieStorePath(const std::string &storage_path) override;
	void PermitPopupUrl(const std::string &url, QObject *owner) override;
	void OpenAsPopupUrl(const std::string &url, QObject *owner) override;

private:
	// Shared with the widgets, so a rule added later also applies to those already open.
	std::shared_ptr<PopupRules> popups;
	std::mutex mutex;
	std::condition_variable ready;
	// Guarded by mutex and never reset; ready is notified when it turns true.
	bool initialised = false;
};

extern "C" __attribute__((visibility("default"))) BrowserPanel *vyn_browser_web_create();
