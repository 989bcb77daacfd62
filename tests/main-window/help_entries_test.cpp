/*
 * Drives the Help menu of a VYNBasic window against a local HTTP server, with the web site,
 * repository and update host addresses each set or left empty. The fixture's Build sets the three
 * process-wide addresses before it constructs the window; TearDown waits for running requests,
 * destroys the window and clears the addresses. With an empty address the tests expect a greyed
 * entry with its reason and no request at the server. With a set address they expect a request, or
 * a readable message when the request fails.
 */
#include "harness/english-locale.hpp"
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "harness/url-catcher.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/signed-update-file.hpp"
#include "main-window/vyn-about.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNBasic.h"

#include <vyn-frontend-api.h>

#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Compared with == against tool tips and status tips, so they have to match the English texts to
// the letter. The tests that use them therefore assert first that the English locale has loaded.
const QString kNoSite = "This build has no address for the web site, so this entry is not available.";
const QString kNoRepository = "This build has no address for the source repository, so this entry is not available.";
const QString kNoUpdateHost = "This build has no address for the update host, so this entry is not available.";

// Members are destroyed in reverse order, so main goes before the server and the temporary root.
// english is built from root.home() and has to stay below root.
struct HelpEntriesTest : ::testing::Test {
	TempRoot root;
	HttpTestServer server;
	UrlCatcher catcher;
	EnglishLocale english{root.home()};
	std::unique_ptr<VYNBasic> main;

	// main is null until this has run. The addresses come first so that the window is built with
	// them already in place.
	void Build(bool site, bool repository, bool updates)
	{
		SetWebSiteUrl(site ? QString::fromStdString(server.url("")) : QString());
		SetSourceRepositoryUrl(repository ? QString::fromStdString(server.url("/repo")) : QString());
		SetUpdateServiceUrl(updates ? server.url("") : std::string());
		main = std::make_unique<VYNBasic>();
	}
	void TearDown() override
	{
		// main is still null if a test fails before Build. Both waits are methods of the window,
		// so they have to come before the reset.
		if (main) {
			main->WaitForHelpRequests();
			main->WaitForUpdateThreads();
		}
		main.reset();
		// The callbacks and the three addresses belong to the process, not to the window, so the
		// next test would inherit them.
		vyn_frontend_set_callbacks_internal(nullptr);
		SetWebSiteUrl(QString());
		SetSourceRepositoryUrl(QString());
		SetUpdateServiceUrl(std::string());
	}
	void WriteLog(const char *name)
	{
		// A failed ASSERT returns from this helper only; the calling test records the failure and
		// goes on.
		ASSERT_TRUE(QDir().mkpath(root.userPath("logs")));
		ASSERT_TRUE(TempRoot::writeFile(root.userPath(QString("logs/") + name), "a line\n"));
	}
};

} // namespace

TEST_F(HelpEntriesTest, EntriesWithoutAnAddressAreGreyedWithTheirReason)
{
	ASSERT_TRUE(english.loaded());
	struct Setting {
		bool site, repository, updates;
	};
	// The two mixed settings are opposites, which tells an entry that follows the repository from
	// one that follows the site or the update host. Those two share a value in every setting, so
	// only their reason texts tell them apart.
	for (const Setting &set : {Setting{false, false, false}, Setting{true, true, true}, Setting{false, true, false},
				   Setting{true, false, true}}) {
		Build(set.site, set.repository, set.updates);
		const struct {
			QAction *action;
			bool configured;
			const QString &reason;
		} entries[] = {
		    {main->ui->actionHelpPortal, set.site, kNoSite},
		    {main->ui->actionWebsite, set.site, kNoSite},
		    {main->ui->actionDiscord, set.site, kNoSite},
		    {main->ui->actionUploadCurrentLog, set.site, kNoSite},
		    {main->ui->actionUploadLastLog, set.site, kNoSite},
		    {main->ui->actionUploadLastCrashLog, set.site, kNoSite},
		    {main->ui->actionReleaseNotes, set.repository, kNoRepository},
		    {main->ui->actionCheckForUpdates, set.updates, kNoUpdateHost},
		    {main->ui->actionShowWhatsNew, set.updates, kNoUpdateHost},
		};
		for (const auto &entry : entries) {
			SCOPED_TRACE(entry.action->objectName().toStdString() + (entry.configured ? " set" : " empty"));
			EXPECT_EQ(entry.action->isEnabled(), entry.configured);
			// Compares two booleans: a greyed entry must show exactly the reason, and an enabled
			// one may show any text but that.
			EXPECT_EQ(entry.action->toolTip() == entry.reason, !entry.configured);
			EXPECT_EQ(entry.action->statusTip() == entry.reason, !entry.configured);
		}
		EXPECT_TRUE(main->ui->menuBasic_MainMenu_Help->toolTipsVisible());
		// Without this, the assignment in the next Build would construct the new window while the
		// old one still exists.
		main.reset();
	}
}

TEST_F(HelpEntriesTest, NothingIsAskedOfAServiceWithoutAnAddress)
{
	ASSERT_TRUE(english.loaded());
	LogCapture logs;
	Build(false, false, false);
	WriteLog("run.txt");

	// Calling the slots by name goes round the greyed actions, so this tests the slots' own
	// handling of an empty address. A misspelled name makes invokeMethod return false.
	for (const char *slot :
	     {"on_actionHelpPortal_triggered", "on_actionWebsite_triggered", "on_actionDiscord_triggered",
	      "on_actionReleaseNotes_triggered", "on_actionCheckForUpdates_triggered",
	      "on_actionShowWhatsNew_triggered", "on_actionShowAbout_triggered"})
		ASSERT_TRUE(QMetaObject::invokeMethod(main.get(), slot)) << slot;
	main->SendLogFile("vyn-studio/logs", "run.txt", false);
	// Gives anything that was queued a chance to run; otherwise the checks for absence below could
	// pass too early.
	QTest::qWait(50);

	EXPECT_TRUE(catcher.opened.isEmpty());
	EXPECT_EQ(server.requestCount(), 0u);
	EXPECT_TRUE(main->ui->menuLogFiles->isEnabled());
	EXPECT_FALSE(main->ui->actionCheckForUpdates->isEnabled());
	EXPECT_EQ(main->ui->actionCheckForUpdates->toolTip(), kNoUpdateHost);
	EXPECT_FALSE(logs.contains("RemoteTextThread"));
	EXPECT_FALSE(logs.contains("Failed to fetch"));

	// The about window's links to the site and the repository are greyed text with the reason.
	auto *about = main->findChild<VYNAbout *>();
	ASSERT_NE(about, nullptr);
	auto *donate = about->findChild<QLabel *>("donate");
	auto *involved = about->findChild<QLabel *>("getInvolved");
	ASSERT_NE(donate, nullptr);
	ASSERT_NE(involved, nullptr);
	EXPECT_FALSE(donate->isEnabled());
	EXPECT_EQ(donate->toolTip(), kNoSite);
	EXPECT_FALSE(donate->text().contains("<a"));
	EXPECT_FALSE(involved->isEnabled());
	EXPECT_EQ(involved->toolTip(), kNoRepository);
	about->close();
}

TEST_F(HelpEntriesTest, AboutAsksForTheContributorsWhenTheSiteIsSet)
{
	Build(true, true, false);
	// Registered before the slot runs, so that the one request awaited below finds its answer.
	server.respond("/patreon/about-box.json", HttpTestServer::Response{200, {}, "[]", {}});
	ASSERT_TRUE(QMetaObject::invokeMethod(main.get(), "on_actionShowAbout_triggered"));
	ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
	auto *about = main->findChild<VYNAbout *>();
	ASSERT_NE(about, nullptr);
	EXPECT_TRUE(about->findChild<QLabel *>("donate")->isEnabled());
	// The closing quote is left out of the searched text, so a longer path after /repo matches
	// too.
	EXPECT_TRUE(about->findChild<QLabel *>("getInvolved")
			->text()
			.contains("<a href='" + QString::fromStdString(server.url("/repo"))));
	about->close();
}

TEST_F(HelpEntriesTest, AFailedUploadSaysSoInOurWordsWithTheReason)
{
	ASSERT_TRUE(english.loaded());
	Build(true, false, false);
	WriteLog("run.txt");
	// The body is empty, so the reason in the message has to come from the status itself.
	server.respond("/logs/upload", HttpTestServer::Response{500, {}, "", {}});

	ModalAnswerer answerer;
	// Queued before the upload starts, because a modal dialog without a waiting answer would block
	// the test.
	answerer.accept();
	main->SendLogFile("vyn-studio/logs", "run.txt", false);
	ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.pending() == 0; }, 5000));
	ASSERT_EQ(answerer.seen().size(), 1);
	const QString text = answerer.seen()[0].text;
	const QString sentence = "The log file could not be uploaded: ";
	EXPECT_TRUE(text.startsWith(sentence)) << text.toStdString();
	// The sentence alone is not enough: at least four more characters have to follow it.
	EXPECT_GT(text.size(), sentence.size() + 3) << text.toStdString();
	EXPECT_TRUE(text.contains("500")) << text.toStdString();
}
