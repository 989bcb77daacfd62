/*
 * Checks the "What's New" notice from the parsing of the announcement file to the dialog with its
 * web page. A signed whatsnew.json comes from a local server, a fetch thread hands it to the
 * notice, the increment is compared with the one stored in global.ini, and a second thread waits
 * for the browser before the dialog opens. The tests on entries need only the parser and the
 * chooser. The others share the server, the config and a fake browser panel, and must let events
 * run between the stages, because the results arrive through the event loop.
 */
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "main-window/whats-new-notice.hpp"
#include "shell/http-request.hpp"
#include "shell/signed-update-file.hpp"
#include "shell/update-test-signer.hpp"
#include "shell/whats-new-browser-init-thread.hpp"
#include "shell/whats-new-info-thread.hpp"

#include <standin/fake-browser-panel.hpp>
#include <util/base.h>
#include <util/config-file.h>

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A parse error fails the calling test with the JSON in the message, yet the entries are still
// returned.
std::vector<WhatsNewEntry> Parse(const std::string &json)
{
	std::vector<WhatsNewEntry> entries;
	std::string error;
	ParseWhatsNewEntries(json, entries, error);
	EXPECT_EQ(error, "") << json;
	return entries;
}

std::optional<std::string> ChosenUrl(const std::string &json)
{
	const auto choice = ChooseWhatsNewEntry(Parse(json));
	return choice ? std::optional(choice->url) : std::nullopt;
}

class WhatsNewTest : public TempRootTest {
protected:
	void SetUp() override
	{
		InitHttpGlobal();
		// The signer is installed under this root, and Serve signs with the same signer, so served
		// files carry a matching signature.
		UpdateTestSigner::Get().Install(root);
		SetUpdateServiceUrl(server.url(""));
		QDir().mkpath(root.userPath("updates"));
		OpenGlobal();
	}
	void TearDown() override
	{
		// The notice was given the open config, so it is destroyed before the config closes.
		notice.reset();
		config_close(global);
		SetUpdateServiceUrl(std::string());
	}

	// Reads the config again from disk, dropping whatever was changed in memory but not saved.
	// Tests use this to prove a save and to imitate a restart; the one that goes on with a notice
	// makes a new one afterwards.
	void OpenGlobal()
	{
		if (global)
			config_close(global);
		config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
	}

	void Serve(const std::string &body)
	{
		HttpTestServer::Response response;
		response.body = body;
		// The signature covers exactly the bytes of the body, so both must come from the same
		// string.
		response.headers = {"X-Signature: " + UpdateTestSigner::Get().SignHex(body)};
		server.respond("/update_studio/whatsnew.json", response);
	}

	void MakeNotice()
	{
		// Both lambdas look at the fixture when they are called, so a test can change closing
		// after the notice is made.
		notice = std::make_unique<WhatsNewNotice>(
		    &window, global, [this] { return &panel; }, [this] { return closing; });
	}

	// Runs a fetch to its end, through the wait for the browser.
	void FetchAndSettle()
	{
		// Two stages follow each other: the delivered fetch result may start the browser wait, and
		// the delivered end of that wait may open the dialog. Without a new announcement there may
		// be no wait thread, hence the null check.
		ASSERT_TRUE(QTest::qWaitFor([&] { return notice->FetchThread()->isFinished(); }, 10000));
		QCoreApplication::processEvents();
		if (WhatsNewBrowserInitThread *wait = notice->BrowserInitThread()) {
			ASSERT_TRUE(QTest::qWaitFor([&] { return wait->isFinished(); }, 10000));
		}
		QCoreApplication::processEvents();
	}

	QList<QDialog *> Dialogs() const { return window.findChildren<QDialog *>(); }

	HttpTestServer server;
	config_t *global = nullptr;
	FakeBrowserPanel panel;
	QWidget window;
	bool closing = false;
	std::unique_ptr<WhatsNewNotice> notice;
};

// Increment 4 is above the 0 that an empty config yields, so the first fetch offers this page.
const char *const Announcement = R"([{"version": "30.0", "url": "https://example.invalid/news", "increment": 4}])";

} // namespace

TEST(WhatsNewEntryTest, OnlyThisVersionOnThisPlatformMatchesAndTheLastMatchWins)
{
	struct Case {
		const char *json;
		std::optional<std::string> url;
	};
	// "30" and "30.0.2" match like "30.0", so the last part of the version does not count, while
	// 30.1 and 29.0 fail. A null os sets no limit, but an object without macos excludes this
	// platform, and a nonzero Beta or RC drops the entry. In the last row "b" wins by position,
	// although its increment 1 is below 9.
	const Case cases[] = {
	    {R"([{"version": "30.0", "url": "a"}])", "a"},
	    {R"([{"version": "30", "url": "a"}])", "a"},
	    {R"([{"version": "30.0.2", "url": "a"}])", "a"},
	    {R"([{"version": "30.0", "url": "a", "os": null}])", "a"},
	    {R"([{"version": "30.0", "url": "a", "os": {"macos": true}}])", "a"},
	    {R"([{"version": "30.0", "Beta": 1, "url": "a"}])", std::nullopt},
	    {R"([{"version": "30.0", "RC": 2, "url": "a"}])", std::nullopt},
	    {R"([{"version": "30.0", "url": "a", "os": {"windows": true, "linux": true}}])", std::nullopt},
	    {R"([{"version": "30.1", "url": "a"}, {"version": "29.0", "url": "b"}])", std::nullopt},
	    {R"([{"version": "30.0", "url": "a", "increment": 9}, {"version": "30.0", "url": "b", "increment": 1}])",
	     "b"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.json);
		EXPECT_EQ(ChosenUrl(c.json), c.url);
	}

	// The fraction is cut, not rounded, so 2.9 gives 2. Booleans count as 1 and 0, and an empty
	// object is a valid entry with default values.
	const auto numbers = Parse(R"([{"increment": 2.9, "Beta": true, "RC": false}, {}])");
	ASSERT_EQ(numbers.size(), 2u);
	EXPECT_EQ(numbers[0].increment, 2);
	EXPECT_EQ(numbers[0].beta, 1);
	EXPECT_EQ(numbers[0].rc, 0);
	EXPECT_EQ(numbers[1].increment, 0);
	EXPECT_FALSE(numbers[1].os.present);
}

TEST(WhatsNewEntryTest, InvalidFilesAreRejectedWhole)
{
	const char *const cases[] = {
	    R"({"version": "30.0"})",   R"([{"version": "30.0"}, 3])",
	    R"([{"version": 30}])",     R"([{"increment": "4"}])",
	    R"([{"os": "macos"}])",     R"([{"os": {"macos": 1}}])",
	    R"([{"increment": 1e12}])", "[",
	};
	for (const char *json : cases) {
		SCOPED_TRACE(json);
		// The list starts with one entry to show that a failed parse leaves the caller's list as
		// it was. One bad element is enough: the 3 after a good entry rejects the whole file, and
		// so does 1e12, a well-formed number, as an increment.
		std::vector<WhatsNewEntry> entries(1);
		std::string error;
		ParseWhatsNewEntries(json, entries, error);
		EXPECT_FALSE(error.empty());
		EXPECT_EQ(entries.size(), 1u);
	}
}

TEST_F(WhatsNewTest, StoredIncrementDecidesAndANewOneIsSavedAtOnce)
{
	struct Case {
		std::optional<int64_t> stored; // with the bookkeeping set up
		int offered;
		bool shown;
		int64_t after;
	};
	// Only a higher increment is shown: 4 beats 3, but 3 against 3 does not, and an offer of 2
	// leaves the stored 5 alone. With no stored version even increment 0 is shown.
	const Case cases[] = {
	    {3, 3, false, 3}, {3, 4, true, 4}, {std::nullopt, 0, true, 0}, {5, 2, false, 5}, {-1, -1, false, -1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.offered);
		// Each round starts without a last version and with a leftover increment of 77. The row
		// without a stored value offers 0 and is still shown, so an increment without its version
		// must not count.
		config_remove_value(global, "General", "InfoLastVersion");
		config_set_int(global, "General", "InfoIncrement", 77);
		if (c.stored) {
			config_set_uint(global, "General", "InfoLastVersion", 0x1E0000010000ULL);
			config_set_int(global, "General", "InfoIncrement", *c.stored);
		}
		const std::string json =
		    R"([{"version": "30.0", "url": "page", "increment": )" + std::to_string(c.offered) + "}]";
		const auto url = TakeNewWhatsNewUrl(global, QString::fromStdString(json));
		EXPECT_EQ(url.has_value(), c.shown);
		if (c.stored || c.shown) {
			EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), c.after);
		}
		if (c.shown) {
			EXPECT_EQ(*url, "page");
			// Saved on disk, not only in memory.
			OpenGlobal();
			EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), c.after);
			EXPECT_EQ(config_get_uint(global, "General", "InfoLastVersion"), 0x1E0000010000ULL);
		}
	}

	LogCapture log;
	config_set_int(global, "General", "InfoIncrement", 1);
	// The top level is an object instead of an array, so the data is refused and the stored 1
	// stays, although 9 is offered.
	EXPECT_FALSE(TakeNewWhatsNewUrl(global, R"({"version": "30.0", "increment": 9})"));
	EXPECT_TRUE(log.contains("Parsing whatsnew data failed: ", LOG_WARNING));
	EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), 1);
}

TEST_F(WhatsNewTest, PageIsOfferedOnceForANewerIncrementAndAgainFromTheMenu)
{
	Serve(Announcement);
	MakeNotice();
	notice->StartFetch();
	FetchAndSettle();

	ASSERT_EQ(Dialogs().size(), 1);
	QDialog *dialog = Dialogs()[0];
	EXPECT_TRUE(dialog->isVisible());
	EXPECT_FALSE(dialog->isModal());
	EXPECT_EQ(dialog->windowTitle(), "What's New");
	EXPECT_EQ(dialog->size(), QSize(700, 600));
	EXPECT_EQ(panel.InitCalls(), 1);
	EXPECT_EQ(panel.WaitCalls(), 1);
	ASSERT_EQ(panel.Widgets().size(), 1u);
	EXPECT_EQ(panel.Widgets()[0]->initialUrl, "https://example.invalid/news");
	EXPECT_EQ(panel.Widgets()[0]->cookieStore, nullptr);

	// The page's title replaces the window's; the Close button closes it.
	emit panel.LiveWidgets()[0]->titleChanged("News of the week");
	EXPECT_EQ(dialog->windowTitle(), "News of the week");
	QPointer<QDialog> watched(dialog);
	dialog->findChild<QPushButton *>()->click();
	// Closing the dialog only schedules its deletion; these events are sent by hand so that the
	// QPointer can turn null here.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(watched.isNull());

	// The next start with the same announcement shows nothing.
	OpenGlobal();
	// A new notice on the reopened config stands for a restart. The file now holds increment 4, so
	// the same announcement is no longer newer.
	MakeNotice();
	notice->StartFetch();
	FetchAndSettle();
	EXPECT_TRUE(Dialogs().isEmpty());
	// Widgets() also counts widgets whose dialog is gone, so an unchanged 1 means that no page was
	// created this time.
	EXPECT_EQ(panel.Widgets().size(), 1u);

	// The Help menu shows it again.
	notice->ShowAgain();
	FetchAndSettle();
	// Increment 4 is still the newest, and the plain fetch above showed nothing for it; only the
	// menu request brings the page back.
	EXPECT_EQ(Dialogs().size(), 1);
	EXPECT_EQ(panel.Widgets().size(), 2u);
}

TEST_F(WhatsNewTest, NothingIsShownWhileClosingOrWithoutABrowserWidget)
{
	Serve(Announcement);
	MakeNotice();
	closing = true;
	notice->StartFetch();
	FetchAndSettle();
	EXPECT_TRUE(Dialogs().isEmpty());
	// While closing, the increment is not stored either, so the announcement can still be offered
	// at the next start.
	EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), 0);

	// No widget: nothing shown, yet the announcement counts as shown.
	closing = false;
	panel.SetCreateWidgetFails(true);
	notice->StartFetch();
	FetchAndSettle();
	EXPECT_TRUE(Dialogs().isEmpty());
	// The increment is stored even though the widget could not be made, so a failing browser does
	// not bring the same announcement back.
	EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), 4);

	// The menu does nothing while a fetch runs.
	HttpTestServer::Response slow;
	slow.status = 404;
	slow.delay = std::chrono::seconds(60);
	server.respond("/update_studio/whatsnew.json", slow);
	notice->StartFetch();
	WhatsNewInfoThread *running = notice->FetchThread();
	// Ignored as a whole: the running thread is kept, and the stored 4 is not touched.
	notice->ShowAgain();
	EXPECT_EQ(notice->FetchThread(), running);
	EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), 4);
	const auto start = std::chrono::steady_clock::now();
	notice->WaitForThreads();
	// The reply is held back for 60 seconds, so finishing within 5 shows that the wait cuts the
	// fetch short.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

	// After the shutdown's wait, late results change nothing.
	notice->HandleWhatsNewData(R"([{"version": "30.0", "url": "late", "increment": 9}])");
	// Called directly, past the increment check, to show that the dialog step refuses on its own
	// after the wait.
	notice->ShowWhatsNewDialog("late");
	EXPECT_TRUE(Dialogs().isEmpty());
	EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), 4);
}

TEST_F(WhatsNewTest, NewerAnnouncementWhileTheBrowserStartsReplacesTheWaitingOne)
{
	MakeNotice();
	// Holds the browser's start until FinishInit, so the first wait is certain to be still running
	// when the second announcement comes.
	panel.SetHoldInit(true);
	notice->HandleWhatsNewData(R"([{"version": "30.0", "url": "first", "increment": 1}])");
	WhatsNewBrowserInitThread *first = notice->BrowserInitThread();
	// Makes sure the first thread has really entered its wait before it is replaced.
	ASSERT_TRUE(QTest::qWaitFor([&] { return panel.WaitCalls() == 1; }, 5000));

	// The first wait still runs: it is kept until it ends and shows nothing.
	notice->HandleWhatsNewData(R"([{"version": "30.0", "url": "second", "increment": 2}])");
	ASSERT_NE(notice->BrowserInitThread(), first);
	// Follows the replaced thread. It must still exist here, since destroying a QThread that is
	// running is a fatal error in Qt.
	QPointer<QThread> retired(first);
	EXPECT_FALSE(retired.isNull());

	panel.FinishInit();
	// Releasing the browser ends both waits. The condition needs the dialog of the newer
	// announcement and the deletion of the replaced thread, which may come in either order.
	ASSERT_TRUE(QTest::qWaitFor([&] { return Dialogs().size() == 1 && retired.isNull(); }, 5000));
	ASSERT_EQ(panel.Widgets().size(), 1u);
	EXPECT_EQ(panel.Widgets()[0]->initialUrl, "second");
	EXPECT_EQ(config_get_int(global, "General", "InfoIncrement"), 2);
}
