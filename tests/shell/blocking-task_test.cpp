/*
 * Checks how a function can run on a worker thread while the UI thread waits for it in an event
 * loop, with or without a message box. The workers are held back by atomic flags that UI-side code
 * sets, from a timer or from a ModalAnswerer callback, so each test decides what happens during
 * the wait. Results are plain variables captured by reference, which works because the blocking
 * call returns only after the worker has ended. BlockingWaitCount must be back at zero after every
 * fixture test.
 */
#include "harness/modal-answerer.hpp"
#include "shell/blocking-task.hpp"
#include "shell/quick-thread.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Spins the calling (worker) thread until the flag is set, with a bound so a fault fails the
// test instead of hanging it.
bool WaitFor(const std::atomic<bool> &flag)
{
	QElapsedTimer timer;
	timer.start();
	while (!flag && timer.elapsed() < 10000)
		std::this_thread::yield();
	// Reads the flag once more, so one set just as the time ran out still counts.
	return flag;
}

class BlockingTaskTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		// The switch is global, so it is turned off here for the tests that follow.
		EnableThreadedMessageBoxes(false);
		EXPECT_EQ(BlockingWaitCount.load(), 0);
	}
};

} // namespace

TEST(QuickThreadTest, RunsItsFunctionOnceOnItsOwnThreadOnlyWhenStarted)
{
	std::atomic<int> runs{0};
	std::thread::id ranOn;
	std::unique_ptr<QuickThread> thread(CreateQuickThread([&] {
		++runs;
		ranOn = std::this_thread::get_id();
	}));
	// Without a parent, the unique_ptr is the only owner of the thread.
	EXPECT_EQ(thread->parent(), nullptr);
	EXPECT_FALSE(thread->isRunning());
	EXPECT_EQ(runs, 0);

	thread->start();
	// Stops the test on a timeout, because ranOn is not atomic and may be read only after the
	// thread has ended.
	ASSERT_TRUE(thread->wait(10000));
	EXPECT_EQ(runs, 1);
	EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST_F(BlockingTaskTest, FunctionThatReturnsAtOnceStillEndsTheWait)
{
	// Starts at a value no count can have, so a function that never ran is noticed.
	int64_t countDuringWait = -1;
	ExecuteFuncSafeBlock([&] { countDuringWait = BlockingWaitCount.load(); });
	EXPECT_EQ(countDuringWait, 1);
	EXPECT_EQ(BlockingWaitCount.load(), 0);
}

TEST_F(BlockingTaskTest, EventLoopKeepsRunningDuringTheWait)
{
	// The worker ends only once a timer of the UI thread has fired, so a frozen UI thread would
	// make it run out of time.
	std::atomic<bool> timerFired{false};
	bool workerSawTimer = false;
	QTimer::singleShot(20, [&] { timerFired = true; });
	ExecuteFuncSafeBlock([&] { workerSawTimer = WaitFor(timerFired); });
	EXPECT_TRUE(workerSawTimer);
}

TEST_F(BlockingTaskTest, NestedWaitsCountBothAndReturnToZero)
{
	std::atomic<bool> innerDone{false};
	int64_t countInInner = -1;
	int64_t countAfterInner = -1;
	// Fires inside the event loop of the outer wait and starts a second wait there. The count goes
	// from 1 to 2, back to 1 when the inner wait ends, and to 0 after the outer one.
	QTimer::singleShot(10, [&] {
		ExecuteFuncSafeBlock([&] { countInInner = BlockingWaitCount.load(); });
		countAfterInner = BlockingWaitCount.load();
		// Set last, so the outer worker is still held while the count after the inner wait is
		// read.
		innerDone = true;
	});
	ExecuteFuncSafeBlock([&] { WaitFor(innerDone); });

	EXPECT_EQ(countInInner, 2);
	EXPECT_EQ(countAfterInner, 1);
	EXPECT_EQ(BlockingWaitCount.load(), 0);
}

TEST_F(BlockingTaskTest, MessageBoxHasNoButtonsAndClosesWhenTheFunctionEnds)
{
	std::atomic<bool> inspected{false};
	// These start as the opposite of what is expected, so the test fails if the box was never
	// inspected.
	int buttons = -1;
	bool closeButton = true;
	QString title, text;
	ModalAnswerer answerer;
	answerer.then([&](QWidget *w) {
		auto *box = qobject_cast<QMessageBox *>(w);
		// A failure here leaves only the lambda. The flag then stays unset and the worker gives up
		// after its ten seconds.
		ASSERT_NE(box, nullptr);
		buttons = int(box->buttons().size()) + int(box->findChildren<QAbstractButton *>().size());
		closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
		title = box->windowTitle();
		text = box->text();
		inspected = true;
	});

	bool ran = false;
	ExecuteFuncSafeBlockMsgBox(
	    [&] {
		    // Keeps the box open until it has been looked at.
		    WaitFor(inspected);
		    ran = true;
	    },
	    "Please wait", "Signing in");

	EXPECT_TRUE(ran);
	EXPECT_EQ(buttons, 0);
	EXPECT_FALSE(closeButton);
	EXPECT_EQ(title, "Please wait");
	EXPECT_EQ(text, "Signing in");
	EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BlockingTaskTest, RejectedBoxStillWaitsForTheWorkerAndRestoresTheCount)
{
	std::atomic<bool> rejected{false};
	ModalAnswerer answerer;
	answerer.then([&](QWidget *w) {
		qobject_cast<QDialog *>(w)->reject();
		rejected = true;
	});

	int result = 0;
	ExecuteFuncSafeBlockMsgBox(
	    [&] {
		    WaitFor(rejected);
		    // Still writing the caller's variable after the box has gone.
		    std::this_thread::sleep_for(std::chrono::milliseconds(20));
		    result = 42;
	    },
	    "Please wait", "Working");

	EXPECT_TRUE(rejected);
	// A call that returned as soon as the box was rejected would still see 0 here.
	EXPECT_EQ(result, 42);
	EXPECT_EQ(BlockingWaitCount.load(), 0);
}

TEST_F(BlockingTaskTest, BlockingTaskShowsTheBoxOnlyWhileThreadedBoxesAreOn)
{
	for (bool threaded : {false, true}) {
		SCOPED_TRACE(threaded);
		EnableThreadedMessageBoxes(threaded);
		std::atomic<bool> looked{false};
		QString shownTitle;
		// A box where none belongs fails at once: it has no answer.
		ModalAnswerer answerer;
		if (threaded)
			answerer.then([&](QWidget *box) {
				shownTitle = box->windowTitle();
				looked = true;
			});
		else
			QTimer::singleShot(20, [&] { looked = true; });
		bool ran = false;
		ExecuteBlockingTask(
		    [&] {
			    WaitFor(looked);
			    ran = true;
		    },
		    "Connecting", "Please wait");
		EXPECT_TRUE(ran);
		EXPECT_EQ(shownTitle, threaded ? "Connecting" : "");
	}
}
