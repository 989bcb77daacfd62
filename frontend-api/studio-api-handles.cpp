#include "frontend-api/studio-api-ui-thread.hpp"
#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/vyn-app.hpp"

#include <util/bmem.h>

#include <QMainWindow>

#include <string>

// Window handles, configuration, screenshots and undo.

void *VYNStudioAPI::vyn_frontend_get_main_window()
{
	return static_cast<QMainWindow *>(main);
}

void *VYNStudioAPI::vyn_frontend_get_main_window_handle()
{
	return main ? reinterpret_cast<void *>(main->winId()) : nullptr;
}

// Null until the tray set-up has made the icon.
void *VYNStudioAPI::vyn_frontend_get_system_tray()
{
	return main ? main->TrayIcon() : nullptr;
}

config_t *VYNStudioAPI::vyn_frontend_get_profile_config()
{
	return main ? main->Config() : nullptr;
}

config_t *VYNStudioAPI::vyn_frontend_get_global_config()
{
	return VYNBasic::GlobalConfig();
}

void VYNStudioAPI::vyn_frontend_take_screenshot()
{
	if (main)
		QMetaObject::invokeMethod(main, "Screenshot");
}

void VYNStudioAPI::vyn_frontend_take_source_screenshot(vyn_source_t *source)
{
	// The call holds its own reference until the screenshot has started.
	if (main)
		QMetaObject::invokeMethod(main, "Screenshot", Q_ARG(VYNSource, VYNSource(source)));
}

bool VYNStudioAPI::vyn_frontend_is_theme_dark()
{
	return App() && App()->IsThemeDark();
}

char *VYNStudioAPI::vyn_frontend_get_last_screenshot()
{
	return bstrdup(main ? main->LastScreenshotPath().c_str() : "");
}

void VYNStudioAPI::vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
						     const vyn_frontend_undo_redo_cb redo, const char *undo_data,
						     const char *redo_data, bool repeatable)
{
	// Without both callbacks the entry could not be undone and redone.
	if (!main || !undo || !redo)
		return;
	auto undoCall = [undo](const std::string &data) { undo(data.c_str()); };
	auto redoCall = [redo](const std::string &data) { redo(data.c_str()); };
	const QString text = QString::fromUtf8(name ? name : "");
	const std::string undoData = undo_data ? undo_data : "";
	const std::string redoData = redo_data ? redo_data : "";
	// The stack drives the Undo and Redo actions and its merge timer: UI-thread objects.
	studio_api::RunOnUiThread(main, [this, text, undoCall, redoCall, undoData, redoData, repeatable] {
		main->UndoStack().add_action(text, undoCall, redoCall, undoData, redoData, repeatable);
	});
}
