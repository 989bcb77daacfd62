#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

// Waits that report through GoogleTest: the event loop runs until the condition holds; when it
// never does, the test fails with the condition's text and how long it waited.
//
//   ASSERT_EVENTUALLY(button->text() == "Stop", 5000);
//   EXPECT_EVENTUALLY(spy.count() == 1, 2000) << "extra context";
namespace vyn_test {

struct WaitResult {
	bool held;
	qint64 waitedMs;
};

// The condition is checked every few milliseconds however busy the event loop is: a loop that
// always has events (a web page, a frame clock) never ends a wait that lets it run to the
// time-out, and a condition that draws (to keep a page alive) must be called often.
inline WaitResult WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	for (;;) {
		if (condition())
			return {true, clock.elapsed()};
		if (clock.elapsed() >= timeoutMs)
			return {false, clock.elapsed()};
		QElapsedTimer turn;
		turn.start();
		QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		// Nothing to do: give the other threads the processor for a moment.
		if (turn.elapsed() < 2)
			QThread::msleep(2);
	}
}

} // namespace vyn_test

#define VYN_EVENTUALLY_IMPL_(condition, timeoutMs, fail)                                                               \
	GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                                  \
	if (const ::vyn_test::WaitResult vyn_wait_ =                                                                   \
		::vyn_test::WaitUntil([&]() -> bool { return bool(condition); }, (timeoutMs));                         \
	    vyn_wait_.held)                                                                                            \
		;                                                                                                      \
	else                                                                                                           \
		fail() << "Never held: " #condition " (waited " << vyn_wait_.waitedMs << " ms) "

#define EXPECT_EVENTUALLY(condition, timeoutMs) VYN_EVENTUALLY_IMPL_(condition, timeoutMs, ADD_FAILURE)
#define ASSERT_EVENTUALLY(condition, timeoutMs) VYN_EVENTUALLY_IMPL_(condition, timeoutMs, FAIL)
