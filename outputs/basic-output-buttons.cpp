/*
 * Turns a button click into a start or a stop, depending on whether the output handler reports the
 * output as active. Each path first asks what the settings, the account and the service call for.
 * It then either calls the matching start or stop method or sets the button's checked state back.
 * Questions tied to a visible window are skipped while it is hidden, and the action goes ahead.
 */
#include "main-window/vyn-basic.hpp"

#include "services/auth.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/output-confirmations.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"

#include <util/config-file.h>
#include <vyn.h>

#include <QPushButton>

// The stream, record and settings buttons of the controls dock and the questions asked before
// an output starts or stops. Hotkeys and the API skip these questions.

namespace {

// Without a global configuration every warning counts as switched off.
bool GlobalBool(config_t *global, const char *section, const char *name)
{
	return global && config_get_bool(global, section, name);
}

// True only for the answer No; any other result lets the caller go on.
bool AskNo(QWidget *parent, const char *title, const char *text, bool defaultNo = true)
{
	return QuestionBox(parent, LocaleText(title), LocaleText(text), QMessageBox::Yes | QMessageBox::No,
			   defaultNo ? QMessageBox::No : QMessageBox::NoButton) == QMessageBox::No;
}

StreamServiceInfo ServiceInfo(vyn_service_t *service)
{
	StreamServiceInfo info;
	if (!service)
		return info;
	info.canTryToConnect = vyn_service_can_try_to_connect(service);
	const char *type = vyn_service_get_type(service);
	info.type = type ? type : "";
	info.serverUrl = vyn_service_get_connect_info(service, 0);
	info.streamKey = vyn_service_get_connect_info(service, 2);
	return info;
}

bool ServiceSetting(vyn_service_t *service, const char *name)
{
	if (!service)
		return false;
	VYNData settings = Adopt(vyn_service_get_settings(service));
	return vyn_data_get_bool(settings, name);
}

} // namespace

void VYNBasic::on_streamButton_clicked()
{
	if (outputHandler && outputHandler->StreamingActive()) {
		const bool warn = GlobalBool(WindowGlobalConfig(), "BasicWindow", "WarnBeforeStoppingStream");
		const bool youtube = account && IsYouTubeService(account->service());
		bool declined = false;
		// The YouTube warning comes first and ignores the user's warning setting, because stopping
		// the stream also ends the broadcast. At most one of the two questions appears.
		if (isVisible() && youtube && broadcastStopsWithStream)
			declined = AskNo(this, "ConfirmStop.Title", "YouTube.Actions.AutoStopStreamingWarning");
		else if (isVisible() && warn)
			declined = AskNo(this, "ConfirmStop.Title", "ConfirmStop.Text");
		if (declined) {
			// Qt toggles a checkable button before this slot runs, so a declined action must put
			// the state back or the button would disagree with the output.
			ui->streamButton->setChecked(true);
			return;
		}
		StopStreaming();
		return;
	}

	if (!ConfirmStartWithoutSources(this)) {
		ui->streamButton->setChecked(false);
		return;
	}

	vyn_service_t *service = GetService();
	// External accounts skip this check; every other case, including no account, goes through it.
	if (!account || !account->external()) {
		switch (ConfirmStreamServiceSettings(this, ServiceInfo(service))) {
		case OpenStreamSettings:
			// Opening the settings ends this attempt. The user has to click again to start.
			on_action_Settings_triggered();
			ui->streamButton->setChecked(false);
			return;
		case CancelStreamStart:
			ui->streamButton->setChecked(false);
			return;
		case GoOnWithStream:
			break;
		}
	}

	bool confirm = GlobalBool(WindowGlobalConfig(), "BasicWindow", "WarnBeforeStartingStream");
	bool bandwidthTest = false;
	if (account) {
		bandwidthTest = ServiceSetting(service, "bwtest");
		// The broadcast set-up asks its own questions.
		if (account->broadcastFlow() && !broadcastPrepared && !broadcastLive)
			confirm = false;
	}

	// The bandwidth test question replaces the ordinary one and appears even when start warnings
	// are off.
	if (bandwidthTest && isVisible()) {
		if (AskNo(this, "ConfirmBWTest.Title", "ConfirmBWTest.Text", false)) {
			ui->streamButton->setChecked(false);
			return;
		}
	} else if (confirm && isVisible() && AskNo(this, "ConfirmStart.Title", "ConfirmStart.Text")) {
		ui->streamButton->setChecked(false);
		return;
	}
	StartStreaming();
}

void VYNBasic::on_settingsButton_clicked()
{
	on_action_Settings_triggered();
}

// Same pattern as the stream button. The setting is tested before the question, so the box opens
// only when it is wanted.
void VYNBasic::on_recordButton_clicked()
{
	if (outputHandler && outputHandler->RecordingActive()) {
		if (isVisible() && GlobalBool(WindowGlobalConfig(), "BasicWindow", "WarnBeforeStoppingRecord") &&
		    AskNo(this, "ConfirmStopRecord.Title", "ConfirmStopRecord.Text")) {
			ui->recordButton->setChecked(true);
			return;
		}
		StopRecording();
		return;
	}
	if (ConfirmStartWithoutSources(this))
		StartRecording();
	else
		ui->recordButton->setChecked(false);
}
