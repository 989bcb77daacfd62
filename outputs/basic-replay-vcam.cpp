/*
 * Carries a click on the replay buffer or virtual camera button to outputHandler and brings the
 * outcome back to the window. The start methods check, save the project and ask the handler;
 * captions and tray texts change in the reply methods, such as ReplayBufferStart and
 * OnVirtualCamStop. Since a click has already flipped the button, a path that refuses or fails
 * must uncheck it. Two flags link separate calls: replayBufferStopping tells a repeated stop from
 * a first one, and restartingVCam makes the next camera stop lead to a new start.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "outputs/vyn-basic-vcam-config.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/output-confirmations.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"
#include "shell/config-save.hpp"
#include "outputs/basic-output-handler.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// The replay buffer and the virtual camera: their start and stop paths, the engine's replies and
// their split buttons in the controls dock.

namespace {

// setChecked does not emit clicked, so a reply that updates the button cannot trigger another
// start or stop.
void SetMainButton(QPushButton *button, const QString &text, bool checked)
{
	if (!button)
		return;
	button->setText(text);
	button->setChecked(checked);
}

// The tray actions stay null until the tray is set up, and the replies may come without one.
void SetTrayText(QAction *action, const QString &text)
{
	if (action)
		action->setText(text);
}

} // namespace

// A missing handler counts as not running, so callers can ask at any time.
bool VYNBasic::ReplayBufferActive()
{
	return outputHandler && outputHandler->ReplayBufferActive();
}

bool VYNBasic::VirtualCamActive()
{
	return outputHandler && outputHandler->VirtualCamActive();
}

void VYNBasic::ReplayBufferClicked()
{
	// The handler's state decides, not the button's checked state, which the click has just
	// changed.
	if (ReplayBufferActive())
		StopReplayBuffer();
	else
		StartReplayBuffer();
}

// The checks run in turn: the question about missing sources, then the output path, then the disk
// space. The first that fails ends the attempt and falls through to the uncheck at the end; a
// successful start returns before it.
void VYNBasic::StartReplayBuffer()
{
	if (!outputHandler || !outputHandler->replayOutput || ReplayBufferActive() || outputLockCount != 0)
		return;

	if (ConfirmStartWithoutSources(this)) {
		if (!OutputPathValid()) {
			OutputPathInvalidMessage();
		} else if (LowDiskSpace()) {
			DiskSpaceMessage();
		} else {
			// Sent before the handler is asked, so listeners can hear STARTING for a start that
			// then fails.
			EmitFrontendEvent(VYN_FRONTEND_EVENT_REPLAY_BUFFER_STARTING);
			SaveProject();
			// Success only means that the request was taken; the caption waits for
			// ReplayBufferStart.
			if (outputHandler->StartReplayBuffer()) {
				if (recordingPausedFlag.load())
					ShowReplayBufferPauseWarning();
				return;
			}
		}
	}
	// The click has checked the button although nothing runs.
	if (replayBufferButton)
		replayBufferButton->mainButton()->setChecked(false);
}

void VYNBasic::StopReplayBuffer()
{
	if (!outputHandler || !outputHandler->replayOutput)
		return;
	SaveProject();
	// The flag is false on a first request and true once ReplayBufferStopping has run, so the
	// handler can tell a second stop during a slow one from the first.
	if (ReplayBufferActive())
		outputHandler->StopReplayBuffer(replayBufferStopping);
	// ReplayBufferStop calls this again when the engine answers, so it must bear repeated calls.
	OnDeactivate();
}

// Calls the output's "save" procedure and reads nothing back. The file's path is fetched later by
// ReplayBufferSaved.
void VYNBasic::ReplayBufferSave()
{
	if (!outputHandler || !outputHandler->replayOutput || !ReplayBufferActive())
		return;
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(vyn_output_get_proc_handler(outputHandler->replayOutput), "save", &cd);
	calldata_free(&cd);
}

void VYNBasic::ReplayBufferSaved()
{
	if (!outputHandler || !outputHandler->replayOutput || !ReplayBufferActive())
		return;
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(vyn_output_get_proc_handler(outputHandler->replayOutput), "get_last_replay", &cd);
	const char *path = calldata_get_string(&cd, "path");
	// The string belongs to the call data, so it is copied before calldata_free. A missing path
	// becomes an empty text.
	const QString file = QString::fromUtf8(path ? path : "");
	calldata_free(&cd);

	ShowStatusBarMessage(LocaleText("Basic.StatusBar.ReplayBufferSavedTo").arg(file));
	// Stored before the event goes out, so a listener that asks for the last replay gets this one.
	lastReplay = file.toStdString();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_REPLAY_BUFFER_SAVED);
	AutoRemux(file);
}

// The save icon is shown only when the caller asks for it and the buffer really runs; every other
// combination removes it.
void VYNBasic::UpdateReplayBuffer(bool activate)
{
	if (!replayBufferButton)
		return;
	if (activate && ReplayBufferActive()) {
		replayBufferButton->addIcon(LocaleText("Basic.Main.SaveReplay"), "replayIconSmall",
					    &VYNBasic::ReplayBufferSave);
		if (QPushButton *icon = replayBufferButton->iconButton())
			icon->setObjectName("replayBufferSaveButton");
	} else {
		replayBufferButton->removeIcon();
	}
}

// The handler must already report the buffer as active here, or UpdateReplayBuffer(true) would
// remove the save icon instead of adding it.
void VYNBasic::ReplayBufferStart()
{
	if (!outputHandler || !outputHandler->replayOutput)
		return;
	if (replayBufferButton) {
		SetMainButton(replayBufferButton->mainButton(), LocaleText("Basic.Main.StopReplayBuffer"), true);
		SetTrayText(sysTrayReplayBuffer, replayBufferButton->mainButton()->text());
	} else {
		SetTrayText(sysTrayReplayBuffer, LocaleText("Basic.Main.StopReplayBuffer"));
	}
	// Clears what the previous stop left behind; ReplayBufferStop does not reset it. Without this
	// the first stop of the new run would be passed on as a repeated one.
	replayBufferStopping = false;
	EmitFrontendEvent(VYN_FRONTEND_EVENT_REPLAY_BUFFER_STARTED);
	OnActivate();
	UpdateReplayBuffer(true);
	blog(LOG_INFO, "==== Replay Buffer Start ===========================================");
}

void VYNBasic::ReplayBufferStopping()
{
	if (!outputHandler || !outputHandler->replayOutput)
		return;
	const QString text = LocaleText("Basic.Main.StoppingReplayBuffer");
	// Only the caption changes: the button stays checked until ReplayBufferStop.
	if (replayBufferButton)
		replayBufferButton->mainButton()->setText(text);
	SetTrayText(sysTrayReplayBuffer, text);
	replayBufferStopping = true;
	EmitFrontendEvent(VYN_FRONTEND_EVENT_REPLAY_BUFFER_STOPPING);
}

// Puts the idle state back first, then reports an error code, if any, and last tells listeners and
// removes the save icon. No space and unsupported have their own texts; any other failure gets the
// general one.
void VYNBasic::ReplayBufferStop(int code)
{
	if (!outputHandler || !outputHandler->replayOutput)
		return;
	const QString idle = LocaleText("Basic.Main.StartReplayBuffer");
	if (replayBufferButton)
		SetMainButton(replayBufferButton->mainButton(), idle, false);
	SetTrayText(sysTrayReplayBuffer, idle);
	blog(LOG_INFO, "==== Replay Buffer Stop ============================================");

	if (code != VYN_OUTPUT_SUCCESS) {
		QString title, text;
		const bool noSpace = code == VYN_OUTPUT_NO_SPACE;
		if (noSpace) {
			title = LocaleText("Output.RecordNoSpace.Title");
			text = LocaleText("Output.RecordNoSpace.Msg");
		} else if (code == VYN_OUTPUT_UNSUPPORTED) {
			title = LocaleText("Output.RecordFail.Title");
			text = LocaleText("Output.RecordFail.Unsupported");
		} else {
			title = LocaleText("Output.RecordError.Title");
			text = LocaleText("Output.RecordError.Msg");
		}
		// A hidden window reports through the tray, which gets the text without the title.
		if (!isVisible())
			SysTrayNotify(text, QSystemTrayIcon::Warning);
		else if (noSpace)
			WarningBox(this, title, text);
		else
			CriticalBox(this, title, text);
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED);
	OnDeactivate();
	if (replayBufferButton)
		replayBufferButton->removeIcon();
}

// Shown from the event queue, so the box's own event loop does not run inside StartReplayBuffer.
// Without a global configuration the warning is skipped, as the user's choice could not be kept.
void VYNBasic::ShowReplayBufferPauseWarning()
{
	config_t *global = GlobalConfig();
	if (!global || config_get_bool(global, "General", "WarnedAboutReplayBufferPausing"))
		return;
	VYNApp *app = App();
	auto show = [parent = app ? static_cast<QWidget *>(app->GetMainWindow()) : this] {
		// Fetched again because this runs later than the check above.
		config_t *config = GlobalConfig();
		QMessageBox box(parent);
		box.setWindowTitle(LocaleText("Output.ReplayBuffer.PauseWarning.Title"));
		box.setText(LocaleText("Output.ReplayBuffer.PauseWarning.Text"));
		box.setIcon(QMessageBox::Information);
		box.addButton(QMessageBox::Ok);
		auto *check = new QCheckBox(LocaleText("DoNotShowAgain"));
		// The box takes ownership of the check box, which therefore must be read before the box
		// goes out of scope.
		box.setCheckBox(check);
		box.exec();
		if (check->isChecked() && config) {
			config_set_bool(config, "General", "WarnedAboutReplayBufferPausing", true);
			SaveConfig(config, "global.ini");
		}
	};
	// Without the application object (a window on its own) the window's turn shows it.
	if (app)
		QMetaObject::invokeMethod(app, "Exec", Qt::QueuedConnection, Q_ARG(VoidFunc, show));
	else
		QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void VYNBasic::CreateVirtualCamButtons()
{
	auto *button = new ControlsSplitButton(LocaleText("Basic.Main.StartVirtualCam"), "vcamButton",
					       &VYNBasic::VCamButtonClicked);
	button->mainButton()->setObjectName("vcamButton");
	button->addIcon(LocaleText("Basic.Main.VirtualCamConfig"), "configIconSmall",
			&VYNBasic::VCamConfigButtonClicked);
	if (QPushButton *icon = button->iconButton())
		icon->setObjectName("vcamConfigButton");
	// Without a device the button stays visible and its tooltip gives the reason; the
	// configuration icon can still be used.
	if (!virtualCamAvailable) {
		button->mainButton()->setEnabled(false);
		button->mainButton()->setToolTip(LocaleText("Basic.Main.VirtualCam.NoDevice"));
	}
	button->insert(2);
	vcamButton = button;
}

// The question about missing sources is asked here and not in StartVirtualCam, so a restart after
// a configuration change does not ask again.
void VYNBasic::VCamButtonClicked()
{
	if (VirtualCamActive()) {
		StopVirtualCam();
	} else if (!ConfirmStartWithoutSources(this)) {
		if (vcamButton)
			vcamButton->mainButton()->setChecked(false);
	} else {
		StartVirtualCam();
	}
}

void VYNBasic::StartVirtualCam()
{
	if (!outputHandler || !outputHandler->virtualCamOutput || VirtualCamActive() || outputLockCount != 0)
		return;
	SaveProject();
	// No reply follows a start that failed at once, so the button is put back here.
	if (!outputHandler->StartVirtualCam() && vcamButton)
		vcamButton->mainButton()->setChecked(false);
}

void VYNBasic::StopVirtualCam()
{
	if (!outputHandler || !outputHandler->virtualCamOutput)
		return;
	SaveProject();
	if (VirtualCamActive())
		outputHandler->StopVirtualCam();
	OnDeactivate();
}

void VYNBasic::OnVirtualCamStart()
{
	if (!outputHandler || !outputHandler->virtualCamOutput)
		return;
	const QString text = LocaleText("Basic.Main.StopVirtualCam");
	if (vcamButton)
		SetMainButton(vcamButton->mainButton(), text, true);
	SetTrayText(sysTrayVirtualCam, text);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_VIRTUALCAM_STARTED);
	OnActivate();
	blog(LOG_INFO, "==== Virtual Camera Start ==========================================");
}

// The stop code is ignored: unlike the replay buffer, the camera shows no error message.
void VYNBasic::OnVirtualCamStop(int)
{
	if (!outputHandler || !outputHandler->virtualCamOutput)
		return;
	const QString text = LocaleText("Basic.Main.StartVirtualCam");
	if (vcamButton)
		SetMainButton(vcamButton->mainButton(), text, false);
	SetTrayText(sysTrayVirtualCam, text);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_VIRTUALCAM_STOPPED);
	blog(LOG_INFO, "==== Virtual Camera Stop ===========================================");
	OnDeactivate();
	// Second half of RestartVirtualCam: the new start waits 100 ms after the stop reply. With the
	// window as context, the timer does nothing once the window is gone.
	if (restartingVCam)
		QTimer::singleShot(100, this, &VYNBasic::RestartingVirtualCam);
}

// The dialog is told whether the camera runs, and its two signals choose between changing the
// source in place and a full restart.
void VYNBasic::VCamConfigButtonClicked()
{
	VYNBasicVCamConfig dialog(vcamConfig, VirtualCamActive(), this);
	connect(&dialog, &VYNBasicVCamConfig::Accepted, this, &VYNBasic::UpdateVirtualCamConfig);
	connect(&dialog, &VYNBasicVCamConfig::AcceptedAndRestart, this, &VYNBasic::RestartVirtualCam);
	dialog.exec();
}

void VYNBasic::UpdateVirtualCamConfig(const VCamConfig &config)
{
	// Stored first, because the handler's update takes no argument.
	vcamConfig = config;
	if (outputHandler)
		outputHandler->UpdateVirtualCamSource();
	LogVirtualCamConfig(config, false);
}

void VYNBasic::RestartVirtualCam(const VCamConfig &config)
{
	// A camera that is not running has no stop reply to wait for: the new choice is simply kept,
	// so no later stop starts it again by surprise.
	restartingVCam = VirtualCamActive();
	if (outputHandler && outputHandler->virtualCamOutput) {
		SaveProject();
		if (VirtualCamActive())
			outputHandler->StopVirtualCam();
		OnDeactivate();
	}
	// Only kept for now. The handler's source is switched in RestartingVirtualCam, once the old
	// run has ended.
	vcamConfig = config;
}

void VYNBasic::RestartingVirtualCam()
{
	if (!restartingVCam)
		return;
	if (outputHandler)
		outputHandler->UpdateVirtualCamSource();
	StartVirtualCam();
	// Cleared after the start, so the next ordinary stop does not bring the camera back.
	restartingVCam = false;
}

// The scene or source name is logged only for the type that uses it; an unlisted type logs
// nothing.
void VYNBasic::LogVirtualCamConfig(const VCamConfig &config, bool starting)
{
	const char *action = starting ? "Starting" : "Changing";
	switch (config.type) {
	case SceneOutput:
		blog(LOG_INFO, "%s Virtual Camera output to Scene : %s", action, config.scene.c_str());
		break;
	case SourceOutput:
		blog(LOG_INFO, "%s Virtual Camera output to Source : %s", action, config.source.c_str());
		break;
	case ProgramView:
		blog(LOG_INFO, "%s Virtual Camera output to Program", action);
		break;
	case PreviewOutput:
		blog(LOG_INFO, "%s Virtual Camera output to Preview", action);
		break;
	default:
		break;
	}
}
