#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <QPushButton>
#include <QTimer>

#include <cstring>

// The main window's output controls: the stream, record, replay-buffer and virtual-camera
// buttons and the paths they start. The handler reports back through the engine's signals.

namespace {

// Below this much free space a recording is refused or stopped.
constexpr uint64_t MinimumFreeDiskSpace = 52428800;

void SendEvent(VYNStudioAPI *api, vyn_frontend_event event)
{
	if (api)
		api->on_event(event);
}

} // namespace

bool VYNBasic::Active() const
{
	return outputHandler && outputHandler->Active();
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

	const bool advanced = mode && astrcmpi(mode, "Advanced") == 0;
	outputHandler.reset();
	outputHandler.reset(advanced ? CreateAdvancedOutputHandler(this) : CreateSimpleOutputHandler(this));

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

// Outputs that are running keep the window from changing profiles and video settings.
void VYNBasic::OnActivate(bool)
{
	ui->profileMenu->setEnabled(false);
	ui->autoConfigure->setEnabled(false);
}

void VYNBasic::OnDeactivate()
{
	if (Active())
		return;
	ui->profileMenu->setEnabled(true);
	ui->autoConfigure->setEnabled(true);
}

void VYNBasic::StartStreaming()
{
	if (!outputHandler || outputHandler->StreamingActive() || outputsLockCount != 0)
		return;

	vyn_service_t *service = GetService();
	if (!outputHandler->PrepareStreaming(service)) {
		DisplayStreamStartError();
		return;
	}

	SendEvent(frontendApi, VYN_FRONTEND_EVENT_STREAMING_STARTING);
	SaveProject();

	ui->streamButton->setEnabled(false);
	ui->streamButton->setChecked(false);
	ui->streamButton->setText(LocaleText("Basic.Main.Connecting"));

	if (!outputHandler->StartStreaming(service)) {
		DisplayStreamStartError();
		return;
	}

	config_t *global = GlobalConfig();
	if (global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming"))
		StartRecording();
	if (global && config_get_bool(global, "BasicWindow", "ReplayBufferWhileStreaming"))
		StartReplayBuffer();
}

void VYNBasic::DisplayStreamStartError()
{
	const std::string &error = outputHandler ? outputHandler->lastStreamError : std::string();
	const QString message = error.empty() ? LocaleText("Output.StartFailedGeneric") : LocaleText(error.c_str());
	ui->streamButton->setText(LocaleText("Basic.Main.StartStreaming"));
	ui->streamButton->setEnabled(true);
	ui->streamButton->setChecked(false);
	CriticalBox(this, LocaleText("Output.StartStreamFailed"), message);
}

void VYNBasic::StopStreaming()
{
	SaveProject();

	if (outputHandler && outputHandler->StreamingActive())
		outputHandler->StopStreaming(streamingStopping);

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
	if (global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming") && !keepRecording)
		StopRecording();
	if (global && config_get_bool(global, "BasicWindow", "ReplayBufferWhileStreaming") && !keepReplay)
		StopReplayBuffer();
}

void VYNBasic::ForceStopStreaming()
{
	SaveProject();
	if (outputHandler && outputHandler->StreamingActive())
		outputHandler->StopStreaming(true);
	OnDeactivate();
}

bool VYNBasic::OutputPathValid()
{
	const char *mode = config_get_string(Config(), "Output", "Mode");
	if (mode && strcmp(mode, "Advanced") == 0) {
		const char *type = config_get_string(Config(), "AdvOut", "RecType");
		if (type && strcmp(type, "FFmpeg") == 0 && !config_get_bool(Config(), "AdvOut", "FFOutputToFile"))
			return true;
	}
	const char *path = GetCurrentOutputPath();
	return path && *path && os_file_exists(path);
}

bool VYNBasic::LowDiskSpace()
{
	const char *path = GetCurrentOutputPath();
	if (!path)
		return false;
	const int64_t free = os_get_free_disk_space(path);
	return free >= 0 && uint64_t(free) < MinimumFreeDiskSpace;
}

void VYNBasic::StartRecording()
{
	if (!outputHandler || outputHandler->RecordingActive() || outputsLockCount != 0)
		return;

	if (!OutputPathValid()) {
		blog(LOG_ERROR, "Recording stopped because of bad output path");
		CriticalBox(this, LocaleText("Output.BadPath.Title"), LocaleText("Output.BadPath.Text"));
		ui->recordButton->setChecked(false);
		return;
	}
	if (LowDiskSpace()) {
		blog(LOG_ERROR, "Recording stopped because of low disk space");
		CriticalBox(this, LocaleText("Output.RecordNoSpace.Title"), LocaleText("Output.RecordNoSpace.Msg"));
		ui->recordButton->setChecked(false);
		return;
	}

	SendEvent(frontendApi, VYN_FRONTEND_EVENT_RECORDING_STARTING);
	SaveProject();

	if (!outputHandler->StartRecording()) {
		ui->recordButton->setChecked(false);
		return;
	}
	if (diskSpaceTimer && !diskSpaceTimer->isActive())
		diskSpaceTimer->start(1000);
}

void VYNBasic::StopRecording()
{
	SaveProject();
	if (outputHandler && outputHandler->RecordingActive())
		outputHandler->StopRecording(recordingStopping);
	if (diskSpaceTimer)
		diskSpaceTimer->stop();
	OnDeactivate();
}

void VYNBasic::PauseRecording()
{
	if (!outputHandler || !outputHandler->recordOutput || recordingPausedFlag.load())
		return;
	if (!vyn_output_pause(outputHandler->recordOutput, true))
		return;
	recordingPausedFlag = true;
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_RECORDING_PAUSED);
}

void VYNBasic::UnpauseRecording()
{
	if (!outputHandler || !outputHandler->recordOutput || !recordingPausedFlag.load())
		return;
	if (!vyn_output_pause(outputHandler->recordOutput, false))
		return;
	recordingPausedFlag = false;
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_RECORDING_UNPAUSED);
}

void VYNBasic::CheckDiskSpaceRemaining()
{
	if (!LowDiskSpace())
		return;
	StopRecording();
	StopReplayBuffer();
	blog(LOG_ERROR, "Recording stopped because of low disk space");
	CriticalBox(this, LocaleText("Output.RecordNoSpace.Title"), LocaleText("Output.RecordNoSpace.Msg"));
}
