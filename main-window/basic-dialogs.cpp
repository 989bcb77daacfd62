/*
 * Handles the window's actions that open dialogs, folders and popup menus, and shows or hides the
 * main window and its preview. Hiding depends on lists of open dialogs that are collected afresh
 * just before. The settings dialog is guarded against a second instance and against a running
 * blocking wait, and may end in closing the window for a restart.
 */
#include "main-window/vyn-basic.hpp"

#include "outputs/vyn-basic-stats.hpp"
#include "outputs/vyn-remux.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/blocking-task.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-log-viewer.hpp"
#include "shell/vyn-permissions.hpp"
#include "ui_VYNBasic.h"

#include <util/config-file.h>
#include <vyn-platform.hpp>

#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {

// Process-wide: a second settings dialog is never opened, whichever window asks.
bool settingsDialogRunning = false;

// In Advanced mode with followRecordingType set, a RecType of Standard gives RecFilePath and
// anything else, an unset type included, gives FFFilePath. Without followRecordingType, as for the
// remux dialog, RecFilePath is used whatever the type. Any other Mode, or none, leads to the
// simple output's FilePath.
const char *RecordingsFolder(config_t *profile, bool followRecordingType)
{
	const char *mode = config_get_string(profile, "Output", "Mode");
	if (mode && strcmp(mode, "Advanced") == 0) {
		const char *type = config_get_string(profile, "AdvOut", "RecType");
		if (followRecordingType && !(type && strcmp(type, "Standard") == 0))
			return config_get_string(profile, "AdvOut", "FFFilePath");
		return config_get_string(profile, "AdvOut", "RecFilePath");
	}
	return config_get_string(profile, "SimpleOutput", "FilePath");
}

} // namespace

void VYNBasic::on_actionViewCurrentLog_triggered()
{
	VYNLogViewer::ShowOrRaise(logView, GlobalConfig());
}

void VYNBasic::on_actionShowMacPermissions_triggered()
{
	const MacPermissionStatus capture = CheckMacPermission(MacPermission::ScreenCapture, false);
	const MacPermissionStatus video = CheckMacPermission(MacPermission::Camera, false);
	const MacPermissionStatus audio = CheckMacPermission(MacPermission::Microphone, false);
	const MacPermissionStatus accessibility = CheckMacPermission(MacPermission::Accessibility, false);
	VYNPermissions dialog(this, capture, video, audio, accessibility, GlobalConfig());
	dialog.exec();
}

void VYNBasic::CloseDialogs()
{
	for (QDialog *dialog : findChildren<QDialog *>())
		dialog->close();
	// findChildren only reaches descendants of this window, so these two are closed through their
	// own pointers, whatever their parent is.
	if (statsWindow)
		statsWindow->close();
	if (remux)
		remux->close();
}

void VYNBasic::CollectVisibleDialogs()
{
	visibleDialogs.clear();
	modalDialogs.clear();
	visibleMsgBoxes.clear();

	for (QDialog *dialog : findChildren<QDialog *>()) {
		if (dialog->isVisible())
			visibleDialogs.append(dialog);
		if (dialog->windowModality() != Qt::NonModal)
			modalDialogs.append(dialog);
	}
	// A QMessageBox is a QDialog as well, so a visible box ends up both in visibleDialogs and in
	// this list.
	for (QMessageBox *box : findChildren<QMessageBox *>())
		if (box->isVisible())
			visibleMsgBoxes.append(box);
}

void VYNBasic::ToggleShowHide()
{
	if (isVisible()) {
		CollectVisibleDialogs();
		// The window stays shown in this case, since a dialog waiting for an answer would
		// otherwise be left behind with its window hidden.
		if (!modalDialogs.isEmpty() || !visibleMsgBoxes.isEmpty())
			return;
		SetShowing(false);
	} else {
		SetShowing(true);
	}
}

void VYNBasic::EnablePreviewDisplay(bool enable)
{
	vyn_display_set_enabled(ui->preview->GetDisplay(), enable);
	ui->preview->setVisible(enable);
	ui->previewDisabledWidget->setVisible(!enable);
}

void VYNBasic::SetPreviewDisplayShown(bool shown)
{
	previewDisplayOn = shown;
	EnablePreviewDisplay(shown);
}

void VYNBasic::on_actionShow_Recordings_triggered()
{
	const char *folder = RecordingsFolder(Config(), true);
	QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(folder ? folder : "")));
}

void VYNBasic::on_actionRemux_triggered()
{
	if (remux) {
		remux->show();
		remux->raise();
		return;
	}
	// Closing only hides it, so the queue is still there when it is opened again.
	auto *dialog = new VYNRemux(RecordingsFolder(Config(), false), this, false);
	dialog->show();
	remux = dialog;
}

void VYNBasic::on_action_Settings_triggered()
{
	// A blocking wait runs a nested event loop; a modal dialog on top of it would stall it.
	if (BlockingWaitCount.load() > 0) {
		// The request is kept, not dropped: the timer calls this method again until the wait count
		// is back at zero.
		QTimer::singleShot(retryDelayMs, this, &VYNBasic::on_action_Settings_triggered);
		return;
	}
	if (settingsDialogRunning)
		return;
	settingsDialogRunning = true;
	{
		// The inner block destroys the dialog before the flag is cleared and the restart question
		// is asked.
		VYNBasicSettings settings(this);
		settings.exec();
	}
	settingsDialogRunning = false;

	LaunchState &launch = Launch();
	if (!launch.restartRequested)
		return;
	// On yes the flag stays set while the window is asked to close. Any other answer clears it, so
	// the next visit to the settings does not ask again for the same request.
	if (QuestionBox(this, LocaleText("Restart"), LocaleText("NeedsRestart"), QMessageBox::Yes | QMessageBox::No,
			QMessageBox::NoButton) == QMessageBox::Yes)
		close();
	else
		launch.restartRequested = false;
}

void VYNBasic::on_actionShowMissingFiles_triggered()
{
	vyn_missing_files_t *files = vyn_missing_files_create();
	auto collect = [](void *param, vyn_source_t *source) {
		auto *list = static_cast<vyn_missing_files_t *>(param);
		vyn_missing_files_t *found = vyn_source_get_missing_files(source);
		vyn_missing_files_append(list, found);
		vyn_missing_files_destroy(found);
		// True lets the enumeration go on to the next source.
		return true;
	};
	vyn_enum_all_sources(collect, files);
	ShowMissingFiles(files);
}

void VYNBasic::on_actionMixerToolbarAdvAudio_triggered()
{
	on_actionAdvAudioProperties_triggered();
}

void VYNBasic::on_actionMixerToolbarMenu_triggered()
{
	auto unhideAll = std::make_unique<QAction>(LocaleText("UnhideAll"), this);
	connect(unhideAll.get(), &QAction::triggered, this, &VYNBasic::UnhideAllAudioControls, Qt::DirectConnection);

	auto vertical = std::make_unique<QAction>(LocaleText("VerticalLayout"), this);
	vertical->setCheckable(true);
	vertical->setChecked(config_get_bool(GlobalConfig(), "BasicWindow", "VerticalVolControl"));
	// Connected after setChecked, so that setting the initial state does not itself switch the
	// orientation.
	connect(vertical.get(), &QAction::changed, this, &VYNBasic::SwitchMixerOrientation);

	QMenu menu;
	menu.addAction(unhideAll.get());
	menu.addSeparator();
	menu.addAction(vertical.get());
	// exec blocks until the menu closes, so the actions held by the unique_ptrs live as long as
	// the menu needs them; the menu, declared last, is destroyed first.
	menu.exec(QCursor::pos());
}
