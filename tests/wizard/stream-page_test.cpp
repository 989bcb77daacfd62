/*
 * Tests the wizard's stream page against a small service catalogue. A test opens the wizard, picks
 * a service, types a key or signs in through widgets found by object name, then checks what is
 * hidden, whether the page is complete, and what validatePage writes into the wizard. The fixtures
 * build on each other: the base scripts a sign-in, the next compares account widgets, the last
 * adds a YouTube account answered by a local server. The sign-in script, login counter, panel
 * pointer and main-window account are shared state, so setup and teardown reset them.
 */
#include "wizard-fixture.hpp"

#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/oauth.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/url-push-button.hpp"

#include <standin/fake-browser-panel.hpp>
#include <standin/runtime-control.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <functional>
#include <vector>

namespace {

// Short list: the "common" services. Twitch offers the automatic server; "Capped TV" limits the
// video bitrate; "Wizard Key TV" signs in and supplies a key.
const char *const kCatalogue = R"json({"services":[
 {"name":"Twitch","common":true,"servers":[{"name":"Auto (recommended)","url":"auto"},
  {"name":"EU: Frankfurt","url":"rtmp://fra.twitch.example/app"}],
  "stream_key_link":"https://twitch.example/key","more_info_link":"https://twitch.example/info"},
 {"name":"YouTube - RTMPS","common":true,"servers":[{"name":"Primary","url":"rtmps://a.yt.example/live2"}],
  "stream_key_link":"https://yt.example/key"},
 {"name":"Restream.io","common":true,"servers":[{"name":"Auto","url":"rtmp://live.restream.example/live"}],
  "stream_key_link":"https://restream.example/key","more_info_link":"https://restream.example/info"},
 {"name":"Wizard Key TV","common":true,"servers":[{"name":"Main","url":"rtmp://key.example/live"}],
  "stream_key_link":"https://key.example/key"},
 {"name":"YouTube - RTMP","servers":[{"name":"Primary","url":"rtmp://a.yt.example/live2"}]},
 {"name":"YouTube - HLS","servers":[{"name":"Primary","url":"https://a.yt.example/hls"}]},
 {"name":"Restream.io - FTL","servers":[{"name":"Auto","url":"ftl://live.restream.example"}]},
 {"name":"Nimo TV","servers":[{"name":"Global","url":"rtmp://nimo.example/live"}]},
 {"name":"Dacast","servers":[{"name":"Default","url":"rtmp://dacast.example/live"}]},
 {"name":"aardvark cast","servers":[{"name":"Only","url":"rtmp://aardvark.example/live"}]},
 {"name":"Capped TV","max_video_bitrate":6000,"servers":[{"name":"Only","url":"rtmp://capped.example/live"}]}
]})json";

// Has to equal the name in the catalogue, because the tests select the entry by this string and
// the accounts are registered under it.
const char *const kKeyService = "Wizard Key TV";

// What the scripted sign-in of "Wizard Key TV" returns; empty: the sign-in fails or is cancelled.
std::function<std::shared_ptr<Auth>()> &ScriptedLogin()
{
	// One static object behind a function: the registered callback reads it at the moment of a
	// sign-in, so a test can swap the script long after registration.
	static std::function<std::shared_ptr<Auth>()> login;
	return login;
}
// Counts runs of the login callback, including those that return no account, so a test can tell a
// fresh sign-in from an account that was merely adopted.
int loginCalls = 0;

// The key is fixed at construction, so a test knows exactly which text the page has to take over
// into the key field.
class KeyAccount : public OAuthStreamKey {
public:
	KeyAccount(const std::string &service, const std::string &key)
	    : OAuthStreamKey(Def{service, Type::StreamKeyAccount, false, false})
	{
		streamKey = key;
	}
	// Refuses to sign in again, which leaves the registered callback, where the calls are counted,
	// as the way to a new account.
	bool RetryLogin() override { return false; }
};

// Registers the service once per process: the initializer of the static runs on the first call,
// and the SetUp calls of later tests skip it. One registration is enough because the script is
// looked up at sign-in time and not captured here.
void RegisterKeyService()
{
	static const bool done = [] {
		const Auth::Def def = {kKeyService, Auth::Type::StreamKeyAccount, false, false};
		OAuth::RegisterOAuth(
		    def, [] { return std::make_shared<KeyAccount>(kKeyService, ""); },
		    [](QWidget *, const std::string &) -> std::shared_ptr<Auth> {
			    loginCalls++;
			    // Calling an empty std::function would throw, so an unset script is turned into a
			    // null account, which the page takes as a failed sign-in.
			    return ScriptedLogin() ? ScriptedLogin()() : nullptr;
		    },
		    [] {});
		return true;
	}();
	(void)done;
}

} // namespace

// The accessors look widgets up anew on each call and need an open wizard. They therefore keep
// working when a test resets the wizard and opens another, whereas a pointer stored across the
// reset would dangle.
struct StreamPageTest : WizardTest {
	void SetUp() override
	{
		WizardTest::SetUp();
		RegisterKeyService();
		ScriptedLogin() = nullptr;
		loginCalls = 0;
		// Has to come before Open, because the service box is filled from the catalogue.
		ASSERT_TRUE(standin_service_catalogue_load(kCatalogue));
	}
	void TearDown() override
	{
		// The pointer is global but aims at a member of this fixture, so it is cleared before that
		// member is destroyed. The account is taken off while the main window is still there,
		// which is why the base teardown comes last.
		browserPanelInterface = nullptr;
		ScriptedLogin() = nullptr;
		main->SetAccount(nullptr);
		WizardTest::TearDown();
	}

	AutoConfigStreamPage *Page() const { return wizard->streamPage; }
	QComboBox *Service() const { return W<QComboBox>("service"); }
	QLineEdit *Key() const { return W<QLineEdit>("key"); }
	// Matches the whole text, so "YouTube - RTMP" does not pick "YouTube - RTMPS". A failed
	// assertion returns from this helper alone: the test is marked as failed but runs on with the
	// former selection.
	void Select(const QString &service)
	{
		const int index = Service()->findText(service, Qt::MatchExactly | Qt::MatchCaseSensitive);
		ASSERT_GE(index, 0) << service.toStdString();
		Service()->setCurrentIndex(index);
	}
	// The custom entry stands at index 0 in the short list and in the full one.
	void SelectCustom() { Service()->setCurrentIndex(0); }
	// Asks whether the widget itself was hidden, not whether it is on screen, so the answer holds
	// before the wizard is shown and for pages that are not current. A missing widget fails the
	// test and counts as hidden, which avoids a null dereference.
	bool Hidden(const char *name) const
	{
		QWidget *widget = W<QWidget>(name);
		EXPECT_NE(widget, nullptr) << name;
		return widget ? widget->isHidden() : true;
	}
	// The layout reports row -1 for a widget it does not contain, which is how a row taken out of
	// the form is recognised.
	int ServerRow() const
	{
		int row = -1;
		QFormLayout::ItemRole role;
		W<QFormLayout>("streamkeyPageLayout")->getWidgetPosition(W<QWidget>("serverLabel"), &row, &role);
		return row;
	}
	// Keeps the display order and the special entries, so comparing the result checks sorting and
	// contents together.
	QStringList Items() const
	{
		QStringList items;
		for (int i = 0; i < Service()->count(); i++)
			items << Service()->itemText(i);
		return items;
	}

	// Has no effect until a test points browserPanelInterface at it, which stands for a build or
	// machine where the in-window sign-in is available.
	FakeBrowserPanel panel;
};

TEST_F(StreamPageTest, ShortListThenShowAllReloadsTheFullListSortedAndKeepsTheChoice)
{
	Open();
	EXPECT_EQ(Items(), QStringList({"Custom...", "Twitch", "YouTube - RTMPS", "Restream.io", "Wizard Key TV",
					"Show All..."}));
	EXPECT_EQ(Service()->itemData(0).toInt(), int(AutoConfigStreamPage::ServiceListEntry::Custom));
	EXPECT_EQ(Service()->itemData(5).toInt(), int(AutoConfigStreamPage::ServiceListEntry::ShowAll));
	EXPECT_EQ(Service()->itemData(1).toInt(), int(AutoConfigStreamPage::ServiceListEntry::Normal));

	Select("Restream.io");
	// Show All is the last entry of the short list. Selecting it and then closing the popup makes
	// the page load the full list; later tests use the same pair of calls before they select a
	// service the short list lacks.
	Service()->setCurrentIndex(Service()->count() - 1);
	Service()->hidePopup();
	// Sorting ignores case: "aardvark cast" comes before "Capped TV", while by character code its
	// small letter would put it last. The four common services have become eleven, and with the
	// custom entry the box holds twelve.
	EXPECT_EQ(Items(), QStringList({"Custom...", "aardvark cast", "Capped TV", "Dacast", "Nimo TV", "Restream.io",
					"Restream.io - FTL", "Twitch", "Wizard Key TV", "YouTube - HLS",
					"YouTube - RTMP", "YouTube - RTMPS"}));
	EXPECT_EQ(Service()->findData(int(AutoConfigStreamPage::ServiceListEntry::ShowAll)), -1);
	EXPECT_EQ(Service()->currentText(), "Restream.io");
	// The reselection came without signals: the links are those the last service set.
	EXPECT_FALSE(Hidden("moreInfoButton"));
	EXPECT_EQ(W<UrlPushButton>("moreInfoButton")->targetUrl(), QUrl("https://restream.example/info"));
}

// One page is led through several services in a row, so a link, label or server left over from the
// previous one would be noticed.
TEST_F(StreamPageTest, ServersLinksAndKeyLabelFollowTheService)
{
	Open();
	auto *server = W<QComboBox>("server");
	auto *label = W<QLabel>("streamKeyLabel");
	Select("Twitch");
	ASSERT_EQ(server->count(), 2);
	EXPECT_EQ(server->itemText(0), "Auto (recommended)");
	EXPECT_EQ(server->itemData(0).toString(), "auto");
	EXPECT_EQ(server->itemData(1).toString(), "rtmp://fra.twitch.example/app");
	EXPECT_EQ(W<UrlPushButton>("streamKeyButton")->targetUrl(), QUrl("https://twitch.example/key"));
	EXPECT_FALSE(Hidden("streamKeyButton"));
	EXPECT_FALSE(Hidden("moreInfoButton"));
	EXPECT_EQ(label->text(), "Stream Key");

	// The previous service had both links, so the more-info button has to be hidden again here and
	// not just left alone.
	Select("YouTube - RTMPS"); // a key link but no more-info link
	EXPECT_FALSE(Hidden("streamKeyButton"));
	EXPECT_TRUE(Hidden("moreInfoButton"));

	Service()->setCurrentIndex(Service()->count() - 1);
	Service()->hidePopup();
	Select("Dacast"); // no links at all
	EXPECT_TRUE(Hidden("streamKeyButton"));
	EXPECT_TRUE(Hidden("moreInfoButton"));
	EXPECT_EQ(label->text(), "Encoder Key");
	EXPECT_TRUE(label->toolTip().isEmpty());

	SelectCustom();
	EXPECT_TRUE(Hidden("moreInfoButton"));
	EXPECT_TRUE(Hidden("streamKeyButton"));
	EXPECT_TRUE(label->text().contains("Stream Key <img src=':/res/images/help.svg'"));
	EXPECT_TRUE(label->text().contains("vertical-align: bottom;"));
	EXPECT_FALSE(label->toolTip().isEmpty());
	// The servers of the service selected before must be gone, since the custom address is typed
	// into a field of its own.
	EXPECT_EQ(server->count(), 0) << "the custom entry names no service of the catalogue";

	// A custom server at the producer's ingest links to its producer page, once the build names both.
	SetServiceHost(ServiceHost::ProducerIngest, "rtmps://live.producer.example:443");
	SetServiceHost(ServiceHost::ProducerWeb, "https://www.producer.example");
	// Entered after both addresses are set, because the page examines the text when it changes.
	// The ingest address is recognised in it, and the link is then built from the web address.
	W<QLineEdit>("customServer")->setText("rtmps://live.producer.example:443/app");
	EXPECT_FALSE(Hidden("streamKeyButton"));
	EXPECT_EQ(W<UrlPushButton>("streamKeyButton")->targetUrl(),
		  QUrl("https://www.producer.example/live/producer?ref=VYN"));
	// The addresses do not belong to the wizard and would outlast it, so they are emptied for the
	// tests that follow.
	SetServiceHost(ServiceHost::ProducerIngest, "");
	SetServiceHost(ServiceHost::ProducerWeb, "");
}

// Under the test the server row of a listed service leaves the form, while the custom entry keeps
// its row because its address must be typed. The region boxes belong to one combination: Twitch,
// no automatic server, test on. With the test off the bitrate has to be stated by hand, so its
// field appears.
TEST_F(StreamPageTest, ServerRowRegionBoxAndBitrateFollowServiceAndTest)
{
	struct Case {
		const char *service; // null: the custom entry
		bool twitchAuto;
		bool test;
		int serverRow; // -1: out of the layout
		bool serverShown;
		bool regionShown;
		bool testRegions;
	};
	const Case cases[] = {
	    {"Twitch", true, true, -1, false, false, false},      {"Twitch", false, true, -1, false, true, true},
	    {"Twitch", false, false, 2, true, false, false},      {"Restream.io", false, true, -1, false, false, false},
	    {"Restream.io", false, false, 2, true, false, false}, {nullptr, false, true, 1, true, false, false},
	    {nullptr, false, false, 1, true, false, false},
	};
	Open();
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.service ? c.service : "custom") + (c.twitchAuto ? " auto" : "") +
			     (c.test ? " test" : ""));
		// A plain field announces no change, so it is set before the selection and the toggles
		// that make the page look at it.
		wizard->twitchAuto = c.twitchAuto;
		if (c.service)
			Select(c.service);
		else
			SelectCustom();
		// A check box signals a change of state only, so the opposite is set first. A case that
		// wants the test on goes off and then on, and the page's handler runs for the wanted value
		// even if the box already had it.
		W<QCheckBox>("doBandwidthTest")->setChecked(!c.test);
		W<QCheckBox>("doBandwidthTest")->setChecked(c.test);
		EXPECT_EQ(ServerRow(), c.serverRow);
		EXPECT_EQ(!Hidden("serverLabel"), c.serverShown);
		EXPECT_EQ(!Hidden("serverStackedWidget"), c.serverShown);
		// Index 0 holds the list of servers and index 1 the field for a custom address. The index
		// is checked even where the whole stack is hidden.
		EXPECT_EQ(W<QStackedWidget>("serverStackedWidget")->currentIndex(), c.service ? 0 : 1);
		EXPECT_EQ(!Hidden("region"), c.regionShown);
		EXPECT_EQ(wizard->testRegions, c.testRegions);
		EXPECT_EQ(!Hidden("bitrate"), !c.test);
		EXPECT_EQ(!Hidden("bitrateLabel"), !c.test);
	}
}

TEST_F(StreamPageTest, CompletenessTable)
{
	struct Case {
		const char *name;
		const char *service; // null: custom
		const char *key;
		const char *customServer;
		bool twitchRegions; // Twitch without the automatic server, with the test on
		const char *region; // object name of the one region checked, or null
		bool complete;
	};
	// Blank and empty text are paired on purpose: completeness looks for text without trimming it,
	// so a key of one blank is enough and an empty key is not. The region rows show that one
	// checked box suffices, whichever it is.
	const Case cases[] = {
	    {"empty key, no account", "Restream.io", "", "", false, nullptr, false},
	    {"a key of one blank", "Restream.io", " ", "", false, nullptr, true},
	    {"custom, blank address", nullptr, "k", "   ", false, nullptr, true},
	    {"custom, empty address", nullptr, "k", "", false, nullptr, false},
	    {"custom, empty key", nullptr, "", "rtmp://my.example/live", false, nullptr, false},
	    {"regions in force, none checked", "Twitch", "k", "", true, nullptr, false},
	    {"regions in force, other checked", "Twitch", "k", "", true, "regionOther", true},
	    {"regions in force, EU checked", "Twitch", "k", "", true, "regionEU", true},
	};
	Open();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The boxes carry over from the case before. With regionOther still checked, the last case
		// would be complete even if regionEU had no effect.
		for (const char *region : {"regionUS", "regionEU", "regionAsia", "regionOther"})
			W<QCheckBox>(region)->setChecked(false);
		// Regions count when the automatic server is missing and the test is on, so one column of
		// the table sets both conditions.
		wizard->twitchAuto = !c.twitchRegions;
		W<QCheckBox>("doBandwidthTest")->setChecked(c.twitchRegions);
		if (c.service)
			Select(c.service);
		else
			SelectCustom();
		W<QLineEdit>("customServer")->setText(c.customServer);
		Key()->setText(c.key);
		// Called directly because selecting the entry that is already current emits no signal, as
		// with the two Restream.io cases in a row, although other inputs of the page may have
		// changed.
		Page()->ServiceChanged();
		// Checked after the refresh, so completeness has to follow from the box's own signal.
		if (c.region)
			W<QCheckBox>(c.region)->setChecked(true);
		EXPECT_EQ(Page()->isComplete(), c.complete);
	}

	// The blank address completes the page but reaches the record as an empty server.
	SelectCustom();
	// With the test on, a custom server would bring up the confirmation dialog, and no answer is
	// queued here.
	W<QCheckBox>("doBandwidthTest")->setChecked(false);
	Key()->setText("k");
	W<QLineEdit>("customServer")->setText("   ");
	ASSERT_TRUE(Page()->isComplete());
	EXPECT_TRUE(Page()->validatePage());
	EXPECT_TRUE(wizard->customServer);
	EXPECT_EQ(wizard->server, "");
	EXPECT_EQ(wizard->serverName, "");

	// The sign-in page never completes.
	Select("Restream.io");
	// Index 0 is the sign-in page. Switching the stack from outside runs none of the page's own
	// steps, so completeness has to be recomputed by hand.
	W<QStackedWidget>("stackedWidget")->setCurrentIndex(0);
	Page()->UpdateCompleted();
	EXPECT_FALSE(Page()->isComplete());
}

TEST_F(StreamPageTest, TestBitrateByServiceAndCanvasHeightThroughTheServiceLimits)
{
	struct Case {
		const char *service;
		int baseCY;
		bool test;
		int spin;
		int expected;
	};
	// Under the test the spin box is ignored: the rate is 10000, or for YouTube 18000 at a height
	// of 1440 and 51000 at 2160. Twitch at 2160 shows that height alone does not raise it. The
	// service limit comes last, so Capped TV turns both 8000 from the spin box and 10000 from the
	// test into 6000.
	const Case cases[] = {
	    {"YouTube - RTMPS", 1080, true, 2500, 10000}, {"YouTube - RTMPS", 1440, true, 2500, 18000},
	    {"YouTube - RTMPS", 2160, true, 2500, 51000}, {"YouTube - HLS", 1440, true, 2500, 18000},
	    {"Twitch", 2160, true, 2500, 10000},          {"YouTube - RTMPS", 2160, false, 4000, 4000},
	    {"Capped TV", 1080, false, 8000, 6000},       {"Restream.io", 1080, false, 500, 500},
	    {"Capped TV", 2160, true, 2500, 6000},
	};
	Open();
	Service()->setCurrentIndex(Service()->count() - 1);
	Service()->hidePopup();
	Key()->setText("k");
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.baseCY) + (c.test ? " test" : ""));
		// The record still names the service of the last press of Next (or of the profile).
		wizard->serviceName = "Twitch";
		wizard->baseCY = c.baseCY;
		// The rate has to follow this selection and not the name stored in the wizard: for YouTube
		// at 1440, a page that read the stored "Twitch" would give 10000 and not 18000.
		Select(c.service);
		W<QCheckBox>("doBandwidthTest")->setChecked(c.test);
		W<QSpinBox>("bitrate")->setValue(c.spin);
		// Under the test Twitch and YouTube pass without a question, so an answer is queued for
		// Capped TV alone. A surplus answer would remain and fail the pending check at the end.
		if (c.test && std::string(c.service) == "Capped TV")
			answerer.press(QMessageBox::Yes);
		EXPECT_TRUE(Page()->validatePage());
		EXPECT_EQ(wizard->startingBitrate, c.expected);
		EXPECT_EQ(wizard->idealBitrate, c.expected);
		EXPECT_EQ(wizard->serviceName, c.service);
		EXPECT_EQ(wizard->bandwidthTest, c.test);
	}
	EXPECT_EQ(answerer.pending(), 0);
}

TEST_F(StreamPageTest, RecordFieldsAndTheWarningForOtherServicesUnderTest)
{
	Open();
	// The blanks are part of the check: the key is stored as typed, unlike a custom address, which
	// is trimmed.
	Key()->setText(" live key ");
	Select("Twitch");
	wizard->twitchAuto = false;
	W<QCheckBox>("doBandwidthTest")->setChecked(true);
	W<QCheckBox>("regionEU")->setChecked(true);
	// The server row is hidden in this state, yet its current entry is still what the wizard
	// receives.
	W<QComboBox>("server")->setCurrentIndex(1);
	// The answerer lists the dialogs it has seen, so an unchanged count proves that no question
	// came up.
	const qsizetype before = answerer.seen().size();
	EXPECT_TRUE(Page()->validatePage());
	EXPECT_EQ(answerer.seen().size(), before) << "Twitch needs no confirmation";
	EXPECT_EQ(wizard->service, AutoConfig::Service::Twitch);
	EXPECT_EQ(wizard->serverName, "EU: Frankfurt");
	EXPECT_EQ(wizard->server, "rtmp://fra.twitch.example/app");
	EXPECT_EQ(wizard->key, " live key ");
	EXPECT_FALSE(wizard->regionUS);
	EXPECT_TRUE(wizard->regionEU);

	struct Case {
		const char *service; // null: custom
		QMessageBox::StandardButton answer;
		bool result;
	};
	for (const Case &c : {Case{"Restream.io", QMessageBox::No, false}, Case{"Restream.io", QMessageBox::Yes, true},
			      Case{nullptr, QMessageBox::No, false}}) {
		SCOPED_TRACE(c.service ? c.service : "custom");
		if (c.service)
			Select(c.service);
		else
			SelectCustom();
		W<QLineEdit>("customServer")->setText("rtmp://my.example/live");
		// Queued first, because validatePage does not return until its message box has been
		// answered.
		answerer.press(c.answer);
		EXPECT_EQ(Page()->validatePage(), c.result);
		ASSERT_FALSE(answerer.seen().isEmpty());
		EXPECT_EQ(answerer.seen().back().title, "Stream warning");
		// Holds after No as well, so the service is recorded before the question is asked and a
		// refusal does not undo it.
		EXPECT_EQ(wizard->service, AutoConfig::Service::Other);
	}

	// No keeps the wizard on the page.
	wizard->show();
	// Two steps lead from the first page to the stream page.
	wizard->next();
	wizard->next();
	ASSERT_EQ(wizard->currentId(), AutoConfig::StreamPage);
	// The loop left the custom entry selected with the test on, so Next brings up the same
	// warning.
	answerer.press(QMessageBox::No);
	wizard->next();
	EXPECT_EQ(wizard->currentId(), AutoConfig::StreamPage);
}

namespace {

// Which account widgets are shown; stack -1: not checked.
struct AccountRows {
	// Index 0 offers the sign-in and index 1 the key. The other fields are each widget's own
	// hidden state, so the key row can count as shown while the sign-in page is in front.
	int stack;
	bool keyRow;
	bool connect2;
	bool useKeyAdv;
	bool disconnect;
	// Differs from disconnect: a stream-key account can be disconnected but shows no name, while a
	// YouTube account also shows its channel here.
	bool connected;
};

} // namespace

// Compares the account widgets as one set, so a test states a whole situation in one line and a
// widget that changed by accident is caught as well.
struct StreamPageAccountTest : StreamPageTest {
	AccountRows Rows() const
	{
		return {W<QStackedWidget>("stackedWidget")->currentIndex(),
			!Hidden("streamKeyWidget"),
			!Hidden("connectAccount2"),
			!Hidden("useStreamKeyAdv"),
			!Hidden("disconnectAccount"),
			!Hidden("connectedAccountText")};
	}
	// A row's caption is checked along with its field, so a label left behind fails too. The
	// comparisons do not stop at the first mismatch, and a failing case therefore reports the full
	// difference.
	void ExpectRows(const AccountRows &expected) const
	{
		const AccountRows rows = Rows();
		if (expected.stack >= 0) {
			EXPECT_EQ(rows.stack, expected.stack);
		}
		EXPECT_EQ(rows.keyRow, expected.keyRow);
		EXPECT_EQ(!Hidden("streamKeyLabel"), expected.keyRow);
		EXPECT_EQ(rows.connect2, expected.connect2);
		EXPECT_EQ(rows.useKeyAdv, expected.useKeyAdv);
		EXPECT_EQ(rows.disconnect, expected.disconnect);
		EXPECT_EQ(rows.connected, expected.connected);
		EXPECT_EQ(!Hidden("connectedAccountLabel"), expected.connected);
	}
	// Works for a button that is not on screen, such as connectAccount while the key page is in
	// front, but does nothing for a disabled one.
	void Click(const char *button) { W<QPushButton>(button)->click(); }
};

TEST_F(StreamPageAccountTest, WidgetStatesBySituation)
{
	struct Case {
		const char *name;
		bool panel;
		const char *service;
		const char *key;
		const char *action; // a button clicked afterwards, or null
		AccountRows rows;
	};
	// YouTube signs in outside the window, so its rows are the same with and without the panel,
	// while kKeyService loses its sign-in without it. With the panel, the key decides the page for
	// kKeyService: an empty field opens the sign-in, a typed key opens the key page.
	const Case cases[] = {
	    {"external sign-in service", true, "YouTube - RTMPS", "", nullptr, {1, false, true, true, false, false}},
	    {"external without the panel", false, "YouTube - RTMPS", "", nullptr, {1, false, true, true, false, false}},
	    {"after use-stream-key (advanced)",
	     true,
	     "YouTube - RTMPS",
	     "",
	     "useStreamKeyAdv",
	     {1, true, true, false, false, false}},
	    {"sign-in service, empty key", true, kKeyService, "", nullptr, {0, true, true, false, false, false}},
	    {"sign-in service, key typed", true, kKeyService, "k", nullptr, {1, true, true, false, false, false}},
	    {"use stream key from the sign-in page",
	     true,
	     kKeyService,
	     "",
	     "useStreamKey",
	     {1, true, true, false, false, false}},
	    {"service without sign-in", true, "Nimo TV", "", nullptr, {1, true, false, false, false, false}},
	    {"no panel, sign-in service", false, kKeyService, "", nullptr, {1, true, false, false, false, false}},
	    {"stream-key account connected",
	     true,
	     kKeyService,
	     "",
	     "connectAccount",
	     {1, false, false, false, true, false}},
	};
	ScriptedLogin() = [] { return std::make_shared<KeyAccount>(kKeyService, "from-account"); };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Settled before the service is selected, because the page then decides whether to offer a
		// sign-in.
		browserPanelInterface = c.panel ? &panel : nullptr;
		Open();
		Service()->setCurrentIndex(Service()->count() - 1);
		Service()->hidePopup();
		// Typed before Select, since the page chooses between the sign-in and the key while it
		// handles the selection.
		Key()->setText(c.key);
		Select(c.service);
		if (c.action)
			Click(c.action);
		ExpectRows(c.rows);
		// Complete means the key page with either a typed key or an account. The first case has
		// neither and is incomplete; the last has no typed key but an account, which is enough.
		EXPECT_EQ(Page()->isComplete(), c.rows.stack == 1 && (*c.key || Page()->auth));
		wizard.reset();
	}
}

TEST_F(StreamPageAccountTest, SigningInTakesTheKeyAndAFailedSignInChangesNothing)
{
	browserPanelInterface = &panel;
	Open();
	Select(kKeyService);
	ExpectRows({0, true, true, false, false, false});

	// Failed or cancelled: nothing moves.
	Click("connectAccount");
	// The attempt is counted although the unset script returned no account, which proves that the
	// button did reach the sign-in.
	EXPECT_EQ(loginCalls, 1);
	EXPECT_EQ(Page()->auth, nullptr);
	ExpectRows({0, true, true, false, false, false});
	EXPECT_FALSE(Page()->isComplete());

	// Capturing starts before the account exists, so both the sign-in and the later validation are
	// covered by the search for the key.
	LogCapture log;
	auto account = std::make_shared<KeyAccount>(kKeyService, "secret-key-123");
	// The lambda keeps its own copy of the pointer. The script therefore has to be cleared before
	// the final use count, where 1 means that the test is the last owner and the page has let go.
	ScriptedLogin() = [account] { return account; };
	Click("connectAccount2"); // reaches the same sign-in
	EXPECT_EQ(loginCalls, 2);
	EXPECT_EQ(Page()->auth, account);
	EXPECT_EQ(Key()->text(), "secret-key-123");
	ExpectRows({1, false, false, false, true, false});
	EXPECT_TRUE(Page()->isComplete());

	W<QCheckBox>("doBandwidthTest")->setChecked(false);
	EXPECT_TRUE(Page()->validatePage());
	EXPECT_EQ(wizard->key, "secret-key-123");
	EXPECT_EQ(log.count("secret-key-123"), 0u) << "the stream key never reaches the log";

	// A later failed sign-in releases the account it replaced.
	ScriptedLogin() = nullptr;
	Click("connectAccount");
	EXPECT_EQ(Page()->auth, nullptr);
	EXPECT_EQ(account.use_count(), 1);
}

TEST_F(StreamPageAccountTest, MainWindowAccountIsAdoptedWhenTheServiceMatches)
{
	browserPanelInterface = &panel;
	auto account = std::make_shared<KeyAccount>(kKeyService, "main-key");
	main->SetAccount(account);
	Open();
	// Another service comes first, to show that the main window's account is not taken over, nor
	// its key put in, where the names differ.
	Select("Twitch");
	EXPECT_EQ(Page()->auth, nullptr);
	EXPECT_NE(Key()->text(), "main-key");

	Select(kKeyService);
	EXPECT_EQ(Page()->auth, account);
	EXPECT_EQ(loginCalls, 0) << "no new sign-in";
	EXPECT_EQ(Key()->text(), "main-key");
	ExpectRows({1, false, false, false, true, false});
}

TEST_F(StreamPageAccountTest, SigningOutEmptiesBothAccountsAndBringsTheKeyRowBack)
{
	browserPanelInterface = &panel;
	auto account = std::make_shared<KeyAccount>(kKeyService, "main-key");
	main->SetAccount(account);
	Open();
	Select(kKeyService);
	ASSERT_EQ(Page()->auth, account);

	// The refusal comes first, while there is still an account whose survival can be checked on
	// the page, on the main window and in the key field.
	answerer.press(QMessageBox::No);
	Click("disconnectAccount");
	EXPECT_EQ(Page()->auth, account);
	EXPECT_EQ(main->Account(), account);
	EXPECT_EQ(Key()->text(), "main-key");

	answerer.press(QMessageBox::Yes);
	Click("disconnectAccount");
	ASSERT_FALSE(answerer.seen().isEmpty());
	EXPECT_EQ(answerer.seen().back().title, "Disconnect Account?");
	EXPECT_EQ(main->Account(), nullptr);
	EXPECT_EQ(Page()->auth, nullptr);
	// The test's own pointer is the last one, so the page and the main window have both released
	// the account and not just stopped showing it.
	EXPECT_EQ(account.use_count(), 1);
	EXPECT_TRUE(Key()->text().isEmpty());
	// With the account gone the key must be typed again, so the link to where the service shows it
	// has to return.
	EXPECT_FALSE(Hidden("streamKeyButton"));
	EXPECT_EQ(W<UrlPushButton>("streamKeyButton")->targetUrl(), QUrl("https://key.example/key"));
	// The rows are set while the key is still there, so the key page stays.
	ExpectRows({1, true, true, false, false, false});
	EXPECT_FALSE(Page()->isComplete());
}

TEST_F(StreamPageAccountTest, ShowTogglesTheEchoAndItsCaption)
{
	Open();
	auto *show = W<QPushButton>("show");
	EXPECT_EQ(Key()->echoMode(), QLineEdit::Password);
	EXPECT_EQ(show->text(), "Show");
	// The second round starts from the state the first one left, which catches a toggle that works
	// just once.
	for (int round = 0; round < 2; round++) {
		Click("show");
		EXPECT_EQ(Key()->echoMode(), QLineEdit::Normal);
		EXPECT_EQ(show->text(), "Hide");
		Click("show");
		EXPECT_EQ(Key()->echoMode(), QLineEdit::Password);
		EXPECT_EQ(show->text(), "Show");
	}
}

// A YouTube account on the main window, its API on a local server.
struct StreamPageYouTubeTest : StreamPageAccountTest {
	// The addresses are redirected before the account is created and handed over, so its requests
	// go to the local server from the start.
	void SetUp() override
	{
		StreamPageAccountTest::SetUp();
		for (ServiceHost host : {ServiceHost::GoogleAccounts, ServiceHost::GoogleApi, ServiceHost::GoogleOAuth,
					 ServiceHost::YouTubeApi, ServiceHost::YouTubeWeb}) {
			// The former address is read before it is overwritten; TearDown puts the pairs back.
			saved.emplace_back(host, GetServiceHost(host));
			SetServiceHost(host, server.url(""));
		}
		server.respond(
		    "/youtube/v3/channels",
		    HttpTestServer::Response{
			200,
			{"Content-Type: application/json"},
			R"({"pageInfo":{"totalResults":1},"items":[{"id":"UC1","snippet":{"title":"My Channel"}}]})"});
		// Each creation gets a new number: the first stream is S1 with yt-key-1, a second would be
		// S2 with yt-key-2. An unwanted second stream therefore shows in the counter and in the
		// key field.
		server.respond("/youtube/v3/liveStreams", [this](const HttpTestServer::Request &) {
			const int n = ++inserted;
			return HttpTestServer::Response{200,
							{"Content-Type: application/json"},
							R"({"id":"S)" + std::to_string(n) +
							    R"(","cdn":{"ingestionInfo":{"streamName":"yt-key-)" +
							    std::to_string(n) + R"("}}})"};
		});
		youtube = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		// Two distinct texts, so that a search of the log can tell which token was written.
		youtube->SetTokens("access-token-xyz", "refresh-token-xyz");
		main->SetAccount(youtube);
	}
	void TearDown() override
	{
		// Stopped first, because its handler refers to this fixture and raises the counter in it.
		server.stop();
		for (const auto &[host, url] : saved)
			SetServiceHost(host, url);
		youtube.reset();
		StreamPageAccountTest::TearDown();
	}

	HttpTestServer server;
	// Counts created streams. It is atomic so that the handler may run on another thread while the
	// test reads it.
	std::atomic<int> inserted{0};
	std::vector<std::pair<ServiceHost, std::string>> saved;
	std::shared_ptr<YoutubeApiWrappers> youtube;
};

TEST_F(StreamPageYouTubeTest, AdoptedAccountShowsTheChannelAndOneTestStreamServesEveryAdoption)
{
	LogCapture log;
	Open();
	Select("YouTube - RTMPS");
	EXPECT_EQ(Page()->auth, youtube);
	EXPECT_EQ(W<QLabel>("connectedAccountText")->text(), "My Channel");
	EXPECT_EQ(Key()->text(), "yt-key-1");
	ExpectRows({1, false, false, false, true, true});
	// The title in the request body shows that the stream was made for the test.
	EXPECT_EQ(server.lastRequest("/youtube/v3/liveStreams").body.find("VYN Studio Test Stream") !=
		      std::string::npos,
		  true);

	// Every later adoption (another YouTube entry, the test box) reuses that stream.
	W<QCheckBox>("doBandwidthTest")->setChecked(false);
	EXPECT_TRUE(Key()->text().isEmpty()) << "without the test no stream key is put in";
	W<QCheckBox>("doBandwidthTest")->setChecked(true);
	Service()->setCurrentIndex(Service()->count() - 1);
	Service()->hidePopup();
	Select("YouTube - HLS");
	EXPECT_EQ(Key()->text(), "yt-key-1");
	EXPECT_EQ(inserted, 1);

	for (const std::string &line : log.texts()) {
		EXPECT_EQ(line.find("yt-key-1"), std::string::npos) << line;
		EXPECT_EQ(line.find("access-token-xyz"), std::string::npos) << line;
		EXPECT_EQ(line.find("refresh-token-xyz"), std::string::npos) << line;
	}
}

TEST_F(StreamPageYouTubeTest, WithoutTheTestNoStreamIsCreated)
{
	Open();
	// Switched off before the service is selected, because adopting the account with the test on
	// creates a stream at once.
	W<QCheckBox>("doBandwidthTest")->setChecked(false);
	Select("YouTube - RTMPS");
	EXPECT_EQ(W<QLabel>("connectedAccountText")->text(), "My Channel");
	EXPECT_TRUE(Key()->text().isEmpty());
	EXPECT_EQ(inserted, 0);
	EXPECT_TRUE(Page()->isComplete()) << "an account completes the page without a key";
}

// What a new user does: show all, pick a listed service, type a key, state the bitrate, apply.
TEST_F(StreamPageTest, ShowAllServiceKeyAndBitrateReachTheProfile)
{
	// Nimo TV has no limit, so 4000 is saved as stated; Capped TV reduces 8000 to its limit of
	// 6000 on the way to the profile.
	const struct {
		const char *service;
		int bitrate;
		const char *saved;
	} cases[] = {{"Nimo TV", 4000, "4000"}, {"Capped TV", 8000, "6000"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.service);
		Open();
		wizard->show();
		wizard->next();
		wizard->next();
		ASSERT_EQ(wizard->currentId(), AutoConfig::StreamPage);
		Service()->setCurrentIndex(Service()->count() - 1);
		Service()->hidePopup();
		Select(c.service);
		Key()->setText("my-secret-key");
		W<QCheckBox>("doBandwidthTest")->setChecked(false);
		W<QSpinBox>("bitrate")->setValue(c.bitrate);
		// Checked separately because next() does not look at the button, while a user cannot go on
		// without it.
		ASSERT_TRUE(wizard->button(QWizard::NextButton)->isEnabled());
		wizard->next();
		ASSERT_EQ(wizard->currentId(), AutoConfig::TestPage);
		// Finish is disabled during the tests, and a click on a disabled button does nothing, so
		// the wait has to come first.
		ASSERT_TRUE(WaitForTests());
		wizard->button(QWizard::FinishButton)->click();

		const QJsonObject settings = QJsonDocument::fromJson(TempRoot::readFile(ProfileFile("service.json")))
						 .object()["settings"]
						 .toObject();
		EXPECT_EQ(settings["service"].toString(), c.service);
		EXPECT_EQ(settings["key"].toString(), "my-secret-key");
		EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), c.saved);
		wizard.reset();
	}
}

TEST_F(StreamPageTest, TheWizardOpensWideEnoughForTheStreamPageForm)
{
	Open();
	wizard->show();
	// Layout and resizing are completed by events, so widths read before this call could be
	// outdated.
	QCoreApplication::processEvents();
	const int opened = wizard->width();
	wizard->setCurrentId(AutoConfig::StreamPage);
	QCoreApplication::processEvents();
	EXPECT_GE(Page()->width(), 692) << "the form's own width";
	EXPECT_EQ(wizard->width(), opened) << "it opens that wide";
	for (const char *name : {"doBandwidthTest", "preferHardware", "useStreamKey"}) {
		auto *box = W<QWidget>(name);
		// A box that is missing or hidden gets no width from the layout, so there is nothing to
		// compare.
		if (!box || box->isHidden())
			continue;
		SCOPED_TRACE(name);
		EXPECT_GE(box->width(), box->sizeHint().width()) << "its text is cut";
	}
}
