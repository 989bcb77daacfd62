#include "importers/import-busy-work.hpp"

#include "shell/owned-thread.hpp"
#include "shell/quick-thread.hpp"

#include <QApplication>
#include <QEventLoop>

void RunImportWork(const std::function<void()> &work)
{
	QApplication::setOverrideCursor(Qt::BusyCursor);
	QEventLoop loop;
	OwnedThread<QuickThread> thread(CreateQuickThread([&] {
		work();
		// Queued, so a worker that ends before exec() starts leaves the quit waiting for it.
		QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
	}));
	thread->start();
	loop.exec(QEventLoop::ExcludeUserInputEvents);
	thread.reset();
	QApplication::restoreOverrideCursor();
}
