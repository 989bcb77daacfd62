/*
 * Drives the help menu of a real main window against a local HTTP server, with opened URLs caught
 * and modal dialogs answered by script. A test prepares a log file or a server response, queues
 * the dialog answers, then starts an action through SendLogFile or by slot name. Uploads finish in
 * the event loop, so the upload tests wait until no queued answer is pending before they check the
 * results. The site addresses and launch flags are process-wide, which is why the fixture resets
 * them after each test.
 */
#include "harness/english-locale.hpp"
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "harness/url-catcher.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/launch-state.hpp"
#include "shell/remote-text-thread.hpp"
#include "shell/vyn-log-reply.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNBasic.h"
#include "ui_VYNLogReply.h"

#include <vyn-engine.h>
#include <vyn-frontend-api.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Members are built in declaration order and destroyed in reverse, so root exists before english
// reads root.home() and outlives everything declared below it.
struct HelpMenuTest : ::testing::Test {
	TempRoot root;
	HttpTestServer server;
	UrlCatcher catcher;
	std::unique_ptr<VYNBasic> main;
	// English texts, so what the user reads can be checked.
	EnglishLocale english{root.home()};

	void SetUp() override
	{
		ASSERT_TRUE(english.loaded());
		// The test server becomes the web site before the window is built, so nothing the window
		// does can use another address.
		SetWebSiteUrl(QString::fromStdString(server.url("")));
		SetSourceRepositoryUrl("https://code.example.invalid/vyn");
		main = std::make_unique<VYNBasic>();
	}
	void TearDown() override
	{
		// Outstanding help requests must end while the window still exists; only then is it
		// destroyed and the frontend callbacks cleared.
		main->WaitForHelpRequests();
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		SetWebSiteUrl(QString());
		SetSourceRepositoryUrl(QString());
		Launch().restartRequested = Launch().restartSafeRequested = Launch().safeMode = false;
	}

	// Calls the slot by name through Qt's meta-object system, so a misspelt name fails at run
	// time, not at compile time. The assertion returns from this helper only, and the calling test
	// carries on.
	void Trigger(const char *slot) { ASSERT_TRUE(QMetaObject::invokeMethod(main.get(), slot)); }

	// Writes a log file into the logs folder.
	void WriteLog(const char *name, const QByteArray &text)
	{
		ASSERT_TRUE(QDir().mkpath(root.userPath("logs")));
		ASSERT_TRUE(TempRoot::writeFile(root.userPath(QString("logs/") + name), text));
	}
};

} // namespace

TEST_F(HelpMenuTest, UploadSendsTheLogAndShowsTheReturnedLink)
{
	WriteLog("run.txt", "line one\nline two\n");
	server.respond("/logs/upload", HttpTestServer::Response{200, {}, R"({"url":"https://logs.example/abc"})", {}});

	QString shownUrl;
	bool analyzeVisible = false;
	ModalAnswerer answerer;
	// The answer is queued before the upload starts, because the reply dialog opens while the wait
	// below is running the event loop.
	answerer.then([&](QWidget *w) {
		auto *reply = qobject_cast<VYNLogReply *>(w);
		ASSERT_NE(reply, nullptr);
		shownUrl = reply->ui->urlEdit->text();
		analyzeVisible = !reply->ui->analyzeURL->isHidden();
		reply->ui->copyURL->click();
		reply->ui->analyzeURL->click();
		reply->accept();
	});

	main->SendLogFile("vyn-studio/logs", "run.txt", false);
	// Checked before the event loop runs again, so the upload is still under way and its menu must
	// be locked.
	EXPECT_FALSE(main->ui->menuLogFiles->isEnabled());
	ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.pending() == 0; }, 5000));
	EXPECT_TRUE(main->ui->menuLogFiles->isEnabled());

	EXPECT_EQ(shownUrl, "https://logs.example/abc");
	EXPECT_TRUE(analyzeVisible);
	EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://logs.example/abc");

	const HttpTestServer::Request request = server.lastRequest("/logs/upload");
	EXPECT_EQ(request.method, "POST");
	EXPECT_EQ(request.header("Content-Type"), "text/plain");
	const std::string head = std::string("VYN ") + vyn_get_version_string() + " log file uploaded at ";
	// Only the start of the first line is compared, since what follows "uploaded at " varies from
	// run to run.
	EXPECT_EQ(request.body.substr(0, head.size()), head);
	// The first blank line ends the heading. Adding 2 skips both newline characters, leaving
	// exactly the text of the log file.
	const size_t blank = request.body.find("\n\n");
	ASSERT_NE(blank, std::string::npos);
	EXPECT_EQ(request.body.substr(blank + 2), "line one\nline two\n");

	ASSERT_EQ(catcher.opened.size(), 1);
	const QUrl analyzer = catcher.opened[0];
	EXPECT_EQ(analyzer.path(), "/tools/analyzer");
	// queryItemValue may leave some characters percent-encoded, so the value is decoded fully
	// before the comparison.
	EXPECT_EQ(QUrl::fromPercentEncoding(QUrlQuery(analyzer).queryItemValue("log_url").toUtf8()),
		  "https://logs.example/abc");
}

TEST_F(HelpMenuTest, RepliesWithoutALinkOrWithAnErrorAreShownAsSuch)
{
	WriteLog("run.txt", "x");
	server.respond("/logs/upload", HttpTestServer::Response{200, {}, "not json", {}});
	ModalAnswerer answerer;
	// A starting value other than empty shows that the handler really ran: a dialog with no link
	// must change "unset" to "".
	QString shownUrl = "unset";
	answerer.then([&](QWidget *w) {
		shownUrl = qobject_cast<VYNLogReply *>(w)->ui->urlEdit->text();
		qobject_cast<QDialog *>(w)->accept();
	});
	main->SendLogFile("vyn-studio/logs", "run.txt", false);
	ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.pending() == 0; }, 5000));
	EXPECT_EQ(shownUrl, "");

	server.respond("/logs/upload", HttpTestServer::Response{500, {}, "", {}});
	answerer.accept();
	main->SendLogFile("vyn-studio/logs", "run.txt", false);
	ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.pending() == 0; }, 5000));
	// The answerer is shared by both uploads, so the first reply dialog is entry 0 and the error
	// box is entry 1.
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].className, "QMessageBox");
	EXPECT_EQ(answerer.seen()[1].title, "Error uploading log file");
	EXPECT_TRUE(main->ui->menuLogFiles->isEnabled());
}

TEST_F(HelpMenuTest, NothingIsSentForMissingOrEmptyLogs)
{
	LogCapture logs;
	WriteLog("empty.txt", "");
	main->SendLogFile("vyn-studio/logs", "empty.txt", false);
	main->SendLogFile("vyn-studio/logs", "gone.txt", false);
	// No previous log, and no crash logs on this platform: the folder itself is read.
	Trigger("on_actionUploadLastLog_triggered");
	Trigger("on_actionUploadLastCrashLog_triggered");
	EXPECT_TRUE(main->ui->menuLogFiles->isEnabled());
	// Covers all four attempts above: an empty file, a missing one, and two menu entries with no
	// log to send.
	EXPECT_EQ(server.requestCount(), 0u);
	EXPECT_TRUE(logs.contains("Failed to read log file " + root.userPath("logs/gone.txt").toStdString()));
}

TEST_F(HelpMenuTest, CrashReplyHidesTheAnalyser)
{
	VYNLogReply reply(main.get(), "https://logs.example/c", true);
	// isHidden reports an explicit hide. This dialog is never shown, so isVisible would be false
	// for every button and prove nothing.
	EXPECT_TRUE(reply.ui->analyzeURL->isHidden());
	EXPECT_EQ(reply.ui->description->text(), "Your crash report has been uploaded. You can now share the URL for "
						 "debugging purposes.");
}

TEST_F(HelpMenuTest, EntriesOpenTheirPagesAndFolders)
{
	const QString site = QString::fromStdString(server.url(""));
	struct Case {
		const char *slot;
		QUrl url;
	} cases[] = {
	    {"on_actionHelpPortal_triggered", QUrl(site + "/help")},
	    {"on_actionWebsite_triggered", QUrl(site)},
	    {"on_actionDiscord_triggered", QUrl(site + "/discord")},
	    {"on_actionReleaseNotes_triggered",
	     QUrl(QString("https://code.example.invalid/vyn/releases/tag/") + vyn_get_version_string())},
	    {"on_actionShowSettingsFolder_triggered", QUrl::fromLocalFile(root.userPath())},
	    {"on_actionShowLogs_triggered", QUrl::fromLocalFile(root.userPath("logs"))},
	    {"on_actionShowCrashLogs_triggered", QUrl::fromLocalFile(root.userPath("crashes"))},
	};
	for (const Case &c : cases) {
		// Emptied for each case, so the count of 1 below belongs to this slot alone.
		catcher.opened.clear();
		Trigger(c.slot);
		ASSERT_EQ(catcher.opened.size(), 1) << c.slot;
		// Both sides are cleaned the same way, so a trailing slash, as in "/logs/" against
		// "/logs", makes no difference.
		EXPECT_EQ(QDir::cleanPath(catcher.opened[0].toString()), QDir::cleanPath(c.url.toString())) << c.slot;
	}
}

TEST_F(HelpMenuTest, ProfileFolderEntryDoesNothingWithoutAProfile)
{
	// No application object, so no global configuration names a profile folder.
	Trigger("on_actionShowProfileFolder_triggered");
	EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST_F(HelpMenuTest, RestartSwitchesSafeModeOnlyWhenConfirmed)
{
	// Answering No leaves both flags false. Answering Yes requests the opposite mode: from normal
	// mode only restartSafe is set, from safe mode only restart.
	struct Case {
		bool safeMode;
		QMessageBox::StandardButton answer;
		bool restart;
		bool restartSafe;
	} cases[] = {
	    {false, QMessageBox::No, false, false},
	    {false, QMessageBox::Yes, false, true},
	    {true, QMessageBox::Yes, true, false},
	};
	for (const Case &c : cases) {
		Launch().safeMode = c.safeMode;
		// The flags outlive a round, so without this reset the second case's restartSafe would
		// still be true in the third.
		Launch().restartRequested = Launch().restartSafeRequested = false;
		ModalAnswerer answerer;
		answerer.press(c.answer);
		Trigger("on_actionRestartSafe_triggered");
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].title, "Restart");
		EXPECT_EQ(Launch().restartRequested, c.restart);
		EXPECT_EQ(Launch().restartSafeRequested, c.restartSafe);
	}
}
