/*
 * Stands in for a browser widget: calls are written to a record rather than acted on, and a label
 * shows the latest address. The record is held by shared pointer, so whoever took a copy can still
 * read it, including its destroyed mark, after the widget is gone.
 */
#include "standin/fake-browser-widget.hpp"

#include <QLabel>
#include <QVBoxLayout>

FakeBrowserWidget::FakeBrowserWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookieStore)
    : BrowserWidget(parent), record(std::make_shared<Record>())
{
	// The first address is kept apart from urls, which holds only those given to SetUrl.
	record->initialUrl = url;
	record->parent = parent;
	record->cookieStore = cookieStore;

	// No page is rendered: the address stands in for it, so that a run shows what was opened.
	address = new QLabel(QString::fromStdString(url), this);
	address->setObjectName("fakeBrowserAddress");
	address->setAlignment(Qt::AlignCenter);
	address->setWordWrap(true);
	address->setTextInteractionFlags(Qt::TextSelectableByMouse);
	auto *layout = new QVBoxLayout(this);
	layout->addWidget(address);
}

FakeBrowserWidget::~FakeBrowserWidget()
{
	record->destroyed = true;
}

void FakeBrowserWidget::SetUrl(const std::string &url)
{
	record->urls.push_back(url);
	address->setText(QString::fromStdString(url));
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
	// Only counted; the widget and its label stay as they are.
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
