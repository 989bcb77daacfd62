/*
 * Carries out the broadcast dialog's two actions and remembers its form. InitBroadcast and
 * ReadyBroadcast both enter RunAction, which copies the form into an ActionInput on the UI thread,
 * since widgets must not be touched elsewhere, and lets a task thread make the service requests
 * behind a modal progress box. That thread either creates a broadcast or takes up the chosen one,
 * then points the chat and the control panel at it. Back on the UI thread the outcome is shown as
 * an error, a notice for a merely scheduled event, or the ok signal with the stream's data.
 */
#include "services/youtube-broadcast-dialog.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/youtube-app-dock.hpp"
#include "services/youtube-broadcast-worker.hpp"
#include "shell/locale-text.hpp"
#include "shell/owned-thread.hpp"
#include "shell/quick-thread.hpp"
#include "ui_VYNYoutubeActions.h"

#include <util/base.h>
#include <util/config-file.h>

#include <QFileInfo>
#include <QMessageBox>

using json = nlohmann::json;

namespace {

// The live control panel, when the main window has one.
YouTubeAppDock *ControlPanel()
{
	VYNBasic *main = VYNBasic::Get();
	return main ? main->GetYouTubeAppDock() : nullptr;
}

// Counted in QChar units, since it is applied with QString::left, so a character outside the basic
// plane counts as two.
constexpr int kMaxDescriptionLength = 5000;
const char *const kStreamTitle = "VYN Studio Video Stream";

// Walks from the first entry of "items" down the given keys. With {"status", "privacyStatus"}, a
// reply of {"items":[{"status":{"privacyStatus":"private"}}]} yields "private". A missing key, an
// empty list or a value that is not a string yields an empty string.
std::string FirstItemText(const json &reply, std::initializer_list<const char *> path)
{
	auto items = reply.find("items");
	if (items == reply.end() || !items->is_array() || items->empty())
		return std::string();
	const json *at = &items->front();
	for (const char *key : path) {
		// The key is checked first because operator[] on a const json object is undefined for a
		// missing key.
		if (!at->is_object() || !at->contains(key))
			return std::string();
		at = &(*at)[key];
	}
	return at->is_string() ? at->get<std::string>() : std::string();
}

} // namespace

// The combo boxes are read by their data, not their translated labels, so the service and the
// stored settings get the same value in every language. The category's title is the one label
// taken.
void VYNYoutubeActions::FillBroadcastFromForm(BroadcastDescription &broadcast)
{
	broadcast.title = ui->title->text();
	broadcast.description = ui->description->toPlainText().left(kMaxDescriptionLength);
	broadcast.privacy = ui->privacyBox->currentData().toString();
	broadcast.category.title = ui->categoryBox->currentText();
	broadcast.category.id = ui->categoryBox->currentData().toString();
	broadcast.madeForKids = ui->yesMakeForKids->isChecked();
	broadcast.latency = ui->latencyBox->currentData().toString();
	broadcast.autoStart = ui->checkAutoStart->isChecked();
	broadcast.autoStop = ui->checkAutoStop->isChecked();
	broadcast.dvr = ui->checkDVR->isChecked();
	broadcast.scheduleForLater = ui->checkScheduledLater->isChecked();
	broadcast.projection = ui->check360Video->isChecked() ? "360" : "rectangular";

	if (ui->checkRememberSettings->isChecked())
		StoreFormSettings(broadcast);
}

// The keys and values must stay in step with RestoreFormSettings, which looks the combo box values
// up by their data.
void VYNYoutubeActions::StoreFormSettings(const BroadcastDescription &broadcast)
{
	VYNBasic *main = VYNBasic::Get();
	config_t *profile = main ? main->Config() : nullptr;
	if (!profile)
		return;
	auto text = [profile](const char *key, const QString &value) {
		config_set_string(profile, "YouTube", key, value.toUtf8().constData());
	};
	text("Title", broadcast.title);
	text("Description", broadcast.description);
	text("Privacy", broadcast.privacy);
	text("CategoryID", broadcast.category.id);
	text("Latency", broadcast.latency);
	config_set_bool(profile, "YouTube", "MadeForKids", broadcast.madeForKids);
	config_set_bool(profile, "YouTube", "AutoStart", broadcast.autoStart);
	config_set_bool(profile, "YouTube", "AutoStop", broadcast.autoStop);
	config_set_bool(profile, "YouTube", "DVR", broadcast.dvr);
	config_set_bool(profile, "YouTube", "ScheduleForLater", broadcast.scheduleForLater);
	text("Projection", broadcast.projection);
	text("ThumbnailFile", thumbnailPath);
	config_set_bool(profile, "YouTube", "RememberSettings", true);
}

// Needs the combo boxes already filled, the categories included, because it selects by data.
void VYNYoutubeActions::RestoreFormSettings()
{
	config_t *profile = VYNBasic::Get() ? VYNBasic::Get()->Config() : nullptr;
	if (!profile)
		return;
	auto text = [profile](const char *key) {
		const char *value = config_get_string(profile, "YouTube", key);
		return QString::fromUtf8(value ? value : "");
	};
	// A value that is not in the box gives index -1, which clears the selection. For the privacy
	// box that leaves the create buttons disabled until the user picks one.
	auto select = [](QComboBox *box, const QString &value) { box->setCurrentIndex(box->findData(value)); };

	ui->title->setText(text("Title"));
	ui->description->setPlainText(text("Description"));
	select(ui->privacyBox, text("Privacy"));
	select(ui->categoryBox, text("CategoryID"));
	select(ui->latencyBox, text("Latency"));
	ui->checkDVR->setChecked(config_get_bool(profile, "YouTube", "DVR"));
	if (config_get_bool(profile, "YouTube", "MadeForKids"))
		ui->yesMakeForKids->setChecked(true);
	else
		ui->notMakeForKids->setChecked(true);
	ui->checkScheduledLater->setChecked(config_get_bool(profile, "YouTube", "ScheduleForLater"));
	// After the schedule box, whose handler resets both.
	ui->checkAutoStart->setChecked(config_get_bool(profile, "YouTube", "AutoStart"));
	ui->checkAutoStop->setChecked(config_get_bool(profile, "YouTube", "AutoStop"));

	// An empty value means nothing was stored, and the box keeps the state the form gave it.
	const QString projection = text("Projection");
	if (!projection.isEmpty())
		ui->check360Video->setChecked(projection == "360");

	const QString thumbnail = text("ThumbnailFile");
	if (!thumbnail.isEmpty()) {
		const QFileInfo file(thumbnail);
		// A picture that has since been moved, or has grown past 2097152 bytes, is passed over
		// without a message.
		if (file.isFile() && file.size() <= 2 * 1024 * 1024)
			TakeThumbnail(file.absoluteFilePath());
	}
}

void VYNYoutubeActions::InitBroadcast()
{
	RunAction(false);
}

void VYNYoutubeActions::ReadyBroadcast()
{
	RunAction(true);
}

// With ready false a new broadcast goes live or is merely scheduled; with ready true it gets its
// stream at once, even when scheduled for later. For a chosen broadcast the flag alters only the
// last argument of ok.
void VYNYoutubeActions::RunAction(bool ready)
{
	ActionInput input;
	// Tab 0 is the form for a new broadcast; any other index means one was chosen from the list.
	input.chooseExisting = ui->tabWidget->currentIndex() != 0;
	input.ready = ready;
	input.chosenBroadcastId = chosenBroadcastId;
	if (!input.chooseExisting) {
		input.scheduled = ui->checkScheduledLater->isChecked();
		input.scheduledTime = ui->scheduledTime->dateTime();
		input.thumbnailPath = thumbnailPath;
		FillBroadcastFromForm(input.broadcast);
	}

	// With no button and no close button, the box is left for the task to end through its queued
	// accept.
	QMessageBox progress(this);
	progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowCloseButtonHint);
	progress.setWindowTitle(LocaleText("YouTube.Actions.Notify.Title"));
	progress.setText(LocaleText("YouTube.Actions.Notify.CreatingBroadcast"));
	progress.setStandardButtons(QMessageBox::NoButton);

	StreamDescription stream;
	bool success = false;
	QString error;
	QMessageBox *box = &progress;
	// The lambda uses this function's locals by reference, so the thread must be finished before
	// any of them goes out of scope.
	OwnedThread<QuickThread> task(CreateQuickThread([&, box] {
		success = input.chooseExisting ? UseChosenBroadcast(input, stream) : CreateNewBroadcast(input, stream);
		// The error is the task thread's own.
		if (!success)
			error = ErrorText("YouTube.Actions.Error.NoBroadcastCreated");
		// Queued to the box's thread. If the requests finish before exec() starts, the call waits
		// in the event queue and closes the box once its loop runs.
		QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
	}));
	task->start(QThread::InheritPriority);
	progress.exec();
	// Ends the use of the thread before success, error and stream, which it writes, are read here.
	task.reset();

	if (!success) {
		ShowActionError(this, error);
		return;
	}

	QString broadcastId = input.chooseExisting ? chosenBroadcastId : input.broadcast.id;
	if (!input.chooseExisting) {
		// Taken from the input after the task, because CreateNewBroadcast turns both on for a
		// broadcast that starts now. For a chosen broadcast they were set when its row was
		// clicked.
		resultAutoStart = input.broadcast.autoStart;
		resultAutoStop = input.broadcast.autoStop;
	}

	// The one case in which CreateNewBroadcast makes no stream. There is nothing to hand on, so ok
	// is not emitted and the dialog ends as rejected.
	if (!ready && !input.chooseExisting && input.scheduled) {
		QMessageBox created(this);
		created.setWindowTitle(LocaleText("YouTube.Actions.EventCreated.Title"));
		created.setText(LocaleText("YouTube.Actions.EventCreated.Text"));
		created.setStandardButtons(QMessageBox::Ok);
		created.exec();
		StopListWorker();
		reject();
		return;
	}

	if (!ready && !input.chooseExisting)
		// The key itself stays out of the log.
		blog(LOG_DEBUG, "New valid stream: %s", stream.id.toUtf8().constData());
	emit ok(broadcastId, stream.id, stream.name, resultAutoStart, resultAutoStop, !ready);
	StopListWorker();
	accept();
}

// Runs on the task thread and must not touch widgets. The requests build on one another: the video
// details, thumbnail and stream binding all need the id from the insert. The first that fails ends
// the work with false, and RunAction's lambda fetches the error on this same thread.
bool VYNYoutubeActions::CreateNewBroadcast(ActionInput &input, StreamDescription &stream)
{
	BroadcastDescription &broadcast = input.broadcast;
	if (input.scheduled) {
		broadcast.scheduledStartTime = ServiceBroadcastTime(input.scheduledTime);
	} else {
		// A broadcast that starts now takes the current time as its start, and starts and stops
		// automatically whatever the hidden boxes say.
		broadcast.autoStart = true;
		broadcast.autoStop = true;
		broadcast.scheduledStartTime = ServiceBroadcastTime(QDateTime::currentDateTimeUtc());
	}
	blog(LOG_DEBUG, "Scheduled date and time: %s", broadcast.scheduledStartTime.toUtf8().constData());

	if (!api->InsertBroadcast(broadcast)) {
		blog(LOG_DEBUG, "No broadcast created.");
		return false;
	}
	if (!api->UpdateVideoSnippet(broadcast.id, broadcast.title, broadcast.description, broadcast.category.id)) {
		blog(LOG_DEBUG, "No category set.");
		return false;
	}
	if (!input.thumbnailPath.isEmpty()) {
		blog(LOG_INFO, "Uploading thumbnail file \"%s\"...", input.thumbnailPath.toUtf8().constData());
		if (!api->SetVideoThumbnail(broadcast.id, input.thumbnailPath)) {
			blog(LOG_DEBUG, "No thumbnail set.");
			return false;
		}
	}

	// Skipped only for a scheduled broadcast that is not to be made ready. Now or later, a ready
	// one gets its stream here.
	if (!input.scheduled || input.ready) {
		stream = {QString(), QString(), kStreamTitle};
		if (!api->InsertStream(stream)) {
			blog(LOG_DEBUG, "No stream created.");
			return false;
		}
		json reply;
		if (!api->BindStream(broadcast.id, stream.id, reply)) {
			blog(LOG_DEBUG, "No stream binded.");
			return false;
		}
		if (broadcast.privacy != "private") {
			const json *snippet =
			    reply.is_object() && reply.contains("snippet") ? &reply["snippet"] : nullptr;
			// Stays empty when the reply carries no chat id. The chat page is still loaded, since
			// its address depends on the broadcast id alone.
			const std::string chatId = snippet && snippet->is_object() && snippet->contains("liveChatId") &&
							   (*snippet)["liveChatId"].is_string()
						       ? (*snippet)["liveChatId"].get<std::string>()
						       : std::string();
			api->SetChatId(broadcast.id, chatId);
		} else {
			api->ResetChat();
		}
	}
	if (YouTubeAppDock *panel = ControlPanel())
		panel->BroadcastCreated(broadcast.id.toUtf8().constData());
	return true;
}

// Keeps the stream already bound to the broadcast when the service still finds it, and otherwise
// creates and binds a new one. Like CreateNewBroadcast, it runs on the task thread.
bool VYNYoutubeActions::UseChosenBroadcast(const ActionInput &input, StreamDescription &stream)
{
	const QString &id = input.chosenBroadcastId;
	json reply;
	if (!api->FindBroadcast(id, reply)) {
		blog(LOG_DEBUG, "No broadcast found.");
		return false;
	}
	const QString boundStreamId = QString::fromStdString(FirstItemText(reply, {"contentDetails", "boundStreamId"}));
	const std::string privacy = FirstItemText(reply, {"status", "privacyStatus"});
	const std::string chatId = FirstItemText(reply, {"snippet", "liveChatId"});

	stream.id = boundStreamId;
	json found;
	if (!stream.id.isEmpty() && api->FindStream(stream.id, found)) {
		stream.name = QString::fromStdString(FirstItemText(found, {"cdn", "ingestionInfo", "streamName"}));
		stream.title = QString::fromStdString(FirstItemText(found, {"snippet", "title"}));
		// No bind request is made on this path, so the client is told the broadcast id directly.
		api->SetBroadcastId(id);
	} else {
		// Replaces the whole description, so a bound id that was not found does not linger.
		stream = {QString(), QString(), kStreamTitle};
		if (!api->InsertStream(stream)) {
			blog(LOG_DEBUG, "No stream created.");
			return false;
		}
		json bound;
		if (!api->BindStream(id, stream.id, bound)) {
			blog(LOG_DEBUG, "No stream binded.");
			return false;
		}
	}

	// A private broadcast gets the placeholder chat page. A reply without a privacy status counts
	// as not private.
	if (privacy != "private")
		api->SetChatId(id, chatId);
	else
		api->ResetChat();
	if (YouTubeAppDock *panel = ControlPanel())
		panel->BroadcastSelected(id.toUtf8().constData());
	return true;
}
