/*
 * Polls a condition about every 2 ms until it holds or time runs out.
 */
#include "responsive-wait.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <thread>

bool WaitResponsive(const std::function<bool()> &done, int timeoutMs)
{
	QCoreApplication *app = QCoreApplication::instance();
	const bool uiThread = app && QThread::currentThread() == app->thread();
	QElapsedTimer clock;
	clock.start();
	// The condition is tested before the clock, so one that already holds succeeds even with a
	// time-out of 0.
	while (!done()) {
		if (clock.elapsed() >= timeoutMs)
			return false;
		if (uiThread)
			QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}
