/*
 * Declares a widget that owns one web view and its page, and settles whether new windows open as
 * pop-ups or go to the system browser.
 */
#pragma once

#include "browser-panel.hpp"

#include <memory>

class PopupRules;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineNewWindowRequest;

/* A browser widget showing its page in a web view that fills it. */
class WebBrowserWidget : public BrowserWidget {
	Q_OBJECT

public:
	WebBrowserWidget(QWidget *parent, const std::string &url, std::shared_ptr<QWebEngineProfile> profile,
			 std::shared_ptr<PopupRules> popups);
	~WebBrowserWidget() override;

	void SetUrl(const std::string &url) override;
	void SetStartupScript(const std::string &script) override;
	void SetUserDockFlag(bool flag) override;
	void CloseBrowser() override;
	void ReloadPage() override;
	void RunScript(const std::string &script) override;

signals:
	void pageLoaded();

private:
	void NewWindowRequested(QWebEngineNewWindowRequest &request);
	void OpenPopup(QWebEngineNewWindowRequest &request);

	// Shared ownership keeps the profile alive while this widget's pages use it.
	std::shared_ptr<QWebEngineProfile> profile;
	std::shared_ptr<PopupRules> popups;
	// Null after CloseBrowser, as is page; later calls then do nothing to the page.
	QWebEngineView *view = nullptr;
	QWebEnginePage *page = nullptr;
	bool userDock = false;
	// Set by SetUrl, so the deferred first load does not replace the newer address.
	bool urlSet = false;
};
