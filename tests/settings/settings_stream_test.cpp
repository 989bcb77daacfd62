/*
 * Exercises the stream page of the settings dialog: its service and server lists, the protocol it
 * works out, the encoders it offers, what it saves and what it loads back. A test first prepares
 * the engine, the profile and the current service, then opens the dialog, acts on its widgets
 * through helpers of the fixture, and reads the outcome from the widgets, the dialog's fields, the
 * log or the saved file. Preparation has to come before Open(), because the dialog fills its lists
 * and widgets from that state. Answers to message boxes are queued before the action that raises
 * the question, and an empty queue afterwards shows that the question was asked.
 */
#include "settings-fixture.hpp"

#include "harness/log-capture.hpp"
#include "services/auth.hpp"
#include "services/service-addresses.hpp"
#include "shell/url-push-button.hpp"

#include <standin/platform-control.h>
#include <vyn-data.h>
#include <vyn-service.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Kind = VYNBasicSettings::ServiceEntryKind;

// An account of the given service that needs no sign-in.
class StubAccount : public Auth {
public:
	// Passes the service name on in the definition, so a test can pick which service the account
	// belongs to. Saving does nothing and loading reports success, so the account works without
	// stored credentials.
	explicit StubAccount(const std::string &service) : Auth(Def{service, Type::StreamKeyAccount}) {}
	void SaveInternal() override {}
	bool LoadInternal() override { return true; }
};

// Keeps the list order, so one comparison with an expected list checks content, order and length
// together.
QStringList Texts(QComboBox *combo)
{
	QStringList texts;
	for (int i = 0; i < combo->count(); i++)
		texts << combo->itemText(i);
	return texts;
}

// Data that cannot be turned into a string comes out as an empty string, so the result has one
// entry per item and positions still match the combo box.
QStringList Data(QComboBox *combo)
{
	QStringList data;
	for (int i = 0; i < combo->count(); i++)
		data << combo->itemData(i).toString();
	return data;
}

// Building a std::string from a null pointer is undefined, so null becomes a visible marker. A
// missing setting then shows up as a readable mismatch.
std::string Str(const char *text)
{
	return text ? text : "(none)";
}

// With an id alone, the codec and the defaults stay null and only the type is filled in. A test
// that needs an encoder of its own passes the codec too, and that also brings an empty set of
// defaults.
void RegisterEncoder(const char *id, enum vyn_encoder_type type = VYN_ENCODER_VIDEO, const char *codec = nullptr,
		     uint32_t caps = 0)
{
	standin_encoder_type t{};
	t.id = id;
	t.type = type;
	t.codec = codec;
	t.caps = caps;
	if (codec)
		t.defaults_json = "{}";
	standin_register_encoder_type(&t);
}

struct StreamPageTest : SettingsTest {
	void TearDown() override
	{
		// These switches are set through free functions and not through the dialog, so they would
		// outlast the test and change the next one. They are put back before the base class tears
		// down its own part.
		SetServiceHost(ServiceHost::ProducerIngest, "");
		SetServiceHost(ServiceHost::ProducerWeb, "");
		standin_platform_set_macos_at_least_13(false);
		standin_service_fail_create(nullptr);
		SettingsTest::TearDown();
	}

	// Has side effects: it names the profile directory in the global configuration and creates the
	// folder, but not the file itself. A test can therefore call it before saving, to have a place
	// to write to, or afterwards, to check that no file was written.
	QString ServiceFile()
	{
		config_set_string(global, "Basic", "ProfileDir", "Untitled");
		char path[512];
		EXPECT_GT(main->GetProfilePath(path, sizeof(path), "service.json"), 0);
		QDir().mkpath(QFileInfo(QString::fromUtf8(path)).path());
		return QString::fromUtf8(path);
	}

	// The saved file's type and settings.
	VYNData SavedFile(std::string &type)
	{
		VYNData data = Adopt(vyn_data_create_from_json_file(ServiceFile().toUtf8().constData()));
		EXPECT_TRUE(data);
		// When the file cannot be read, the type comes back empty and the returned data is null,
		// so the caller has to test the result before reading settings from it.
		type = data ? Str(vyn_data_get_string(data, "type")) : "";
		return data ? VYNData(Adopt(vyn_data_get_obj(data, "settings"))) : VYNData();
	}

	// Puts a service in place without going through the dialog, as if it had been chosen earlier.
	// Call it before Open() so that the page loads it. The assertion inside ends only this helper,
	// not the calling test.
	void UseService(const char *type, const char *json)
	{
		VYNData settings = Adopt(vyn_data_create_from_json(json));
		VYNService service = Adopt(vyn_service_create(type, "default_service", settings, nullptr));
		ASSERT_TRUE(service);
		main->SetService(service);
	}

	// Selects an entry, from the full list when the short one lacks it.
	void Select(const QString &text)
	{
		// Expands the list only if the entry is missing and the last item is the one that shows
		// everything. Once the full list is up that item is gone, so the lookup cannot expand a
		// second time.
		if (Form().service->findText(text) == -1 &&
		    Form().service->itemData(Form().service->count() - 1) == Kind::ShowAll)
			SelectShowAll();
		const int index = Form().service->findText(text);
		ASSERT_NE(index, -1) << text.toStdString();
		// The combo box signals a change only when the index differs. Selecting the entry that is
		// already current sets off no reaction by itself.
		Form().service->setCurrentIndex(index);
		Settle();
	}

	void SelectShowAll()
	{
		// Takes the last position on trust, so the caller must know that the short list is
		// showing. On the full list this would pick WHIP.
		Form().service->setCurrentIndex(Form().service->count() - 1);
		Settle();
	}

	// Puts the dialog on the entry without running the page's reactions, for list checks.
	void Place(const QString &text, const QString &protocol)
	{
		QComboBox *service = Form().service;
		// The former blocking state is kept and restored instead of simply being switched off, so
		// an outer block would survive. With signals blocked, the page does not work out the
		// protocol, which is why it is assigned by hand below.
		const bool blocked = service->blockSignals(true);
		service->setCurrentIndex(service->findText(text));
		service->blockSignals(blocked);
		dialog->streamProtocol = protocol;
	}
};

// Only the encoders a test registers itself, besides the engine's three defaults.
inline void KeepOnlyTheDefaultEncoders()
{
	// What remains is one video encoder, vyn_x264, and two audio encoders, ffmpeg_aac and
	// ffmpeg_opus. The exact list lengths in the encoder test rest on this.
	for (const char *id : {"vyn_x265", "ffmpeg_svt_av1", "ffmpeg_aom_av1", "ffmpeg_flac", "ffmpeg_alac",
			       "ffmpeg_pcm_s16le", "ffmpeg_pcm_s24le", "ffmpeg_pcm_f32le"})
		standin_unregister_encoder_type(id);
}

} // namespace

TEST_F(StreamPageTest, ServiceListKeepsCustomFirstAndShowAllLastAndReselectsTheService)
{
	UseService("rtmp_common",
		   R"({"service": "YouTube - RTMPS", "server": "rtmps://a.rtmps.youtube.example:443/live2"})");
	Open();
	QComboBox *service = Form().service;
	const QStringList shortList = {"Custom...",     "Twitch",      "YouTube - RTMP", "YouTube - RTMPS",
				       "YouTube - HLS", "Restream.io", "WHIP",           "Show All..."};
	EXPECT_EQ(Texts(service), shortList);
	// Each item carries its kind as data, so code can tell the entries apart without comparing
	// their texts.
	EXPECT_EQ(service->itemData(0).toInt(), int(Kind::Custom));
	EXPECT_EQ(service->itemData(1).toInt(), int(Kind::ListedService));
	EXPECT_EQ(service->itemData(6).toInt(), int(Kind::Whip));
	EXPECT_EQ(service->itemData(7).toInt(), int(Kind::ShowAll));
	EXPECT_EQ(service->currentText(), "YouTube - RTMPS");
	// The accepted index is a position in the list as shown: Custom is 0, Twitch 1, YouTube - RTMP
	// 2 and YouTube - RTMPS 3.
	EXPECT_EQ(dialog->acceptedServiceIndex, 3);

	SelectShowAll();
	// The listed services are sorted without regard to case, which puts "angelthump" before
	// "Boxcast". Custom stays first, WHIP comes last and the entry for showing everything is gone.
	const QStringList fullList = {"Custom...",
				      "angelthump",
				      "Boxcast",
				      "CodecCast",
				      "Dacast",
				      "Nimo TV",
				      "Restream.io",
				      "Restream.io - FTL",
				      "Restream.io - RTMP",
				      "Twitch",
				      "YouTube - HLS",
				      "YouTube - RTMP",
				      "YouTube - RTMPS",
				      "WHIP"};
	EXPECT_EQ(Texts(service), fullList);
	// Expanding moves the service from position 3 to position 12, so the selection must be carried
	// over by name and not by index.
	EXPECT_EQ(service->currentText(), "YouTube - RTMPS");

	// Without a WHIP output the engine cannot stream there.
	dialog.reset();
	// The old dialog is closed first, since the list is built when a dialog opens and the missing
	// output can only show in a new one.
	standin_unregister_output_type("whip_output");
	Open();
	EXPECT_EQ(Form().service->findText("WHIP"), -1);
	EXPECT_EQ(Texts(Form().service).last(), "Show All...");
}

TEST_F(StreamPageTest, ServersLinksAndLabelsFollowTheEntryKind)
{
	SetServiceHost(ServiceHost::ProducerIngest, "rtmps://live.producer.example:443");
	SetServiceHost(ServiceHost::ProducerWeb, "https://www.producer.example/");
	Open();
	auto &f = Form();
	// WHIP takes only Opus and a custom RTMP server only AAC: each switch asks once.
	answerer.press(QMessageBox::Yes).press(QMessageBox::Yes);
	// A null moreInfo means that its button is hidden, as with keyLink. A null keyLabel means that
	// the key, user name and password labels carry a help icon and a tooltip instead of plain
	// text.
	struct Case {
		const char *entry;
		const char *customServer;
		QStringList servers;
		const char *keyLink; // null: button hidden
		const char *moreInfo;
		const char *keyLabel;
		bool serverPage;
	};
	// The rows share one dialog and each starts from the state the row before left behind. Their
	// order decides when the codec questions come: one on entering WHIP, one on leaving it for the
	// custom RTMP server.
	const std::vector<Case> cases = {
	    {"Twitch",
	     "",
	     {"Auto (Recommended)", "US West: Seattle, WA", "US East: New York, NY", "US Central: Dallas, TX",
	      "EU: Frankfurt, DE", "Asia: Tokyo, JP", "South America: Sao Paulo, BR"},
	     "https://twitch.example/dashboard/settings/stream",
	     "https://help.twitch.example/streaming",
	     "Stream Key",
	     false},
	    {"YouTube - RTMPS",
	     "",
	     {"Primary YouTube ingest server"},
	     "https://studio.youtube.example/live",
	     nullptr,
	     "Stream Key",
	     false},
	    {"Dacast", "", {"Default"}, nullptr, nullptr, "Encoder Key", false},
	    {"WHIP", "", {}, nullptr, nullptr, "Bearer Token", true},
	    {"Custom...", "rtmp://own.example/app", {}, nullptr, nullptr, nullptr, true},
	    {"Custom...",
	     "rtmps://live.producer.example:443/rtmp/",
	     {},
	     "https://www.producer.example/live/producer?ref=VYN",
	     nullptr,
	     nullptr,
	     true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.entry + std::string(" ") + c.customServer);
		// The address is filled in before the entry is chosen, so the custom page finds it on
		// arrival. In the last row Custom is already selected, so the change of text alone has to
		// bring up the new key link.
		f.customServer->setText(c.customServer);
		Select(c.entry);
		Settle();
		EXPECT_EQ(Texts(f.server), c.servers);
		// isHidden() reads the widget's own state. isVisible() would also be false while a parent
		// is not shown, and so could not tell a hidden button from a covered one.
		EXPECT_EQ(f.getStreamKeyButton->isHidden(), c.keyLink == nullptr);
		if (c.keyLink) {
			EXPECT_EQ(f.getStreamKeyButton->targetUrl(), QUrl(c.keyLink));
		}
		EXPECT_EQ(f.moreInfoButton->isHidden(), c.moreInfo == nullptr);
		if (c.moreInfo) {
			EXPECT_EQ(f.moreInfoButton->targetUrl(), QUrl(c.moreInfo));
		}
		// Page 0 holds the server list and page 1 the free text field. The rows that use page 1
		// therefore expect an empty list.
		EXPECT_EQ(f.serverStackedWidget->currentIndex(), c.serverPage ? 1 : 0);
		const bool custom = std::string(c.entry) == "Custom...";
		EXPECT_EQ(f.useAuth->isHidden(), !custom);
		if (c.keyLabel) {
			EXPECT_EQ(f.streamKeyLabel->text(), c.keyLabel);
			EXPECT_TRUE(f.streamKeyLabel->toolTip().isEmpty());
		} else {
			for (QLabel *label : {f.streamKeyLabel, f.authUsernameLabel, f.authPwLabel}) {
				EXPECT_TRUE(label->text().startsWith("<html>"));
				EXPECT_TRUE(label->text().contains(":/res/images/help.svg"));
				EXPECT_FALSE(label->toolTip().isEmpty());
			}
		}
	}
	// The server list holds the addresses as data.
	Select("Twitch");
	// Position 0 is the automatic choice, so position 1 is the first real server, the one in
	// Seattle.
	EXPECT_EQ(f.server->itemData(1).toString(), "rtmp://sea.twitch.example/app");
	EXPECT_EQ(answerer.pending(), 0);
}

TEST_F(StreamPageTest, ProtocolOfACustomServerIsReadFromItsPrefix)
{
	struct Case {
		const char *server;
		bool rtmpsRegistered;
		const char *protocol;
	};
	const std::vector<Case> cases = {
	    {"rtmps://ingest.example/app", true, "RTMPS"}, {"rtmps://ingest.example/app", false, "RTMP"},
	    {"RTMPS://ingest.example/app", true, "RTMP"},  {" srt://ingest.example:9000", true, "RTMP"},
	    {"srt://ingest.example:9000", true, "SRT"},    {"rist://ingest.example:5000", true, "RIST"},
	    {"ftl://ingest.example", true, "FTL"},         {"", true, "RTMP"},
	    {"rtmp://ingest.example/app", true, "RTMP"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.server) + (c.rtmpsRegistered ? "" : " without RTMPS"));
		// Each row starts from a fresh engine, so an output changed by one row cannot reach the
		// next. The service catalogue has to be loaded again after the reset, before the dialog
		// builds its list.
		standin_reset();
		ASSERT_TRUE(standin_service_catalogue_load(nullptr));
		if (!c.rtmpsRegistered) {
			// Registers the output with RTMP as its only protocol, which leaves nothing that can
			// carry RTMPS.
			standin_output_type rtmp{};
			rtmp.id = "rtmp_output";
			rtmp.flags = VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED | VYN_OUTPUT_SERVICE;
			rtmp.protocols = "RTMP";
			standin_register_output_type(&rtmp);
		}
		dialog.reset();
		Open();
		Select("Custom...");
		Form().customServer->setText(c.server);
		Settle();
		EXPECT_EQ(dialog->streamProtocol, c.protocol);
	}

	// A listed service answers with its own protocol.
	Select("YouTube - HLS");
	EXPECT_EQ(dialog->streamProtocol, "HLS");
	Select("Twitch");
	EXPECT_EQ(dialog->streamProtocol, "RTMP");
}

TEST_F(StreamPageTest, SavingEachKindWritesItsSettingsAndLoadingRestoresThePage)
{
	// Asked for before the first dialog opens, so that the profile directory is named and its
	// folder exists when the first row saves.
	const QString file = ServiceFile();
	// Starts recording before the first save and lives until the end, so the search for secrets
	// below covers every row, loading as well as saving.
	LogCapture log;

	// Each edit acts as the user would on a freshly opened dialog. The questions field says how
	// many codec questions that edit raises, and so how many answers must be queued.
	struct Case {
		const char *name;
		std::function<void(Ui::VYNBasicSettings &)> edit;
		const char *type;
		std::map<std::string, std::string> strings; // expected string settings
		std::vector<std::string> absent;
		bool useAuth;
		int questions;
	};
	const std::vector<Case> cases = {
	    {"listed service",
	     [](Ui::VYNBasicSettings &f) {
		     f.service->setCurrentIndex(f.service->findText("Twitch"));
		     // Index 2 is New York, after the automatic choice and Seattle, which gives the jfk
		     // address expected below.
		     f.server->setCurrentIndex(2);
		     f.bandwidthTestEnable->setChecked(true); // no Twitch account: no bandwidth test
		     f.key->setText("live_listed_secret");
	     },
	     "rtmp_common",
	     {{"service", "Twitch"},
	      {"protocol", "RTMP"},
	      {"server", "rtmp://jfk.twitch.example/app"},
	      {"key", "live_listed_secret"}},
	     {"bearer_token", "username", "password"},
	     false,
	     0},
	    {"custom server with authentication",
	     [](Ui::VYNBasicSettings &f) {
		     f.service->setCurrentIndex(0);
		     // The surrounding spaces are part of the case: the saved address is expected without
		     // them.
		     f.customServer->setText("  srt://own.example:9000  ");
		     f.key->setText("custom_key_secret");
		     f.useAuth->setChecked(true);
		     f.authUsername->setText("streamer");
		     f.authPw->setText("custom_password_secret");
	     },
	     "rtmp_custom",
	     {{"server", "srt://own.example:9000"},
	      {"key", "custom_key_secret"},
	      {"username", "streamer"},
	      {"password", "custom_password_secret"}},
	     {"service", "bearer_token"},
	     true,
	     0},
	    {"custom server without authentication",
	     [](Ui::VYNBasicSettings &f) {
		     f.service->setCurrentIndex(0);
		     f.customServer->setText("rtmp://own.example/app");
		     f.key->setText("custom_key_secret");
		     // User name and password are typed in although authentication is then switched off.
		     // The save must go by the checkbox and leave both out, even though the fields are
		     // filled. The dialog also opens on the service saved by the row before, which did
		     // have credentials.
		     f.authUsername->setText("streamer");
		     f.authPw->setText("custom_password_secret");
		     f.useAuth->setChecked(false);
	     },
	     "rtmp_custom",
	     {{"server", "rtmp://own.example/app"}, {"key", "custom_key_secret"}},
	     {"username", "password", "service"},
	     false,
	     0},
	    {"WHIP endpoint",
	     [](Ui::VYNBasicSettings &f) {
		     f.service->setCurrentIndex(f.service->findText("WHIP"));
		     f.customServer->setText("https://whip.example/endpoint");
		     f.key->setText("whip_bearer_secret");
	     },
	     "whip_custom",
	     {{"server", "https://whip.example/endpoint"}, {"service", "WHIP"}, {"bearer_token", "whip_bearer_secret"}},
	     {"key", "username", "password"},
	     false,
	     1},
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Open();
		// The codec question (WHIP takes no AAC) is answered Yes.
		for (int i = 0; i < c.questions; i++)
			answerer.press(QMessageBox::Yes);
		c.edit(Form());
		Settle();
		// Stops here if the edits went unnoticed. Otherwise the checks below could be comparing a
		// file that an earlier row had written.
		ASSERT_TRUE(dialog->stream1Modified);
		Form().buttonBox->button(QDialogButtonBox::Ok)->click();
		Settle();
		EXPECT_EQ(answerer.pending(), 0);

		EXPECT_EQ(Str(vyn_service_get_name(main->GetService())), "default_service");
		std::string type;
		VYNData saved = SavedFile(type);
		ASSERT_TRUE(saved);
		EXPECT_EQ(type, c.type);
		for (const auto &[key, value] : c.strings)
			EXPECT_EQ(Str(vyn_data_get_string(saved, key.c_str())), value) << key;
		// Asks whether the key is present at all, which is stricter than checking for an empty
		// value: leftovers from another kind of service must not be written.
		for (const std::string &key : c.absent)
			EXPECT_FALSE(vyn_data_has_user_value(saved, key.c_str())) << key;
		EXPECT_FALSE(vyn_data_get_bool(saved, "bwtest"));
		if (std::string(c.type) != "rtmp_common") {
			EXPECT_EQ(vyn_data_get_bool(saved, "use_auth"), c.useAuth);
		}

		struct stat st {};
		ASSERT_EQ(::stat(file.toUtf8().constData(), &st), 0);
		// The mask drops the file type bits and keeps the permission bits. The file holds the
		// stream key as plain text, so only its owner may read or write it.
		EXPECT_EQ(st.st_mode & 07777, 0600u);

		// A new dialog shows what was saved, the secrets masked.
		dialog.reset();
		Open();
		auto &f = Form();
		// One input field serves both kinds of secret. WHIP stores it as bearer_token and the
		// others as key, so the expected value is taken from whichever the row has.
		EXPECT_EQ(f.key->text().toStdString(),
			  c.strings.count("key") ? c.strings.at("key") : c.strings.at("bearer_token"));
		EXPECT_EQ(f.key->echoMode(), QLineEdit::Password);
		if (std::string(c.type) == "rtmp_common") {
			EXPECT_EQ(f.service->currentText(), "Twitch");
			EXPECT_EQ(f.server->currentData().toString(), "rtmp://jfk.twitch.example/app");
		} else {
			EXPECT_EQ(f.customServer->text().toStdString(), c.strings.at("server"));
			EXPECT_EQ(f.service->currentIndex(),
				  std::string(c.type) == "rtmp_custom" ? 0 : f.service->findText("WHIP"));
		}
		if (std::string(c.type) == "rtmp_custom") {
			EXPECT_EQ(f.useAuth->isChecked(), c.useAuth);
			EXPECT_EQ(f.authPw->text().isEmpty(), !c.useAuth);
			EXPECT_EQ(f.authPw->echoMode(), QLineEdit::Password);
		}
		// Loading fills the same widgets a user would edit. That must not count as a change, or
		// merely opening the dialog would mark the page as modified.
		EXPECT_FALSE(dialog->stream1Modified);
		dialog.reset();
	}

	for (const char *secret :
	     {"live_listed_secret", "custom_key_secret", "custom_password_secret", "whip_bearer_secret"})
		EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST_F(StreamPageTest, BandwidthTestAndAddOnChoiceNeedATwitchAccount)
{
	struct Case {
		const char *name;
		bool account;
		bool hadChoice;
		int choice;
		bool bwtest;
		bool reload;
	};
	// A reload is due only when an earlier choice existed and differs from the new one: 1 to 2
	// asks for it, while 1 to 1 and no choice to 3 do not. Without an account the add-on choice is
	// ignored.
	const std::vector<Case> cases = {
	    {"no account", false, true, 2, false, false},
	    {"account, add-on changed", true, true, 2, true, true},
	    {"account, same add-on", true, true, 1, true, false},
	    {"account, first add-on choice", true, false, 3, true, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Removes what the previous row stored, since a row without an earlier choice must find no
		// value at all.
		config_remove_value(profile, "Twitch", "AddonChoice");
		if (c.hadChoice)
			config_set_int(profile, "Twitch", "AddonChoice", 1);
		main->SetAccount(c.account ? std::make_shared<StubAccount>("Twitch") : nullptr);
		UseService("rtmp_common", R"({"service": "Twitch", "server": "auto", "key": "k"})");
		Open();
		EXPECT_EQ(dialog->streamAuth != nullptr, c.account);
		// The box is ticked in every row, so the false result in the first row can come only from
		// the missing account.
		Form().bandwidthTestEnable->setChecked(true);
		Form().twitchAddonDropdown->setCurrentIndex(c.choice);
		dialog->SaveStream1Settings();

		VYNData settings = Adopt(vyn_service_get_settings(main->GetService()));
		EXPECT_EQ(vyn_data_get_bool(settings, "bwtest"), c.bwtest);
		EXPECT_EQ(dialog->accountReloadPending, c.reload);
		if (c.account) {
			EXPECT_EQ(config_get_int(profile, "Twitch", "AddonChoice"), c.choice);
		} else {
			// The dropdown stood at 2, yet the stored 1 has to survive, because the choice is
			// written only with an account.
			EXPECT_EQ(config_get_int(profile, "Twitch", "AddonChoice"), 1);
		}
		EXPECT_EQ(main->Account() != nullptr, c.account);
		dialog.reset();
	}
	main->SetAccount(nullptr);
}

TEST_F(StreamPageTest, AnUnknownSavedServiceOrServerIsKeptAndSelected)
{
	UseService("rtmp_common", R"({"service": "Gone TV", "server": "rtmp://gone.example/live", "key": "k"})");
	Open();
	// The unknown service is inserted right after Custom, at position 1, and selected there. Its
	// server goes to the top of the server list with the address as both text and data. Saving
	// again therefore does not silently move the user to another service.
	EXPECT_EQ(Form().service->currentIndex(), 1);
	EXPECT_EQ(Form().service->currentText(), "Gone TV");
	EXPECT_EQ(Form().server->currentIndex(), 0);
	EXPECT_EQ(Form().server->currentData().toString(), "rtmp://gone.example/live");
	EXPECT_EQ(Form().server->currentText(), "rtmp://gone.example/live");

	// A known service with a server it no longer lists keeps the server.
	dialog.reset();
	UseService("rtmp_common", R"({"service": "Twitch", "server": "rtmp://old.twitch.example/app"})");
	Open();
	EXPECT_EQ(Form().service->currentText(), "Twitch");
	EXPECT_EQ(Form().server->currentData().toString(), "rtmp://old.twitch.example/app");
	// Seven listed servers plus the old one that was kept.
	EXPECT_EQ(Form().server->count(), 8);

	// An empty name selects the first listed service without inserting one.
	dialog.reset();
	UseService("rtmp_common", "{}");
	Open();
	EXPECT_EQ(Form().service->currentIndex(), 1);
	EXPECT_EQ(Form().service->currentText(), "Twitch");
}

TEST_F(StreamPageTest, ARefusedServiceKeepsTheOldOneAndSaysSo)
{
	UseService("rtmp_common", R"({"service": "Twitch", "server": "auto", "key": "old_key_secret"})");
	// Kept only to compare identity: after the refused save, the very same service object must
	// still be in place.
	vyn_service_t *before = main->GetService();
	LogCapture log;
	Open();
	Form().service->setCurrentIndex(0);
	Form().customServer->setText("rtmp://own.example/app");
	Form().key->setText("new_key_secret");
	// Set only after the first service exists and the dialog is open, so the failure hits just the
	// replacement made while saving. TearDown() lifts it again.
	standin_service_fail_create("rtmp_custom");
	answerer.pressRole(QMessageBox::AcceptRole);
	dialog->SaveStream1Settings();
	Settle();

	EXPECT_EQ(main->GetService(), before);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Stream Settings Not Saved");
	EXPECT_TRUE(log.contains("Stream settings were not saved", LOG_WARNING));
	// Both the old and the new key contain this word, so one search covers the two.
	EXPECT_FALSE(log.contains("secret"));
	EXPECT_FALSE(QFileInfo::exists(ServiceFile()));
}

TEST_F(StreamPageTest, ShowRevealsTheKeyAndThePasswordUntilAskedAgain)
{
	Open();
	auto &f = Form();
	struct Field {
		QLineEdit *edit;
		QPushButton *button;
		void (VYNBasicSettings::*click)();
	};
	// The stream key and the password each have their own button. Two clicks on each check the way
	// there and back, with the button's text following the state.
	for (const Field &field : {Field{f.key, f.show, nullptr}, Field{f.authPw, f.authPwShow, nullptr}}) {
		SCOPED_TRACE(field.edit->objectName().toStdString());
		EXPECT_EQ(field.edit->echoMode(), QLineEdit::Password);
		field.button->click();
		EXPECT_EQ(field.edit->echoMode(), QLineEdit::Normal);
		EXPECT_EQ(field.button->text(), "Hide");
		field.button->click();
		EXPECT_EQ(field.edit->echoMode(), QLineEdit::Password);
		EXPECT_EQ(field.button->text(), "Show");
	}
}

namespace {

// Hardware encoders of the engine's own rows, plus a deprecated and an internal video encoder.
void RegisterHardwareEncoders()
{
	for (const char *id : {"ffmpeg_nvenc", "ffmpeg_hevc_nvenc", "kuv_av1_nvenc", "h264_texture_amf",
			       "h265_texture_amf", "av1_texture_amf", "com.apple.videotoolbox.videoencoder.ave.avc",
			       "com.apple.videotoolbox.videoencoder.ave.hevc"})
		RegisterEncoder(id);
	// Both extra encoders use h264, a codec the services accept. Their flag is then the only
	// reason for them to be left out of the lists.
	RegisterEncoder("old_h264", VYN_ENCODER_VIDEO, "h264", VYN_ENCODER_CAP_DEPRECATED);
	RegisterEncoder("helper_h264", VYN_ENCODER_VIDEO, "h264", VYN_ENCODER_CAP_INTERNAL);
}

} // namespace

TEST_F(StreamPageTest, StreamEncodersFollowTheServiceElseTheProtocolsOutput)
{
	KeepOnlyTheDefaultEncoders();
	RegisterHardwareEncoders();
	// Eight hardware encoders plus vyn_x264 make nine. The recording list must offer them whatever
	// the service, so it has ten items with its "none" entry.
	const QStringList everyVideo = {"ffmpeg_nvenc",
					"ffmpeg_hevc_nvenc",
					"kuv_av1_nvenc",
					"h264_texture_amf",
					"h265_texture_amf",
					"av1_texture_amf",
					"com.apple.videotoolbox.videoencoder.ave.avc",
					"com.apple.videotoolbox.videoencoder.ave.hevc",
					"vyn_x264"};
	struct Case {
		const char *entry;
		const char *protocol;
		bool macos13;
		QStringList simpleVideo;
		QStringList simpleAudio;
		QStringList advVideo; // sorted by display name, which is the id for the engine rows
		QStringList advAudio;
	};
	// The Apple entries of the simple list depend on the macOS flag, while the advanced list shows
	// those encoders either way. x264 leads the simple list in every row, even for CodecCast,
	// whose advanced list has no H.264 encoder.
	const std::vector<Case> cases = {
	    // The service's own lists.
	    {"YouTube - HLS",
	     "HLS",
	     false,
	     {"x264", "nvenc", "amd_hevc", "nvenc_hevc", "amd"},
	     {"aac"},
	     {"com.apple.videotoolbox.videoencoder.ave.avc", "com.apple.videotoolbox.videoencoder.ave.hevc",
	      "ffmpeg_hevc_nvenc", "ffmpeg_nvenc", "h264_texture_amf", "h265_texture_amf", "vyn_x264"},
	     {"ffmpeg_aac"}},
	    {"CodecCast",
	     "SRT",
	     true,
	     {"x264", "nvenc_av1", "amd_hevc", "nvenc_hevc", "amd_av1", "apple_hevc"},
	     {"opus"},
	     {"av1_texture_amf", "com.apple.videotoolbox.videoencoder.ave.hevc", "ffmpeg_hevc_nvenc",
	      "h265_texture_amf", "kuv_av1_nvenc"},
	     {"ffmpeg_opus"}},
	    // No service lists: those of the protocol's output type.
	    {"Twitch",
	     "RTMP",
	     true,
	     {"x264", "nvenc", "nvenc_av1", "amd_hevc", "nvenc_hevc", "amd", "amd_av1", "apple_h264", "apple_hevc"},
	     {"aac"},
	     {},
	     {"ffmpeg_aac"}},
	    {"Custom...",
	     "SRT",
	     false,
	     {"x264", "nvenc", "nvenc_av1", "amd_hevc", "nvenc_hevc", "amd", "amd_av1"},
	     {"aac", "opus"},
	     {},
	     {"ffmpeg_aac", "ffmpeg_opus"}},
	    // A protocol without an output type limits nothing.
	    {"Custom...",
	     "FTL",
	     false,
	     {"x264", "nvenc", "nvenc_av1", "amd_hevc", "nvenc_hevc", "amd", "amd_av1"},
	     {"aac", "opus"},
	     {},
	     {"ffmpeg_aac", "ffmpeg_opus"}},
	};
	Open();
	auto &f = Form();
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.entry) + " " + c.protocol);
		// The flag and the selected entry must be in place before ResetEncoders(), which rebuilds
		// the lists from them.
		standin_platform_set_macos_at_least_13(c.macos13);
		if (f.service->findText(c.entry) == -1)
			SelectShowAll();
		Place(c.entry, c.protocol);
		dialog->ResetEncoders(false);
		EXPECT_EQ(Data(f.simpleOutStrEncoder), c.simpleVideo);
		EXPECT_EQ(Data(f.simpleOutStrAEncoder), c.simpleAudio);
		QStringList advVideo = c.advVideo;
		// An empty expectation stands for no limit, meaning every registered video encoder that is
		// not hidden.
		if (advVideo.isEmpty()) {
			advVideo = everyVideo;
			advVideo.sort();
			// The display name of the software encoder sorts it last but one.
			advVideo.removeAll("vyn_x264");
			advVideo.insert(advVideo.indexOf("ffmpeg_hevc_nvenc"), "vyn_x264");
		}
		QStringList shown;
		for (int i = 0; i < f.advOutEncoder->count(); i++)
			shown << f.advOutEncoder->itemData(i).toString();
		EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(advVideo.begin(), advVideo.end()));
		EXPECT_EQ(f.advOutAEncoder->count(), c.advAudio.size());
		for (const QString &audio : c.advAudio)
			EXPECT_NE(f.advOutAEncoder->findData(audio), -1) << audio.toStdString();

		// The recording lists are never limited by the service, hidden encoders never shown.
		EXPECT_EQ(f.advOutRecEncoder->itemData(0).toString(), "none");
		EXPECT_EQ(f.advOutRecEncoder->count(), 1 + everyVideo.size());
		for (const QString &video : everyVideo)
			EXPECT_NE(f.advOutRecEncoder->findData(video), -1) << video.toStdString();
		EXPECT_EQ(f.advOutRecAEncoder->itemData(0).toString(), "none");
		// The "none" entry, AAC and Opus, even for services that accept just one of the two.
		EXPECT_EQ(f.advOutRecAEncoder->count(), 3);
		for (QComboBox *combo : {f.advOutEncoder, f.advOutRecEncoder}) {
			EXPECT_EQ(combo->findData("old_h264"), -1);
			EXPECT_EQ(combo->findData("helper_h264"), -1);
		}
		// Sorted by text.
		for (QComboBox *combo : {f.advOutEncoder, f.advOutAEncoder})
			for (int i = 1; i < combo->count(); i++)
				EXPECT_LE(combo->itemText(i - 1), combo->itemText(i));
	}
}

TEST_F(StreamPageTest, ARememberedEncoderTheServiceLacksFallsBackOnceAndMarksTheOutputPage)
{
	// Wide names no codecs and so accepts the HEVC encoder chosen below, while Plain takes only
	// H.264 and AAC. Going from Wide to Plain is what forces the fallback.
	ASSERT_TRUE(standin_service_catalogue_load(R"({"services": [
	 {"name": "Plain", "common": true, "protocol": "RTMP", "video_codecs": ["h264"], "audio_codecs": ["aac"],
	  "servers": [{"name": "Default", "url": "rtmp://plain.example/live"}]},
	 {"name": "Wide", "common": true, "protocol": "RTMP",
	  "servers": [{"name": "Default", "url": "rtmp://wide.example/live"}]}]})"));
	UseService("rtmp_common", R"({"service": "Wide", "server": "rtmp://wide.example/live"})");

	struct Case {
		const char *name;
		bool nvencRegistered;
		const char *expected; // null: nothing selected
	};
	for (const Case &c : {Case{"fallback offered", true, "nvenc"}, Case{"fallback missing", false, nullptr}}) {
		SCOPED_TRACE(c.name);
		// Removed first because the round before may have registered it. The dialog is closed
		// without saving, so each round opens on Wide again.
		standin_unregister_encoder_type("ffmpeg_nvenc");
		RegisterEncoder("ffmpeg_hevc_nvenc");
		if (c.nvencRegistered)
			RegisterEncoder("ffmpeg_nvenc");
		Open();
		auto &f = Form();
		f.simpleOutStrEncoder->setCurrentIndex(f.simpleOutStrEncoder->findData("nvenc_hevc"));
		f.simpleOutStrAEncoder->setCurrentIndex(f.simpleOutStrAEncoder->findData("aac"));
		// Choosing the encoders above already marked the widget and the page. Clearing both makes
		// the checks at the end speak only for the change of service.
		f.simpleOutStrEncoder->setProperty("changed", false);
		dialog->ClearPageFlags();

		// The list of seen questions grows over both rounds, so the check counts from where this
		// round began.
		const auto questionsBefore = answerer.seen().size();
		answerer.press(QMessageBox::Yes);
		Select("Plain");
		EXPECT_EQ(answerer.pending(), 0);
		ASSERT_EQ(answerer.seen().size(), questionsBefore + 1);
		// The question names the current and the fallback encoders.
		const QString question = answerer.seen().last().text;
		EXPECT_TRUE(question.contains("Hardware (NVENC, HEVC)"));
		EXPECT_EQ(question.contains("Hardware (NVENC, H.264)"), c.nvencRegistered);
		if (c.expected) {
			EXPECT_EQ(f.simpleOutStrEncoder->currentData().toString(), c.expected);
		} else {
			// The fallback for nvenc_hevc is nvenc. If that is not registered either, nothing is
			// selected, rather than some other encoder being picked.
			EXPECT_EQ(f.simpleOutStrEncoder->currentIndex(), -1);
		}
		EXPECT_TRUE(f.simpleOutStrEncoder->property("changed").toBool());
		EXPECT_TRUE(dialog->outputsModified);
		EXPECT_EQ(dialog->acceptedServiceIndex, f.service->currentIndex());
		dialog.reset();
	}
}

TEST_F(StreamPageTest, FallbackMapsNameTheEncoderToUseInstead)
{
	struct Case {
		void (*map)(const QString &, QString &);
		const char *in;
		const char *out;
	};
	// HEVC and AV1 encoders map to the H.264 one of the same family. A name without such a rule
	// ends at the software encoder, which includes "nvenc" itself and, since case matters,
	// "NVENC_HEVC". For audio, AAC and Opus replace each other.
	const std::vector<Case> cases = {
	    {SimpleFallbackEncoder, "nvenc_hevc", "nvenc"},
	    {SimpleFallbackEncoder, "nvenc_av1", "nvenc"},
	    {SimpleFallbackEncoder, "amd_hevc", "amd"},
	    {SimpleFallbackEncoder, "amd_av1", "amd"},
	    {SimpleFallbackEncoder, "apple_hevc", "apple_h264"},
	    {SimpleFallbackEncoder, "qsv_av1", "qsv"},
	    {SimpleFallbackEncoder, "nvenc", "x264"},
	    {SimpleFallbackEncoder, "NVENC_HEVC", "x264"},
	    {AdvFallbackEncoder, "kuv_hevc_nvenc", "kuv_nvenc"},
	    {AdvFallbackEncoder, "kuv_av1_nvenc", "kuv_nvenc"},
	    {AdvFallbackEncoder, "h265_texture_amf", "h264_texture_amf"},
	    {AdvFallbackEncoder, "av1_texture_amf", "h264_texture_amf"},
	    {AdvFallbackEncoder, "com.apple.videotoolbox.videoencoder.ave.hevc",
	     "com.apple.videotoolbox.videoencoder.ave.avc"},
	    {AdvFallbackEncoder, "vyn_qsv11_av1", "vyn_qsv11"},
	    {AdvFallbackEncoder, "ffmpeg_nvenc", "vyn_x264"},
	    {AdvFallbackAudioEncoder, "ffmpeg_aac", "ffmpeg_opus"},
	    {AdvFallbackAudioEncoder, "ffmpeg_opus", "ffmpeg_aac"},
	};
	for (const Case &c : cases) {
		QString out;
		c.map(c.in, out);
		EXPECT_EQ(out, c.out) << c.in;
	}
	// The AAC fallback prefers the platform's encoders.
	QString out;
	// Registered only after the table has run, because its Opus row expects ffmpeg_aac. From here
	// libfdk_aac wins over that one, and CoreAudio_AAC wins over both.
	RegisterEncoder("libfdk_aac");
	AdvFallbackAudioEncoder("ffmpeg_opus", out);
	EXPECT_EQ(out, "libfdk_aac");
	RegisterEncoder("CoreAudio_AAC");
	AdvFallbackAudioEncoder("ffmpeg_opus", out);
	EXPECT_EQ(out, "CoreAudio_AAC");
}

TEST_F(StreamPageTest, AnsweringNoToTheCodecQuestionPutsThePreviousChoiceBack)
{
	UseService("rtmp_common", R"({"service": "Twitch", "server": "auto"})");
	Open();
	auto &f = Form();
	const int twitch = f.service->currentIndex();

	// A listed service: the previous service index comes back.
	SelectShowAll();
	// Expanding the list moves Twitch from position 1 to position 9, so the index to come back to
	// is read again from the full list.
	const int twitchInFullList = f.service->findText("Twitch");
	answerer.press(QMessageBox::No);
	Select("CodecCast");
	Settle();
	ASSERT_EQ(answerer.seen().size(), 1);
	const QString question = answerer.seen()[0].text;
	EXPECT_TRUE(question.contains("CodecCast"));
	EXPECT_TRUE(question.contains("Software (x264)"));
	EXPECT_TRUE(question.contains("AAC (Default)"));
	EXPECT_TRUE(question.contains("Opus"));
	EXPECT_EQ(f.service->currentText(), "Twitch");
	EXPECT_NE(twitch, -1);
	EXPECT_EQ(f.service->currentIndex(), twitchInFullList);
	EXPECT_EQ(f.simpleOutStrAEncoder->currentData().toString(), "aac");

	// The custom entry: the last accepted server text comes back.
	standin_output_type srt{};
	srt.id = "ffmpeg_mpegts_muxer";
	srt.flags = VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED | VYN_OUTPUT_SERVICE;
	srt.protocols = "SRT;RIST";
	srt.video_codecs = "hevc";
	srt.audio_codecs = "aac";
	standin_register_output_type(&srt);
	Select("Custom...");
	f.customServer->setText("rtmp://own.example/app");
	Settle();
	// This address needed no question, so it is accepted at once and becomes the text that a later
	// No returns to.
	EXPECT_EQ(dialog->acceptedCustomServer, "rtmp://own.example/app");
	answerer.press(QMessageBox::No);
	f.customServer->setText("srt://own.example:9000");
	Settle();
	// Two questions in total, one for each refusal: putting the old address back must not raise
	// another.
	EXPECT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(f.customServer->text(), "rtmp://own.example/app");
	EXPECT_EQ(f.service->currentIndex(), 0);
	EXPECT_EQ(answerer.pending(), 0);
}

TEST_F(StreamPageTest, VodTrackWidgetsComeWithTwitchAndTheProfilesValues)
{
	config_set_bool(profile, "SimpleOutput", "VodTrackEnabled", true);
	config_set_bool(profile, "AdvOut", "VodTrackEnabled", true);
	// The profile counts tracks from 1 and the buttons from 0, so track 3 is button 2.
	config_set_int(profile, "AdvOut", "VodTrackIndex", 3);
	UseService("rtmp_common", R"({"service": "Twitch", "server": "auto"})");
	Open();
	// Looks the widgets up through the dialog on each call, so it also works for a dialog opened
	// later. The pointers must be null when the widgets are absent, so hiding them would not be
	// enough.
	auto check = [&](bool present) {
		EXPECT_EQ(!dialog->advVodTrackBox.isNull(), present);
		EXPECT_EQ(!dialog->simpleVodTrackBox.isNull(), present);
		EXPECT_EQ(!dialog->advVodTrackPanel.isNull(), present);
		if (!present)
			return;
		EXPECT_TRUE(dialog->advVodTrackBox->isChecked());
		EXPECT_TRUE(dialog->simpleVodTrackBox->isChecked());
		EXPECT_TRUE(dialog->advVodTrackPanel->isEnabled());
		for (int i = 0; i < 6; i++)
			EXPECT_EQ(dialog->advVodTrackButtons[i]->isChecked(), i == 2) << i;
	};
	check(true);
	auto &f = Form();
	// Remembered so that the return to Twitch can show that removing and adding the widgets leaves
	// no extra rows behind in the two layouts.
	const int advRows = f.advOutTopLayout->rowCount();
	const int simpleRows = f.simpleStreamingLayout->rowCount();
	// Picks track 1 without saving it. Back on Twitch the profile's track 3 must be checked again,
	// so this click is lost with the widgets.
	dialog->advVodTrackButtons[0]->click();
	EXPECT_TRUE(dialog->outputsModified);

	Select("YouTube - RTMP");
	Settle();
	check(false);
	// Back on Twitch the widgets are made afresh from the profile.
	Select("Twitch");
	Settle();
	check(true);
	EXPECT_EQ(f.advOutTopLayout->rowCount(), advRows);
	EXPECT_EQ(f.simpleStreamingLayout->rowCount(), simpleRows);

	Select("Custom...");
	Settle();
	check(false);
	dialog.reset();
	// The same custom entry had no such widgets a moment ago. With this option set before a new
	// dialog opens, it gets them.
	config_set_bool(global, "General", "EnableCustomServerVodTrack", true);
	UseService("rtmp_custom", R"({"server": "rtmp://own.example/app"})");
	Open();
	check(true);
	// Fetched anew, because f was taken from the dialog that has since been closed.
	EXPECT_EQ(Form().service->currentIndex(), 0);
}
