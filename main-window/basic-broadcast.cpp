/*
 * Sets up, starts and stops a YouTube broadcast from the broadcast button, and watches on a worker
 * thread until YouTube reports the stream as active. The dialog writes the key and ids into the
 * stream service; the check later reads stream_id back from there. The flags broadcastPrepared,
 * broadcastLive, broadcastStartsWithStream and broadcastStopsWithStream decide what a click does
 * next. The worker reaches the window and the button through invokeMethod and is ended by a shared
 * flag that also serves as the HTTP abort flag.
 */
#include "main-window/vyn-basic.hpp"

#include "services/youtube-api-wrappers.hpp"
#include "services/youtube-broadcast-dialog.hpp"
#include "shell/http-request.hpp"
#include "shell/locale-text.hpp"
#include "shell/quick-thread.hpp"
#include "shell/vyn-refs.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-service.h>

#include <QStyle>

namespace {

// Re-evaluates the theme's rules that match the button's broadcastState.
void SetBroadcastState(QWidget *button, const char *state)
{
	button->setProperty("broadcastState", state);
	button->style()->unpolish(button);
	button->style()->polish(button);
}

QString BroadcastErrorText(YoutubeApiWrappers *youtube)
{
	// An empty last error gets a general text. A message that GetTranslatedError does not accept
	// is put, with the broadcast id, into the transition failure text.
	QString message = youtube->LastErrorMessage();
	if (message.isEmpty())
		message = LocaleText("YouTube.Actions.Error.YouTubeApi");
	if (!youtube->GetTranslatedError(message))
		message = LocaleText("YouTube.Actions.Error.BroadcastTransitionFailed")
			      .arg(message, youtube->GetBroadcastId());
	return message;
}

// Runs the broadcast dialog for a YouTube account; on ok the stream service gets the broadcast's
// key and ids.
// Its ok handler and SetupBroadcast's use of the choice are also known as BroadcastSetupAccepted.
VYNBasic::BroadcastChoice RunYoutubeActions(VYNBasic *main, const std::shared_ptr<Auth> &account, bool prepared)
{
	VYNBasic::BroadcastChoice choice;
	if (!account || !IsYouTubeService(account->service()))
		return choice;

	VYNYoutubeActions dialog(main, account.get(), prepared);
	// The handler writes to the local choice by reference. That holds because ok comes while
	// exec() below is running, and the dialog is gone before choice is. Without ok the default
	// choice is returned, which SetupBroadcast treats as a cancel when accepted is false.
	QObject::connect(&dialog, &VYNYoutubeActions::ok,
			 [main, &choice](const QString &broadcastId, const QString &streamId, const QString &key,
					 bool autostart, bool autostop, bool startNow) {
				 vyn_service_t *service = main->GetService();
				 VYNData settings = Adopt(vyn_service_get_settings(service));
				 vyn_data_set_string(settings, "key", key.toUtf8().constData());
				 vyn_data_set_string(settings, "broadcast_id", broadcastId.toUtf8().constData());
				 vyn_data_set_string(settings, "stream_id", streamId.toUtf8().constData());
				 vyn_service_update(service, settings);
				 choice = {true, autostart, autostop, startNow};
			 });
	if (dialog.IsUsable())
		dialog.exec();
	return choice;
}

// A live stream that has not become active after this many looks, a second apart, is stopped.
constexpr int kStreamCheckTries = 14;

// items[0].status.streamStatus of a live stream lookup; empty when the reply has none.
std::string StreamStatus(const nlohmann::json &reply)
{
	// Each level is tested for presence and type before it is entered, since nlohmann's get throws
	// on a wrong type and this runs on the worker thread, where nothing catches it.
	const auto items = reply.find("items");
	if (items == reply.end() || !items->is_array() || items->empty() || !(*items)[0].is_object())
		return std::string();
	const auto status = (*items)[0].find("status");
	if (status == (*items)[0].end() || !status->is_object())
		return std::string();
	const auto streamStatus = status->find("streamStatus");
	if (streamStatus == status->end() || !streamStatus->is_string())
		return std::string();
	return streamStatus->get<std::string>();
}

} // namespace

QThread *VYNBasic::YoutubeStreamCheckThread() const
{
	return youtubeStreamCheckThread;
}

void VYNBasic::StartYoutubeStreamCheck()
{
	VYNData settings = Adopt(vyn_service_get_settings(GetService()));
	const std::string streamId = vyn_data_get_string(settings, "stream_id");
	// Without a stream id there is nothing to look up, and a check that still runs is not joined
	// by a second one.
	if (streamId.empty() || youtubeStreamCheckThread)
		return;

	// Cleared before the thread starts; a true left by an earlier EndYoutubeStreamCheck would end
	// the new check on its first pass.
	youtubeStreamCheckEnding = false;
	// The lambda holds its own shared_ptr to the account, so the account outlives the check even
	// if the window switches to another one meanwhile.
	QuickThread *thread =
	    CreateQuickThread([this, streamId, owner = account] { YoutubeStreamCheck(streamId, owner); });
	// Deleted from the UI thread once run() has returned, never while it still runs.
	connect(thread, &QThread::finished, thread, &QObject::deleteLater);
	thread->setObjectName("YouTubeStreamCheckThread");
	youtubeStreamCheckThread = thread;
	thread->start(QThread::InheritPriority);
}

void VYNBasic::YoutubeStreamCheck(const std::string &streamId, const std::shared_ptr<Auth> &owner)
{
	auto *youtube = dynamic_cast<YoutubeApiWrappers *>(owner.get());
	if (!youtube) {
		QMetaObject::invokeMethod(this, "ForceStopStreaming", Qt::QueuedConnection);
		blog(LOG_ERROR, "==========================================");
		blog(LOG_ERROR, "%s: Uh, hey, we got here", "YoutubeStreamCheck");
		blog(LOG_ERROR, "==========================================");
		return;
	}

	// A request in progress can thus be cut short when EndYoutubeStreamCheck raises the flag,
	// instead of holding up its wait().
	SetHttpAbortFlag(&youtubeStreamCheckEnding);
	const QString id = QString::fromStdString(streamId);
	// Passes 0 to 13 each look the stream up and sleep a second; pass 14 stops the stream. The
	// loop is left by break, not return, so that the abort flag is taken back below.
	for (int tries = 0;; tries++) {
		if (youtubeStreamCheckEnding || !StreamingActive())
			break;
		if (tries == kStreamCheckTries) {
			blog(LOG_WARNING, "The YouTube live stream did not become active: stopping the stream");
			QMetaObject::invokeMethod(this, "ForceStopStreaming", Qt::QueuedConnection);
			break;
		}
		nlohmann::json reply;
		if (!youtube->FindStream(id, reply)) {
			// A lookup that fails because the check is being ended is no error to show, and must
			// not stop the stream.
			if (youtubeStreamCheckEnding)
				break;
			blog(LOG_WARNING, "The YouTube live stream could not be looked up: %s",
			     youtube->LastErrorMessage().toUtf8().constData());
			// Queued, not blocking: the UI thread may be waiting for this thread in
			// EndYoutubeStreamCheck, and a blocking call would then never return.
			QMetaObject::invokeMethod(
			    this, [this] { DisplayStreamStartError(); }, Qt::QueuedConnection);
			QMetaObject::invokeMethod(this, "StopStreaming", Qt::QueuedConnection);
			break;
		}
		if (StreamStatus(reply) == "active") {
			QMetaObject::invokeMethod(ui->broadcastButton, "setEnabled", Q_ARG(bool, true));
			break;
		}
		os_sleep_ms(1000);
	}
	SetHttpAbortFlag(nullptr);
}

void VYNBasic::EndYoutubeStreamCheck()
{
	if (!youtubeStreamCheckThread)
		return;
	// The flag has to be raised before the wait, which may last up to the one second sleep.
	// Deleting the finished thread here also drops the deleteLater event still posted for it.
	youtubeStreamCheckEnding = true;
	youtubeStreamCheckThread->wait();
	delete youtubeStreamCheckThread.data();
}

bool VYNBasic::StreamingActive() const
{
	return outputHandler && outputHandler->StreamingActive();
}

void VYNBasic::ResetBroadcastButtonState(bool enabled)
{
	QPushButton *button = ui->broadcastButton;
	button->setEnabled(enabled);
	button->setVisible(enabled);
	// Follows broadcastPrepared, so callers must update that flag before they reset the button.
	button->setChecked(broadcastPrepared);
	SetBroadcastState(button, "idle");
	button->setText(LocaleText("Basic.Main.SetupBroadcast"));
}

void VYNBasic::SetupBroadcast()
{
	BroadcastChoice choice;
	if (runBroadcastDialog)
		choice = runBroadcastDialog();
	else
		choice = RunYoutubeActions(this, account, broadcastPrepared);

	// The flags are set before StartStreaming, so the stream starts with the new choice already in
	// place.
	if (choice.accepted) {
		broadcastStartsWithStream = choice.startsWithStream;
		broadcastStopsWithStream = choice.stopsWithStream;
		broadcastPrepared = true;
		if (choice.startStream)
			StartStreaming();
		return;
	}

	// The click has toggled the button; a cancelled dialog unchecks it again unless an earlier
	// broadcast is still prepared.
	if (!broadcastPrepared)
		ui->broadcastButton->setChecked(false);
}

void VYNBasic::BroadcastButtonClicked()
{
	QPushButton *button = ui->broadcastButton;
	const bool streaming = outputHandler && outputHandler->StreamingActive();

	// Example: prepared, both choices false, stream running: this is skipped, the click starts the
	// broadcast, and the next click stops it. With neither a live broadcast nor a stream, the
	// dialog opens again.
	if (!broadcastPrepared || (!broadcastLive && !streaming)) {
		SetupBroadcast();
		if (broadcastPrepared)
			button->setChecked(true);
		return;
	}

	auto *youtube = dynamic_cast<YoutubeApiWrappers *>(account.get());

	if (broadcastStartsWithStream) {
		// The button is disabled while the broadcast ends with the stream.
		if (broadcastStopsWithStream)
			return;

		if (config_get_bool(GlobalConfig(), "BasicWindow", "WarnBeforeStoppingStream") && isVisible()) {
			const QMessageBox::StandardButton answer =
			    QuestionBox(this, LocaleText("ConfirmStop.Title"),
					LocaleText("YouTube.Actions.AutoStopStreamingWarning"),
					QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
			if (answer == QMessageBox::No) {
				button->setChecked(true);
				return;
			}
		}

		// A failed stop is only reported; the flags are still reset and the stream still stopped.
		if (youtube && !youtube->StopLatestBroadcast())
			WarningBox(this, LocaleText("Output.BroadcastStopFailed"), BroadcastErrorText(youtube), true);

		broadcastPrepared = false;
		broadcastStopsWithStream = true;
		broadcastLive = false;

		QMetaObject::invokeMethod(this, "StopStreaming");
		ResetBroadcastButtonState(true);
		return;
	}

	if (youtube && !youtube->StartLatestBroadcast()) {
		WarningBox(this, LocaleText("Output.BroadcastStartFailed"), BroadcastErrorText(youtube), true);
		button->setChecked(false);
		return;
	}

	broadcastLive = true;
	// Also set after a start by hand, so that the next click takes the stop branch above.
	broadcastStartsWithStream = true;

	if (broadcastStopsWithStream) {
		button->setText(LocaleText("Basic.Main.AutoStopEnabled"));
		button->setEnabled(false);
	} else {
		button->setText(LocaleText("Basic.Main.StopBroadcast"));
	}

	SetBroadcastState(button, "active");
}
