/*
 * Checks the YouTube control panel dock and the one-time removal of old studio docks from the
 * stored browser dock list. Making a dock reads the window's service, account and stream state and
 * turns them into a page address and a start-up script; later events reach the page as scripts.
 * The tests change that state, make or call the dock, and read the result from the panel's
 * records, which outlive the pages and cookie stores they describe. State that the first page
 * should reflect must therefore be set before the dock is made. The removal tests need no window,
 * just a config file in a temporary folder.
 */
#include "harness/idle-output-handler.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "outputs/basic-output-handler.hpp"
#include "services/script-literal.hpp"
#include "services/youtube-app-dock.hpp"
#include "services/youtube-fixture.hpp"
#include "shell/vyn-app.hpp"

#include <standin/fake-browser-panel.hpp>
#include <util/config-file.h>
#include <vyn-service.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Gives each test an empty global config of its own: CONFIG_OPEN_ALWAYS creates the file when it
// doesn't exist yet.
struct LegacyDocksTest : TempRootTest {
	void SetUp() override
	{
		// The encoded path needs a variable of its own, since constData points into it during the
		// open call.
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
	}
	void TearDown() override { config_close(global); }

	// Null when no list is stored, which is how a test tells an absent value from an empty list.
	const char *Stored() const { return config_get_string(global, "BasicWindow", "ExtraBrowserDocks"); }

	config_t *global = nullptr;
};

// An output handler whose stream runs when the test says so.
struct StreamFlag : IdleOutputHandler {
	explicit StreamFlag(VYNBasic *main) : IdleOutputHandler(main) {}
	bool PrepareStreaming(vyn_service_t *) override { return true; }
	bool StreamingActive() const override { return streaming; }
	bool streaming = false;
};

const char *const kChannelFound = R"({"items":[{"id":"UCabc","snippet":{"title":"My Channel"}}]})";

// A main window on the fake browser panel at version 3, its stream service a YouTube one with a
// key and a broadcast, the channel lookups on the local server.
struct AppDockTest : YouTubeTest {
	// Everything a dock reads while it is being made is prepared here: the panel, the profile's
	// cookie id, the service, the output handler and the channel reply. The dock itself is left to
	// the tests, which often change some of this first.
	void SetUp() override
	{
		YouTubeTest::SetUp();
		browserPanelInterface = &panel;
		browserPanelCurrent = true;
		config_set_string(main->Config(), "Panels", "CookieId", "c00k1e");
		// Marks the closing warning as already given; the test that closes a dock has nothing
		// ready to answer a message box.
		config_set_bool(global, "General", "WarnedAboutClosingDocks", true);
		UseService("YouTube - RTMPS");
		auto handler = std::make_unique<StreamFlag>(main.get());
		// The window takes ownership of the handler, so the plain pointer has to be taken before
		// the move. It is valid until TearDown replaces the handler.
		outputs = handler.get();
		main->ReplaceOutputHandler(std::move(handler));
		Answer(kChannels, kChannelFound);
	}
	void TearDown() override
	{
		// The dock goes first, while the window, its account and the panel it was built on still
		// exist. The panel pointer is cleared after the cookie manager made through it is gone.
		dock.reset();
		main->ReplaceOutputHandler(nullptr);
		main->SetAccount(nullptr);
		DestroyPanelCookieManager();
		browserPanelCurrent = false;
		browserPanelInterface = nullptr;
		YouTubeTest::TearDown();
	}

	void UseService(const char *name)
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "service", name);
		// The quote in the key shows whether it is escaped: a script must contain 'sk-\'1', as a
		// bare quote would end the literal after sk-.
		vyn_data_set_string(settings, "key", "sk-'1");
		vyn_data_set_string(settings, "broadcast_id", "bc-9");
		VYNService service = Adopt(vyn_service_create("rtmp_common", "default_service", settings, nullptr));
		main->SetService(service);
	}
	// Sets the tokens directly, so no browser sign-in runs. A dock that already exists has to be
	// told through AccountConnected before it uses the account's channel.
	void SignIn()
	{
		auto youtube = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		youtube->SetTokens("T1", "R1");
		main->SetAccount(youtube);
	}
	void MakeDock() { dock = std::make_unique<YouTubeAppDock>("YouTube Live Control Panel"); }

	// The newest page, even if it has been destroyed since. At least one page must have been made,
	// because back() on an empty list is undefined.
	std::shared_ptr<FakeBrowserWidget::Record> Page() const { return panel.Widgets().back(); }
	std::string Url() const { return Page()->urls.empty() ? Page()->initialUrl : Page()->urls.back(); }
	std::string Startup() const { return Page()->startupScripts.empty() ? "" : Page()->startupScripts.back(); }
	std::string LastScript() const { return Page()->scripts.empty() ? "" : Page()->scripts.back(); }
	// The dock's stores, without the panel's shared one.
	std::vector<std::shared_ptr<FakeCookieStore::Record>> DockStores() const
	{
		std::vector<std::shared_ptr<FakeCookieStore::Record>> found;
		for (const auto &store : panel.CookieStores()) {
			// Searching backwards from position 0 can match at the very start and nowhere else, so
			// this is a prefix test.
			if (store->storagePath.rfind("vyn_profile_cookies_youtube/", 0) == 0)
				found.push_back(store);
		}
		return found;
	}
	static bool Has(const std::string &text, const std::string &part)
	{
		return text.find(part) != std::string::npos;
	}

	FakeBrowserPanel panel;
	StreamFlag *outputs = nullptr;
	std::unique_ptr<YouTubeAppDock> dock;
};

} // namespace

TEST(ScriptLiteral, EveryCharacterThatWouldEndTheLiteralIsEscaped)
{
	// The NUL case gives its length, 5, because a plain C string would stop after "nul". U+2028
	// and U+2029 are line separators to JavaScript, and "<" is written as \x3C so that no closing
	// script tag can appear. The last case shares the bytes E2 80 with those separators but ends
	// in 99, so it must stay unchanged.
	const std::vector<std::pair<std::string, std::string>> cases = {
	    {"plain-Key_1", "plain-Key_1"},
	    {"it's", "it\\'s"},
	    {"say \"hi\"", "say \\\"hi\\\""},
	    {"back\\slash", "back\\\\slash"},
	    {"a\r\nb", "a\\r\\nb"},
	    {"tab\there", "tab\\there"},
	    {"sep\xE2\x80\xA8x\xE2\x80\xA9", "sep\\u2028x\\u2029"},
	    {std::string("nul\0x", 5), "nul\\x00x"},
	    {"</script>", "\\x3C/script>"},
	    {"caf\xC3\xA9 \xE2\x80\x99", "caf\xC3\xA9 \xE2\x80\x99"},
	};
	for (const auto &[text, escaped] : cases)
		EXPECT_EQ(EscapeScriptString(text), escaped) << text;
}

TEST_F(AppDockTest, PageAddressStartUpScriptAndLogFollowAccountLookupAndStreaming)
{
	struct Case {
		bool account;
		bool lookupOk;
		bool streaming;
		const char *url;
		const char *mode;
		const char *initEvent;
		const char *log;
	};
	const std::string placeholder = "https://studio.youtube.com/live/channel/UC/console?kc=VYN";
	const std::string channel = "https://studio.youtube.com/live/channel/UCabc/console?kc=VYN";
	// The mode follows the account alone, while the address also needs a successful lookup. In the
	// last row the account is present but the lookup fails: the page stays on the placeholder
	// channel, the mode is still ACCOUNT and the event carries an empty channelId. Without an
	// account the event names the stream key instead.
	const std::vector<Case> cases = {
	    {false, true, false, placeholder.c_str(), "STREAM_KEY", "undefined",
	     "YT: InitYTUserUrl() User is not signed"},
	    {false, true, true, placeholder.c_str(), "STREAM_KEY", "{type: 'INGESTION_STARTED', streamKey: 'sk-\\'1'}",
	     "YT: InitYTUserUrl() User is not signed"},
	    {true, true, false, channel.c_str(), "ACCOUNT", "undefined", "YT: InitYTUserUrl() User url: "},
	    {true, true, true, channel.c_str(), "ACCOUNT",
	     "{type: 'INGESTION_STARTED', channelId: 'UCabc', videoId: 'bc-9'}", "YT: InitYTUserUrl() User url: "},
	    {true, false, false, placeholder.c_str(), "ACCOUNT", "undefined",
	     "YT: InitYTUserUrl() Failed to get channel id"},
	    {true, false, true, placeholder.c_str(), "ACCOUNT",
	     "{type: 'INGESTION_STARTED', channelId: '', videoId: 'bc-9'}",
	     "YT: AccountConnected() Failed to get channel id"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.account) + std::to_string(c.lookupOk) + std::to_string(c.streaming));
		// Drops the account of the previous case, so that the rows without one really start signed
		// out.
		main->SetAccount(nullptr);
		if (c.account)
			SignIn();
		Answer(kChannels, c.lookupOk ? kChannelFound : R"({"error":{"message":"no"}})", c.lookupOk ? 200 : 500);
		outputs->streaming = c.streaming;
		// Capture has to begin before the dock is made, since the lookup and its log lines come
		// from the making.
		LogCapture log;
		MakeDock();
		ASSERT_FALSE(panel.Widgets().empty());
		EXPECT_EQ(Url(), c.url);
		EXPECT_TRUE(Has(Startup(), std::string("const client_mode = '") + c.mode + "';")) << Startup();
		EXPECT_TRUE(Has(Startup(), std::string("const initEvent = ") + c.initEvent + ";")) << Startup();
		EXPECT_TRUE(Has(Startup(), "const vyn_version = '" + GetAppVersionString(true) + "';"));
		EXPECT_TRUE(Has(Startup(), "location.hostname == 'studio.youtube.com'"));
		EXPECT_GE(Page()->reloads, 1);
		EXPECT_TRUE(log.contains(c.log)) << c.log;
		// The address is logged in all six cases, after a failed lookup too; the access token must
		// not appear beside it.
		EXPECT_TRUE(log.contains("YT: InitYTUserUrl() User url: " + std::string(c.url)));
		EXPECT_FALSE(log.contains("T1"));
		dock.reset();
	}
}

TEST_F(AppDockTest, DockPropertiesAndAFreshProfileCookieStoreForEveryPage)
{
	MakeDock();
	EXPECT_EQ(dock->objectName(), "youtubeLiveControlPanel");
	EXPECT_STREQ(dock->metaObject()->className(), "YouTubeAppDock");
	EXPECT_STREQ(dock->metaObject()->superClass()->className(), "VYNDock");
	EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(dock->property("uuid").toString()).hasMatch());
	EXPECT_EQ(dock->minimumSize(), QSize(400, 300));

	ASSERT_EQ(DockStores().size(), 1u);
	// Holding the record lets the test look at the store after the dock has destroyed it.
	std::shared_ptr<FakeCookieStore::Record> first = DockStores()[0];
	EXPECT_EQ(first->storagePath, "vyn_profile_cookies_youtube/c00k1e");
	EXPECT_TRUE(first->persistSessionCookies);
	EXPECT_EQ(Page()->cookieStore, dock->CookieStore());

	// Closing drops the page; showing again builds a new one with a new store.
	dock->show();
	dock->close();
	// Processing events lets any deferred deletion of the page finish before it is checked.
	QCoreApplication::processEvents();
	EXPECT_TRUE(Page()->destroyed);
	EXPECT_EQ(dock->widget(), nullptr);
	// The id changes while there is no page, so the new path below proves that it is read again
	// for each new page and not remembered by the dock.
	config_set_string(main->Config(), "Panels", "CookieId", "s3cond");
	dock->show();
	ASSERT_EQ(DockStores().size(), 2u);
	EXPECT_TRUE(first->destroyed);
	// A store that is replaced is destroyed without a flush, whereas destroying the dock flushes
	// the current store once, as checked at the end.
	EXPECT_EQ(first->flushes, 0);
	EXPECT_EQ(DockStores()[1]->storagePath, "vyn_profile_cookies_youtube/s3cond");
	EXPECT_TRUE(DockStores()[1]->persistSessionCookies);
	EXPECT_FALSE(Page()->destroyed);
	EXPECT_EQ(Page()->cookieStore, dock->CookieStore());

	std::shared_ptr<FakeCookieStore::Record> second = DockStores()[1];
	dock.reset();
	EXPECT_EQ(second->flushes, 1);
	EXPECT_TRUE(second->destroyed);
}

TEST_F(AppDockTest, SettingsUpdatedShowsHidesAndClearsCookiesAsTheServiceSays)
{
	struct Case {
		const char *name;
		bool youtube;
		bool toggleVisible;
		bool dockVisible;
		bool cleanup;
		bool shownAfter;
		bool toggleAfter;
		bool cookiesDeleted;
	};
	// A hidden dock whose menu entry is visible was hidden by the user and stays so; if the entry
	// is hidden too, both come back. Leaving YouTube hides both and deletes the cookies even
	// though cleanup is false, while a service that is still YouTube needs cleanup to be true for
	// that.
	const std::vector<Case> cases = {
	    {"user hid the dock", true, true, false, false, false, true, false},
	    {"menu entry hidden", true, false, false, false, true, true, false},
	    {"sign-out", true, true, true, true, true, true, true},
	    {"no longer YouTube", false, true, true, false, false, false, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts on a YouTube service, because a dock made on another one would have no
		// page to count reloads on.
		UseService("YouTube - RTMPS");
		MakeDock();
		dock->toggleViewAction()->setVisible(c.toggleVisible);
		dock->setVisible(c.dockVisible);
		const int reloads = Page()->reloads;
		UseService(c.youtube ? "YouTube - HLS" : "Twitch");
		dock->SettingsUpdated(c.cleanup);
		EXPECT_EQ(!dock->isHidden(), c.shownAfter);
		EXPECT_EQ(dock->toggleViewAction()->isVisible(), c.toggleAfter);
		const auto &deletions = panel.CookieStores().back()->deletions;
		if (c.cookiesDeleted) {
			ASSERT_EQ(deletions.size(), 1u);
			EXPECT_EQ(deletions[0], std::make_pair(std::string(), std::string()));
		} else {
			EXPECT_TRUE(deletions.empty());
		}
		// The page of a YouTube service is still brought up to date.
		EXPECT_EQ(Page()->reloads > reloads, c.youtube);
		dock.reset();
	}

	// A dock made while no YouTube service is chosen starts hidden, without a page.
	UseService("Twitch");
	const size_t pages = panel.Widgets().size();
	MakeDock();
	EXPECT_TRUE(dock->isHidden());
	EXPECT_FALSE(dock->toggleViewAction()->isVisible());
	EXPECT_EQ(panel.Widgets().size(), pages);
}

TEST_F(AppDockTest, IngestionEventsCarryTheBroadcastWithAnAccountAndTheKeyWithout)
{
	MakeDock();
	dock->IngestionStarted();
	EXPECT_TRUE(Has(LastScript(), "{type: 'INGESTION_STARTED', streamKey: 'sk-\\'1'}")) << LastScript();
	EXPECT_TRUE(Has(LastScript(), "window.ytlsapi.dispatchEvent(event)"));
	// The event also enters the start-up script, so a page loaded afterwards begins with it
	// although the dock was made before the stream started.
	EXPECT_TRUE(Has(Startup(), "initEvent: initEvent"));
	EXPECT_TRUE(Has(Startup(), "'INGESTION_STARTED', streamKey: 'sk-\\'1'"));

	SignIn();
	// The dock was made without an account, so this call is what makes it look up UCabc and switch
	// its mode.
	dock->AccountConnected();
	dock->IngestionStopped();
	EXPECT_TRUE(Has(LastScript(), "{type: 'INGESTION_STOPPED', channelId: 'UCabc', videoId: 'bc-9'}"))
	    << LastScript();
	EXPECT_TRUE(Has(Startup(), "const client_mode = 'ACCOUNT';"));

	// Another service sends nothing.
	const size_t scripts = Page()->scripts.size();
	UseService("Twitch");
	dock->IngestionStarted();
	EXPECT_EQ(Page()->scripts.size(), scripts);
}

TEST_F(AppDockTest, TheWindowTellsTheDockWhenItsStreamStartsAndStops)
{
	MakeDock();
	main->SetYouTubeAppDock(dock.get());
	// The flag is set before the window is notified, so that both describe the same stream state
	// during the call.
	outputs->streaming = true;
	main->StreamingStart();
	EXPECT_TRUE(Has(LastScript(), "{type: 'INGESTION_STARTED', streamKey: 'sk-\\'1'}")) << LastScript();
	outputs->streaming = false;
	main->StreamingStop(0, QString());
	EXPECT_TRUE(Has(LastScript(), "{type: 'INGESTION_STOPPED', streamKey: 'sk-\\'1'}")) << LastScript();

	// Not told while another service is selected.
	const size_t scripts = Page()->scripts.size();
	UseService("Twitch");
	main->StreamingStart();
	main->StreamingStop(0, QString());
	EXPECT_EQ(Page()->scripts.size(), scripts);
}

TEST_F(AppDockTest, ABroadcastFromAWorkerReachesThePageOnTheUiThread)
{
	// Signing in before the dock is made gives it the channel id that the broadcast events below
	// carry.
	SignIn();
	MakeDock();
	const size_t scripts = Page()->scripts.size();
	std::thread worker([this] { dock->BroadcastCreated("vid'1"); });
	worker.join();
	// The worker has finished, yet the script count is unchanged: the call was posted, and runs
	// when this thread processes events.
	EXPECT_EQ(Page()->scripts.size(), scripts);
	QCoreApplication::processEvents();
	ASSERT_EQ(Page()->scripts.size(), scripts + 1);
	EXPECT_TRUE(Has(LastScript(), "{type: 'BROADCAST_CREATED', channelId: 'UCabc', videoId: 'vid\\'1'}"))
	    << LastScript();

	dock->BroadcastSelected("vid2");
	QCoreApplication::processEvents();
	EXPECT_TRUE(Has(LastScript(), "'BROADCAST_SELECTED', channelId: 'UCabc', videoId: 'vid2'"));
}

TEST_F(LegacyDocksTest, DocksOfTheOldStudioPagesGoOnceWithAWarning)
{
	// This fixture loads no translations itself, and the title of the box is compared as English
	// text.
	EnglishLocale english(root.home());
	ASSERT_TRUE(english.loaded());
	// An entry goes when its host is the studio and its path is under /video/, with http or https
	// alike. Of the five, abc and def/edit match; example.com has the wrong host, channel/x the
	// wrong path, and the bare 7 isn't an object but is kept in its place.
	const std::string stored =
	    R"([{"title": "Chat", "url": "https://studio.youtube.com/video/abc/livestreaming", "uuid": "1"}, )"
	    R"({"title": "Mine", "url": "https://example.com/video/", "uuid": "2"}, 7, )"
	    R"({"title": "Studio", "url": "https://studio.youtube.com/channel/x"}, )"
	    R"({"title": "Edit", "url": "http://studio.youtube.com/video/def/edit", "uuid": "3"}])";
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored.c_str());

	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	LogCapture log;
	YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
	EXPECT_TRUE(config_get_bool(global, "General", "YtDockCleanupDone"));
	EXPECT_STREQ(Stored(), R"([{"title":"Mine","url":"https://example.com/video/","uuid":"2"},7,)"
			       R"({"title":"Studio","url":"https://studio.youtube.com/channel/x"}])");
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, "Clear Legacy YouTube Browser Docks");
	EXPECT_TRUE(answers.seen()[0].text.contains("https://studio.youtube.com/video/abc/livestreaming;\n"
						    "http://studio.youtube.com/video/def/edit;\n"))
	    << answers.seen()[0].text.toStdString();
	EXPECT_TRUE(log.contains("YT: found legacy url: https://studio.youtube.com/video/abc/livestreaming"));
	EXPECT_TRUE(log.contains("YT: found legacy url: http://studio.youtube.com/video/def/edit"));

	// Once per installation: a later legacy dock stays.
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored.c_str());
	// The done flag from the first call stops this one before it touches the list, so even the
	// spacing of the stored text survives.
	YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
	EXPECT_EQ(std::string(Stored()), stored);
}

TEST_F(LegacyDocksTest, TheStudioHostComesFromTheServiceAddresses)
{
	// Service hosts are shared by the whole program, so the previous one is put back at the end
	// for later tests.
	const std::string previous = GetServiceHost(ServiceHost::YouTubeStudio);
	SetServiceHost(ServiceHost::YouTubeStudio, "https://studio.test:8443");
	const char *stored =
	    R"([{"url": "https://studio.youtube.com/video/a"}, {"url": "https://studio.test/video/b"}])";
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored);
	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
	// The entry for studio.test goes although it lacks the port 8443: the host name decides, not
	// the port. The page address below does keep the port.
	EXPECT_STREQ(Stored(), R"([{"url":"https://studio.youtube.com/video/a"}])");
	EXPECT_EQ(YouTubeAppDock::PageUrl("UCx"), "https://studio.test:8443/live/channel/UCx/console?kc=VYN");
	SetServiceHost(ServiceHost::YouTubeStudio, previous);
}

TEST_F(LegacyDocksTest, NothingToRemoveWritesNothingButCountsAsDone)
{
	config_remove_value(global, "BasicWindow", "ExtraBrowserDocks");
	YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
	EXPECT_TRUE(config_get_bool(global, "General", "YtDockCleanupDone"));
	EXPECT_EQ(Stored(), nullptr);

	// A list without legacy docks, text that isn't JSON and an object in place of a list are all
	// left alone. The spaces after the colons in the first would be lost if it were parsed and
	// written back.
	for (const char *stored : {R"([{"title": "Mine", "url": "https://example.com/"}])", "not json", "{}"}) {
		// Without clearing the flag, the call would return early and the case would prove nothing.
		config_set_bool(global, "General", "YtDockCleanupDone", false);
		config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored);
		YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
		EXPECT_STREQ(Stored(), stored);
		EXPECT_TRUE(config_get_bool(global, "General", "YtDockCleanupDone")) << stored;
	}
}
