/*
 * Plays account sign-in, takeover and disconnection on the settings dialog's stream page, and
 * checks both what the page shows and what reaches the main window. The fixture swaps the browser
 * panel, the sign-in and the YouTube API address for ones the tests control. A test usually gives
 * the main window an account and a service first and then opens the dialog, which loads from them.
 * Later choices stay in the dialog's streamAuth until Ok or Apply hands them over, whereas
 * disconnecting takes effect at once. The last two tests follow the YouTube control panel dock
 * through successive Applies.
 */
#include "settings-fixture.hpp"

#include "harness/http-test-server.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/oauth.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-app-dock.hpp"

#include <standin/fake-browser-panel.hpp>
#include <standin/fake-credential-store.hpp>
#include <vyn-service.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>

#include <string>
#include <vector>

namespace {

using Kind = VYNBasicSettings::ServiceEntryKind;

// An account whose sign-in the test plays; it keeps its tokens as every OAuth account does.
class ScriptedAccount : public OAuthStreamKey {
public:
	// The key goes straight into the inherited streamKey, as if a sign-in had already fetched it;
	// an empty one plays an account that brought no key.
	ScriptedAccount(const Def &d, const std::string &key) : OAuthStreamKey(d) { streamKey = key; }
	// Builds nothing and only counts, so the connecting test can require exactly one call after
	// Ok.
	void LoadUI() override { loadUICalls++; }
	bool RetryLogin() override { return false; }
	int loadUICalls = 0;
};

const Auth::Def kTwitch = {"Twitch", Auth::Type::StreamKeyAccount, false, false};
const Auth::Def kRestream = {"Restream.io", Auth::Type::StreamKeyAccount, false, false};
// The one definition with broadcastFlow set. The connecting test reads that flag to decide whether
// the connected-account row shows and the broadcast button is enabled.
const Auth::Def kYouTube = {"YouTube - RTMPS", Auth::Type::LinkedAccount, true, true};

struct StreamAccountsTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		// The disconnect test files its tokens under this same profile directory name, so the two
		// must stay equal.
		config_set_string(global, "Basic", "ProfileDir", "Evening");
		config_set_bool(global, "General", "WarnedAboutClosingDocks", true);
		browserPanelInterface = &panel;
		// The control panel must not reach the real YouTube.
		previousApi = GetServiceHost(ServiceHost::YouTubeApi);
		SetServiceHost(ServiceHost::YouTubeApi, server.url(""));
		// The channels request gets a 500 with an empty object, so the outcome of a lookup doesn't
		// depend on the network.
		server.respond("/youtube/v3/channels", [](const HttpTestServer::Request &) {
			return HttpTestServer::Response{500, {}, "{}"};
		});
		// The lambda reads next when a login runs, not when it is installed, so a test can set the
		// result just before clicking. A null next plays a cancelled sign-in.
		OAuth::SetLoginOverride([this](QWidget *parent, const std::string &service) -> std::shared_ptr<Auth> {
			logins.push_back(service);
			EXPECT_EQ(parent, dialog.get());
			return next;
		});
	}
	// The login override captures this fixture, so it goes first. The dialog, account, dock and
	// cookie manager follow while browserPanelInterface still points at the panel member; the
	// pointer is cleared only then, before that member is destroyed. The base fixture is torn down
	// last.
	void TearDown() override
	{
		OAuth::SetLoginOverride(nullptr);
		dialog.reset();
		main->SetAccount(nullptr);
		next.reset();
		main->DeleteYouTubeAppDock();
		DestroyPanelCookieManager();
		browserPanelCurrent = false;
		browserPanelInterface = nullptr;
		server.stop();
		SetServiceHost(ServiceHost::YouTubeApi, previousApi);
		SettingsTest::TearDown();
	}

	// Makes a service with these settings the main window's current one. It has to run before
	// Open() for the dialog to load it. A failed ASSERT here leaves only this helper, not the
	// calling test.
	void UseService(const char *name, const char *key = "")
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "service", name);
		vyn_data_set_string(settings, "server", "auto");
		vyn_data_set_string(settings, "key", key);
		VYNService service = Adopt(vyn_service_create("rtmp_common", "default_service", settings, nullptr));
		ASSERT_TRUE(service);
		main->SetService(service);
	}

	// Picks a service by its visible text. If the text isn't listed and the last entry is ShowAll,
	// that entry is chosen first and the list searched again, so the index is looked up only after
	// the list has settled.
	void Select(const QString &text)
	{
		QComboBox *service = Form().service;
		if (service->findText(text) == -1 && service->itemData(service->count() - 1) == Kind::ShowAll) {
			service->setCurrentIndex(service->count() - 1);
			Settle();
		}
		ASSERT_NE(service->findText(text), -1) << text.toStdString();
		service->setCurrentIndex(service->findText(text));
		Settle();
	}

	QPushButton *Broadcast() const { return main->findChild<QPushButton *>("broadcastButton"); }

	// What the page shows, as the rows of the situation table.
	struct Shown {
		// Index of the current page in streamStackWidget: in the table below, 0 for an account
		// service chosen afresh and 1 for the other rows.
		int page;
		bool keyRow, connect2, useKeyAdv, disconnect, connected, twitch;
		bool operator==(const Shown &) const = default;
	};
	// Uses isHidden(), which reports a widget's own hidden state, so a widget on a stack page that
	// isn't current still counts as shown. Flags covering several widgets are true only when all
	// of them are shown.
	Shown Now()
	{
		Ui::VYNBasicSettings &f = Form();
		return {f.streamStackWidget->currentIndex(),
			!f.streamKeyWidget->isHidden() && !f.streamKeyLabel->isHidden(),
			!f.connectAccount2->isHidden(),
			!f.useStreamKeyAdv->isHidden(),
			!f.disconnectAccount->isHidden(),
			!f.connectedAccountLabel->isHidden() && !f.connectedAccountText->isHidden(),
			!f.bandwidthTestEnable->isHidden() && !f.twitchAddonLabel->isHidden() &&
			    !f.twitchAddonDropdown->isHidden()};
	}

	FakeBrowserPanel panel;
	FakeCredentialStore store;
	HttpTestServer server;
	std::string previousApi;
	// What the next sign-in returns; null until a test sets it.
	std::shared_ptr<Auth> next;
	// Service names passed to the login override, oldest first.
	std::vector<std::string> logins;
};

// Lets a failed EXPECT_EQ print readable fields instead of raw bytes. It must stay in the
// namespace of Shown, where argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &out, const StreamAccountsTest::Shown &s)
{
	return out << "page " << s.page << " key " << s.keyRow << " connect2 " << s.connect2 << " useKeyAdv "
		   << s.useKeyAdv << " disconnect " << s.disconnect << " connected " << s.connected << " twitch "
		   << s.twitch;
}

} // namespace

TEST_F(StreamAccountsTest, ThePageShowsWhatEachServiceAndAccountOffers)
{
	struct Case {
		const char *name;
		bool panel;
		const char *saved;    // the main window's service when the dialog opens
		const char *savedKey; // its key
		const char *selected; // chosen afterwards; null keeps the loaded one
		std::shared_ptr<Auth> account;
		Shown shown;
	};
	// Rows pair up to isolate one cause. Twitch loaded with "live_saved" opens on page 1 with its
	// key row, but Twitch chosen after YouTube lands on page 0. Without a panel Twitch loses its
	// connect button, while the YouTube login keeps it.
	const std::vector<Case> cases = {
	    {"external login",
	     true,
	     "Twitch",
	     "",
	     "YouTube - RTMPS",
	     nullptr,
	     {1, false, true, true, false, false, false}},
	    {"external login, no panel",
	     false,
	     "Twitch",
	     "",
	     "YouTube - HLS",
	     nullptr,
	     {1, false, true, true, false, false, false}},
	    {"account service chosen afresh",
	     true,
	     "YouTube - RTMPS",
	     "",
	     "Twitch",
	     nullptr,
	     {0, true, true, false, false, false, false}},
	    {"account service loaded with a key",
	     true,
	     "Twitch",
	     "live_saved",
	     nullptr,
	     nullptr,
	     {1, true, true, false, false, false, false}},
	    {"service without accounts",
	     true,
	     "Twitch",
	     "",
	     "Dacast",
	     nullptr,
	     {1, true, false, false, false, false, false}},
	    {"account service, no panel",
	     false,
	     "Restream.io",
	     "k",
	     "Twitch",
	     nullptr,
	     {1, true, false, false, false, false, false}},
	    {"Twitch account taken over",
	     true,
	     "Twitch",
	     "",
	     nullptr,
	     std::make_shared<ScriptedAccount>(kTwitch, ""),
	     {1, false, false, false, true, false, true}},
	    {"Restream account taken over",
	     true,
	     "Restream.io",
	     "",
	     nullptr,
	     std::make_shared<ScriptedAccount>(kRestream, ""),
	     {1, false, false, false, true, false, false}},
	    {"YouTube account taken over",
	     false,
	     "YouTube - RTMPS",
	     "",
	     nullptr,
	     std::make_shared<ScriptedAccount>(kYouTube, ""),
	     {1, false, false, false, true, true, false}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		browserPanelInterface = c.panel ? &panel : nullptr;
		// A null account also clears the one left by the previous row.
		main->SetAccount(c.account);
		UseService(c.saved, c.savedKey);
		Open();
		if (c.selected)
			Select(c.selected);
		EXPECT_EQ(Now(), c.shown);
		EXPECT_EQ(dialog->streamAuth, c.account);
		// With the expected states above, only the two external login rows get here, since no
		// other row shows useStreamKeyAdv.
		if (c.selected && Form().useStreamKeyAdv->isVisibleTo(dialog.get())) {
			// The user of an external login may still type a key.
			Form().useStreamKeyAdv->click();
			EXPECT_FALSE(Form().useStreamKeyAdv->isVisibleTo(dialog.get()));
			EXPECT_FALSE(Form().streamKeyWidget->isHidden());
		}
		// The next row must load a new dialog from its own account and service.
		dialog.reset();
	}
}

TEST_F(StreamAccountsTest, ConnectingFillsThePageAndOnOkBecomesTheMainWindowsAccount)
{
	struct Case {
		const char *service;
		Auth::Def def;
		const char *key;
		const char *channel;
		// Differs from key for YouTube: the account holds "yt-key", yet the field is expected to
		// be empty.
		const char *keyShown;
		const char *connectedText;
		bool twitch;
	};
	const std::vector<Case> cases = {
	    {"Twitch", kTwitch, "live_abc", nullptr, "live_abc", "", true},
	    {"YouTube - RTMPS", kYouTube, "yt-key", "My Channel", "", "My Channel", false},
	    {"YouTube - RTMPS", kYouTube, "", nullptr, "", "Could not get channel information.", false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.service) + " " + (c.channel ? c.channel : "no channel"));
		main->SetAccount(nullptr);
		// The profile outlives each row, so without this the third row would find "My Channel"
		// instead of showing the fallback text.
		config_remove_value(profile, "YouTube", "ChannelName");
		if (c.channel)
			config_set_string(profile, "YouTube", "ChannelName", c.channel);
		UseService(c.service);
		Open();
		// A cancelled sign-in changes nothing.
		next.reset();
		Form().connectAccount->click();
		EXPECT_EQ(dialog->streamAuth, nullptr);
		EXPECT_FALSE(ApplyEnabled());
		// Text already in the field must give way to the account's key: "typed" becomes "live_abc"
		// for Twitch and empty for YouTube.
		Form().key->setText("typed");

		auto account = std::make_shared<ScriptedAccount>(c.def, c.key);
		next = account;
		Form().connectAccount2->click();
		EXPECT_EQ(logins.back(), c.service);
		EXPECT_EQ(dialog->streamAuth, account);
		EXPECT_EQ(Form().key->text().toStdString(), c.keyShown);
		EXPECT_EQ(Now().twitch, c.twitch);
		EXPECT_EQ(Now().connected, c.def.broadcastFlow);
		if (c.def.broadcastFlow) {
			EXPECT_EQ(Form().connectedAccountText->text().toStdString(), c.connectedText);
		}
		EXPECT_TRUE(Now().disconnect);
		EXPECT_TRUE(dialog->stream1Modified);
		EXPECT_TRUE(ApplyEnabled());
		// Until Ok, the new account lives only in the dialog.
		EXPECT_EQ(main->Account(), nullptr);

		Form().buttonBox->button(QDialogButtonBox::Ok)->click();
		Settle();
		EXPECT_EQ(main->Account(), account);
		EXPECT_EQ(account->loadUICalls, 1);
		EXPECT_EQ(Broadcast()->isEnabled(), c.def.broadcastFlow);
		EXPECT_STREQ(config_get_string(profile, "Auth", "Type"), c.service);
		dialog.reset();
	}
}

// The account was made for "YouTube - RTMPS", yet choosing the HLS variant keeps the same object;
// only moving to Twitch drops it from the dialog.
TEST_F(StreamAccountsTest, SwitchingBetweenYouTubeVariantsKeepsTheAccount)
{
	auto account = std::make_shared<ScriptedAccount>(kYouTube, "");
	main->SetAccount(account);
	UseService("YouTube - RTMPS");
	Open();
	EXPECT_EQ(dialog->streamAuth, account);
	Select("YouTube - HLS");
	EXPECT_EQ(dialog->streamAuth, account);
	EXPECT_TRUE(Now().disconnect);
	Select("Twitch");
	EXPECT_EQ(dialog->streamAuth, nullptr);
}

TEST_F(StreamAccountsTest, DisconnectingAsksAndThenForgetsTheAccountAndItsTokensAtOnce)
{
	auto account = std::make_shared<ScriptedAccount>(kTwitch, "live_abc");
	main->SetAccount(account);
	store.Set("Evening", "Twitch", "RefreshToken", "refresh-secret");
	store.Set("Evening", "Twitch", "Token", "access-secret");
	// A token may also sit in the profile's config, so disconnecting has to clear that copy as
	// well as the credential store.
	config_set_string(profile, "Twitch", "Token", "legacy-secret");
	config_set_string(profile, "Auth", "Type", "Twitch");
	UseService("Twitch");
	Open();
	ASSERT_TRUE(Now().disconnect);

	// The answer is set before the click because the question is asked during it.
	answerer.press(QMessageBox::No);
	Form().disconnectAccount->click();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Disconnect Account?");
	EXPECT_EQ(main->Account(), account);
	EXPECT_EQ(dialog->streamAuth, account);
	EXPECT_TRUE(store.Get("Evening", "Twitch", "RefreshToken").has_value());

	answerer.press(QMessageBox::Yes);
	Form().disconnectAccount->click();
	EXPECT_EQ(main->Account(), nullptr);
	EXPECT_EQ(dialog->streamAuth, nullptr);
	EXPECT_FALSE(store.Get("Evening", "Twitch", "RefreshToken").has_value());
	EXPECT_FALSE(store.Get("Evening", "Twitch", "Token").has_value());
	EXPECT_FALSE(config_has_user_value(profile, "Twitch", "Token"));
	EXPECT_FALSE(config_has_user_value(profile, "Auth", "Type"));
	// The test still holds the account object, so this shows that the token in memory was cleared
	// too, not just the stored ones.
	EXPECT_TRUE(account->RefreshToken().empty());
	EXPECT_TRUE(Form().key->text().isEmpty());
	// The same state as an account service chosen afresh in the table above.
	EXPECT_EQ(Now(), (Shown{0, true, true, false, false, false, false}));
	EXPECT_FALSE(Broadcast()->isVisible());

	// Cancel discards pending edits but must not bring the disconnected account back.
	Form().buttonBox->button(QDialogButtonBox::Cancel)->click();
	Settle();
	EXPECT_EQ(main->Account(), nullptr);
}

TEST_F(StreamAccountsTest, TheControlPanelDockFollowsTheAppliedService)
{
	// A global that TearDown sets back to false; both dock tests set it before opening the dialog.
	browserPanelCurrent = true;
	UseService("Twitch");
	Open();
	Select("YouTube - RTMPS");
	Form().buttonBox->button(QDialogButtonBox::Apply)->click();
	Settle();
	YouTubeAppDock *dock = main->GetYouTubeAppDock();
	ASSERT_NE(dock, nullptr);
	EXPECT_TRUE(dock->toggleViewAction()->isVisible());
	EXPECT_TRUE(main->findChild<QMenu *>("menuDocks")->actions().contains(dock->toggleViewAction()));

	Select("Dacast");
	Form().buttonBox->button(QDialogButtonBox::Apply)->click();
	Settle();
	EXPECT_EQ(main->GetYouTubeAppDock(), nullptr);
}

// Apply tells the dock whether the stream page changed: only then are its cookies cleared. A
// YouTube service applied right after another one took the dock away brings a dock back.
TEST_F(StreamAccountsTest, ApplyCleansTheDocksCookiesOnlyAfterAStreamChangeAndBringsTheDockBack)
{
	browserPanelCurrent = true;
	UseService("YouTube - RTMPS");
	Open();
	// Opening the dialog on a YouTube service makes no dock, so the one found later comes from
	// Apply.
	ASSERT_EQ(main->GetYouTubeAppDock(), nullptr);
	auto apply = [this] {
		Form().buttonBox->button(QDialogButtonBox::Apply)->click();
		Settle();
	};
	// Counts the deletions recorded so far in cookie stores whose path starts with the YouTube
	// prefix; rfind at position 0 is a starts-with test. The total is cumulative: 0 after the
	// first Apply, 1 after the second.
	auto dockDeletions = [this] {
		size_t count = 0;
		for (const auto &store : panel.CookieStores())
			if (store->storagePath.rfind("vyn_profile_cookies_youtube/", 0) == 0)
				count += store->deletions.size();
		return count;
	};

	// Another page changed: the dock is made and keeps its cookies.
	Form().snappingEnabled->click();
	apply();
	// QPointer becomes null if the dock is destroyed, so a new dock at the same address can't pass
	// for the old one below.
	QPointer<YouTubeAppDock> dock = main->GetYouTubeAppDock();
	ASSERT_TRUE(dock);
	EXPECT_EQ(dockDeletions(), 0u);

	// A stream page change on the same dock clears them once.
	Select("YouTube - HLS");
	apply();
	EXPECT_EQ(main->GetYouTubeAppDock(), dock.data());
	EXPECT_EQ(dockDeletions(), 1u);

	Select("Twitch");
	apply();
	EXPECT_EQ(main->GetYouTubeAppDock(), nullptr);

	Select("YouTube - RTMPS");
	apply();
	YouTubeAppDock *again = main->GetYouTubeAppDock();
	ASSERT_NE(again, nullptr) << "YouTube applied again at once gets its dock";
	EXPECT_TRUE(again->toggleViewAction()->isVisible());
}
