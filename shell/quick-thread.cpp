/*
 * Runs a stored function as the body of a QThread.
 */
#include "shell/quick-thread.hpp"

QuickThread::~QuickThread() = default;

void QuickThread::run()
{
	func();
}

QuickThread *CreateQuickThread(std::function<void()> func)
{
	return new QuickThread(std::move(func));
}
