#include "harness/temp-root.hpp"

#include <standin/browser-control.h>
#include <standin/fake-browser-panel.hpp>
#include <util/bmem.h>

#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class BrowserModuleTest : public TempRootTest {
protected:
	void SetUp() override
	{
		standin_browser_reset();
		qunsetenv("VYN_STANDIN_BROWSER");
	}
	void TearDown() override
	{
		standin_browser_reset();
		qunsetenv("VYN_STANDIN_BROWSER");
	}

	std::unique_ptr<FakeBrowserPanel> MakePanel()
	{
		standin_browser_set_present(true);
		return std::unique_ptr<FakeBrowserPanel>(static_cast<FakeBrowserPanel *>(vyn_browser_create_qcef()));
	}
};

TEST_F(BrowserModuleTest, PresenceAndVersionAreChosenByTheTest)
{
	struct Case {
		const char *setting;
		int present; // -1: no control
		int version; // 0: no control
		bool panel;
		int reported;
	} cases[] = {
	    {nullptr, -1, 0, false, 0}, // no module by default
	    {nullptr, 1, 0, true, 3},   {nullptr, 1, 2, true, 2}, {nullptr, 0, 3, false, 0},
	    {"2", -1, 0, true, 2},      {"3", 0, 0, false, 0},    {"0", -1, 0, false, 0},
	};
	for (const Case &c : cases) {
		standin_browser_reset();
		if (c.setting)
			qputenv("VYN_STANDIN_BROWSER", c.setting);
		else
			qunsetenv("VYN_STANDIN_BROWSER");
		if (c.present >= 0)
			standin_browser_set_present(c.present == 1);
		if (c.version)
			standin_browser_set_version(c.version);

		std::unique_ptr<BrowserPanel> panel(vyn_browser_create_qcef());
		EXPECT_EQ(panel != nullptr, c.panel) << c.setting << " " << c.present << " " << c.version;
		EXPECT_EQ(vyn_browser_qcef_version_export(), c.reported);
		EXPECT_EQ(standin_browser_present(), c.panel);
		EXPECT_EQ(FakeBrowserPanel::Last(), panel.get());
	}
}

TEST_F(BrowserModuleTest, InitialisesOnceAndWaitBlocksUntilReady)
{
	auto panel = MakePanel();
	EXPECT_FALSE(panel->InitBrowser());
	EXPECT_TRUE(panel->InitBrowser());
	panel->WaitForBrowserInit(); // ready: returns at once

	auto held = MakePanel();
	held->SetHoldInit(true);
	EXPECT_FALSE(held->InitBrowser());
	std::atomic<bool> done{false};
	std::thread waiter([&] {
		held->WaitForBrowserInit();
		done = true;
	});
	while (held->WaitCalls() == 0)
		std::this_thread::yield();
	EXPECT_FALSE(done);
	EXPECT_FALSE(held->InitBrowser());
	held->FinishInit();
	waiter.join();
	EXPECT_TRUE(done);
	EXPECT_TRUE(held->InitBrowser());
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

	QSignalSpy urls(widget, &BrowserWidget::urlChanged);
	QSignalSpy titles(widget, &BrowserWidget::titleChanged);
	emit widget->urlChanged("https://example.com/done?code=1");
	emit widget->titleChanged("Done");
	EXPECT_EQ(urls.count(), 1);
	EXPECT_EQ(titles.takeFirst().at(0).toString(), "Done");

	delete widget;
	ASSERT_EQ(panel->Widgets().size(), 1u);
	const auto record = panel->Widgets()[0];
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

	panel->SetCreateWidgetFails(true);
	EXPECT_EQ(panel->CreateWidget(nullptr, "https://example.com", nullptr), nullptr);
	EXPECT_EQ(panel->Widgets().size(), 1u);
}

TEST_F(BrowserModuleTest, CookieStoresRecordDeletionsFlushesAndChecks)
{
	auto panel = MakePanel();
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
	threaded->CheckForCookie("https://site", "c", [&](bool value) {
		answeredOn = std::this_thread::get_id();
		found = value;
	});
	EXPECT_TRUE(found);
	EXPECT_NE(answeredOn, std::this_thread::get_id());

	panel->SetCookieAnswers({true}, FakeCookieStore::AnswerMode::Deferred);
	auto deferred =
	    std::unique_ptr<FakeCookieStore>(static_cast<FakeCookieStore *>(panel->CreateCookieStore("b", false)));
	int calls = 0;
	deferred->CheckForCookie("https://site", "c", [&](bool value) { calls += value ? 1 : 100; });
	EXPECT_EQ(calls, 0);
	deferred->AnswerPendingChecks();
	EXPECT_EQ(calls, 1);
	deferred->AnswerPendingChecks();
	EXPECT_EQ(calls, 1);
}

TEST_F(BrowserModuleTest, StorePathsAndPopupsAreRecorded)
{
	auto panel = MakePanel();
	char *path = panel->GetCookieStorePath("vyn_profile_cookies/ 1F");
	EXPECT_STREQ(path, (root.userPath("plugin_config/vyn-browser/vyn_profile_cookies/ 1F")).toUtf8().constData());
	bfree(path);

	QObject owner;
	panel->PermitPopupUrl("about:blank", &owner);
	panel->PermitPopupUrl("about:blank#blocked", &owner);
	panel->OpenAsPopupUrl("https://example.com/moderation", &owner);
	ASSERT_EQ(panel->PermittedPopups().size(), 2u);
	EXPECT_EQ(panel->PermittedPopups()[1].url, "about:blank#blocked");
	EXPECT_EQ(panel->PermittedPopups()[1].owner, &owner);
	ASSERT_EQ(panel->OpenedPopups().size(), 1u);
	EXPECT_EQ(panel->OpenedPopups()[0].url, "https://example.com/moderation");
}

} // namespace
