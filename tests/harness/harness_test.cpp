/*
 * Checks the test helpers themselves: the temporary home, the answers to modal windows, the log
 * capture, the program runs and the waits. Several helpers are meant to fail the test that misuses
 * them, so the misuse sits in small functions whose failures GoogleTest's EXPECT_FATAL_FAILURE and
 * EXPECT_NONFATAL_FAILURE catch and compare by text. Those macros accept exactly one failure of
 * the given kind. Helpers that change process-wide state live in an inner block, so that the state
 * can be checked again once they are gone.
 */
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest-spi.h>

#include <thread>

TEST(TempRootTest, GivesEachTestItsOwnHomeAndBundle)
{
	QString first;
	{
		TempRoot root;
		first = root.home();
		EXPECT_EQ(qgetenv("HOME"), root.home().toUtf8());
		EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), root.configRoot().toUtf8());
		EXPECT_TRUE(QFile::exists(root.bundleResource("locale/en-US.ini")));
		EXPECT_TRUE(QFile::exists(root.bundlePath() + "/Contents/Info.plist"));
		EXPECT_TRUE(root.userPath("global.ini").startsWith(root.configRoot() + "/vyn-studio/"));
	}
	// The root is gone here, so the variable must have moved on from its folder and the folder
	// must be deleted.
	EXPECT_NE(qgetenv("HOME"), first.toUtf8());
	EXPECT_FALSE(QDir(first).exists());
}

TEST(ModalAnswererTest, AnswersMessageBoxesInOrder)
{
	ModalAnswerer answerer;
	// Queued before the first box opens, because each question() below blocks until its box is
	// closed. One answer is used per box, in this order: No, then the Yes role, then the button
	// reading "Retry".
	answerer.press(QMessageBox::No).pressRole(QMessageBox::YesRole).pressText("Retry");

	EXPECT_EQ(QMessageBox::question(nullptr, "First", "Keep going?"), QMessageBox::No);
	EXPECT_EQ(QMessageBox::question(nullptr, "Second", "Really?"), QMessageBox::Yes);
	EXPECT_EQ(QMessageBox::warning(nullptr, "Third", "Oops", QMessageBox::Retry | QMessageBox::Cancel),
		  QMessageBox::Retry);

	ASSERT_EQ(answerer.seen().size(), 3);
	EXPECT_EQ(answerer.seen()[0].title, "First");
	EXPECT_EQ(answerer.seen()[1].text, "Really?");
	EXPECT_EQ(answerer.pending(), 0);
}

TEST(ModalAnswererTest, AcceptsOrRejectsOtherDialogs)
{
	ModalAnswerer answerer;
	// The first step handles the dialog itself, typing a value and accepting it; the second
	// rejects the next dialog, which getText reports through ok.
	answerer
	    .then([](QWidget *w) {
		    auto *input = qobject_cast<QInputDialog *>(w);
		    ASSERT_NE(input, nullptr);
		    input->setTextValue("typed");
		    input->accept();
	    })
	    .reject();

	bool ok = false;
	EXPECT_EQ(QInputDialog::getText(nullptr, "Name", "Name:", QLineEdit::Normal, "", &ok), "typed");
	EXPECT_TRUE(ok);
	QInputDialog::getText(nullptr, "Name", "Name:", QLineEdit::Normal, "", &ok);
	EXPECT_FALSE(ok);
}

namespace {

// Stays at -1 unless exec() returns, so the test can tell a box that was closed from one that
// never ran.
qint64 unansweredOpenFor = -1;

void OpenWithNoAnswerQueued()
{
	ModalAnswerer answerer;
	QMessageBox box(QMessageBox::Warning, "Nobody answers", "Still there?");
	QElapsedTimer open;
	open.start();
	box.exec();
	unansweredOpenFor = open.elapsed();
}

void LeaveAnswersUnused()
{
	// Both answers are still queued when the answerer is destroyed at the end of this function, so
	// the failure falls inside the call that is being watched.
	ModalAnswerer answerer;
	answerer.accept().reject();
}

void ExecWithoutAnswerer()
{
	QMessageBox box(QMessageBox::Question, "Unattended", "Anyone?");
	box.exec();
}

} // namespace

TEST(ModalAnswererTest, AModalWindowWithNoAnswerFailsTheTestAndIsClosed)
{
	EXPECT_NONFATAL_FAILURE(OpenWithNoAnswerQueued(),
				"A modal window opened with no answer queued: QMessageBox \"Nobody answers\"");
	// At least 0 proves that exec() came back; under 5000 ms proves that the box was closed
	// without a long wait.
	EXPECT_GE(unansweredOpenFor, 0);
	EXPECT_LT(unansweredOpenFor, 5000);
}

TEST(ModalAnswererTest, AnswersLeftUnusedFailTheTest)
{
	EXPECT_NONFATAL_FAILURE(LeaveAnswersUnused(), "2 queued answer(s) for modal windows were never used");
	// One for a window that may not come fails nothing.
	ModalAnswerer answerer;
	// This answerer goes at the end of the test, outside any failure check, so a complaint about
	// its unused answer would fail this test.
	answerer.accept().ifShown();
}

TEST(ModalAnswererTest, ABlockingModalWindowWithNoAnswererAtAllFailsTheTest)
{
	EXPECT_NONFATAL_FAILURE(
	    ExecWithoutAnswerer(),
	    "A modal window opened in a test that has no modal answerer: QMessageBox \"Unattended\"");
}

TEST(LogCaptureTest, CollectsLinesFromAnyThreadAndRestoresHandler)
{
	log_handler_t before = nullptr;
	void *beforeParam = nullptr;
	// The handler and its parameter are a pair: restoring only one would hand the old handler a
	// wrong pointer, so both are compared at the end.
	base_get_log_handler(&before, &beforeParam);
	{
		LogCapture capture;
		blog(LOG_INFO, "main %d", 1);
		// Joined before the lines are read, so the worker's line is in the list and comes second.
		std::thread([] { blog(LOG_WARNING, "worker %s", "two"); }).join();
		ASSERT_EQ(capture.lines().size(), 2u);
		EXPECT_EQ(capture.lines()[0].text, "main 1");
		// The same text is looked for under two levels, to show that the level narrows the search.
		EXPECT_TRUE(capture.contains("worker two", LOG_WARNING));
		EXPECT_FALSE(capture.contains("worker two", LOG_INFO));
	}
	log_handler_t after = nullptr;
	void *afterParam = nullptr;
	base_get_log_handler(&after, &afterParam);
	EXPECT_EQ(after, before);
	EXPECT_EQ(afterParam, beforeParam);
}

TEST(ProgramRunTest, RunsWithTheGivenHomeAndReportsTheExit)
{
	TempRoot root;
	ProgramRun run;
	run.program = "/bin/sh";
	// Each part leaves its own trace: the configuration folder on standard output, a file in the
	// home, a word on standard error and exit code 3.
	run.args = {"-c", "echo \"$XDG_CONFIG_HOME\"; touch \"$HOME/ran\"; echo err >&2; exit 3"};
	run.home = root.home();
	const ProgramResult result = RunProgram(run);
	ASSERT_TRUE(result.started);
	EXPECT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 3);
	EXPECT_EQ(result.out.trimmed(), root.configRoot().toUtf8());
	EXPECT_EQ(result.err.trimmed(), "err");
	EXPECT_TRUE(QFile::exists(root.home() + "/ran"));
}

TEST(ProgramRunTest, StudioBinaryIsInTheBundle)
{
	EXPECT_TRUE(StudioBinary().endsWith("/VYN.app/Contents/MacOS/vyn-studio"));
	EXPECT_TRUE(QFile::exists(StudioBinary()));
	TempRoot root;
	ProgramRun run;
	run.home = root.home();
	run.args = {"--version"};
	// Only the start and an end within the time limit are checked, not the exit code.
	const ProgramResult result = RunProgram(run);
	EXPECT_TRUE(result.started);
	EXPECT_FALSE(result.timedOut);
}

namespace {

void WaitForNever()
{
	// Has to leave the function after 50 ms. If it went on, the next line would add a second
	// failure, and the check around this call accepts only one.
	ASSERT_EVENTUALLY(1 + 1 == 3, 50);
	ADD_FAILURE() << "an assertion that fails must leave the test body";
}

} // namespace

TEST(EventuallyTest, FailsWithTheConditionAndTheWaitWhenItNeverHolds)
{
	EXPECT_FATAL_FAILURE(WaitForNever(), "Never held: 1 + 1 == 3 (waited");
	EXPECT_NONFATAL_FAILURE(EXPECT_EVENTUALLY(false, 20) << "context", "context");
}

TEST(EventuallyTest, RunsTheEventLoopUntilTheConditionHolds)
{
	bool fired = false;
	// The timer fires only if the wait runs the event loop; a wait that merely slept would never
	// see the change.
	QTimer::singleShot(30, [&] { fired = true; });
	EXPECT_EVENTUALLY(fired, 5000);
	EXPECT_TRUE(fired);
}

// A loop that always has events (as with a web page or a frame clock) still gets the condition
// checked often: here it holds only while it is asked at least once between two watchdog ticks.
TEST(EventuallyTest, ChecksTheConditionOftenWhileTheEventLoopIsNeverIdle)
{
	QTimer busy;
	// An interval of 0 fires on each turn of the event loop, so there is always an event to
	// handle.
	busy.setInterval(0);
	busy.start();
	int asked = 0;
	bool askedSinceTick = true, lapsed = false;
	QTimer watchdog;
	watchdog.setInterval(2000);
	// Each tick clears the mark that a check sets again. If checks stop after the tick at 2000 ms,
	// the one at 4000 ms finds it still cleared and sets lapsed for good.
	QObject::connect(&watchdog, &QTimer::timeout, [&] {
		lapsed = lapsed || !askedSinceTick;
		askedSinceTick = false;
	});
	watchdog.start();
	auto keptAlive = [&] {
		++asked;
		askedSinceTick = true;
		// With a 2000 ms interval, less than 1000 ms remaining means the wait has lasted over a
		// second, so twenty quick checks at the start aren't enough.
		return !lapsed && asked >= 20 && watchdog.remainingTime() < 1000;
	};
	EXPECT_EVENTUALLY(keptAlive(), 30000) << asked << " checks";
	EXPECT_FALSE(lapsed);
}
