/*
 * Drives the About dialog against a local HTTP server and a temporary root folder, checking the
 * contributor list, the bundled texts, the donate link and the links it opens. Constructing a
 * dialog is what starts the contributor request, so a test registers the server's response before
 * it builds one. The request thread and the fetched JSON are read from the main window, which is
 * how a second dialog can show the list without asking the server again. Addresses and launch
 * flags are process-wide state, set up around each test and put back afterwards.
 */
#include "harness/english-locale.hpp"
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "harness/url-catcher.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/launch-state.hpp"
#include "shell/remote-text-thread.hpp"
#include "main-window/vyn-about.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNAbout.h"

#include <vyn-engine.h>
#include <vyn-frontend-api.h>

#include <QDesktopServices>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Member order matters: english is built from root.home(), so root has to be constructed before it
// and destroyed after it.
struct AboutTest : ::testing::Test {
	TempRoot root;
	HttpTestServer server;
	std::unique_ptr<VYNBasic> main;
	// English texts, so what the user reads can be checked.
	EnglishLocale english{root.home()};

	void SetUp() override
	{
		ASSERT_TRUE(english.loaded());
		// Both addresses are set before the main window exists, so nothing the window or a dialog
		// does can still see the earlier ones.
		SetWebSiteUrl(QString::fromStdString(server.url("")));
		SetSourceRepositoryUrl("https://code.example.invalid/vyn");
		main = std::make_unique<VYNBasic>();
	}
	void TearDown() override
	{
		// Dereferences main, so a test that destroys the window has to build another before it
		// ends.
		main->WaitForHelpRequests();
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		SetWebSiteUrl(QString());
		SetSourceRepositoryUrl(QString());
		Launch().steamLaunch = false;
	}

	// Waits up to five seconds with the event loop running. The requested flag is tested first, so
	// the thread is looked at only once a request has been made.
	void WaitForPatrons()
	{
		ASSERT_TRUE(QTest::qWaitFor(
		    [&] { return main->PatronJsonRequested() && main->PatronJsonThread()->isFinished(); }, 5000));
		// A thread can report itself finished while its queued signals still wait for this thread;
		// this delivers them, so the results are in place when the helper returns.
		QCoreApplication::processEvents();
	}
};

} // namespace

// An amount of 10000 or more goes into the large-type paragraph and smaller ones follow it: 20000
// and 10000 land inside, 9999 and 200 after. The closing tag is written only when a smaller
// contributor follows, so the lone "Big" ends without it. Input that is not a JSON array yields
// just the heading and the opened paragraph.
TEST(ContributorsHtmlTest, BigContributorsFirstThenTheRestEscaped)
{
	struct Case {
		const char *json;
		const char *html;
	} cases[] = {
	    {R"([{"name":"A","link":"","amount":20000},{"name":"B","link":"","amount":10000},)"
	     R"({"name":"C","link":"","amount":9999},{"name":"D","link":"","amount":200}])",
	     R"(<h1>Top Patreon contributors:</h1><p style="font-size:16px;">A<br/>B</p>C<br/>D)"},
	    {R"([{"name":"x<y & z","link":"https://a.example/?q=\"1\"&b","amount":50}])",
	     R"(<h1>Top Patreon contributors:</h1><p style="font-size:16px;"></p>)"
	     R"(<a href="https://a.example/?q=&quot;1&quot;&amp;b">x&lt;y &amp; z</a>)"},
	    {R"([{"name":"Big","link":"","amount":10000}])",
	     R"(<h1>Top Patreon contributors:</h1><p style="font-size:16px;">Big)"},
	    {"not json", R"(<h1>Top Patreon contributors:</h1><p style="font-size:16px;">)"},
	    {R"({"name":"an object"})", R"(<h1>Top Patreon contributors:</h1><p style="font-size:16px;">)"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(VYNAbout::ContributorsHtml(c.json).toStdString(), c.html) << c.json;
}

TEST_F(AboutTest, ShowsVersionAndFetchesContributorsOncePerRun)
{
	server.respond("/patreon/about-box.json",
		       HttpTestServer::Response{200, {}, R"([{"name":"Zed","link":"","amount":1}])", {}});

	// Made on the heap so it can be deleted before the second dialog is built, which proves the
	// list does not live in the dialog.
	auto *first = new VYNAbout(main.get());
	EXPECT_EQ(first->ui->version->text().toStdString(), std::string(vyn_get_version_string()) + " (64 bit)");
	WaitForPatrons();
	EXPECT_TRUE(first->ui->textBrowser->toPlainText().contains("Zed"));
	delete first;

	VYNAbout second(main.get());
	EXPECT_TRUE(second.ui->textBrowser->toPlainText().contains("Zed"));
	EXPECT_EQ(server.requestCount(), 1u);
	const HttpTestServer::Request request = server.lastRequest("/patreon/about-box.json");
	EXPECT_EQ(request.method, "GET");
	EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(AboutTest, FailedFetchStoresNothingAndIsNotRepeated)
{
	server.respond("/patreon/about-box.json", HttpTestServer::Response{500, {}, "", {}});
	{
		VYNAbout first(main.get());
		WaitForPatrons();
		// The failed request still counts as made: the stored text stays empty, yet the second
		// dialog below does not try again.
		EXPECT_TRUE(main->PatronJson().isEmpty());
		EXPECT_TRUE(first.ui->textBrowser->toPlainText().isEmpty());
	}
	VYNAbout second(main.get());
	EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(AboutTest, AuthorsAndLicenseComeFromTheBundleOrPointOnline)
{
	VYNAbout about(main.get());
	QFile authors(root.bundleResource("AUTHORS"));
	ASSERT_TRUE(authors.open(QIODevice::ReadOnly));
	const QString authorsText = QString::fromUtf8(authors.readAll());
	ASSERT_FALSE(authorsText.isEmpty());

	// Calls the slot by name; on the same thread this is a direct call, so the text is already in
	// the browser on the next line.
	QMetaObject::invokeMethod(&about, "ShowAuthors");
	EXPECT_EQ(about.ui->textBrowser->toPlainText(), authorsText);
	QMetaObject::invokeMethod(&about, "ShowLicense");
	EXPECT_TRUE(about.ui->textBrowser->toPlainText().contains("GNU GENERAL PUBLIC LICENSE"));

	// One file is removed and the other emptied, covering both ways a bundled text can be
	// unusable. The dialog is already open, so the files must be read at each call for the online
	// addresses to appear.
	ASSERT_TRUE(QFile::remove(root.bundleResource("AUTHORS")));
	ASSERT_TRUE(TempRoot::writeFile(root.bundleResource("license/gplv2.txt"), ""));
	QMetaObject::invokeMethod(&about, "ShowAuthors");
	EXPECT_TRUE(
	    about.ui->textBrowser->toPlainText().contains("https://code.example.invalid/vyn/blob/HEAD/AUTHORS"));
	QMetaObject::invokeMethod(&about, "ShowLicense");
	EXPECT_TRUE(
	    about.ui->textBrowser->toPlainText().contains("https://code.example.invalid/vyn/blob/HEAD/COPYING"));
}

TEST_F(AboutTest, DonateLinkIsLeftOutForStoreLaunches)
{
	{
		VYNAbout about(main.get());
		ASSERT_NE(about.ui->donate, nullptr);
		EXPECT_TRUE(about.ui->donate->text().contains("/contribute"));
	}
	// Set before the second dialog is built, because the first one shows that the label is
	// otherwise there.
	Launch().steamLaunch = true;
	VYNAbout about(main.get());
	EXPECT_EQ(about.ui->donate, nullptr);
	EXPECT_EQ(about.findChild<QLabel *>("donate"), nullptr);
}

TEST_F(AboutTest, OnlyWebLinksFromTheServerAreOpened)
{
	UrlCatcher catcher;
	VYNAbout about(main.get());
	for (const char *link : {"https://a.example/p", "http://b.example/", "javascript:alert(1)",
				 "file:///etc/passwd", "ftp://c.example/"})
		emit about.ui->textBrowser->anchorClicked(QUrl(link));
	// Five links are emitted and only the https and http ones may arrive; the size is asserted
	// first because the lines below index the list.
	ASSERT_EQ(catcher.opened.size(), 2);
	EXPECT_EQ(catcher.opened[0], QUrl("https://a.example/p"));
	EXPECT_EQ(catcher.opened[1], QUrl("http://b.example/"));
}

TEST_F(AboutTest, MenuEntryReplacesAnOpenAboutWindow)
{
	server.respond("/patreon/about-box.json", HttpTestServer::Response{200, {}, "[]", {}});
	QMetaObject::invokeMethod(main.get(), "on_actionShowAbout_triggered");
	// QPointer turns null when the dialog is destroyed, so the test can watch the first one go
	// without touching freed memory.
	QPointer<VYNAbout> first = main->findChild<VYNAbout *>();
	ASSERT_TRUE(first);
	EXPECT_TRUE(first->isVisible());
	QMetaObject::invokeMethod(main.get(), "on_actionShowAbout_triggered");
	EXPECT_TRUE(QTest::qWaitFor([&] { return !first; }, 2000));
	EXPECT_FALSE(first);
	EXPECT_EQ(main->findChildren<VYNAbout *>().size(), 1);
}

TEST_F(AboutTest, ARunningRequestIsWaitedForWhenTheMainWindowGoes)
{
	// The 300 ms delay keeps the request unanswered long enough for the window to be destroyed
	// while the thread is still running.
	server.respond("/patreon/about-box.json",
		       HttpTestServer::Response{200, {}, "[]", std::chrono::milliseconds(300)});
	new VYNAbout(main.get());
	QPointer<RemoteTextThread> thread = main->PatronJsonThread();
	ASSERT_TRUE(thread);
	EXPECT_TRUE(thread->isRunning());
	main.reset();
	EXPECT_FALSE(thread);
	EXPECT_EQ(server.requestCount(), 1u);
	main = std::make_unique<VYNBasic>();
}
