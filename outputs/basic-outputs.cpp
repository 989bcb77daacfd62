/*
 * Start requests pass a chain of checks before they reach outputHandler, and each refusal puts the
 * button back. On success these methods set only the interim state; the signal handlers in
 * basic-output-signals.cpp complete it when the engine reports. ResetOutputs chooses the handler
 * from the profile's mode and must not replace it while outputs run. OnActivate and OnDeactivate
 * use the enabled state of the profile menu as the record of whether the window counts as active.
 * Stopping a stream also settles the broadcast flags and, depending on the global settings, ends
 * the recording and replay buffer.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/message-boxes.hpp"
#include "outputs/advanced-output.hpp"
#include "shell/output-confirmations.hpp"
#include "services/auth.hpp"
#include "ui_VYNBasic.h"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <vyn-platform.hpp>
#include <QTimer>

#include <cstring>

// The main window's output controls: the stream, record, replay-buffer and virtual-camera
// buttons and the paths they start. The handler reports back through the engine's signals.

namespace {

// Below this much free space a recording is refused or stopped.
constexpr uint64_t MinimumFreeDiskSpace = 52428800;

} // namespace

bool VYNBasic::Active() const
{
	return outputHandler && outputHandler->Active();
}

void VYNBasic::ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler> handler)
{
	outputHandler = std::move(handler);
}

void VYNBasic::ResetOutputs()
{
	ScopedProfile section("VYNBasic::ResetOutputs");

	const char *mode = config_get_string(Config(), "Output", "Mode");
	if (outputHandler && outputHandler->Active()) {
		// Running outputs keep their objects; only their settings follow the profile.
		outputHandler->Update();
		return;
	}

	// The comparison ignores case, and an unset or unknown mode gets the simple handler.
	const bool advanced = mode && astrcmpi(mode, "Advanced") == 0;
	// The old handler is destroyed before the new one is created, so the two never hold outputs at
	// the same time. If creation throws, outputHandler stays null, which the start and stop
	// methods test for.
	outputHandler.reset();
	outputHandler.reset(advanced ? CreateAdvancedOutputHandler(this) : CreateSimpleOutputHandler(this));
	// The cast gives null for a simple handler, which skips the report. Otherwise the user gets
	// one box for each encoder that was replaced.
	if (auto *handler = dynamic_cast<AdvancedOutput *>(outputHandler.get())) {
		for (const AdvancedOutput::ReplacedEncoder &replaced : handler->replacedEncoders)
			WarningBox(
			    this, LocaleText("Output.UnknownEncoder.Title"),
			    LocaleText("Output.UnknownEncoder.Text")
				.arg(QString::fromStdString(replaced.id), QString::fromStdString(replaced.used)));
	}

	// The button is rebuilt on every reset because the new handler may have no replay output.
	// Deleting a null pointer does nothing, so the first call needs no test.
	delete replayBufferButton.data();
	if (outputHandler->replayOutput) {
		auto *button = new ControlsSplitButton(LocaleText("Basic.Main.StartReplayBuffer"), "replayBufferButton",
						       &VYNBasic::ReplayBufferClicked);
		button->mainButton()->setObjectName("replayBufferButton");
		button->insert(2);
		replayBufferButton = button;
	}
	if (sysTrayReplayBuffer)
		sysTrayReplayBuffer->setEnabled(bool(outputHandler->replayOutput));
}

// Turns a thrown C string into a log entry, a box and a false result. Exceptions of other types
// still reach the caller.
bool VYNBasic::ResetOutputsReported()
{
	try {
		ResetOutputs();
		return true;
	} catch (const char *error) {
		blog(LOG_ERROR, "%s", error);
		CriticalBox(this, LocaleText("Output.ResetFailed"), QString::fromUtf8(error));
		return false;
	}
}

namespace {

// The theme icon is preferred and the bundled image is its fallback. Marking the fallback as a
// mask lets macOS recolour it to suit the menu bar.
void SetTrayImage(QSystemTrayIcon *tray, const char *name, const char *fallback)
{
	if (!tray || !tray->isVisible())
		return;
	QIcon mask(QString::fromLatin1(fallback));
	mask.setIsMask(true);
	tray->setIcon(QIcon::fromTheme(QString::fromLatin1(name), mask));
}

// The dock tile changes even when the tray icon is hidden. It gets 1 for active, 2 for paused and,
// in OnDeactivate, 0 for idle.
void SetActiveImages(QSystemTrayIcon *tray)
{
	SetTrayImage(tray, "vyn-tray-active", ":/res/images/tray_active_macos.svg");
	SetDockTileIcon(1);
}

void SetPausedImages(QSystemTrayIcon *tray)
{
	SetTrayImage(tray, "vyn-tray-paused", ":/res/images/vyn_paused_macos.svg");
	SetDockTileIcon(2);
}

} // namespace

// Outputs that are running keep the window from changing profiles, and the machine awake.
void VYNBasic::OnActivate(bool force)
{
	// A disabled menu means activity has already begun. Returning here keeps BeginSleepBlock to
	// one call per active period, matched by the one EndSleepBlock in OnDeactivate; force skips
	// this test.
	if (!ui->profileMenu->isEnabled() && !force)
		return;
	ui->profileMenu->setEnabled(false);
	ui->autoConfigure->setEnabled(false);
	if (VYNApp *app = App())
		app->BeginSleepBlock();
	SetActiveImages(trayIcon.get());
}

void VYNBasic::OnDeactivate()
{
	// This is also called right after a stop is requested, when the output may still be running.
	// The menus and the sleep block are released only once nothing is active, and only once per
	// active period.
	if (!Active()) {
		if (ui->profileMenu->isEnabled())
			return;
		ui->profileMenu->setEnabled(true);
		ui->autoConfigure->setEnabled(true);
		if (VYNApp *app = App())
			app->EndSleepBlock();
		SetTrayImage(trayIcon.get(), "vyn-tray", ":/res/images/vyn_macos.svg");
		SetDockTileIcon(0);
		return;
	}
	if (!trayIcon || !trayIcon->isVisible())
		return;
	// Some output still runs, so only the images need correcting. If a stream ends while the
	// recording is paused, the paused image is set again.
	if (recordingPausedFlag.load())
		SetPausedImages(trayIcon.get());
	else
		SetActiveImages(trayIcon.get());
}

// Refuses while a stream is active or outputLockCount is not zero. The later steps depend on their
// order: the account check, preparation, the front-end event, the connecting state, and then the
// real start.
void VYNBasic::StartStreaming()
{
	if (!outputHandler || outputHandler->StreamingActive() || outputLockCount != 0)
		return;

	// An account with a broadcast flow needs a broadcast that is live or prepared. Without one the
	// start is abandoned, and the user is offered the setup instead.
	if (account && account->broadcastFlow() && !broadcastLive && !broadcastPrepared) {
		ui->streamButton->setChecked(false);
		QMessageBox box(this);
		box.setIcon(QMessageBox::Information);
		box.setWindowTitle(LocaleText("Output.NoBroadcast.Title"));
		box.setText(LocaleText("Output.NoBroadcast.Text"));
		QPushButton *setup = box.addButton(LocaleText("Basic.Main.SetupBroadcast"), QMessageBox::YesRole);
		box.setDefaultButton(setup);
		box.addButton(LocaleText("Close"), QMessageBox::NoRole);
		box.exec();
		// The call goes by name, so SetupBroadcast must stay a slot or invokable method; renaming
		// it would fail only at run time.
		if (box.clickedButton() == setup)
			QMetaObject::invokeMethod(this, "SetupBroadcast");
		return;
	}

	vyn_service_t *service = GetService();
	if (!outputHandler->PrepareStreaming(service)) {
		DisplayStreamStartError();
		return;
	}

	// Sent only after preparation succeeded, yet StartStreaming can still fail below, so listeners
	// may see a starting event with no started event after it.
	EmitFrontendEvent(VYN_FRONTEND_EVENT_STREAMING_STARTING);
	SaveProject();

	// The button stays disabled until a delay, start or stop signal enables it through SetButton,
	// or until DisplayStreamStartError does so after a failure.
	ui->streamButton->setEnabled(false);
	ui->streamButton->setChecked(false);
	ui->streamButton->setText(LocaleText("Basic.Main.Connecting"));
	ui->broadcastButton->setChecked(false);
	if (sysTrayStream) {
		sysTrayStream->setEnabled(false);
		sysTrayStream->setText(ui->streamButton->text());
	}

	if (!outputHandler->StartStreaming(service)) {
		DisplayStreamStartError();
		return;
	}

	QPushButton *broadcast = ui->broadcastButton;
	// A broadcast that starts with the stream counts as live from here. If it also stops with the
	// stream, its button has nothing left to do and is disabled. A broadcast started by hand is
	// marked ready, but its button stays disabled for now.
	if (broadcastStartsWithStream) {
		if (broadcastStopsWithStream) {
			broadcast->setText(LocaleText("Basic.Main.AutoStopEnabled"));
			broadcast->setEnabled(false);
		} else {
			broadcast->setText(LocaleText("Basic.Main.StopBroadcast"));
		}
		broadcast->setProperty("broadcastState", "active");
		// Style sheet rules that match a dynamic property are not evaluated again when it changes;
		// unpolish and polish make the new broadcastState visible.
		broadcast->style()->unpolish(broadcast);
		broadcast->style()->polish(broadcast);
		broadcastLive = true;
	} else {
		broadcast->setText(LocaleText("Basic.Main.StartBroadcast"));
		broadcast->setProperty("broadcastState", "ready");
		broadcast->style()->unpolish(broadcast);
		broadcast->style()->polish(broadcast);
		broadcast->setEnabled(false);
	}

	// Recording and replay follow only a stream whose start was accepted, since the failures above
	// have already returned.
	config_t *global = GlobalConfig();
	if (global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming"))
		StartRecording();
	if (global && config_get_bool(global, "BasicWindow", "ReplayBufferWhileStreaming"))
		StartReplayBuffer();

	if (!broadcastStartsWithStream)
		ShowYouTubeAutoStartWarning();
}

// Shown after each such start until the user ticks the box, because the answer is kept in the
// global configuration and not in the profile.
void VYNBasic::ShowYouTubeAutoStartWarning()
{
	config_t *global = GlobalConfig();
	if (!global || config_get_bool(global, "General", "WarnedAboutYouTubeAutoStart"))
		return;
	VYNApp *app = App();
	if (!app)
		return;
	// Opens after the current event, once the start has finished.
	QMetaObject::invokeMethod(
	    app, "Exec", Qt::QueuedConnection, Q_ARG(VoidFunc, [] {
		    QMessageBox box(VYNBasic::Get());
		    box.setWindowTitle(LocaleText("YouTube.Actions.AutoStartStreamingWarning.Title"));
		    box.setText(LocaleText("YouTube.Actions.AutoStartStreamingWarning"));
		    box.setIcon(QMessageBox::Information);
		    box.addButton(QMessageBox::Ok);
		    auto *dontShow = new QCheckBox(LocaleText("DoNotShowAgain"), &box);
		    box.setCheckBox(dontShow);
		    box.exec();
		    // The lambda runs later, so it fetches the configuration again instead of capturing
		    // the pointer tested above.
		    config_t *config = VYNBasic::GlobalConfig();
		    if (dontShow->isChecked() && config) {
			    config_set_bool(config, "General", "WarnedAboutYouTubeAutoStart", true);
			    SaveConfig(config, "global.ini");
		    }
	    }));
}

void VYNBasic::DisplayStreamStartError()
{
	const std::string &error = outputHandler ? outputHandler->lastStreamError : std::string();
	// lastStreamError serves as a locale key for the box, while the log gets the key itself.
	const QString message = error.empty() ? LocaleText("Output.StartFailedGeneric") : LocaleText(error.c_str());
	blog(LOG_WARNING, "Streaming could not start: %s", error.empty() ? "no reason given" : error.c_str());
	// The controls are restored before the modal box opens, so the window does not show
	// "Connecting" behind it.
	ui->streamButton->setText(LocaleText("Basic.Main.StartStreaming"));
	ui->streamButton->setEnabled(true);
	ui->streamButton->setChecked(false);
	if (sysTrayStream) {
		sysTrayStream->setText(ui->streamButton->text());
		sysTrayStream->setEnabled(true);
	}
	QMessageBox::critical(this, LocaleText("Output.StartStreamFailed"), message);
}

void VYNBasic::StopStreaming()
{
	// The first request is a normal stop. Once StreamStopping has set streamingStopping, another
	// request becomes a forced one.
	StopStreamingWith(streamingStopping);
}

void VYNBasic::ForceStopStreaming()
{
	StopStreamingWith(true);
}

void VYNBasic::StopStreamingWith(bool force)
{
	SaveProject();

	if (outputHandler && outputHandler->StreamingActive())
		outputHandler->StopStreaming(force);

	// A broadcast to be started by hand that never went live is dropped, and both flags return to
	// true for the next stream. The next test then holds as well. A live broadcast with
	// broadcastStopsWithStream false passes both tests untouched and outlives the stream.
	if (!broadcastStartsWithStream && !broadcastLive) {
		broadcastStartsWithStream = true;
		broadcastStopsWithStream = true;
		broadcastLive = false;
		broadcastPrepared = false;
	}
	if (broadcastStopsWithStream) {
		broadcastLive = false;
		broadcastPrepared = false;
	}

	OnDeactivate();

	config_t *global = GlobalConfig();
	const bool keepRecording = global && config_get_bool(global, "BasicWindow", "KeepRecordingWhenStreamStops");
	const bool keepReplay = global && config_get_bool(global, "BasicWindow", "KeepReplayBufferStreamStops");
	// Only the settings are consulted, not how the recording began: with RecordWhenStreaming on
	// and the keep option off, a recording started by hand is stopped too.
	if (global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming") && !keepRecording)
		StopRecording();
	if (global && config_get_bool(global, "BasicWindow", "ReplayBufferWhileStreaming") && !keepReplay &&
	    outputHandler && outputHandler->replayOutput)
		StopReplayBuffer();
}

namespace {

// True only in advanced mode with the FFmpeg type and file output switched off. Callers then skip
// the folder and disk space checks.
bool RecordingToUrl(config_t *profile)
{
	const char *mode = config_get_string(profile, "Output", "Mode");
	if (!mode || astrcmpi(mode, "Advanced") != 0)
		return false;
	const char *type = config_get_string(profile, "AdvOut", "RecType");
	return type && astrcmpi(type, "FFmpeg") == 0 && !config_get_bool(profile, "AdvOut", "FFOutputToFile");
}

} // namespace

bool VYNBasic::OutputPathValid()
{
	if (RecordingToUrl(Config()))
		return true;
	const char *path = GetCurrentOutputPath();
	return path && *path && os_file_exists(path);
}

void VYNBasic::OutputPathInvalidMessage()
{
	blog(LOG_ERROR, "Recording stopped because of bad output path");
	CriticalBox(this, LocaleText("Output.BadPath.Title"), LocaleText("Output.BadPath.Text"));
}

// A recording sent to a URL fills no local folder.
bool VYNBasic::LowDiskSpace()
{
	if (RecordingToUrl(Config()))
		return false;
	const char *path = GetCurrentOutputPath();
	if (!path)
		return false;
	const int64_t free = os_get_free_disk_space(path);
	// A negative result means the space could not be read and does not count as low. The limit is
	// 50 MiB (50 × 1024 × 1024 bytes), so 52428799 free bytes are too few and 52428800 are enough.
	return free >= 0 && uint64_t(free) < MinimumFreeDiskSpace;
}

void VYNBasic::DiskSpaceMessage()
{
	blog(LOG_ERROR, "Recording stopped because of low disk space");
	CriticalBox(this, LocaleText("Output.RecordNoSpace.Title"), LocaleText("Output.RecordNoSpace.Msg"));
}

void VYNBasic::StartRecording()
{
	if (!outputHandler || outputHandler->RecordingActive() || outputLockCount != 0)
		return;

	// The path is tested before the space, so a missing folder is reported as a bad path and not
	// as a full disk. Each refusal unchecks the button, which a click may have checked.
	if (!OutputPathValid()) {
		OutputPathInvalidMessage();
		ui->recordButton->setChecked(false);
		return;
	}
	if (LowDiskSpace()) {
		DiskSpaceMessage();
		ui->recordButton->setChecked(false);
		return;
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_RECORDING_STARTING);
	SaveProject();

	// On success the button is left alone, because RecordingStart sets its text and checked state
	// when the engine confirms.
	if (!outputHandler->StartRecording())
		ui->recordButton->setChecked(false);
}

void VYNBasic::StopRecording()
{
	SaveProject();
	// recordingStopping is false for the first request and true once RecordStopping has run, so
	// the handler can tell a repeated request apart.
	if (outputHandler && outputHandler->RecordingActive())
		outputHandler->StopRecording(recordingStopping);
	OnDeactivate();
}

// A folder deleted or moved away while recording has no free space either, but it is not full.
static bool RecordingFolderGone(const char *path)
{
	return path && *path && !QFileInfo(QString::fromUtf8(path)).isDir();
}

void VYNBasic::CheckDiskSpaceRemaining()
{
	const bool gone = !RecordingToUrl(Config()) && RecordingFolderGone(GetCurrentOutputPath());
	if (!gone && !LowDiskSpace())
		return;
	// One box, however long the output takes to report its stop.
	if (diskSpaceTimer)
		diskSpaceTimer->stop();
	// The stops are requested before any box opens, so writing does not go on while the user reads
	// the message.
	StopRecording();
	if (outputHandler && outputHandler->replayOutput)
		StopReplayBuffer();
	if (gone) {
		blog(LOG_ERROR, "Recording stopped because the recording folder is gone");
		CriticalBox(this, LocaleText("Output.BadPath.Title"), LocaleText("Output.RecordFolderGone.Msg"));
		return;
	}
	DiskSpaceMessage();
}
