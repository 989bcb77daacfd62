/*
 * Finds the main window through the application object if there is one, else through a guarded
 * pointer that turns null when its window is deleted.
 */
#include "shell/vyn-main-window.hpp"

#include "shell/vyn-app.hpp"

#include <QPointer>

namespace {
QPointer<VYNMainWindow> standalone;
} // namespace

VYNMainWindow *VYNMainWindow::Current()
{
	VYNApp *app = App();
	return app ? app->GetMainWindow() : standalone.data();
}

void VYNMainWindow::SetStandalone(VYNMainWindow *window)
{
	standalone = window;
}
