/*
 * Drives the YouTube chat dock with a recording browser panel in place of real pages and a local
 * server in place of the chat service. Set-up builds an account whose LoadUI creates the dock;
 * tests then type into the dock or call the account from a worker thread, and read the outcome
 * from the page record, the received requests and the recorded sleeps. Calls from a worker are
 * queued, so their effect shows after the UI thread has processed events. The dock goes away with
 * the account, so the fixture watches it through a QPointer.
 */
#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/youtube-chat-dock.hpp"
#include "services/youtube-fixture.hpp"
#include "shell/line-edit-auto-resize.hpp"
#include "shell/web-addresses.hpp"

#include <standin/base-control.h>
#include <standin/fake-browser-panel.hpp>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

using json = nlohmann::json;

namespace {

struct YouTubeChatTest : YouTubeTest {
	void SetUp() override
	{
		YouTubeTest::SetUp();
		// The panel and the site address must be in place before LoadUI, which builds the dock's
		// page from both.
		browserPanelInterface = &panel;
		previousSite = WebSiteUrl();
		SetWebSiteUrl("https://site.example");
		standin_sleep_skip(true);

		youtube = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		youtube->SetTokens("T1", "R1");
		main->SetAccount(youtube);
		youtube->LoadUI();
		dock = youtube->ChatDock();
		ASSERT_FALSE(dock.isNull());
		ASSERT_NE(dock->Widget(), nullptr);
		// The record is shared, so it can still be read after the widget is destroyed; the last
		// test relies on that.
		record = static_cast<FakeBrowserWidget *>(dock->Widget())->GetRecord();
		Answer(kChat, "{}");
	}
	void TearDown() override
	{
		standin_sleep_skip(false);
		// The window and the fixture both hold the account. Both references go while the panel
		// that made the dock's page is still installed.
		main->SetAccount(nullptr);
		youtube.reset();
		SetWebSiteUrl(previousSite);
		DestroyPanelCookieManager();
		browserPanelInterface = nullptr;
		YouTubeTest::TearDown();
	}

	// Until the first navigation the page is still on the address it was created with.
	std::string Page() const { return record->urls.empty() ? record->initialUrl : record->urls.back(); }
	// isVisibleTo asks whether the controls would show if the dock did, so the dock itself need
	// not be on screen.
	bool InputShown() const { return dock->LineEdit()->isVisibleTo(dock) && dock->SendButton()->isVisibleTo(dock); }

	void Type(const QString &text)
	{
		dock->LineEdit()->setPlainText(text);
		QTest::keyClick(dock->LineEdit(), Qt::Key_Return);
		QCoreApplication::processEvents();
	}

	FakeBrowserPanel panel;
	QString previousSite;
	std::shared_ptr<YoutubeApiWrappers> youtube;
	QPointer<YoutubeChatDock> dock;
	std::shared_ptr<FakeBrowserWidget::Record> record;
};

} // namespace

TEST_F(YouTubeChatTest, TheDockStartsOnThePlaceholderWithTheInputHidden)
{
	EXPECT_EQ(dock->objectName(), "ytChat");
	EXPECT_EQ(dock->windowTitle(), "Chat");
	EXPECT_STREQ(dock->metaObject()->superClass()->className(), "VYNDock");
	EXPECT_EQ(record->initialUrl, "https://site.example/placeholders/youtube-chat");
	EXPECT_EQ(record->cookieStore, PanelCookieManager());
	ASSERT_EQ(record->startupScripts.size(), 1u);
	EXPECT_EQ(record->startupScripts[0].size(), 235u);
	EXPECT_FALSE(InputShown());
	EXPECT_EQ(dock->LineEdit()->maxLength(), 200);
	EXPECT_EQ(dock->LineEdit()->placeholderText(), "Enter message here...");
	EXPECT_TRUE(dock->isFloating());

	EXPECT_TRUE(IsYouTubeAccountConnected());
	EXPECT_TRUE(IsYouTubeService("YouTube - HLS"));
	// The trailing space makes this an unknown name: a known prefix is not enough.
	EXPECT_FALSE(IsYouTubeService("YouTube - RTMPS "));
	// The account takes its dock with it.
	main->SetAccount(nullptr);
	EXPECT_FALSE(IsYouTubeAccountConnected());
	youtube.reset();
	EXPECT_TRUE(dock.isNull());
}

TEST_F(YouTubeChatTest, AMessageIsPostedThenTheNextWaitsThreeSeconds)
{
	dock->apiChatId = "live-chat-1";
	Type("");
	EXPECT_TRUE(RequestsTo(kChat).empty()) << "an empty line sends nothing";
	EXPECT_EQ(standin_sleep_count(), 0u);

	Type("Hello & welcome #1");
	const auto posts = RequestsTo(kChat);
	ASSERT_EQ(posts.size(), 1u);
	EXPECT_EQ(posts[0].target, kChat + "?part=snippet");
	// Parsing both sides makes the comparison ignore key order and spacing.
	EXPECT_EQ(json::parse(posts[0].body),
		  json::parse(R"({"snippet":{"liveChatId":"live-chat-1","type":"textMessageEvent",)"
			      R"("textMessageDetails":{"messageText":"Hello & welcome #1"}}})"));
	EXPECT_TRUE(dock->LineEdit()->toPlainText().isEmpty());
	EXPECT_EQ(dock->LineEdit()->placeholderText(), "Enter message here...");
	ASSERT_EQ(standin_sleep_count(), 1u);
	EXPECT_EQ(standin_sleep_at(0), 3000u);

	// The send button does the same.
	dock->LineEdit()->setPlainText("again");
	emit dock->SendButton()->pressed();
	EXPECT_EQ(RequestsTo(kChat).size(), 2u);
}

TEST_F(YouTubeChatTest, AFailedSendShowsTheChatErrorWithTheTranslatedReason)
{
	struct Case {
		std::string reply;
		QString shown;
	} cases[] = {
	    {R"({"error":{"message":"Chat off","errors":[{"reason":"liveChatDisabled"}]}})",
	     "The message couldn't be sent: Live chat is disabled on this stream."},
	    {R"({"error":{"message":"Odd failure","errors":[{"reason":"newReason"}]}})",
	     "The message couldn't be sent: Odd failure"},
	};
	// The reason liveChatDisabled has a translation, which replaces the server's "Chat off";
	// newReason has none, so the server's own "Odd failure" is shown.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reply);
		Answer(kChat, c.reply, 403);
		ModalAnswerer answerer;
		answerer.press(QMessageBox::Ok);
		Type("hi");
		ASSERT_EVENTUALLY(answerer.seen().size() == 1, 5000);
		EXPECT_EQ(answerer.seen()[0].title, "Error while sending message");
		EXPECT_EQ(answerer.seen()[0].text, c.shown);
		EXPECT_TRUE(dock->LineEdit()->toPlainText().isEmpty()) << "the typed text is already gone";
	}
	EXPECT_EQ(standin_sleep_count(), 0u) << "no pause after a failure";
}

TEST_F(YouTubeChatTest, ChatSelectionFromAWorkerReachesTheDockOnTheUIThreadOnly)
{
	std::thread worker([this] { youtube->SetChatId("vid&1", "chat-9"); });
	// Joining first makes sure the calls have been posted, so the unchanged state below shows that
	// they were queued and not run on the worker.
	worker.join();
	// Nothing is touched until the UI thread runs the queued calls.
	EXPECT_EQ(Page(), "https://site.example/placeholders/youtube-chat");
	EXPECT_TRUE(dock->apiChatId.empty());
	EXPECT_FALSE(InputShown());

	QCoreApplication::processEvents();
	// A second pass runs what the first one may have posted.
	QCoreApplication::processEvents();
	// The & of the id arrives as %26; left as it is, it would start another query parameter.
	EXPECT_EQ(Page(), server.url("/live_chat?is_popout=1&dark_theme=1&v=vid%261"));
	EXPECT_EQ(dock->apiChatId, "chat-9");
	EXPECT_TRUE(InputShown());

	std::thread resetter([this] { youtube->ResetChat(); });
	resetter.join();
	QCoreApplication::processEvents();
	// A reset moves the page back to the placeholder but leaves the input shown and the chat id
	// set.
	EXPECT_EQ(Page(), "https://site.example/placeholders/youtube-chat");
	EXPECT_TRUE(InputShown());
	EXPECT_EQ(dock->apiChatId, "chat-9");

	// Once the dock is gone, late calls do nothing.
	main->RemoveDockWidget("ytChat");
	ASSERT_TRUE(dock.isNull());
	const size_t urls = record->urls.size();
	std::thread late([this] {
		youtube->SetChatId("v2", "chat-10");
		youtube->ResetChat();
	});
	late.join();
	QCoreApplication::processEvents();
	QCoreApplication::processEvents();
	EXPECT_EQ(record->urls.size(), urls);
}
