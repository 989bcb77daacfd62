#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/update-checker.hpp"
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "main-window/whats-new-notice.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "outputs/vyn-remux.hpp"
#include "services/auth.hpp"
#include "services/vyn-extra-browsers.hpp"
#include "shell/blocking-task.hpp"
#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/remote-text-thread.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-log-viewer.hpp"
#include "shell/vyn-qt-display.hpp"
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-basic-interaction.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "source-dialogs/vyn-basic-transform.hpp"
#include "ui_VYNBasic.h"
#include "shell/config-save.hpp"
#include "outputs/basic-output-handler.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-engine.h>
#include <vyn-frontend-api.h>
#include <vyn-platform.hpp>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <cstdio>
#include <utility>

namespace {

void ClearRestartRequests()
{
	Launch().restartRequested = false;
	Launch().restartSafeRequested = false;
}

constexpr int exitRecordingStopMs = 10000;

// Stops a running recording as the button stops it, so that the file is finished and the log has
// its stop and frame summary, and waits (bounded) until the engine has told the handler. The slot
// call of that stop is posted to the window, which takes it with its other posted events; a stop
// that takes too long is left to the output's own end.
void EndRecordingForExit(BasicOutputHandler *handler)
{
	if (!handler || !handler->RecordingActive())
		return;
	handler->StopRecording(false);
	QDeadlineTimer deadline(exitRecordingStopMs);
	while (handler->recordingActive && !deadline.hasExpired())
		QThread::msleep(5);
	if (handler->recordingActive)
		blog(LOG_WARNING, "The recording did not stop within %d ms of closing", exitRecordingStopMs);
}

} // namespace

bool VYNBasic::ExitNeedsConfirmation(config_t *global, const BasicOutputHandler *handler, bool clearLeakDetected)
{
	if (!config_get_bool(global, "General", "ConfirmOnExit") || !handler || clearLeakDetected)
		return false;
	return handler->Active();
}

void VYNBasic::WaitForWorkerThreads()
{
	// What's-new fetch and browser wait, update check, then the help menu's requests. None of them
	// waits for the UI thread once told to end, so this cannot hang.
	if (whatsNewNotice)
		whatsNewNotice->WaitForThreads();
	if (updateChecker)
		updateChecker->WaitForThread();
	// The stream check reads the output handler and posts to this window.
	EndYoutubeStreamCheck();
	// The about window's contributors fetch and the log upload.
	WaitForHelpRequests();
}

void VYNBasic::closeEvent(QCloseEvent *event)
{
	// A blocking wait runs a nested event loop under this handler: closing now would pull the
	// window away from under it. Try again once it is over.
	if (BlockingWaitCount.load() > 0) {
		QTimer::singleShot(retryDelayMs, this, &QWidget::close);
		event->ignore();
		return;
	}

	config_t *global = WindowGlobalConfig();
	if (isVisible())
		config_set_string(global, "BasicWindow", "geometry", saveGeometry().toBase64().constData());

	// A stop signal asks nothing: nobody may be there to answer, and the run must end.
	VYNApp *app = App();
	const bool stopping = app && app->StopRequested();
	if (!stopping && ExitNeedsConfirmation(global, outputHandler.get(), clearLeakDetected)) {
		SetShowing(true);
		const QMessageBox::StandardButton answer =
		    QuestionBox(this, LocaleText("ConfirmExit.Title"), LocaleText("ConfirmExit.Text"),
				QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
		if (answer != QMessageBox::Yes) {
			event->ignore();
			ClearRestartRequests();
			return;
		}
	}

	// The Remux window and any automatic remux after a recording: each asks before its job is cut,
	// shown or not (a window that was never shown closes without being asked); a stop cuts it.
	for (VYNRemux *dialog : findChildren<VYNRemux *>(Qt::FindDirectChildrenOnly)) {
		if (stopping)
			dialog->cutRemux();
		else if (!dialog->stopRemux()) {
			event->ignore();
			ClearRestartRequests();
			return;
		}
	}
	if (remux)
		remux->close();

	VYNMainWindow::closeEvent(event);
	if (!event->isAccepted())
		return;

	blog(LOG_INFO, "==== Shutting down ==================================================");

	closing = true;

	ui->preview->DestroyDisplay();
	if (programView)
		programView->DestroyDisplay();

	if (outputHandler && outputHandler->VirtualCamActive())
		outputHandler->StopVirtualCam();

	EndRecordingForExit(outputHandler.get());

	WaitForWorkerThreads();

	// What the workers posted arrives before the engine signal connections are cut.
	QCoreApplication::sendPostedEvents(nullptr, 0);

	DisconnectEngineSignals();

	Auth::Save();

	if (saveHoldCount == 0) {
		collectionDirty = false;
		const std::string file = SafeSceneCollectionFile(global);
		if (!file.empty()) {
			char relative[1024];
			char path[1024];
			const int len =
			    snprintf(relative, sizeof(relative), "vyn-studio/basic/scenes/%s.json", file.c_str());
			if (len > 0 && size_t(len) < sizeof(relative) &&
			    GetUserConfigPath(path, sizeof(path), relative) > 0)
				Save(path);
		}
	}

	account.reset();

	delete extraBrowsers.data();

	config_set_string(global, "BasicWindow", "DockState", saveState().toBase64().constData());

	if (browserPanelInterface)
		SaveExtraBrowserDocks();
	ClearExtraBrowserDocks();

	EmitFrontendEvent(VYN_FRONTEND_EVENT_SHUTTING_DOWN);

	// From here on nothing is saved; plug-ins still get the cleanup and exit events.
	++saveHoldCount;
	ClearSceneData();

	EmitFrontendEvent(VYN_FRONTEND_EVENT_EXIT);

	vyn_frontend_set_callbacks_internal(nullptr);
	frontendApi = nullptr;

	// Queued, so that the loop ends only after this event has been handled.
	QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
}

void VYNBasic::SetShowing(bool showing)
{
	if (showing) {
		if (isVisible())
			return;
		if (trayShowHideAction)
			trayShowHideAction->setText(LocaleText("Basic.SystemTray.Hide"));
		QTimer::singleShot(0, this, &QWidget::show);
		if (previewDisplayOn)
			EnablePreviewDisplay(true);
		SetDockIconVisible(true);
		raise();
		activateWindow();

		for (qsizetype i = 0; i < visibleDialogs.size() && i < visibleDialogPositions.size(); ++i) {
			if (QDialog *dialog = visibleDialogs[i]) {
				dialog->move(visibleDialogPositions[i]);
				dialog->show();
			}
		}

		if (config_get_bool(WindowGlobalConfig(), "BasicWindow", "SysTrayMinimizeToTray"))
			setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
		return;
	}

	if (!isVisible())
		return;
	config_set_string(WindowGlobalConfig(), "BasicWindow", "geometry", saveGeometry().toBase64().constData());

	visibleDialogPositions.clear();
	for (QDialog *dialog : std::as_const(visibleDialogs)) {
		if (!dialog)
			continue;
		visibleDialogPositions.append(dialog->pos());
		dialog->hide();
	}

	if (trayShowHideAction)
		trayShowHideAction->setText(LocaleText("Basic.SystemTray.Show"));
	QTimer::singleShot(0, this, &QWidget::hide);
	if (previewDisplayOn)
		EnablePreviewDisplay(false);
	SetDockIconVisible(false);
}

void VYNBasic::changeEvent(QEvent *event)
{
	if (event->type() != QEvent::WindowStateChange)
		return;
	auto *stateEvent = static_cast<QWindowStateChangeEvent *>(event);

	if (isMinimized()) {
		if (trayIcon && trayIcon->isVisible() &&
		    config_get_bool(WindowGlobalConfig(), "BasicWindow", "SysTrayMinimizeToTray")) {
			if (!isVisible()) {
				SetShowing(true);
				return;
			}
			CollectVisibleDialogs();
			// A modal dialog or message box would be left without its window.
			if (!modalDialogs.isEmpty() || !visibleMsgBoxes.isEmpty())
				return;
			SetShowing(false);
		} else if (previewDisplayOn) {
			EnablePreviewDisplay(false);
		}
		return;
	}

	if ((stateEvent->oldState() & Qt::WindowMinimized) && isVisible() && previewDisplayOn)
		EnablePreviewDisplay(true);
}

bool VYNBasic::nativeEvent(const QByteArray &, void *, qintptr *)
{
	return false;
}

VYNBasic::~VYNBasic()
{
	QCoreApplication::sendPostedEvents(nullptr, 0);
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

	if (updateChecker)
		updateChecker->WaitForThread();

	delete programView.data();
	delete statsWindow.data();
	delete logView.data();
	// The source dialogs call back into the window as they go: they go while it is still whole.
	delete propertiesDialog.data();
	delete filtersDialog.data();
	delete interactionDialog.data();
	delete transformDialog.data();

	if (cpuUsageInfo) {
		os_cpu_usage_info_destroy(cpuUsageInfo);
		cpuUsageInfo = nullptr;
	}

	vyn_hotkey_set_callback_routing_func(nullptr, nullptr);
	UnregisterHotkeys();

	service = nullptr;
	outputHandler.reset();

	delete extraBrowsers.data();
	delete remux.data();

	vyn_display_remove_draw_callback(ui->preview->GetDisplay(), VYNBasic::DrawMainPreview, this);
	DestroyPrimitives();

	QCoreApplication::sendPostedEvents(nullptr, 0);

	if (config_t *global = GlobalConfig()) {
		config_set_int(global, "General", "LastVersion", LIBVYN_API_VER);
		config_set_bool(global, "BasicWindow", "PreviewEnabled", previewDisplayOn);
		config_set_bool(global, "BasicWindow", "AlwaysOnTop", ui->actionAlwaysOnTop->isChecked());
		config_set_bool(global, "BasicWindow", "SceneDuplicationMode", sceneDuplicationMode);
		config_set_bool(global, "BasicWindow", "SwapScenesMode", swapScenesMode);
		config_set_bool(global, "BasicWindow", "EditPropertiesMode", editPropertiesMode);
		config_set_bool(global, "BasicWindow", "PreviewProgramMode", studioModeOn);
		config_set_bool(global, "BasicWindow", "DocksLocked", ui->lockDocks->isChecked());
		config_set_bool(global, "BasicWindow", "SideDocks", ui->sideDocks->isChecked());
		SaveConfig(global, "global.ini");
	}

	DestroyPanelCookieManager();
	delete browserPanelInterface;
	browserPanelInterface = nullptr;
}
