/*
 * Checks the fake browser panel from two sides: as something found through the engine's module and
 * symbol lookups, and as an object called directly. The direct tests make a panel, script how it
 * should answer, call it the way the front end would, and then read its records back. Those
 * records outlive the widgets and cookie stores they describe, so several tests delete the object
 * first and look afterwards.
 */
#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <standin/fake-browser-panel.hpp>
#include <vyn.h>

#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class BrowserModuleTest : public TempRootTest {
protected:
	// Runs after a test even when an ASSERT ended its body early.
	void TearDown() override { standin_reset(); }

	// Owned by the test and made without Install, so the module lookups play no part in the tests
	// that use it.
	std::unique_ptr<FakeBrowserPanel> MakePanel() { return std::make_unique<FakeBrowserPanel>(); }

	// What the front end gets through the engine's module lookups: the panel and the version.
	static std::pair<BrowserPanel *, int> LookUp()
	{
		// When the module is absent, its null result is passed on through the library and symbol
		// lookups; the end of the first test relies on that giving a null panel and version 0.
		void *lib = vyn_get_module_lib(vyn_get_module("vyn-browser"));
		auto create = reinterpret_cast<BrowserPanelCreateFunc>(os_dlsym(lib, "vyn_browser_create_qcef"));
		auto version =
		    reinterpret_cast<BrowserPanelVersionFunc>(os_dlsym(lib, "vyn_browser_qcef_version_export"));
		// Both exports are needed: one without the other counts as no panel.
		if (!create || !version)
			return {nullptr, 0};
		// A braced list is evaluated from left to right, so the panel is created before the
		// version is asked for.
		return {create(), version()};
	}
};

// The same object passes through raw pointers: Install makes it, LookUp hands it out, and the test
// has to delete it.
TEST_F(BrowserModuleTest, ModuleOffersTheFakeAtTheChosenVersionOrIsAbsent)
{
	// Loaded but without a panel: no browser feature.
	EXPECT_EQ(LookUp().first, nullptr);

	for (int version : {2, 3}) {
		FakeBrowserPanel *installed = FakeBrowserPanel::Install(version);
		const auto [panel, reported] = LookUp();
		EXPECT_EQ(panel, installed);
		EXPECT_EQ(reported, version);
		EXPECT_EQ(FakeBrowserPanel::Last(), installed);
		delete panel; // as the front end does at shutdown
		EXPECT_EQ(LookUp().first, nullptr) << "a deleted panel is never handed out again";
	}

	// A module whose load fails is not there at all.
	FakeBrowserPanel::Install(3);
	// The list ends with a null pointer instead of carrying a length.
	const char *failures[] = {"vyn-browser", nullptr};
	standin_set_module_load_failures(failures);
	vyn_module_failure_info info{};
	// The failure list is set before this load, which is where it takes effect.
	vyn_load_all_modules2(&info);
	vyn_module_failure_info_free(&info);
	EXPECT_EQ(vyn_get_module("vyn-browser"), nullptr);
	EXPECT_EQ(LookUp(), (std::pair<BrowserPanel *, int>{nullptr, 0}));
	// This panel was installed but never handed out by a lookup, so Last() is the way to reach and
	// delete it.
	delete FakeBrowserPanel::Last();
}

// InitBrowser answers whether the browser is ready, so the call that starts initialisation returns
// false even when nothing holds it back.
TEST_F(BrowserModuleTest, InitialisesOnceAndWaitBlocksUntilReady)
{
	auto panel = MakePanel();
	EXPECT_FALSE(panel->InitBrowser());
	EXPECT_TRUE(panel->InitBrowser());
	panel->WaitForBrowserInit(); // ready: returns at once

	auto held = MakePanel();
	held->SetHoldInit(true);
	EXPECT_FALSE(held->InitBrowser());
	// Atomic because the waiter thread writes it while this thread reads it.
	std::atomic<bool> done{false};
	std::thread waiter([&] {
		held->WaitForBrowserInit();
		done = true;
	});
	// Spins until the waiter has entered the wait; otherwise done could be false merely because
	// the thread had not started yet.
	while (held->WaitCalls() == 0)
		std::this_thread::yield();
	EXPECT_FALSE(done);
	EXPECT_FALSE(held->InitBrowser());
	held->FinishInit();
	waiter.join();
	EXPECT_TRUE(done);
	EXPECT_TRUE(held->InitBrowser());
	// Counts the calls that returned false too: one before the wait, one during it and one after
	// FinishInit.
	EXPECT_EQ(held->InitCalls(), 3);
}

TEST_F(BrowserModuleTest, WidgetsRecordWhatTheyWereAsked)
{
	auto panel = MakePanel();
	std::unique_ptr<BrowserCookieStore> store(panel->CreateCookieStore("vyn_profile_cookies/ABC", false));
	QWidget parent;
	BrowserWidget *widget = panel->CreateWidget(&parent, "https://example.com/start", store.get());
	ASSERT_NE(widget, nullptr);
	EXPECT_EQ(widget->parentWidget(), &parent);

	widget->SetStartupScript("init();");
	widget->SetUrl("https://example.com/next");
	widget->SetUserDockFlag(true);
	widget->RunScript("go();");
	widget->ReloadPage();
	widget->CloseBrowser();

	// No page is loaded here; the test emits the signals itself to show that listeners can connect
	// to them.
	QSignalSpy urls(widget, &BrowserWidget::urlChanged);
	QSignalSpy titles(widget, &BrowserWidget::titleChanged);
	emit widget->urlChanged("https://example.com/done?code=1");
	emit widget->titleChanged("Done");
	EXPECT_EQ(urls.count(), 1);
	EXPECT_EQ(titles.takeFirst().at(0).toString(), "Done");

	// Deleted before the record is read, to show that the record survives its widget. Qt also
	// takes the widget off its parent's child list, so the parent does not delete it a second
	// time.
	delete widget;
	ASSERT_EQ(panel->Widgets().size(), 1u);
	const auto record = panel->Widgets()[0];
	// The creation address is kept apart from later ones: the start page is not in urls, which
	// holds only what SetUrl was given.
	EXPECT_EQ(record->initialUrl, "https://example.com/start");
	EXPECT_EQ(record->parent, &parent);
	EXPECT_EQ(record->cookieStore, store.get());
	EXPECT_EQ(record->startupScripts, std::vector<std::string>{"init();"});
	EXPECT_EQ(record->urls, std::vector<std::string>{"https://example.com/next"});
	EXPECT_EQ(record->userDockFlags, std::vector<bool>{true});
	EXPECT_EQ(record->scripts, std::vector<std::string>{"go();"});
	EXPECT_EQ(record->reloads, 1);
	EXPECT_EQ(record->closeBrowserCalls, 1);
	EXPECT_TRUE(record->destroyed);
	EXPECT_TRUE(panel->LiveWidgets()[0].isNull());

	// A failed creation returns null and leaves no record, so the count stays at 1.
	panel->SetCreateWidgetFails(true);
	EXPECT_EQ(panel->CreateWidget(nullptr, "https://example.com", nullptr), nullptr);
	EXPECT_EQ(panel->Widgets().size(), 1u);
}

TEST_F(BrowserModuleTest, CookieStoresRecordDeletionsFlushesAndChecks)
{
	auto panel = MakePanel();
	// Scripted before the store is created; each check then uses up one answer.
	panel->SetCookieAnswers({true, false, true}, FakeCookieStore::AnswerMode::Immediately);
	auto *store = panel->CreateCookieStore("vyn_profile_cookies_youtube/42", true);
	store->DeleteCookies("", "");
	store->DeleteCookies("twitch.tv", "");
	store->FlushStore();

	std::vector<bool> answers;
	for (int i = 0; i < 4; i++)
		store->CheckForCookie("https://www.youtube.com", "SID", [&](bool found) { answers.push_back(found); });
	// The scripted answers, then false once they run out.
	EXPECT_EQ(answers, (std::vector<bool>{true, false, true, false}));
	// Deleted by hand so that the record can show it as destroyed.
	delete store;

	const auto record = panel->CookieStores().at(0);
	EXPECT_EQ(record->storagePath, "vyn_profile_cookies_youtube/42");
	EXPECT_TRUE(record->persistSessionCookies);
	EXPECT_EQ(record->deletions, (std::vector<std::pair<std::string, std::string>>{{"", ""}, {"twitch.tv", ""}}));
	EXPECT_EQ(record->flushes, 1);
	EXPECT_EQ(record->checks.size(), 4u);
	EXPECT_EQ(record->checks[0], (std::pair<std::string, std::string>{"https://www.youtube.com", "SID"}));
	EXPECT_TRUE(record->destroyed);
}

TEST_F(BrowserModuleTest, CookieChecksCanAnswerFromAnotherThreadOrLater)
{
	auto panel = MakePanel();
	panel->SetCookieAnswers({true}, FakeCookieStore::AnswerMode::OtherThread);
	std::unique_ptr<BrowserCookieStore> threaded(panel->CreateCookieStore("a", false));
	std::thread::id answeredOn;
	bool found = false;
	// The locals are captured by reference and read right after the call without a lock, so the
	// callback must have finished on its thread before CheckForCookie returns.
	threaded->CheckForCookie("https://site", "c", [&](bool value) {
		answeredOn = std::this_thread::get_id();
		found = value;
	});
	EXPECT_TRUE(found);
	EXPECT_NE(answeredOn, std::this_thread::get_id());

	panel->SetCookieAnswers({true}, FakeCookieStore::AnswerMode::Deferred);
	// The cast reaches AnswerPendingChecks, which the test calls on the fake's own type.
	auto deferred =
	    std::unique_ptr<FakeCookieStore>(static_cast<FakeCookieStore *>(panel->CreateCookieStore("b", false)));
	int calls = 0;
	// Adds 1 for true and 100 for false, so a total of 1 proves both a single call and its value.
	deferred->CheckForCookie("https://site", "c", [&](bool value) { calls += value ? 1 : 100; });
	EXPECT_EQ(calls, 0);
	deferred->AnswerPendingChecks();
	EXPECT_EQ(calls, 1);
	// The first round emptied the queue, so a second one must not call back again.
	deferred->AnswerPendingChecks();
	EXPECT_EQ(calls, 1);
}

TEST_F(BrowserModuleTest, StorePathsAndPopupsAreRecorded)
{
	auto panel = MakePanel();
	char *path = panel->GetCookieStorePath("vyn_profile_cookies/ 1F");
	EXPECT_STREQ(path, (root.userPath("plugin_config/vyn-browser/vyn_profile_cookies/ 1F")).toUtf8().constData());
	// The caller owns the returned path and frees it with bfree.
	bfree(path);

	QObject owner;
	panel->PermitPopupUrl("about:blank", &owner);
	panel->PermitPopupUrl("about:blank#blocked", &owner);
	panel->OpenAsPopupUrl("https://example.com/moderation", &owner);
	// Permitted and opened popups go into separate lists, each in call order.
	ASSERT_EQ(panel->PermittedPopups().size(), 2u);
	EXPECT_EQ(panel->PermittedPopups()[1].url, "about:blank#blocked");
	EXPECT_EQ(panel->PermittedPopups()[1].owner, &owner);
	ASSERT_EQ(panel->OpenedPopups().size(), 1u);
	EXPECT_EQ(panel->OpenedPopups()[0].url, "https://example.com/moderation");
}

} // namespace
