#pragma once

#include "browser-panel.hpp"

#include <memory>
#include <vector>

/* A blank browser widget that records what it is asked; the test emits titleChanged and
 * urlChanged itself. Its record outlives the widget. */
class FakeBrowserWidget : public BrowserWidget {
	Q_OBJECT

public:
	struct Record {
		std::string initialUrl;
		QWidget *parent = nullptr;
		BrowserCookieStore *cookieStore = nullptr;
		std::vector<std::string> urls;
		std::vector<std::string> startupScripts;
		std::vector<std::string> scripts;
		std::vector<bool> userDockFlags;
		int closeBrowserCalls = 0;
		int reloads = 0;
		bool destroyed = false;
	};

	FakeBrowserWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookieStore);
	~FakeBrowserWidget() override;

	void SetUrl(const std::string &url) override;
	void SetStartupScript(const std::string &script) override;
	void SetUserDockFlag(bool flag) override;
	void CloseBrowser() override;
	void ReloadPage() override;
	void RunScript(const std::string &script) override;

	std::shared_ptr<Record> GetRecord() const { return record; }

private:
	std::shared_ptr<Record> record;
	class QLabel *address = nullptr;
};
