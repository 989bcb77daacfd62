#include "shell/vyn-app.hpp"
#include "shell/vyn-app-sigint.hpp"
#include "main-window/vyn-basic.hpp"

#include <util/profiler.h>

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <QWindow>

ScopedProfile::ScopedProfile(const char *name) : name(name)
{
	profile_start(name);
}

ScopedProfile::~ScopedProfile()
{
	Stop();
}

void ScopedProfile::Stop()
{
	if (!active)
		return;
	profile_end(name);
	active = false;
}

void VYNApp::Exec(VoidFunc func)
{
	func();
}

void VYNApp::ProcessSigInt()
{
	ReadSigIntByte();
	if (currentMainWindow) {
		currentMainWindow->close();
		return;
	}
	// A start-up question waits: it is answered as cancelled and the start goes no further.
	startupCancelled = true;
	if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
		dialog->reject();
}

bool VYNApp::notify(QObject *receiver, QEvent *event)
{
	// Every new top-level window gets the main window's capture setting before it shows.
	if (event->type() == QEvent::Show && receiver->isWidgetType()) {
		auto *widget = static_cast<QWidget *>(receiver);
		QWindow *window = widget->isWindow() ? widget->windowHandle() : nullptr;
		auto *main = qobject_cast<VYNBasic *>(currentMainWindow.data());
		if (window && main) {
			const Qt::WindowType type = window->type();
			if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)
				main->SetDisplayAffinity(window);
		}
	}
	return QApplication::notify(receiver, event);
}

void UiTaskHandler(void (*task)(void *), void *param, bool wait)
{
	PostUiTask(QCoreApplication::instance(), task, param, wait);
}

void PostUiTask(QObject *target, void (*task)(void *), void *param, bool wait)
{
	if (!target || !task)
		return;
	static const int registered = qRegisterMetaType<VoidFunc>("VoidFunc");
	(void)registered;

	const VoidFunc func = [task, param]() { task(param); };
	Qt::ConnectionType type = Qt::AutoConnection;
	if (wait)
		type =
		    QThread::currentThread() == target->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
	QMetaObject::invokeMethod(target, "Exec", type, Q_ARG(VoidFunc, func));
}
