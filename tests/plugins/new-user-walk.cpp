// A plug-in module that walks the real program through what a new user does first: once the main
// window shows, it opens the settings dialog and closes it, hides the window to the tray and
// shows it again, then closes the window. Each step is logged, so that a test reading the log
// sees how far the walk came.
#include <util/base.h>
#include <vyn-frontend-api.h>
#include <vyn-module.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

vyn_module_t *self = nullptr;

QMainWindow *MainWindow()
{
	return static_cast<QMainWindow *>(vyn_frontend_get_main_window());
}

// Polls until done() holds, then runs next; gives up (and logs it) after ten seconds.
void WaitUntil(const char *what, std::function<bool()> done, std::function<void()> next)
{
	auto *timer = new QTimer(qApp);
	auto *elapsed = new QElapsedTimer;
	elapsed->start();
	QObject::connect(timer, &QTimer::timeout, timer, [=]() {
		if (!done()) {
			if (elapsed->elapsed() < 10000)
				return;
			blog(LOG_ERROR, "new-user-walk: stuck waiting for %s", what);
			timer->stop();
			timer->deleteLater();
			delete elapsed;
			return;
		}
		timer->stop();
		timer->deleteLater();
		delete elapsed;
		next();
	});
	timer->start(50);
}

void CloseWindow()
{
	blog(LOG_INFO, "new-user-walk: closing the window");
	MainWindow()->close();
}

void ShowAgain()
{
	QMetaObject::invokeMethod(MainWindow(), "ToggleShowHide");
	WaitUntil(
	    "the window to show again", [] { return MainWindow()->isVisible(); },
	    [] {
		    blog(LOG_INFO, "new-user-walk: window shown again");
		    QTimer::singleShot(200, qApp, CloseWindow);
	    });
}

void HideToTray()
{
	QMetaObject::invokeMethod(MainWindow(), "ToggleShowHide");
	WaitUntil(
	    "the window to hide", [] { return !MainWindow()->isVisible(); },
	    [] {
		    blog(LOG_INFO, "new-user-walk: window hidden");
		    QTimer::singleShot(200, qApp, ShowAgain);
	    });
}

void OpenAndCloseSettings()
{
	auto *action = MainWindow()->findChild<QAction *>("action_Settings");
	if (!action) {
		blog(LOG_ERROR, "new-user-walk: no settings action");
		return;
	}
	static bool closedSettings = false;
	// The dialog runs modally inside trigger(); this closes it from the nested event loop.
	WaitUntil(
	    "the settings dialog",
	    [] {
		    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
		    if (!dialog || strcmp(dialog->metaObject()->className(), "VYNBasicSettings") != 0)
			    return false;
		    blog(LOG_INFO, "new-user-walk: settings dialog open");
		    dialog->reject();
		    return true;
	    },
	    [] { closedSettings = true; });
	action->trigger();
	WaitUntil(
	    "the settings dialog to close", [] { return closedSettings && !QApplication::activeModalWidget(); },
	    [] {
		    blog(LOG_INFO, "new-user-walk: settings dialog closed");
		    QTimer::singleShot(200, qApp, HideToTray);
	    });
}

} // namespace

extern "C" {

EXPORT void vyn_module_set_pointer(vyn_module_t *module)
{
	self = module;
}

EXPORT bool vyn_module_load(void)
{
	return true;
}

EXPORT void vyn_module_post_load(void)
{
	// Modules load during start-up; the walk begins once the window is up and the loop runs.
	QTimer::singleShot(0, qApp, [] {
		WaitUntil(
		    "the main window",
		    [] {
			    QMainWindow *main = MainWindow();
			    return main && main->isVisible();
		    },
		    [] {
			    blog(LOG_INFO, "new-user-walk: main window shown");
			    QTimer::singleShot(300, qApp, OpenAndCloseSettings);
		    });
	});
}
}
