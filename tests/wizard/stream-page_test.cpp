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

const char *const kKeyService = "Wizard Key TV";

// What the scripted sign-in of "Wizard Key TV" returns; empty: the sign-in fails or is cancelled.
std::function<std::shared_ptr<Auth>()> &ScriptedLogin()
{
	static std::function<std::shared_ptr<Auth>()> login;
	return login;
}
int loginCalls = 0;

class KeyAccount : public OAuthStreamKey {
public:
	KeyAccount(const std::string &service, const std::string &key)
	    : OAuthStreamKey(Def{service, Type::StreamKeyAccount, false, false})
	{
		streamKey = key;
	}
	bool RetryLogin() override { return false; }
};

void RegisterKeyService()
{
	static const bool done = [] {
		const Auth::Def def = {kKeyService, Auth::Type::StreamKeyAccount, false, false};
		OAuth::RegisterOAuth(
		    def, [] { return std::make_shared<KeyAccount>(kKeyService, ""); },
		    [](QWidget *, const std::string &) -> std::shared_ptr<Auth> {
			    loginCalls++;
			    return ScriptedLogin() ? ScriptedLogin()() : nullptr;
		    },
		    [] {});
		return true;
	}();
	(void)done;
}

} // namespace

struct StreamPageTest : WizardTest {
	void SetUp() override
	{
		WizardTest::SetUp();
		RegisterKeyService();
		ScriptedLogin() = nullptr;
		loginCalls = 0;
		ASSERT_TRUE(standin_service_catalogue_load(kCatalogue));
	}
	void TearDown() override
	{
		browserPanelInterface = nullptr;
		ScriptedLogin() = nullptr;
		main->account.reset();
		WizardTest::TearDown();
	}

	AutoConfigStreamPage *Page() const { return wizard->streamPage; }
	QComboBox *Service() const { return W<QComboBox>("service"); }
	QLineEdit *Key() const { return W<QLineEdit>("key"); }
	void Select(const QString &service)
	{
		const int index = Service()->findText(service, Qt::MatchExactly | Qt::MatchCaseSensitive);
		ASSERT_GE(index, 0) << service.toStdString();
		Service()->setCurrentIndex(index);
	}
	void SelectCustom() { Service()->setCurrentIndex(0); }
	bool Hidden(const char *name) const
	{
		QWidget *widget = W<QWidget>(name);
		EXPECT_NE(widget, nullptr) << name;
		return widget ? widget->isHidden() : true;
	}
	int ServerRow() const
	{
		int row = -1;
		QFormLayout::ItemRole role;
		W<QFormLayout>("streamkeyPageLayout")->getWidgetPosition(W<QWidget>("serverLabel"), &row, &role);
		return row;
	}
	QStringList Items() const
	{
		QStringList items;
		for (int i = 0; i < Service()->count(); i++)
			items << Service()->itemText(i);
		return items;
	}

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
	Service()->setCurrentIndex(Service()->count() - 1);
	Service()->hidePopup();
	EXPECT_EQ(Items(), QStringList({"Custom...", "aardvark cast", "Capped TV", "Dacast", "Nimo TV", "Restream.io",
					"Restream.io - FTL", "Twitch", "Wizard Key TV", "YouTube - HLS",
					"YouTube - RTMP", "YouTube - RTMPS"}));
	EXPECT_EQ(Service()->findData(int(AutoConfigStreamPage::ServiceListEntry::ShowAll)), -1);
	EXPECT_EQ(Service()->currentText(), "Restream.io");
	// The reselection came without signals: the links are those the last service set.
	EXPECT_FALSE(Hidden("moreInfoButton"));
	EXPECT_EQ(W<UrlPushButton>("moreInfoButton")->targetUrl(), QUrl("https://restream.example/info"));
}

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
	EXPECT_EQ(server->count(), 0) << "the custom entry names no service of the catalogue";

	// A custom server at the producer's ingest links to its producer page, once the build names both.
	SetServiceHost(ServiceHost::ProducerIngest, "rtmps://live.producer.example:443");
	SetServiceHost(ServiceHost::ProducerWeb, "https://www.producer.example");
	W<QLineEdit>("customServer")->setText("rtmps://live.producer.example:443/app");
	EXPECT_FALSE(Hidden("streamKeyButton"));
	EXPECT_EQ(W<UrlPushButton>("streamKeyButton")->targetUrl(),
		  QUrl("https://www.producer.example/live/producer?ref=VYN"));
	SetServiceHost(ServiceHost::ProducerIngest, "");
	SetServiceHost(ServiceHost::ProducerWeb, "");
}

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
		wizard->twitchAuto = c.twitchAuto;
		if (c.service)
			Select(c.service);
		else
			SelectCustom();
		W<QCheckBox>("doBandwidthTest")->setChecked(!c.test);
		W<QCheckBox>("doBandwidthTest")->setChecked(c.test);
		EXPECT_EQ(ServerRow(), c.serverRow);
		EXPECT_EQ(!Hidden("serverLabel"), c.serverShown);
		EXPECT_EQ(!Hidden("serverStackedWidget"), c.serverShown);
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
		for (const char *region : {"regionUS", "regionEU", "regionAsia", "regionOther"})
			W<QCheckBox>(region)->setChecked(false);
		wizard->twitchAuto = !c.twitchRegions;
		W<QCheckBox>("doBandwidthTest")->setChecked(c.twitchRegions);
		if (c.service)
			Select(c.service);
		else
			SelectCustom();
		W<QLineEdit>("customServer")->setText(c.customServer);
		Key()->setText(c.key);
		Page()->ServiceChanged();
		if (c.region)
			W<QCheckBox>(c.region)->setChecked(true);
		EXPECT_EQ(Page()->isComplete(), c.complete);
	}

	// The blank address completes the page but reaches the record as an empty server.
	SelectCustom();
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
		Select(c.service);
		W<QCheckBox>("doBandwidthTest")->setChecked(c.test);
		W<QSpinBox>("bitrate")->setValue(c.spin);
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
	Key()->setText(" live key ");
	Select("Twitch");
	wizard->twitchAuto = false;
	W<QCheckBox>("doBandwidthTest")->setChecked(true);
	W<QCheckBox>("regionEU")->setChecked(true);
	W<QComboBox>("server")->setCurrentIndex(1);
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
		answerer.press(c.answer);
		EXPECT_EQ(Page()->validatePage(), c.result);
		ASSERT_FALSE(answerer.seen().isEmpty());
		EXPECT_EQ(answerer.seen().back().title, "Stream warning");
		EXPECT_EQ(wizard->service, AutoConfig::Service::Other);
	}

	// No keeps the wizard on the page.
	wizard->show();
	wizard->next();
	wizard->next();
	ASSERT_EQ(wizard->currentId(), AutoConfig::StreamPage);
	answerer.press(QMessageBox::No);
	wizard->next();
	EXPECT_EQ(wizard->currentId(), AutoConfig::StreamPage);
}
