#include "shell/vyn-app.hpp"
#include "shell/vyn-app-sigint.hpp"

#include <util/profiler.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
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

namespace {

constexpr int kStopRetryMs = 20;

// Answers a box the way its Escape key would; a box with one button gets that button.
void DismissModal(QWidget *modal)
{
	if (auto *box = qobject_cast<QMessageBox *>(modal)) {
		QAbstractButton *button = box->escapeButton();
		const QList<QAbstractButton *> buttons = box->buttons();
		for (qsizetype i = 0; !button && i < buttons.size(); ++i) {
			const QMessageBox::ButtonRole role = box->buttonRole(buttons[i]);
			if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)
				button = buttons[i];
		}
		if (!button && buttons.size() == 1)
			button = buttons.front();
		if (button) {
			button->click();
			return;
		}
	}
	if (auto *dialog = qobject_cast<QDialog *>(modal))
		dialog->reject();
	else
		modal->close();
}

} // namespace

void VYNApp::ProcessSigInt()
{
	ReadSigIntByte();
	// A second signal finds the steps already going.
	if (stopRequested)
		return;
	stopRequested = true;
	// A start-up question waits: it is answered as cancelled and the start goes no further.
	if (!mainWindowStarted)
		startupCancelled = true;
	ContinueStop();
}

void VYNApp::ContinueStop()
{
	// The next step is queued first, and steps go on until the application goes: a box that
	// opens under this one (one of the close, a failed output stop's message) runs its own loop,
	// where the next step answers it.
	QTimer::singleShot(kStopRetryMs, this, &VYNApp::ContinueStop);
	// The window is closed only from the outer loop: a box on the stack may be its child.
	if (QWidget *modal = QApplication::activeModalWidget()) {
		DismissModal(modal);
		return;
	}
	// Before the window is up the start still runs and a box of it may yet open.
	if (!mainWindowStarted || stopCloseStarted || !currentMainWindow)
		return;
	// Once: the close a stop causes asks nothing, and one put off by a blocking wait tries again
	// by itself.
	stopCloseStarted = true;
	currentMainWindow->close();
}

bool VYNApp::notify(QObject *receiver, QEvent *event)
{
	// Every new top-level window gets the main window's capture setting before it shows.
	if (event->type() == QEvent::Show && receiver->isWidgetType()) {
		auto *widget = static_cast<QWidget *>(receiver);
		QWindow *window = widget->isWindow() ? widget->windowHandle() : nullptr;
		VYNMainWindow *main = currentMainWindow.data();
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
