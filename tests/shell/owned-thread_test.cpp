/*
 * Checks that the holder of a thread ends it properly when the holder goes out of scope, is reset
 * or is assigned to. Test threads set flags when they run, return and are deleted, and the tests
 * read these flags right after the holder has let go. No waiting is needed at that point, because
 * the holder itself must wait for the thread.
 */
#include "harness/eventually.hpp"
#include "shell/owned-thread.hpp"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Records what became of it: whether its event loop ran, whether its run returned and whether it
// was deleted.
class TracedThread : public QThread {
public:
	// Both flags belong to the test and must outlive the thread, since the destructor still writes
	// to one of them.
	TracedThread(std::atomic<bool> &ran, bool &deleted) : ran(ran), deleted(deleted) {}
	~TracedThread() override { deleted = true; }

	std::atomic<bool> looping{false};

protected:
	void run() override
	{
		// Fires only once the loop below runs.
		QTimer::singleShot(0, [this] { looping = true; });
		exec();
		ran = true;
	}

private:
	std::atomic<bool> &ran;
	bool &deleted;
};

} // namespace

TEST(OwnedThreadTest, GoingWhileItsEventLoopRunsQuitsWaitsAndDeletesTheThread)
{
	std::atomic<bool> ran{false};
	bool deleted = false;
	{
		OwnedThread<TracedThread> owned(new TracedThread(ran, deleted));
		owned->start();
		// Waits for the loop itself, so that the holder meets a thread inside exec() and not one
		// that is still starting.
		ASSERT_EVENTUALLY(owned->looping.load(), 30000);
		EXPECT_FALSE(ran.load());
	}
	// Set only after exec() has returned, so the loop was quit and the run finished normally.
	EXPECT_TRUE(ran.load());
	EXPECT_TRUE(deleted);
}

TEST(OwnedThreadTest, GoingWhileAFunctionRunsWaitsForItToEnd)
{
	std::atomic<bool> entered{false};
	std::atomic<bool> finished{false};
	{
		OwnedThread<> owned(QThread::create([&] {
			entered = true;
			// Long enough that the holder goes first on any machine that is not stalled.
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			finished = true;
		}));
		owned->start();
		ASSERT_EVENTUALLY(entered.load(), 30000);
	}
	EXPECT_TRUE(finished.load());
}

TEST(OwnedThreadTest, AThreadThatNeverStartedIsOnlyDeleted)
{
	std::atomic<bool> ran{false};
	bool deleted = false;
	{
		OwnedThread<TracedThread> owned(new TracedThread(ran, deleted));
	}
	EXPECT_FALSE(ran.load());
	EXPECT_TRUE(deleted);

	OwnedThread<> empty;
	EXPECT_FALSE(empty);
	// Resetting an empty holder must do nothing.
	empty.reset();
}

TEST(OwnedThreadTest, TakingAnotherThreadOrMovingEndsOnlyTheOneGivenUp)
{
	std::atomic<bool> firstRan{false}, secondRan{false};
	bool firstDeleted = false, secondDeleted = false;

	OwnedThread<TracedThread> owned(new TracedThread(firstRan, firstDeleted));
	owned->start();
	ASSERT_EVENTUALLY(owned->looping.load(), 30000);
	// The first thread must have ended and been deleted by the time reset() returns.
	owned.reset(new TracedThread(secondRan, secondDeleted));
	EXPECT_TRUE(firstRan.load());
	EXPECT_TRUE(firstDeleted);
	EXPECT_FALSE(secondDeleted);

	owned->start();
	// Moving hands the running thread over without ending it and leaves the old holder empty.
	OwnedThread<TracedThread> moved(std::move(owned));
	EXPECT_FALSE(owned);
	EXPECT_FALSE(secondDeleted);
	// Assigning an empty holder ends the thread that was held until then.
	moved = OwnedThread<TracedThread>();
	EXPECT_TRUE(secondRan.load());
	EXPECT_TRUE(secondDeleted);
}
