/*
 * Stands in for a browser panel by recording the calls made to it and handing out fake widgets and
 * cookie stores. Getters return copies of the records under the panel's mutex, while setters
 * decide how later calls behave. Start-up is one flag with a condition variable: InitBrowser or
 * FinishInit sets it, and WaitForBrowserInit blocks until it is set. Two atomic pointers outside
 * the class track the panel made last and the one installed in the module.
 */
#include "standin/fake-browser-panel.hpp"

#include "browser-store-folder.hpp"

#include <standin/runtime-control.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <QFile>

#include <atomic>

namespace {

std::atomic<FakeBrowserPanel *> lastPanel{nullptr};
std::atomic<FakeBrowserPanel *> installedPanel{nullptr};

} // namespace

FakeBrowserPanel::FakeBrowserPanel()
{
	lastPanel.store(this);
}

FakeBrowserPanel::~FakeBrowserPanel()
{
	FakeBrowserPanel *self = this;
	// Clears the pointer only if it still names this panel, so deleting an older panel leaves a
	// newer one in place. A failed exchange writes the stored pointer into self, which is why self
	// is set again before the second exchange.
	lastPanel.compare_exchange_strong(self, nullptr);
	// The module must not hand out a deleted panel.
	self = this;
	if (installedPanel.compare_exchange_strong(self, nullptr))
		standin_set_browser_panel(nullptr);
}

FakeBrowserPanel *FakeBrowserPanel::Install(int version)
{
	auto *panel = new FakeBrowserPanel();
	installedPanel.store(panel);
	standin_set_browser_panel(panel);
	standin_set_browser_version(version);
	return panel;
}

FakeBrowserPanel *FakeBrowserPanel::Last()
{
	return lastPanel.load();
}

bool FakeBrowserPanel::InitBrowser()
{
	std::lock_guard lock(mutex);
	initCalls++;
	// The result tells whether the panel was ready before this call, so the call that sets the
	// flag itself still returns false.
	const bool wasInitialised = initialised;
	// While start-up is held the flag stays as it was, and woken waiters go back to sleep until
	// FinishInit or SetInitialised(true).
	if (!holdInit)
		initialised = true;
	initDone.notify_all();
	return wasInitialised;
}

void FakeBrowserPanel::Reserved2() {}

void FakeBrowserPanel::WaitForBrowserInit()
{
	std::unique_lock lock(mutex);
	waitCalls++;
	// The flag is tested first, so a wait after start-up returns at once. The mutex is released
	// while sleeping, which lets FinishInit take it.
	initDone.wait(lock, [this] { return initialised; });
}

BrowserWidget *FakeBrowserPanel::CreateWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookie_store)
{
	std::lock_guard lock(mutex);
	if (createWidgetFails)
		return nullptr;
	auto *widget = new FakeBrowserWidget(parent, url, cookie_store);
	// The record is shared and can be read after the widget is gone; the QPointer stored next to
	// it turns null when the widget is deleted.
	widgets.push_back(widget->GetRecord());
	liveWidgets.emplace_back(widget);
	return widget;
}

BrowserCookieStore *FakeBrowserPanel::CreateCookieStore(const std::string &storage_path, bool persist_session_cookies)
{
	auto *store = new FakeCookieStore(storage_path, persist_session_cookies);
	std::lock_guard lock(mutex);
	// Each store gets its own copy of the answers to use up, so a later SetCookieAnswers reaches
	// only stores made after it.
	store->GetRecord()->cookieAnswers = cookieAnswers;
	store->GetRecord()->answerMode = answerMode;
	stores.push_back(store->GetRecord());
	return store;
}

char *FakeBrowserPanel::GetCookieStorePath(const std::string &storage_path)
{
	return bstrdup(QFile::encodeName(BrowserStoreFolder(storage_path)).constData());
}

void FakeBrowserPanel::PermitPopupUrl(const std::string &url, QObject *owner)
{
	std::lock_guard lock(mutex);
	permitted.push_back({url, owner});
}

void FakeBrowserPanel::OpenAsPopupUrl(const std::string &url, QObject *owner)
{
	std::lock_guard lock(mutex);
	opened.push_back({url, owner});
}

void FakeBrowserPanel::SetHoldInit(bool hold)
{
	std::lock_guard lock(mutex);
	holdInit = hold;
}

void FakeBrowserPanel::FinishInit()
{
	std::lock_guard lock(mutex);
	initialised = true;
	initDone.notify_all();
}

void FakeBrowserPanel::SetInitialised(bool value)
{
	std::lock_guard lock(mutex);
	initialised = value;
	initDone.notify_all();
}

void FakeBrowserPanel::SetCreateWidgetFails(bool fails)
{
	std::lock_guard lock(mutex);
	createWidgetFails = fails;
}

void FakeBrowserPanel::SetCookieAnswers(std::deque<bool> answers, FakeCookieStore::AnswerMode mode)
{
	std::lock_guard lock(mutex);
	cookieAnswers = std::move(answers);
	answerMode = mode;
}

int FakeBrowserPanel::InitCalls() const
{
	std::lock_guard lock(mutex);
	return initCalls;
}

int FakeBrowserPanel::WaitCalls() const
{
	std::lock_guard lock(mutex);
	return waitCalls;
}

std::vector<std::shared_ptr<FakeBrowserWidget::Record>> FakeBrowserPanel::Widgets() const
{
	std::lock_guard lock(mutex);
	return widgets;
}

std::vector<QPointer<FakeBrowserWidget>> FakeBrowserPanel::LiveWidgets() const
{
	std::lock_guard lock(mutex);
	return liveWidgets;
}

std::vector<std::shared_ptr<FakeCookieStore::Record>> FakeBrowserPanel::CookieStores() const
{
	std::lock_guard lock(mutex);
	return stores;
}

std::vector<FakeBrowserPanel::Popup> FakeBrowserPanel::PermittedPopups() const
{
	std::lock_guard lock(mutex);
	return permitted;
}

std::vector<FakeBrowserPanel::Popup> FakeBrowserPanel::OpenedPopups() const
{
	std::lock_guard lock(mutex);
	return opened;
}
