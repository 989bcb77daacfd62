#pragma once

#include "browser-panel.hpp"

#include <memory>

/* The panel the module hands out in a program run. It is cheap to make: the web engine's library
 * is opened on the first call that needs a page, so that start-up does not pay for it. */
class BrowserModulePanel : public BrowserPanel {
public:
	BrowserModulePanel();
	~BrowserModulePanel() override;

	bool InitBrowser() override;
	void Reserved2() override;
	void WaitForBrowserInit() override;
	BrowserWidget *CreateWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookie_store) override;
	BrowserCookieStore *CreateCookieStore(const std::string &storage_path, bool persist_session_cookies) override;
	char *GetCookieStorePath(const std::string &storage_path) override;
	void PermitPopupUrl(const std::string &url, QObject *owner) override;
	void OpenAsPopupUrl(const std::string &url, QObject *owner) override;

private:
	// The web engine's panel, opened on first use; null when its library cannot be opened.
	BrowserPanel *Web();

	std::unique_ptr<BrowserPanel> web;
	bool opened = false;
};
