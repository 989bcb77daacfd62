#pragma once

#include <QElapsedTimer>
#include <QTest>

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

inline WaitResult WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	const bool held = QTest::qWaitFor(condition, timeoutMs);
	return {held, clock.elapsed()};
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
