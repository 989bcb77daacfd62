#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn-output.h>

#include <QAction>
#include <QPushButton>
#include <QTimer>

// What the engine's output signals do to the window: buttons, tray entries, activity and the
// front-end events. They arrive on the UI thread, queued by the output handler.

namespace {

void SendEvent(VYNStudioAPI *api, vyn_frontend_event event)
{
	if (api)
		api->on_event(event);
}

void SetButton(QPushButton *button, const QString &text, bool checked)
{
	if (!button)
		return;
	button->setText(text);
	button->setEnabled(true);
	button->setChecked(checked);
}

void SetAction(QAction *action, const QString &text)
{
	if (action)
		action->setText(text);
}

} // namespace

void VYNBasic::StreamDelayStarting(int seconds)
{
	SetButton(ui->streamButton, LocaleText("Basic.Main.StopStreaming"), true);
	SetAction(sysTrayStream, LocaleText("Basic.Main.StopStreaming"));
	blog(LOG_INFO, "Stream delay: %d seconds", seconds);
	OnActivate();
}

void VYNBasic::StreamDelayStopping(int seconds)
{
	SetButton(ui->streamButton, LocaleText("Basic.Main.StartStreaming"), false);
	SetAction(sysTrayStream, LocaleText("Basic.Main.StartStreaming"));
	blog(LOG_INFO, "Stream delay: stopping in %d seconds", seconds);
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_STREAMING_STOPPING);
}

void VYNBasic::StreamStopping()
{
	ui->streamButton->setText(LocaleText("Basic.Main.StoppingStreaming"));
	SetAction(sysTrayStream, LocaleText("Basic.Main.StoppingStreaming"));
	streamingStopping = true;
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_STREAMING_STOPPING);
}

void VYNBasic::StreamingStart()
{
	SetButton(ui->streamButton, LocaleText("Basic.Main.StopStreaming"), true);
	SetAction(sysTrayStream, LocaleText("Basic.Main.StopStreaming"));
	OnActivate();
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_STREAMING_STARTED);
	blog(LOG_INFO, "==== Streaming Start ===============================================");
}

void VYNBasic::StreamingStop(int code, QString lastError)
{
	streamingStopping = false;
	SetButton(ui->streamButton, LocaleText("Basic.Main.StartStreaming"), false);
	SetAction(sysTrayStream, LocaleText("Basic.Main.StartStreaming"));
	OnDeactivate();
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_STREAMING_STOPPED);
	blog(LOG_INFO, "==== Streaming Stop ================================================");
	if (code != VYN_OUTPUT_SUCCESS && isVisible()) {
		const QString text = lastError.isEmpty() ? LocaleText("Output.StartFailedGeneric") : lastError;
		CriticalBox(this, LocaleText("Output.ConnectFail.Title"), text);
	}
}

void VYNBasic::RecordingStart()
{
	SetButton(ui->recordButton, LocaleText("Basic.Main.StopRecording"), true);
	SetAction(sysTrayRecord, LocaleText("Basic.Main.StopRecording"));
	recordingStopping = false;
	OnActivate();
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_RECORDING_STARTED);
	blog(LOG_INFO, "==== Recording Start ===============================================");
}

void VYNBasic::RecordStopping()
{
	ui->recordButton->setText(LocaleText("Basic.Main.StoppingRecording"));
	SetAction(sysTrayRecord, LocaleText("Basic.Main.StoppingRecording"));
	recordingStopping = true;
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_RECORDING_STOPPING);
}

void VYNBasic::RecordingStop(int code, QString lastError)
{
	recordingStopping = false;
	SetButton(ui->recordButton, LocaleText("Basic.Main.StartRecording"), false);
	SetAction(sysTrayRecord, LocaleText("Basic.Main.StartRecording"));
	if (diskSpaceTimer)
		diskSpaceTimer->stop();
	OnDeactivate();
	SendEvent(frontendApi, VYN_FRONTEND_EVENT_RECORDING_STOPPED);
	blog(LOG_INFO, "==== Recording Stop ================================================");
	if (code != VYN_OUTPUT_SUCCESS) {
		const QString text = lastError.isEmpty() ? LocaleText("Output.RecordError.Msg") : lastError;
		blog(LOG_ERROR, "Recording stopped with code %d: %s", code, text.toUtf8().constData());
		if (isVisible())
			CriticalBox(this, LocaleText("Output.RecordError.Title"), text);
	}
}

void VYNBasic::RecordingFileChanged(QString lastRecordingPath)
{
	blog(LOG_INFO, "Recording file finished: %s", lastRecordingPath.toUtf8().constData());
}
