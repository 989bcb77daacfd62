/*
 * Each handler brings the window in line with what the engine reports: it relabels the stream or
 * record button, copies that text to the matching tray entry, and tells the status bar and the
 * front end. The start handlers call OnActivate and the final stop handlers call OnDeactivate,
 * which decide whether profiles stay locked. The stopping handlers set streamingStopping or
 * recordingStopping and the stop handlers clear them; StopStreaming and StopRecording pass these
 * flags on, so a repeated request differs from the first. Errors are reported only once an output
 * has stopped, in a box or, with the window hidden, through the tray.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "outputs/vyn-basic-status-bar.hpp"
#include "services/auth.hpp"
#include "services/youtube-app-dock.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <util/base.h>
#include <vyn-output.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

// What the engine's output signals do to the window: buttons, tray entries, activity and the
// front-end events. They arrive on the UI thread, queued by the output handler.

namespace {

// Enabling is part of the job: StartStreaming disables the stream button while it connects, and
// this call gives it back.
void SetButton(QPushButton *button, const QString &text, bool checked)
{
	if (!button)
		return;
	button->setText(text);
	button->setEnabled(true);
	button->setChecked(checked);
}

// A null action is accepted, so callers need not test whether the tray entry exists.
void SetAction(QAction *action, const QString &text, bool enabled = true)
{
	if (!action)
		return;
	action->setText(text);
	action->setEnabled(enabled);
}

} // namespace

namespace {

// The stream button's menu while a delayed stream runs or drains.
QMenu *MakeDelayMenu(VYNBasic *main, bool streaming)
{
	// The menu has no parent, and QPushButton::setMenu takes no ownership, so the caller must keep
	// the pointer in startStreamMenu and delete it.
	auto *menu = new QMenu;
	if (streaming)
		QObject::connect(menu->addAction(LocaleText("Basic.Main.StopStreaming")), &QAction::triggered, main,
				 &VYNBasic::StopStreaming);
	else
		QObject::connect(menu->addAction(LocaleText("Basic.Main.StartStreaming")), &QAction::triggered, main,
				 &VYNBasic::StartStreaming);
	// Both variants offer the forced stop, which passes true to StopStreamingWith whatever
	// streamingStopping holds.
	QObject::connect(menu->addAction(LocaleText("Basic.Main.ForceStopStreaming")), &QAction::triggered, main,
			 &VYNBasic::ForceStopStreaming);
	return menu;
}

// The message of a stream stop code, with the output's last error where it says more.
QString StreamStopMessage(int code, const QString &lastError, const char **key)
{
	// Cleared for the codes whose own text is enough; the others, including unknown codes, get
	// lastError appended.
	bool withError = true;
	switch (code) {
	case VYN_OUTPUT_BAD_PATH:
		*key = "Output.ConnectFail.BadPath";
		withError = false;
		break;
	case VYN_OUTPUT_CONNECT_FAILED:
		*key = "Output.ConnectFail.ConnectFailed";
		break;
	case VYN_OUTPUT_INVALID_STREAM:
		*key = "Output.ConnectFail.InvalidStream";
		withError = false;
		break;
	case VYN_OUTPUT_DISCONNECTED:
		*key = "Output.ConnectFail.Disconnected";
		break;
	case VYN_OUTPUT_HDR_DISABLED:
		*key = "Output.ConnectFail.HdrDisabled";
		withError = false;
		break;
	default:
		*key = "Output.ConnectFail.Error";
		break;
	}
	// Every case sets *key, so the caller can still use the short text alone, as the tray notice
	// does. With VYN_OUTPUT_DISCONNECTED and the error "timeout", the result is the Disconnected
	// text, a blank line and "timeout".
	const QString text = LocaleText(*key);
	if (!withError || lastError.isEmpty())
		return text;
	return text + QStringLiteral("\n\n") + lastError;
}

} // namespace

// The button already offers a stop while the delay counts up, and activity begins here.
// StreamingStart calls OnActivate again, which returns early because the profile menu is already
// disabled.
void VYNBasic::StreamDelayStarting(int seconds)
{
	SetButton(ui->streamButton, LocaleText("Basic.Main.StopStreaming"), true);
	SetAction(sysTrayStream, ui->streamButton->text(), true);

	// deleteLater waits for the event loop, so a menu still handling one of its own actions is not
	// destroyed under it.
	if (startStreamMenu)
		startStreamMenu->deleteLater();
	startStreamMenu = MakeDelayMenu(this, true);
	ui->streamButton->setMenu(startStreamMenu);

	ui->statusbar->StreamDelayStarting(seconds);
	OnActivate();
}

// The button offers a new start while the delay drains. OnDeactivate is left to StreamingStop,
// since the output has not ended yet.
void VYNBasic::StreamDelayStopping(int seconds)
{
	SetButton(ui->streamButton, LocaleText("Basic.Main.StartStreaming"), false);
	SetAction(sysTrayStream, ui->streamButton->text(), true);

	if (startStreamMenu)
		startStreamMenu->deleteLater();
	startStreamMenu = MakeDelayMenu(this, false);
	ui->streamButton->setMenu(startStreamMenu);

	ui->statusbar->StreamDelayStopping(seconds);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_STREAMING_STOPPING);
}

void VYNBasic::StreamStopping()
{
	// Only the texts change here: the button keeps its enabled state, and streamingStopping makes
	// the next StopStreaming a forced one.
	ui->streamButton->setText(LocaleText("Basic.Main.StoppingStreaming"));
	if (sysTrayStream)
		sysTrayStream->setText(ui->streamButton->text());
	streamingStopping = true;
	EmitFrontendEvent(VYN_FRONTEND_EVENT_STREAMING_STOPPING);
}

void VYNBasic::StreamingStart()
{
	SetButton(ui->streamButton, LocaleText("Basic.Main.StopStreaming"), true);
	ui->statusbar->StreamStarted(outputHandler ? outputHandler->streamOutput.Get() : nullptr);
	SetAction(sysTrayStream, ui->streamButton->text(), true);

	// A broadcast started by hand can only go live once its live stream receives our stream.
	if (!broadcastStartsWithStream)
		StartYoutubeStreamCheck();

	EmitFrontendEvent(VYN_FRONTEND_EVENT_STREAMING_STARTED);
	OnActivate();
	if (youtubeAppDock && YouTubeAppDock::IsYouTubeServiceSelected())
		youtubeAppDock->IngestionStarted();
	blog(LOG_INFO, "==== Streaming Start ===============================================");
}

void VYNBasic::StreamingStop(int code, QString lastError)
{
	// After a success, key stays null and message stays empty; the branches below that use them
	// run only for other codes. An encoder error also gets a message here but builds its own text
	// further down.
	const char *key = nullptr;
	const QString message = code == VYN_OUTPUT_SUCCESS ? QString() : StreamStopMessage(code, lastError, &key);

	ui->statusbar->StreamStopped();
	SetButton(ui->streamButton, LocaleText("Basic.Main.StartStreaming"), false);
	SetAction(sysTrayStream, ui->streamButton->text(), true);
	streamingStopping = false;

	EmitFrontendEvent(VYN_FRONTEND_EVENT_STREAMING_STOPPED);
	// OnDeactivate asks whether any output still runs, so a recording that outlives the stream
	// keeps the profile menu locked.
	OnDeactivate();
	if (youtubeAppDock && YouTubeAppDock::IsYouTubeServiceSelected())
		youtubeAppDock->IngestionStopped();
	blog(LOG_INFO, "==== Streaming Stop ================================================");

	if (code == VYN_OUTPUT_ENCODE_ERROR) {
		const QString text = lastError.isEmpty()
					 ? LocaleText("Output.StreamEncodeError.Msg")
					 : LocaleText("Output.StreamEncodeError.Msg.LastError").arg(lastError);
		blog(LOG_ERROR, "Stream stopped with an encoder error: %s", lastError.toUtf8().constData());
		InformationBox(this, LocaleText("Output.StreamEncodeError.Title"), text);
	} else if (code != VYN_OUTPUT_SUCCESS) {
		blog(LOG_ERROR, "Stream stopped with code %d: %s", code, message.toUtf8().constData());
		// The box shows the full message; the tray notice uses only the short text behind key,
		// without lastError.
		if (isVisible())
			InformationBox(this, LocaleText("Output.ConnectFail.Title"), message);
		else
			SysTrayNotify(LocaleText(key), QSystemTrayIcon::Warning);
	}

	if (startStreamMenu) {
		// The menu is detached before it is deleted, and the pointer is cleared so the next
		// delayed start does not delete it again.
		ui->streamButton->setMenu(nullptr);
		startStreamMenu->deleteLater();
		startStreamMenu = nullptr;
	}
	// A broadcast that does not stop with the stream is still live here, and its button must keep
	// offering to end it.
	if (!broadcastLive)
		ResetBroadcastButtonState(account && account->broadcastFlow());
}

void VYNBasic::RecordingStart()
{
	ui->statusbar->RecordingStarted(outputHandler ? outputHandler->recordOutput.Get() : nullptr);
	ui->recordButton->setText(LocaleText("Basic.Main.StopRecording"));
	ui->recordButton->setChecked(true);
	if (sysTrayRecord)
		sysTrayRecord->setText(ui->recordButton->text());

	// Clears a stop request left from before, so the first StopRecording of this recording passes
	// false.
	recordingStopping = false;
	EmitFrontendEvent(VYN_FRONTEND_EVENT_RECORDING_STARTED);
	// The timer ticks every 1000 ms. The isActive test keeps a running timer from having its
	// interval restarted; RecordingStop ends it.
	if (diskSpaceTimer && !diskSpaceTimer->isActive())
		diskSpaceTimer->start(1000);

	OnActivate();
	// This works only while the handler reports an active recording; otherwise UpdatePause removes
	// the pause button instead of making one.
	UpdatePause(true);
	blog(LOG_INFO, "==== Recording Start ===============================================");
}

void VYNBasic::RecordStopping()
{
	ui->recordButton->setText(LocaleText("Basic.Main.StoppingRecording"));
	if (sysTrayRecord)
		sysTrayRecord->setText(ui->recordButton->text());
	recordingStopping = true;
	EmitFrontendEvent(VYN_FRONTEND_EVENT_RECORDING_STOPPING);
}

// The window's state is reset first, then the code is reported, then the timer, remux, activity
// and pause button are dealt with. That last part runs for every code, so a recording that ended
// in an error goes through AutoRemux too.
void VYNBasic::RecordingStop(int code, QString lastError)
{
	ui->statusbar->RecordingStopped();
	ui->recordButton->setText(LocaleText("Basic.Main.StartRecording"));
	ui->recordButton->setChecked(false);
	if (sysTrayRecord)
		sysTrayRecord->setText(ui->recordButton->text());
	recordingStopping = false;
	blog(LOG_INFO, "==== Recording Stop ================================================");

	// A recording ended by closing tells its failure in the log and the tray, with no box.
	const bool visible = isVisible() && !closing;
	switch (code) {
	case VYN_OUTPUT_SUCCESS:
		if (outputHandler)
			ui->statusbar->ShowMessage(
			    LocaleText("Basic.StatusBar.RecordingSavedTo")
				.arg(QString::fromStdString(outputHandler->LastRecordingPath())));
		break;
	case VYN_OUTPUT_ENCODE_ERROR:
		blog(LOG_ERROR, "Recording stopped with an encoder error: %s", lastError.toUtf8().constData());
		if (visible)
			WarningBox(this, LocaleText("Output.RecordError.Title"),
				   lastError.isEmpty()
				       ? LocaleText("Output.RecordError.EncodeErrorMsg")
				       : LocaleText("Output.RecordError.EncodeErrorMsg.LastError").arg(lastError),
				   false);
		else
			SysTrayNotify(LocaleText("Output.RecordError.Msg"), QSystemTrayIcon::Warning);
		break;
	case VYN_OUTPUT_NO_SPACE:
		blog(LOG_ERROR, "Recording stopped because the disk is full");
		if (visible)
			WarningBox(this, LocaleText("Output.RecordNoSpace.Title"),
				   LocaleText("Output.RecordNoSpace.Msg"), false);
		else
			SysTrayNotify(LocaleText("Output.RecordNoSpace.Msg"), QSystemTrayIcon::Warning);
		break;
	case VYN_OUTPUT_UNSUPPORTED:
		blog(LOG_ERROR, "Recording stopped: the format is unsupported");
		if (visible)
			CriticalBox(this, LocaleText("Output.RecordFail.Title"),
				    LocaleText("Output.RecordFail.Unsupported"));
		else
			SysTrayNotify(LocaleText("Output.RecordFail.Unsupported"), QSystemTrayIcon::Warning);
		break;
	default: {
		blog(LOG_ERROR, "Recording stopped with code %d: %s", code, lastError.toUtf8().constData());
		QString text = LocaleText("Output.RecordError.Msg");
		// Only the box carries lastError; the tray notice keeps to the general text.
		if (!lastError.isEmpty())
			text += QStringLiteral("<br><br>") + lastError;
		if (visible)
			CriticalBox(this, LocaleText("Output.RecordError.Title"), text);
		else
			SysTrayNotify(LocaleText("Output.RecordError.Msg"), QSystemTrayIcon::Warning);
		break;
	}
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_RECORDING_STOPPED);
	if (diskSpaceTimer && diskSpaceTimer->isActive())
		diskSpaceTimer->stop();
	// No remux starts while the window goes.
	if (outputHandler && !closing)
		AutoRemux(QString::fromStdString(outputHandler->LastRecordingPath()));
	// With a stream still running, this only refreshes the tray and dock images.
	// UpdatePause(false) then deletes the pause button, whichever outputs remain.
	OnDeactivate();
	UpdatePause(false);
}

// Handles a finished file while recording goes on, so activity, buttons and the disk timer are
// left alone. Passing true keeps the remux dialog hidden.
void VYNBasic::RecordingFileChanged(QString lastRecordingPath)
{
	ui->statusbar->ShowMessage(LocaleText("Basic.StatusBar.RecordingSavedTo").arg(lastRecordingPath));
	AutoRemux(lastRecordingPath, true);
}
