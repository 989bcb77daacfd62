#include "shell/blocking-task.hpp"

#include "shell/owned-thread.hpp"
#include "shell/quick-thread.hpp"

#include <QEventLoop>
#include <QMessageBox>

std::atomic<int64_t> BlockingWaitCount{0};

namespace {

bool threadedMessageBoxes = false;

// Keeps the UI alive until the worker has ended: its function may still be writing into the
// caller's variables, so the caller must not go on before.
void WaitForWorker(QuickThread *thread)
{
	if (!thread->isFinished()) {
		QEventLoop loop;
		QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
		if (!thread->isFinished())
			loop.exec();
	}
	thread->wait();
}

} // namespace

void ExecuteFuncSafeBlock(std::function<void()> func)
{
	QEventLoop loop;
	BlockingWaitCount.fetch_add(1);

	OwnedThread<QuickThread> thread(CreateQuickThread([&] {
		func();
		// Queued, so a worker that ends before exec() starts leaves the quit waiting for it.
		QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
	}));
	thread->start();
	loop.exec();
	thread.reset();

	BlockingWaitCount.fetch_sub(1);
}

void ExecuteFuncSafeBlockMsgBox(std::function<void()> func, const QString &title, const QString &text)
{
	QMessageBox box;
	box.setWindowFlags(box.windowFlags() & ~Qt::WindowCloseButtonHint);
	box.setWindowTitle(title);
	box.setText(text);
	box.setStandardButtons(QMessageBox::NoButton);

	BlockingWaitCount.fetch_add(1);

	OwnedThread<QuickThread> thread(CreateQuickThread([&] {
		func();
		QMetaObject::invokeMethod(&box, "accept", Qt::QueuedConnection);
	}));
	thread->start();
	box.exec();

	// The box may also have been closed another way (a key press, the window system) before the
	// worker ended.
	WaitForWorker(thread.get());
	thread.reset();

	BlockingWaitCount.fetch_sub(1);
}

void EnableThreadedMessageBoxes(bool enable)
{
	threadedMessageBoxes = enable;
}

void ExecuteBlockingTask(std::function<void()> func, const QString &title, const QString &text)
{
	if (threadedMessageBoxes)
		ExecuteFuncSafeBlockMsgBox(std::move(func), title, text);
	else
		ExecuteFuncSafeBlock(std::move(func));
}
