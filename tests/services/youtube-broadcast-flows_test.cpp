/*
 * Runs the broadcast dialog from click to result: creating a broadcast now or for later, choosing
 * an existing one, failing and trying again, and starting from the main window's button. Each flow
 * opens the dialog on the fake account, fills the form or waits for the list, and clicks. It then
 * checks the requests in order, the ids handed on by the ok signal and the page shown in the chat
 * dock. Requests are marked just before the click, and events are processed after it, so that
 * queued work is done before anything is compared.
 */
#include "services/youtube-broadcast-fixture.hpp"

#include "harness/eventually.hpp"
#include "harness/url-catcher.hpp"
#include "outputs/basic-output-handler.hpp"
#include "services/youtube-app-dock.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_VYNBasic.h"

#include <util/config-file.h>
#include <vyn-service.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Built on the site address that the base SetUp installs; the two must change together.
const char *const kPlaceholder = "https://site.example/placeholders/youtube-chat";

struct BroadcastFlowTest : BroadcastDialogTest {
	void SetUp() override
	{
		BroadcastDialogTest::SetUp();
		// Registered for every test here, so no flow has to script an answer for a box with this
		// title.
		answerer.pass(LocaleText("YouTube.Actions.Notify.Title"));
		// The two broadcasts differ in both things the choice depends on: E-bound is public and
		// has a stream, E-free is private and has none.
		broadcasts["E-bound"] = {{"id", "E-bound"},
					 {"snippet", {{"liveChatId", "CHAT-bound"}}},
					 {"status", {{"privacyStatus", "public"}}},
					 {"contentDetails", {{"boundStreamId", "S-old"}}}};
		broadcasts["E-free"] = {{"id", "E-free"},
					{"snippet", {{"liveChatId", "CHAT-free"}}},
					{"status", {{"privacyStatus", "private"}}},
					{"contentDetails", json::object()}};
		// Must match the boundStreamId of E-bound, or the lookup by id returns no items and there
		// is no key to reuse.
		streams["S-old"] = {{"id", "S-old"},
				    {"snippet", {{"title", "Old"}}},
				    {"cdn", {{"ingestionInfo", {{"streamName", "KEY-old"}}}}}};
		// The title repeats the id because the list labels show the title, and WaitForChoice
		// searches them for the id. Auto start on and auto stop off come back as the "true, false"
		// in the expected results.
		for (const char *id : {"E-bound", "E-free"})
			listed.push_back({{"id", id},
					  {"snippet", {{"title", id}}},
					  {"status", {{"lifeCycleStatus", "ready"}}},
					  {"contentDetails", {{"enableAutoStart", true}, {"enableAutoStop", false}}}});
	}

	// The chat dock on a page the flows never pick, to see whether they changed it.
	void ChatOnOtherPage()
	{
		youtube->SetChatId("other", "CHAT-other");
		QCoreApplication::processEvents();
		QCoreApplication::processEvents();
	}
	void Settle()
	{
		// The second pass gives a turn to events that handlers queued during the first.
		QCoreApplication::processEvents();
		QCoreApplication::processEvents();
	}
	// Waits until the list thread has offered the broadcast and it is selected.
	void WaitForChoice(QWidget *dialog, const QString &id)
	{
		QWidget *list = Find<QWidget>(dialog, "scrollAreaWidgetContents");
		QElapsedTimer waited;
		waited.start();
		for (;;) {
			// Searched afresh on each turn, since the labels appear only as the list thread
			// delivers broadcasts. Matching up to the closing tag keeps an id from matching a
			// longer one that starts the same way.
			for (ClickableLabel *label : list->findChildren<ClickableLabel *>()) {
				if (label->text().startsWith("<big>" + id + "</big>")) {
					emit label->clicked();
					return;
				}
			}
			// On a timeout this leaves only the helper, and the calling test carries on, so a
			// caller needs its own check that something was selected.
			ASSERT_LT(waited.elapsed(), 5000) << "the list never offered " << id.toStdString();
			QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
		}
	}
	void FillForm(QWidget *dialog, const char *privacy)
	{
		auto *privacyBox = Find<QComboBox>(dialog, "privacyBox");
		// Looked up by the item's data rather than its text, so the choice does not hang on the
		// translation. An unknown value gives index -1, which clears the selection.
		privacyBox->setCurrentIndex(privacyBox->findData(privacy));
		Find<QRadioButton>(dialog, "notMakeForKids")->setChecked(true);
		Find<QLineEdit>(dialog, "title")->setText("Evening Show");
	}
	json Body(const std::string &method, const std::string &path) const
	{
		// Takes the first request that matches. No match gives a null value, and a body that is
		// not JSON gives a discarded one instead of throwing.
		for (const HttpTestServer::Request &request : Requests()) {
			if (request.method == method && request.path == path)
				return json::parse(request.body, nullptr, false);
		}
		return json();
	}
};

} // namespace

TEST_F(BroadcastFlowTest, ANewBroadcastThatStartsNowGetsAStreamAndStartsAtOnce)
{
	ChatOnOtherPage();
	auto dialog = Open();
	dialog->show();
	FillForm(dialog.get(), "public");
	// One thousand characters over what is expected to be sent: both the insert and the video
	// update must carry exactly 5000.
	Find<QPlainTextEdit>(dialog.get(), "description")->setPlainText(QString(6000, 'd'));
	// Hidden while not scheduled; the broadcast auto-starts and auto-stops whatever they hold.
	Find<QCheckBox>(dialog.get(), "checkAutoStart")->setChecked(false);
	// Both boxes are off, so the two true flags expected below can only come from starting now.
	Find<QCheckBox>(dialog.get(), "checkAutoStop")->setChecked(false);
	Mark();
	// The start time is sent in whole seconds, so a click at 12:00:00.700 may be sent as 12:00:00.
	// A second of slack on either side keeps that inside the window.
	const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
	Find<QPushButton>(dialog.get(), "okButton")->click();
	const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
	Settle();

	EXPECT_EQ(Steps(), (std::vector<std::string>{"POST " + kBroadcasts, "PUT " + kVideos, "POST " + kStreams,
						     "POST " + kBroadcasts + "/bind"}));
	const json insert = Body("POST", kBroadcasts);
	EXPECT_EQ(insert["contentDetails"]["enableAutoStart"], true);
	EXPECT_EQ(insert["contentDetails"]["enableAutoStop"], true);
	EXPECT_EQ(insert["snippet"]["description"].get<std::string>().size(), 5000u);
	EXPECT_EQ(Body("PUT", kVideos)["snippet"]["description"].get<std::string>().size(), 5000u);
	EXPECT_EQ(Body("PUT", kVideos)["snippet"]["categoryId"], "20");
	const std::string start = insert["snippet"]["scheduledStartTime"];
	// The quoted Z is matched as plain text, so the parsed value counts as local time. Setting the
	// spec to UTC below relabels it without moving the clock, which makes it comparable with the
	// two bounds.
	const QDateTime sent = QDateTime::fromString(QString::fromStdString(start), "yyyy-MM-dd'T'hh:mm:ss'Z'");
	EXPECT_TRUE(sent.isValid()) << start;
	QDateTime utc = sent;
	utc.setTimeSpec(Qt::UTC);
	EXPECT_TRUE(utc >= before && utc <= after) << start;
	EXPECT_EQ(Body("POST", kStreams)["snippet"]["title"], "VYN Studio Video Stream");

	ASSERT_EQ(oks.size(), 1u);
	EXPECT_EQ(oks[0], (Ok{"B-new", "S-new", "KEY-new", true, true, true}));
	EXPECT_EQ(dialog->result(), QDialog::Accepted);
	// The dock must have left the other page for the new broadcast's chat, and the chat id must be
	// the one from the bind answer.
	EXPECT_EQ(ChatPage(), server.url("/live_chat?is_popout=1&dark_theme=1&v=B-new"));
	EXPECT_EQ(chat->apiChatId, "CHAT-new");
}

TEST_F(BroadcastFlowTest, ScheduledBroadcastsGetAStreamOnlyFromTheSaveButton)
{
	// An empty list of results marks the case that only schedules. It also decides whether a
	// message box is expected and how the dialog should end.
	struct Case {
		const char *name;
		const char *button;
		const char *privacy;
		std::vector<std::string> steps;
		std::vector<Ok> oks;
		std::string chatPage; // empty: left alone
	} cases[] = {
	    {"OK only schedules", "okButton", "public", {"POST " + kBroadcasts, "PUT " + kVideos}, {}, ""},
	    {"save binds a stream",
	     "saveButton",
	     "unlisted",
	     {"POST " + kBroadcasts, "PUT " + kVideos, "POST " + kStreams, "POST " + kBroadcasts + "/bind"},
	     {{"B-new", "S-new", "KEY-new", true, false, false}},
	     server.url("/live_chat?is_popout=1&dark_theme=1&v=B-new")},
	    {"a private one resets the chat",
	     "saveButton",
	     "private",
	     {"POST " + kBroadcasts, "PUT " + kVideos, "POST " + kStreams, "POST " + kBroadcasts + "/bind"},
	     {{"B-new", "S-new", "KEY-new", true, false, false}},
	     kPlaceholder},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Reset for every case, because the one before may have left the dock on the very page
		// this case expects.
		ChatOnOtherPage();
		const std::string otherPage = ChatPage();
		oks.clear();
		auto dialog = Open();
		dialog->show();
		FillForm(dialog.get(), c.privacy);
		Find<QCheckBox>(dialog.get(), "checkScheduledLater")->setChecked(true);
		Find<QCheckBox>(dialog.get(), "checkAutoStart")->setChecked(true);
		const QDateTime when(QDate(2026, 7, 15), QTime(20, 0));
		Find<QDateTimeEdit>(dialog.get(), "scheduledTime")->setDateTime(when);
		// Only scheduling brings up a box of its own, so an answer is queued for that case alone;
		// left over, it would go to a later box.
		if (c.oks.empty())
			answerer.press(QMessageBox::Ok);
		Mark();
		// The answerer keeps its history across cases, so the check below counts from here instead
		// of from zero.
		const size_t seen = answerer.seen().size();
		Find<QPushButton>(dialog.get(), c.button)->click();
		Settle();

		EXPECT_EQ(Steps(), c.steps);
		// Converted from the same local time with the machine's own zone, so the test passes
		// wherever it runs.
		EXPECT_EQ(Body("POST", kBroadcasts)["snippet"]["scheduledStartTime"],
			  when.toUTC().toString("yyyy-MM-dd'T'hh:mm:ss'Z'").toStdString());
		EXPECT_EQ(Body("POST", kBroadcasts)["contentDetails"]["enableAutoStop"], false);
		EXPECT_EQ(oks, c.oks);
		if (c.oks.empty()) {
			ASSERT_EQ(answerer.seen().size(), seen + 1);
			EXPECT_EQ(answerer.seen().back().title, "Event Created");
			// The ok signal was not sent either: scheduling without a stream leaves nothing to go
			// live with.
			EXPECT_EQ(dialog->result(), QDialog::Rejected);
		} else {
			EXPECT_EQ(dialog->result(), QDialog::Accepted);
		}
		// An unlisted broadcast still shows its own chat page, while a private one falls back to
		// the placeholder.
		EXPECT_EQ(ChatPage(), c.chatPage.empty() ? otherPage : c.chatPage);
	}
}

// The first request fetches the chosen broadcast by id. E-bound names S-old there, so its stream
// is read and KEY-old reused; E-free names none, so a stream is created and bound. Neither path
// inserts a broadcast or updates the video. The button decides the last flag: okButton starts now,
// saveButton does not.
TEST_F(BroadcastFlowTest, AChosenBroadcastKeepsItsBoundStreamOrGetsANewOne)
{
	struct Case {
		const char *name;
		QString id;
		const char *button;
		std::vector<std::string> steps;
		Ok ok;
		std::string chatPage;
	} cases[] = {
	    {"bound stream reused",
	     "E-bound",
	     "okButton",
	     {"GET " + kBroadcasts, "GET " + kStreams},
	     {"E-bound", "S-old", "KEY-old", true, false, true},
	     server.url("/live_chat?is_popout=1&dark_theme=1&v=E-bound")},
	    {"no stream: one is made and bound",
	     "E-free",
	     "saveButton",
	     {"GET " + kBroadcasts, "POST " + kStreams, "POST " + kBroadcasts + "/bind"},
	     {"E-free", "S-new", "KEY-new", true, false, false},
	     kPlaceholder},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ChatOnOtherPage();
		oks.clear();
		auto dialog = Open();
		dialog->show();
		Find<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
		// The second tab starts with nothing chosen, so the button must stay off until a broadcast
		// is clicked.
		EXPECT_FALSE(Find<QPushButton>(dialog.get(), c.button)->isEnabled());
		WaitForChoice(dialog.get(), c.id);
		// Also catches a wait that timed out, since that does not end this test by itself.
		ASSERT_TRUE(Find<QPushButton>(dialog.get(), c.button)->isEnabled());
		Mark();
		Find<QPushButton>(dialog.get(), c.button)->click();
		Settle();

		EXPECT_EQ(Steps(), c.steps);
		ASSERT_EQ(oks.size(), 1u);
		EXPECT_EQ(oks[0], c.ok);
		EXPECT_EQ(youtube->GetBroadcastId(), c.id);
		EXPECT_EQ(ChatPage(), c.chatPage);
	}
}

// The live control panel hears which broadcast the stream goes to, from either tab.
TEST_F(BroadcastFlowTest, TheControlPanelLearnsTheCreatedOrTheChosenBroadcast)
{
	// The panel has a page only with the browser panel and a YouTube service chosen.
	browserPanelCurrent = true;
	// A destructor rather than a last line, so the flag is cleared even when an ASSERT returns
	// early.
	struct Restore {
		~Restore() { browserPanelCurrent = false; }
	} restore;
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "service", "YouTube - RTMPS");
	VYNService service = Adopt(vyn_service_create("rtmp_common", "default_service", settings, nullptr));
	main->SetService(service);
	auto panelDock = std::make_unique<YouTubeAppDock>("YouTube Live Control Panel");
	// The dock has just been built, so the newest widget of the fake panel is its page. The shared
	// record keeps the scripts readable from here on.
	const std::shared_ptr<FakeBrowserWidget::Record> page = panel.Widgets().back();
	main->SetYouTubeAppDock(panelDock.get());
	// Type and id must stand in the same script. Scripts pile up over both halves of the test, so
	// a match may come from either dialog.
	const auto Dispatched = [&](const std::string &type, const std::string &id) {
		for (const std::string &script : page->scripts)
			if (script.find("type: '" + type + "'") != std::string::npos &&
			    script.find("videoId: '" + id + "'") != std::string::npos)
				return true;
		return false;
	};

	{
		// This dialog is gone at the end of the block, before the second one opens.
		auto dialog = Open();
		dialog->show();
		FillForm(dialog.get(), "public");
		Find<QPushButton>(dialog.get(), "okButton")->click();
		Settle();
		ASSERT_EQ(oks.size(), 1u);
	}
	EXPECT_TRUE(Dispatched("BROADCAST_CREATED", "B-new"));
	// Creating must not also be announced as choosing.
	EXPECT_FALSE(Dispatched("BROADCAST_SELECTED", "B-new"));

	auto dialog = Open();
	dialog->show();
	Find<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
	WaitForChoice(dialog.get(), "E-bound");
	Find<QPushButton>(dialog.get(), "okButton")->click();
	Settle();
	ASSERT_EQ(oks.size(), 2u);
	EXPECT_TRUE(Dispatched("BROADCAST_SELECTED", "E-bound"));
	// The window was given a plain pointer, so it has to forget the dock before the dock is
	// destroyed at the end of the test.
	main->SetYouTubeAppDock(nullptr);
}

TEST_F(BroadcastFlowTest, ARememberedBroadcastIsPreselectedWhenItArrives)
{
	// Set before the dialog opens, so that the arriving list has an id to match. Opening with the
	// flag set goes straight to the second tab.
	youtube->SetBroadcastId("E-free");
	auto dialog = Open(true);
	EXPECT_EQ(Find<QTabWidget>(dialog.get(), "tabWidget")->currentIndex(), 1);
	auto *okButton = Find<QPushButton>(dialog.get(), "okButton");
	// No event has been processed yet, so nothing from the list can have arrived.
	EXPECT_FALSE(okButton->isEnabled());
	EXPECT_EVENTUALLY(okButton->isEnabled(), 10000);
}

TEST_F(BroadcastFlowTest, AFailedStepShowsTheErrorAndTheDialogStaysForASecondTry)
{
	// The insert and the video update succeed first, so this fails halfway through the sequence.
	SetFailing("stream");
	auto dialog = Open();
	dialog->show();
	FillForm(dialog.get(), "public");
	Find<QCheckBox>(dialog.get(), "checkRememberSettings")->setChecked(true);
	answerer.press(QMessageBox::Ok);
	Find<QPushButton>(dialog.get(), "okButton")->click();
	Settle();

	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Live broadcast creation error");
	// The fake's message contains real tags; seeing them as entities shows that the text was
	// escaped before it went into the box.
	EXPECT_TRUE(answerer.seen()[0].text.startsWith("Broadcast creation error '&lt;b&gt;Quota&lt;/b&gt; exceeded'"))
	    << answerer.seen()[0].text.toStdString();
	EXPECT_TRUE(oks.empty());
	EXPECT_TRUE(dialog->isVisible());
	// The fields were remembered before the requests.
	EXPECT_STREQ(config_get_string(main->Config(), "YouTube", "Title"), "Evening Show");
	EXPECT_TRUE(config_get_bool(main->Config(), "YouTube", "RememberSettings"));

	// The same dialog is used again without refilling, which shows that the form kept its values.
	SetFailing("");
	Find<QPushButton>(dialog.get(), "okButton")->click();
	Settle();
	ASSERT_EQ(oks.size(), 1u);
	EXPECT_EQ(oks[0], (Ok{"B-new", "S-new", "KEY-new", true, true, true}));
}

// The list runs on a thread of its own; its box shows the list's own error.
TEST_F(BroadcastFlowTest, AFailedListShowsItsErrorAndClosesTheDialog)
{
	SetFailing("list");
	// Queued before the dialog opens, because the failure comes from the list thread at a moment
	// the test does not control.
	answerer.press(QMessageBox::Ok);
	auto dialog = Open();
	dialog->show();
	ASSERT_EVENTUALLY(answerer.seen().size() == 1, 30000);
	EXPECT_EQ(answerer.seen()[0].title, "Live broadcast creation error");
	EXPECT_TRUE(answerer.seen()[0].text.startsWith("YouTube access error '&lt;b&gt;Quota&lt;/b&gt; exceeded'"))
	    << answerer.seen()[0].text.toStdString();
	EXPECT_EVENTUALLY(!dialog->isVisible(), 10000);
	EXPECT_TRUE(oks.empty());
}

namespace {

// Streams as far as the main window can tell.
struct StreamOnlyOutputs : BasicOutputHandler {
	explicit StreamOnlyOutputs(VYNBasic *main) : BasicOutputHandler(main) {}

	bool PrepareStreaming(vyn_service_t *) override { return true; }
	// The assignment is also the return value, so starting always succeeds.
	bool StartStreaming(vyn_service_t *) override { return streaming = true; }
	bool StartRecording() override { return false; }
	void StopStreaming(bool) override { streaming = false; }
	void StopRecording(bool) override {}
	bool StreamingActive() const override { return streaming; }
	bool RecordingActive() const override { return false; }
	void Update() override {}
	void ConnectEncoders() override {}

	bool streaming = false;
};

} // namespace

TEST_F(BroadcastFlowTest, TheBroadcastButtonRunsTheDialogAndGoingLiveStartsTheStream)
{
	auto outputs = std::make_unique<StreamOnlyOutputs>(main.get());
	// Kept for reading the flag after ownership moves to the window. It dangles once the handler
	// is replaced again at the end.
	StreamOnlyOutputs *stream = outputs.get();
	main->ReplaceOutputHandler(std::move(outputs));
	main->ResetBroadcastButtonState(true);

	// Runs on the dialog that the main window opens by itself, which the test has no other handle
	// on. The ASSERT here leaves only this function.
	answerer.then([this](QWidget *w) {
		ASSERT_NE(qobject_cast<VYNYoutubeActions *>(w), nullptr);
		FillForm(w, "public");
		// After the answerer's turn, so the dialog's own boxes can be answered too.
		QTimer::singleShot(0, Find<QPushButton>(w, "okButton"), &QPushButton::click);
	});
	main->ui->broadcastButton->click();
	Settle();

	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].className, "VYNYoutubeActions");
	// The ok signal's values must have reached the service's settings, as the stream reads its key
	// from there.
	VYNData settings = Adopt(vyn_service_get_settings(main->GetService()));
	EXPECT_STREQ(vyn_data_get_string(settings, "key"), "KEY-new");
	EXPECT_STREQ(vyn_data_get_string(settings, "broadcast_id"), "B-new");
	EXPECT_STREQ(vyn_data_get_string(settings, "stream_id"), "S-new");
	EXPECT_TRUE(main->BroadcastPrepared());
	EXPECT_TRUE(stream->streaming);
	main->ReplaceOutputHandler(nullptr);
}

TEST_F(BroadcastFlowTest, TheStudioLinkOpensTheChannelsLiveVideosNewestFirst)
{
	// The host is shared by the whole process, so it is saved here and put back on the last line.
	const std::string studio = GetServiceHost(ServiceHost::YouTubeStudio);
	SetServiceHost(ServiceHost::YouTubeStudio, "https://studio.example");
	Answer(kChannels, R"({"items":[{"id":"UC1","snippet":{"title":"My Channel"}}]})");
	UrlCatcher catcher;
	auto dialog = Open();
	Find<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
	Find<QPushButton>(dialog.get(), "pushButton")->click();
	ASSERT_EQ(catcher.opened.size(), 1);
	// Compared in two parts, as only the query is sensitive to how it is decoded.
	const QUrl page = catcher.opened[0];
	EXPECT_EQ(page.toString(QUrl::RemoveQuery).toStdString(), "https://studio.example/channel/UC1/videos/live");
	// The sort order's colons and comma stay encoded inside the value, the rest reads as written.
	EXPECT_EQ(page.query(QUrl::PrettyDecoded).toStdString(),
		  R"(filter=[]&sort={"columnType"%3A"date"%2C"sortOrder"%3A"DESCENDING"})");

	// Without a channel: the general error, nothing opened.
	Answer(kChannels, R"({"items":[]})");
	answerer.press(QMessageBox::Ok);
	Find<QPushButton>(dialog.get(), "pushButton")->click();
	// Still the one page from the first click.
	EXPECT_EQ(catcher.opened.size(), 1);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, LocaleText("YouTube.Actions.Error.General"));
	SetServiceHost(ServiceHost::YouTubeStudio, studio);
}
