/*
 * Covers the Twitch account: the script its pages start with, the requests behind a sign-in, and
 * the docks. Signing in exchanges the code for a token, asks for the user and then uses the
 * returned id to ask for the stream key. LoadUI() adds the chat dock at once, while the other
 * docks wait for a cookie check that may answer late, from another thread or after the account is
 * gone. The fake cookie store scripts those answers, and posted events are delivered by hand so
 * that each step can be checked.
 */
#include "services/browser-dock.hpp"
#include "services/service-account-fixture.hpp"
#include "services/twitch-auth.hpp"

#include <standin/fake-cookie-store.hpp>
#include <util/config-file.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The expected script parts are written out in full, so whole scripts can be compared as text. 0
// is the light theme and 1 the dark one.
const char *const kLight = "localStorage.setItem('twilight.theme', 0);";
const char *const kDark = "localStorage.setItem('twilight.theme', 1);";
// Holds the name evening_caster, so it fits only accounts signed in under that name.
const std::string kReferrer = "Object.defineProperty(document, 'referrer', {get : function() { return "
			      "'https://www.twitch.tv/evening_caster/dashboard/live'; }});";
const std::string kBttv = "localStorage.setItem('bttv_clickTwitchEmotes', true);localStorage.setItem('bttv_"
			  "darkenedMode', true);localStorage.setItem('bttv_bttvGIFEmotes', true);var bttv = "
			  "document.createElement('script');bttv.setAttribute('src','https://cdn.betterttv.net/"
			  "betterttv.js');document.head.appendChild(bttv);";
const std::string kFfz = "var ffz = document.createElement('script');ffz.setAttribute('src','https://"
			 "cdn.frankerfacez.com/script/script.min.js');document.head.appendChild(ffz);";

struct TwitchTest : ServiceAccountTest {
	void SetUp() override
	{
		// The base class comes first, as it points the service addresses at the local server.
		ServiceAccountTest::SetUp();
		AnswerToken("twitch");
		// The id 42 in this reply has to turn up again in the request for the stream key.
		Answer("/helix/users", 200, R"({"data":[{"login":"evening_caster","id":"42"}]})");
		Answer("/helix/streams/key", 200, R"({"data":[{"stream_key":"live_42"}]})");
	}
	void Answer(const char *path, int status, std::string body)
	{
		server.respond(path, HttpTestServer::Response{status, {}, std::move(body), {}});
	}
	// Null when there is no account or when it is of another type.
	TwitchAuth *Twitch() const { return dynamic_cast<TwitchAuth *>(main->Account().get()); }
	// Null as long as no cookie manager has been made.
	FakeCookieStore *Cookies() const { return static_cast<FakeCookieStore *>(PanelCookieManager()); }
	// A failed ASSERT leaves only this helper; the calling test goes on.
	void SignInAsCurrent()
	{
		ModalAnswerer answerer;
		main->SetAccount(SignIn("Twitch", answerer));
		ASSERT_TRUE(main->Account());
	}
	// A stored account, saved without docks and loaded again as at start-up.
	void LoadStored()
	{
		SignInAsCurrent();
		// Saved while the account is still the main window's, then dropped, so that Load() has to
		// build a new one from the profile.
		Auth::Save();
		main->SetAccount(nullptr);
		EXPECT_STREQ(config_get_string(main->Config(), "Twitch", "UUID"), "");
		Auth::Load();
		ASSERT_TRUE(Twitch());
	}
	// Gives the last start-up script, or an empty string if the dock has no fake page or the page
	// has no script. The dock must be a BrowserDock.
	static std::string Script(QDockWidget *dock)
	{
		auto *page = qobject_cast<FakeBrowserWidget *>(dynamic_cast<BrowserDock *>(dock)->Widget());
		return page && !page->GetRecord()->startupScripts.empty() ? page->GetRecord()->startupScripts.back()
									  : std::string();
	}
};

} // namespace

TEST(TwitchStartupScript, ThemeReferrerAndAddOnsInThisOrder)
{
	// The choice is a pair of bits: 1 adds the first add-on, 2 the second, and 3 both in that
	// order. With the theme and the referrer this makes 16 combinations.
	for (int choice = 0; choice <= 3; choice++) {
		for (bool dark : {false, true}) {
			for (bool referrer : {false, true}) {
				SCOPED_TRACE(testing::Message() << choice << dark << referrer);
				std::string expected = dark ? kDark : kLight;
				if (referrer)
					expected += kReferrer;
				if (choice & 1)
					expected += kBttv;
				if (choice & 2)
					expected += kFfz;
				EXPECT_EQ(TwitchStartupScript(dark, referrer, "evening_caster", choice), expected);
			}
		}
	}
}

TEST(TwitchStartupScript, ANameFromTheProfileStaysInsideItsQuotes)
{
	const std::string script = TwitchStartupScript(false, true, "x'; alert(1); '\\</script>", 0);
	EXPECT_NE(script.find("https://www.twitch.tv/x\\'; alert(1); \\'\\\\\\x3C/script>/dashboard/live'; }});"),
		  std::string::npos)
	    << script;
}

TEST_F(TwitchTest, SignInFetchesNameAndKeyWithBothHeaders)
{
	SignInAsCurrent();
	EXPECT_EQ(Twitch()->Name(), "evening_caster");
	EXPECT_EQ(Twitch()->StreamKey(), "live_42");
	EXPECT_EQ(server.lastRequest("/helix/streams/key").target, "/helix/streams/key?broadcaster_id=42");
	for (const char *path : {"/helix/users", "/helix/streams/key"}) {
		// Keeps just these two headers in the order received, so a swapped, missing or repeated
		// one fails the comparison.
		std::vector<std::string> order;
		for (const auto &[name, value] : server.lastRequest(path).headers)
			if (name == "Client-ID" || name == "Authorization")
				order.push_back(name + ": " + value);
		EXPECT_EQ(order, (std::vector<std::string>{"Client-ID: twitch-client", "Authorization: Bearer T1"}))
		    << path;
	}
	EXPECT_NE(server.lastRequest("/v1/twitch/token").body.find("code=C0DE"), std::string::npos);
}

TEST_F(TwitchTest, FailedRequestsShowOneBoxEach)
{
	// A 403 from either request leads to the hint about two-factor authentication. Other failures
	// get the general title and their own reason, whether they come as an error object, a bad
	// status or a body that is not JSON.
	struct Case {
		const char *path;
		int status;
		std::string body;
		const char *title;
		const char *shown;
	} cases[] = {
	    {"/helix/users", 403, "{}", "Could not query stream key", "two-factor authentication"},
	    {"/helix/streams/key", 403, "{}", "Could not query stream key", "two-factor authentication"},
	    {"/helix/users", 200, R"({"error":"Unauthorized","message":"bad token"})", "Failed to load channel",
	     "Unauthorized: bad token"},
	    {"/helix/users", 401, "{}", "Failed to load channel", "Failed to get text from remote: "},
	    {"/helix/streams/key", 200, "not json", "Failed to load channel", "Failed to parse json: "},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.path) + " " + c.body);
		// Both good replies are restored before the case overrides one of them; otherwise the
		// failure of an earlier case would still be in place.
		Answer("/helix/users", 200, R"({"data":[{"login":"evening_caster","id":"42"}]})");
		Answer("/helix/streams/key", 200, R"({"data":[{"stream_key":"live_42"}]})");
		Answer(c.path, c.status, c.body);
		LogCapture log;
		ModalAnswerer answerer;
		EXPECT_FALSE(SignIn("Twitch", answerer));
		ASSERT_EQ(answerer.seen().size(), 2) << "the sign-in page and one box";
		EXPECT_EQ(answerer.seen()[1].title, c.title);
		EXPECT_NE(answerer.seen()[1].text.indexOf(c.shown), -1) << answerer.seen()[1].text.toStdString();
		// A 403 is logged where the request is made, the other failures once by GetChannelInfo.
		if (c.status == 403)
			EXPECT_TRUE(log.contains("MakeApiRequest: Got 403 from Twitch"));
		else
			EXPECT_EQ(log.count("GetChannelInfo: "), 1u);
	}
}

TEST_F(TwitchTest, TheChatDockComesAtOnceAndTheOthersWhenTheSiteCookieIsThere)
{
	// Two refusals and then a yes, given from another thread, so each result reaches the account
	// only when posted events are delivered.
	panel.SetCookieAnswers({false, false, true}, FakeCookieStore::AnswerMode::OtherThread);
	// The value 2 stands for the second add-on alone, which is why the scripts below end with kFfz
	// and leave out kBttv.
	config_set_int(main->Config(), "Twitch", "AddonChoice", 2);
	SignInAsCurrent();
	main->Account()->LoadUI();

	QDockWidget *chat = Dock("twitchChat");
	ASSERT_TRUE(chat);
	EXPECT_EQ(chat->size(), QSize(300, 600));
	EXPECT_EQ(chat->minimumSize(), QSize(200, 300));
	EXPECT_TRUE(chat->isFloating());
	// The right edge lies 50 pixels inside the window's: for a frame 1000 wide, x is 1000 + 100 -
	// 300 - 50 = 750. The y value is 80 + 50.
	EXPECT_EQ(chat->pos(), QPoint(main->frameSize().width() + 100 - 300 - 50, 130));
	EXPECT_FALSE(chat->isHidden());
	EXPECT_EQ(Script(chat), std::string(kLight) + kFfz) << "no referrer line for the chat";
	auto *page = qobject_cast<FakeBrowserWidget *>(dynamic_cast<BrowserDock *>(chat)->Widget());
	EXPECT_EQ(page->GetRecord()->initialUrl, "https://www.twitch.tv/popout/evening_caster/chat");
	ASSERT_FALSE(panel.OpenedPopups().empty());
	EXPECT_EQ(panel.OpenedPopups().back().url,
		  "https://www.twitch.tv/evening_caster/dashboard/settings/moderation?no-reload=true");
	EXPECT_EQ(panel.OpenedPopups().back().owner, chat);

	// Each "no" starts the 500 ms poll again; the timer's round is run by hand here.
	for (int round = 0; round < 2; round++) {
		// Delivers the "no" of this round; the timer must be running again afterwards and no
		// further dock may exist.
		QCoreApplication::sendPostedEvents();
		EXPECT_FALSE(Dock("twitchInfo"));
		EXPECT_TRUE(Twitch()->LoadTimer().isActive());
		EXPECT_EQ(Twitch()->LoadTimer().interval(), 500);
		QMetaObject::invokeMethod(Twitch(), "TryLoadSecondaryUIPanes");
	}
	// The third answer is the yes. The three checks are the one from LoadUI() and the two started
	// by hand in the loop.
	QCoreApplication::sendPostedEvents();
	ASSERT_EQ(Cookies()->GetRecord()->checks.size(), 3u);
	EXPECT_EQ(Cookies()->GetRecord()->checks[0],
		  std::make_pair(std::string("https://www.twitch.tv"), std::string("auth-token")));

	// Only the info dock is shown on a new sign-in; the other two are added hidden. The feed has
	// no page here because its address contains a generated UUID, which another test checks.
	struct Expected {
		const char *name;
		QSize size;
		QSize minimum;
		const char *page;
		bool shown;
	} docks[] = {
	    {"twitchInfo",
	     {300, 650},
	     {200, 300},
	     "https://dashboard.twitch.tv/popout/u/evening_caster/stream-manager/edit-stream-info",
	     true},
	    {"twitchStats",
	     {200, 250},
	     {200, 150},
	     "https://www.twitch.tv/popout/evening_caster/dashboard/live/stats",
	     false},
	    {"twitchFeed", {300, 650}, {200, 300}, nullptr, false},
	};
	for (const Expected &e : docks) {
		SCOPED_TRACE(e.name);
		ASSERT_EQ(main->findChildren<QDockWidget *>(e.name).size(), 1) << "added once";
		QDockWidget *dock = Dock(e.name);
		EXPECT_EQ(dock->size(), e.size);
		// A floating dock's frame may widen the minimum for a long title.
		EXPECT_EQ(dock->minimumSize().expandedTo(e.minimum), dock->minimumSize());
		EXPECT_EQ(dock->minimumHeight(), e.minimum.height());
		EXPECT_TRUE(dock->isFloating());
		EXPECT_EQ(!dock->isHidden(), e.shown);
		EXPECT_EQ(Script(dock), std::string(kLight) + kReferrer + kFfz);
		if (e.page) {
			auto *p = qobject_cast<FakeBrowserWidget *>(dynamic_cast<BrowserDock *>(dock)->Widget());
			EXPECT_EQ(p->GetRecord()->initialUrl, e.page);
		}
	}
	// Offsets from the window's corner at (100, 80): 50 each way for the info dock and 100 each
	// way for the feed.
	EXPECT_EQ(Dock("twitchInfo")->pos(), QPoint(150, 130));
	EXPECT_EQ(Dock("twitchFeed")->pos(), QPoint(200, 180));
	const QSize frame = main->frameSize();
	const QSize stats = Dock("twitchStats")->frameSize();
	// Centred on the window, frames included. Without borders x is 100 + 500 - 100 = 500 and y is
	// 80 + 350 - 125 = 305. Each half is rounded by itself, which matters for odd sizes.
	EXPECT_EQ(Dock("twitchStats")->pos(),
		  QPoint(100 + frame.width() / 2 - stats.width() / 2, 80 + frame.height() / 2 - stats.height() / 2));

	// The pointers are collected before the account goes, because afterwards Dock() could no
	// longer find the docks.
	QList<QPointer<QDockWidget>> all;
	for (const char *name : {"twitchChat", "twitchInfo", "twitchStats", "twitchFeed"})
		all << Dock(name);
	main->SetAccount(nullptr);
	for (const QPointer<QDockWidget> &dock : all)
		EXPECT_TRUE(dock.isNull()) << "destroying the account removes its docks";
}

TEST_F(TwitchTest, AnAnswerForAGoneAccountAddsNothing)
{
	// Deferred holds the answer back until AnswerPendingChecks(), which here comes after the
	// account has been destroyed.
	panel.SetCookieAnswers({true}, FakeCookieStore::AnswerMode::Deferred);
	SignInAsCurrent();
	main->Account()->LoadUI();
	main->SetAccount(nullptr);
	Cookies()->AnswerPendingChecks();
	// Gives anything the late answer may have posted its chance to run before looking for docks.
	QCoreApplication::sendPostedEvents();
	EXPECT_TRUE(main->findChildren<QDockWidget *>(QRegularExpression("^twitch")).isEmpty());
}

TEST_F(TwitchTest, AStoredAccountHidesTheFeedOfOldLayoutsAndKeepsANewUuid)
{
	// Two neighbouring values pin down the limit: the feed is hidden for the lower one and left
	// alone for the higher.
	for (uint64_t version : {0x17000002ull, 0x17000003ull}) {
		SCOPED_TRACE(version);
		config_set_uint(global, "General", "LastVersion", version);
		// A layout saved in the first round would otherwise decide in the second whether the feed
		// is hidden.
		config_remove_value(main->Config(), "Twitch", "DockState");
		panel.SetCookieAnswers({true}, FakeCookieStore::AnswerMode::Immediately);
		// A cookie manager that already exists keeps its own list of answers, so that list is
		// filled as well.
		if (Cookies())
			Cookies()->GetRecord()->cookieAnswers = {true};
		// Saved by a sign-in that never loaded its docks: no UUID yet. The load runs LoadUI.
		LoadStored();
		ASSERT_TRUE(Dock("twitchFeed"));
		EXPECT_EQ(ExplicitlyHidden(Dock("twitchFeed")), version == 0x17000002ull);

		const std::string uuid = Twitch()->Uuid();
		// The UUID is 32 lowercase hex digits without dashes or braces, and the same value must
		// appear in the feed's address and in the profile.
		EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(uuid)).hasMatch())
		    << uuid;
		auto *feed =
		    qobject_cast<FakeBrowserWidget *>(dynamic_cast<BrowserDock *>(Dock("twitchFeed"))->Widget());
		EXPECT_EQ(feed->GetRecord()->initialUrl,
			  "https://dashboard.twitch.tv/popout/u/evening_caster/stream-manager/activity-feed?uuid=" +
			      uuid);
		Auth::Save();
		EXPECT_STREQ(config_get_string(main->Config(), "Twitch", "UUID"), uuid.c_str());
		EXPECT_STREQ(config_get_string(main->Config(), "Twitch", "Name"), "evening_caster");
		main->SetAccount(nullptr);
	}
}

TEST_F(TwitchTest, WithoutAPanelAStoredAccountDoesNotLoad)
{
	SignInAsCurrent();
	Auth::Save();
	main->SetAccount(nullptr);
	browserPanelInterface = nullptr;
	Auth::Load();
	// The account object is still created; only its docks stay away, even when LoadUI() is called
	// directly.
	ASSERT_TRUE(Twitch());
	main->Account()->LoadUI();
	EXPECT_FALSE(Dock("twitchChat"));
}

TEST_F(TwitchTest, ALoginNameStaysOneSegmentOfEveryPageAddress)
{
	// The name comes from the service (or the profile) and must not pick another page.
	Answer("/helix/users", 200, R"({"data":[{"login":"a/../b?c#d","id":"42"}]})");
	panel.SetCookieAnswers({true}, FakeCookieStore::AnswerMode::Immediately);
	SignInAsCurrent();
	// The account keeps the name as the service sent it; escaping happens only where an address is
	// built.
	ASSERT_EQ(Twitch()->Name(), "a/../b?c#d");
	main->Account()->LoadUI();
	QCoreApplication::sendPostedEvents();

	// The slash becomes %2F, the question mark %3F and the hash %23. The dots can stay, because
	// without a bare slash beside them ".." is no longer a path step.
	const std::string name = "a%2F..%2Fb%3Fc%23d";
	// Filled in after LoadUI(), since the feed's address needs the UUID, which does not exist
	// until the docks are loaded.
	const struct {
		const char *dock;
		std::string page;
	} docks[] = {
	    {"twitchChat", "https://www.twitch.tv/popout/" + name + "/chat"},
	    {"twitchInfo", "https://dashboard.twitch.tv/popout/u/" + name + "/stream-manager/edit-stream-info"},
	    {"twitchStats", "https://www.twitch.tv/popout/" + name + "/dashboard/live/stats"},
	    {"twitchFeed",
	     "https://dashboard.twitch.tv/popout/u/" + name + "/stream-manager/activity-feed?uuid=" + Twitch()->Uuid()},
	};
	for (const auto &d : docks) {
		SCOPED_TRACE(d.dock);
		ASSERT_TRUE(Dock(d.dock));
		auto *page = qobject_cast<FakeBrowserWidget *>(dynamic_cast<BrowserDock *>(Dock(d.dock))->Widget());
		ASSERT_TRUE(page);
		EXPECT_EQ(page->GetRecord()->initialUrl, d.page);
	}
	// The moderation pop-up builds its address separately from the docks, so its name is checked
	// too.
	ASSERT_FALSE(panel.OpenedPopups().empty());
	EXPECT_EQ(panel.OpenedPopups().back().url,
		  "https://www.twitch.tv/" + name + "/dashboard/settings/moderation?no-reload=true");
}
