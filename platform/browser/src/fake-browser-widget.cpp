#include "standin/fake-browser-widget.hpp"

FakeBrowserWidget::FakeBrowserWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookieStore)
    : BrowserWidget(parent), record(std::make_shared<Record>())
{
	record->initialUrl = url;
	record->parent = parent;
	record->cookieStore = cookieStore;
}

FakeBrowserWidget::~FakeBrowserWidget()
{
	record->destroyed = true;
}

void FakeBrowserWidget::SetUrl(const std::string &url)
{
	record->urls.push_back(url);
}

void FakeBrowserWidget::SetStartupScript(const std::string &script)
{
	record->startupScripts.push_back(script);
}

void FakeBrowserWidget::SetUserDockFlag(bool flag)
{
	record->userDockFlags.push_back(flag);
}

void FakeBrowserWidget::CloseBrowser()
{
	record->closeBrowserCalls++;
}

void FakeBrowserWidget::ReloadPage()
{
	record->reloads++;
}

void FakeBrowserWidget::RunScript(const std::string &script)
{
	record->scripts.push_back(script);
}
