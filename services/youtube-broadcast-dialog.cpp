/*
 * Runs the dialog in which the user describes a new YouTube broadcast or picks an existing one.
 * The constructor fills the form, fetches the categories and starts a worker that delivers
 * existing broadcasts one by one as clickable rows; clicking a row records its id and its auto
 * start and stop settings. The action buttons follow the current tab, the required fields and that
 * choice, and lead to RunAction. The worker is told to stop before the dialog is accepted or
 * cancelled, and errors end up in one modal warning box.
 */
#include "services/youtube-broadcast-dialog.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-broadcast-worker.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNYoutubeActions.h"

#include <util/base.h>
#include <util/config-file.h>

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolTip>
#include <QUrl>

namespace {

// 2097152 bytes. A file of exactly this size is still accepted.
constexpr qint64 kMaxThumbnailSize = 2 * 1024 * 1024;

config_t *Profile()
{
	VYNBasic *main = VYNBasic::Get();
	return main ? main->Config() : nullptr;
}

// Qt does not re-evaluate a style sheet's property selectors when a dynamic property changes, so
// the widget is unpolished and polished again to show the new state.
void Restyle(QWidget *widget, const char *selected)
{
	widget->setProperty("isSelectedEvent", selected);
	widget->style()->unpolish(widget);
	widget->style()->polish(widget);
}

} // namespace

// api is null when the account is not a YouTube one. The worker is created even then, so that
// StopListWorker and the destructor can use it without a check. It is built from api, which must
// therefore be declared before it in the class. On an early return the dialog is rejected, its
// action buttons are not connected and usable is not set here.
VYNYoutubeActions::VYNYoutubeActions(QWidget *parent, Auth *account, bool broadcastAlreadySet)
    : QDialog(parent), ui(std::make_unique<Ui_VYNYoutubeActions>()), api(dynamic_cast<YoutubeApiWrappers *>(account)),
      listWorker(new WorkerThread(api)), broadcastAlreadySet(broadcastAlreadySet)
{
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);

	// The second argument is the value sent to the service and stored in the profile; the first is
	// only the translated label.
	ui->privacyBox->addItem(LocaleText("YouTube.Actions.Privacy.Public"), "public");
	ui->privacyBox->addItem(LocaleText("YouTube.Actions.Privacy.Unlisted"), "unlisted");
	ui->privacyBox->addItem(LocaleText("YouTube.Actions.Privacy.Private"), "private");
	ui->latencyBox->addItem(LocaleText("YouTube.Actions.Latency.Normal"), "normal");
	ui->latencyBox->addItem(LocaleText("YouTube.Actions.Latency.Low"), "low");
	ui->latencyBox->addItem(LocaleText("YouTube.Actions.Latency.UltraLow"), "ultraLow");

	RefreshActionButtons();

	connect(ui->title, &QLineEdit::textChanged, this, &VYNYoutubeActions::RefreshActionButtons);
	connect(ui->privacyBox, &QComboBox::currentTextChanged, this, &VYNYoutubeActions::RefreshActionButtons);
	connect(ui->yesMakeForKids, &QRadioButton::toggled, this, &VYNYoutubeActions::RefreshActionButtons);
	connect(ui->notMakeForKids, &QRadioButton::toggled, this, &VYNYoutubeActions::RefreshActionButtons);
	connect(ui->tabWidget, &QTabWidget::currentChanged, this, &VYNYoutubeActions::RefreshActionButtons);
	connect(ui->pushButton, &QPushButton::clicked, this, &VYNYoutubeActions::OpenLiveVideosPage);
	// The remaining help links open in the system browser, while this one shows its explanation as
	// a tooltip at the cursor.
	connect(ui->helpAutoStartStop, &QLabel::linkActivated, this,
		[] { QToolTip::showText(QCursor::pos(), LocaleText("YouTube.Actions.AutoStartStop.TT")); });
	auto openLink = [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); };
	connect(ui->help360Video, &QLabel::linkActivated, this, openLink);
	connect(ui->helpMadeForKids, &QLabel::linkActivated, this, openLink);
	connect(ui->checkScheduledLater, &QCheckBox::stateChanged, this, &VYNYoutubeActions::ScheduleChanged);
	connect(ui->selectFileButton, &QPushButton::clicked, this, &VYNYoutubeActions::ThumbnailClicked);
	connect(ui->thumbnailPreview, &ClickableLabel::clicked, this, &VYNYoutubeActions::ThumbnailClicked);

	ui->scheduledTime->setVisible(false);
	ui->checkAutoStart->setVisible(false);
	ui->checkAutoStop->setVisible(false);
	ui->helpAutoStartStop->setVisible(false);
	ui->scheduledTime->setDateTime(QDateTime::currentDateTime());

	if (!api) {
		blog(LOG_DEBUG, "YouTube API auth NOT found.");
		StopListWorker();
		reject();
		return;
	}

	config_t *profile = Profile();
	const char *channel = profile ? config_get_string(profile, "YouTube", "ChannelName") : nullptr;
	setWindowTitle(LocaleText("YouTube.Actions.WindowTitle").arg(QString::fromUtf8(channel ? channel : "")));

	QList<CategoryDescription> categories;
	// This request is made on the UI thread before the dialog is shown, which is why a failure is
	// reported over the parent window.
	if (!api->GetVideoCategoriesList(categories)) {
		ShowActionError(parentWidget(), GeneralErrorText());
		StopListWorker();
		reject();
		return;
	}
	for (const CategoryDescription &category : categories) {
		ui->categoryBox->addItem(category.title, category.id);
		// The category just added is the last entry, hence count() - 1. Remembered settings may
		// replace this choice further down.
		if (category.id == "20")
			ui->categoryBox->setCurrentIndex(ui->categoryBox->count() - 1);
	}

	connect(ui->okButton, &QPushButton::clicked, this, &VYNYoutubeActions::InitBroadcast);
	connect(ui->saveButton, &QPushButton::clicked, this, &VYNYoutubeActions::ReadyBroadcast);
	connect(ui->cancelButton, &QPushButton::clicked, this, [this] {
		blog(LOG_DEBUG, "YouTube live broadcast creation cancelled.");
		StopListWorker();
		reject();
	});

	// Clears the list area before the loading label goes in. Only direct children are collected,
	// because deleting them deletes their own children too; a recursive search would delete those
	// twice.
	qDeleteAll(ui->scrollAreaWidgetContents->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
	auto *loading = new QLabel(QString("<big>%1</big>").arg(LocaleText("YouTube.Actions.EventsLoading")));
	loading->setTextFormat(Qt::RichText);
	loading->setAlignment(Qt::AlignHCenter);
	ui->scrollAreaWidgetContents->layout()->addWidget(loading);

	// The loading label was added first and rows are appended after it, so it is still item 0 when
	// the worker ends. takeAt hands over the layout item, which has to be deleted apart from its
	// widget.
	connect(listWorker.get(), &QThread::finished, this, [this] {
		QLayoutItem *first = ui->scrollAreaWidgetContents->layout()->takeAt(0);
		if (first) {
			if (QWidget *widget = first->widget())
				widget->deleteLater();
			delete first;
		}
	});
	connect(listWorker.get(), &WorkerThread::failed, this, &VYNYoutubeActions::ListFailed);
	connect(listWorker.get(), &WorkerThread::new_item, this, &VYNYoutubeActions::AddListItem);
	// Started after its signals are connected, so that no row or failure is missed.
	listWorker->start(QThread::InheritPriority);

	// Placed after the category list is filled, since the stored category is selected from it, and
	// after the schedule box is connected.
	if (profile && config_get_bool(profile, "YouTube", "RememberSettings"))
		RestoreFormSettings();

	// The tab change refreshes the buttons before the id is set. They become enabled when
	// AddListItem meets this id and clicks its row.
	if (broadcastAlreadySet) {
		ui->tabWidget->setCurrentIndex(1);
		chosenBroadcastId = api->GetBroadcastId();
	}

	resize(width() + 200, height() + 120);
	usable = true;
}

VYNYoutubeActions::~VYNYoutubeActions()
{
	// Cuts a request under way short, so closing waits for nothing longer.
	listWorker->Stop();
	listWorker.reset();
}

void VYNYoutubeActions::StopListWorker()
{
	listWorker->Stop();
}

// The placeholder is drawn on showing, and only while no picture is chosen, so showing the dialog
// again keeps a preview.
void VYNYoutubeActions::showEvent(QShowEvent *event)
{
	QDialog::showEvent(event);
	if (thumbnailPath.isEmpty())
		ShowPlaceholder();
}

void VYNYoutubeActions::ShowPlaceholder()
{
	ui->thumbnailPreview->setPixmap(thumbPlaceholder.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off));
}

void VYNYoutubeActions::RefreshActionButtons()
{
	// On the list tab a chosen broadcast is all that is needed. The form's fields play no part
	// there.
	if (ui->tabWidget->currentIndex() != 0) {
		const bool enabled = !chosenBroadcastId.isEmpty();
		ui->okButton->setEnabled(enabled);
		ui->saveButton->setEnabled(enabled);
		ui->okButton->setText(LocaleText("YouTube.Actions.Choose_GoLive"));
		ui->saveButton->setText(LocaleText("YouTube.Actions.Choose_Ready"));
		ui->pushButton->setVisible(true);
		return;
	}

	// The privacy text is empty when that box has no selection, and neither audience button need
	// be checked at first, so the user has to answer both.
	const bool enabled = !ui->title->text().isEmpty() && !ui->privacyBox->currentText().isEmpty() &&
			     (ui->yesMakeForKids->isChecked() || ui->notMakeForKids->isChecked());
	ui->okButton->setEnabled(enabled);
	ui->saveButton->setEnabled(enabled);
	if (ui->checkScheduledLater->isChecked()) {
		ui->okButton->setText(LocaleText("YouTube.Actions.Create_Schedule"));
		ui->saveButton->setText(LocaleText("YouTube.Actions.Create_Schedule_Ready"));
	} else {
		ui->okButton->setText(LocaleText("YouTube.Actions.Create_GoLive"));
		ui->saveButton->setText(LocaleText("YouTube.Actions.Create_Ready"));
	}
	ui->pushButton->setVisible(false);
}

// Ticking the box reveals the time and the auto start and stop boxes and unchecks those two;
// unticking hides them and checks both. Code that wants other values must set them after changing
// the schedule box.
void VYNYoutubeActions::ScheduleChanged(int state)
{
	const bool scheduled = state != Qt::Unchecked;
	ui->scheduledTime->setVisible(scheduled);
	ui->checkAutoStart->setVisible(scheduled);
	ui->checkAutoStop->setVisible(scheduled);
	ui->helpAutoStartStop->setVisible(scheduled);
	ui->checkAutoStart->setChecked(!scheduled);
	ui->checkAutoStop->setChecked(!scheduled);
	RefreshActionButtons();
}

// Works as a toggle: with a picture chosen, a click clears it, and the next click opens the file
// dialog. Cancelling the dialog or picking a file that is refused changes nothing.
void VYNYoutubeActions::ThumbnailClicked()
{
	if (!thumbnailPath.isEmpty()) {
		thumbnailPath.clear();
		ui->selectedFileName->setText(LocaleText("YouTube.Actions.Thumbnail.NoFileSelected"));
		ui->selectFileButton->setText(LocaleText("YouTube.Actions.Thumbnail.SelectFile"));
		ShowPlaceholder();
		return;
	}

	const QString path = OpenFileDialog(this, LocaleText("YouTube.Actions.Thumbnail.SelectFile"),
					    QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
					    "Images (*.png *.jpg *.jpeg *.gif)");
	if (path.isEmpty())
		return;

	const QFileInfo file(path);
	if (!file.exists()) {
		ShowActionError(this, LocaleText("YouTube.Actions.Error.FileMissing"));
		return;
	}
	if (file.size() > kMaxThumbnailSize) {
		ShowActionError(this, LocaleText("YouTube.Actions.Error.FileTooLarge"));
		return;
	}
	TakeThumbnail(path);
}

// Keeps the path, not the image: the scaled picture serves only the preview, while the upload
// reads the file itself. Callers check the size beforehand.
bool VYNYoutubeActions::TakeThumbnail(const QString &path)
{
	thumbnailPath = path;
	ui->selectedFileName->setText(path);
	ui->selectFileButton->setText(LocaleText("YouTube.Actions.Thumbnail.ClearFile"));

	QImageReader reader(path);
	// Applies the orientation stored in the file, so photos taken with a turned camera show
	// upright.
	reader.setAutoTransform(true);
	const QImage image = reader.read();
	// Fits the picture into 160 by 90 without distortion: 1920 by 1080 fills it, 800 by 600
	// becomes 120 by 90.
	ui->thumbnailPreview->setPixmap(
	    QPixmap::fromImage(image).scaled(160, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation));
	return true;
}

// The status outranks the date: a broadcast that is live or in testing is offered for resuming
// even when it has a scheduled time. Without a date, the text for YouTube Studio streams is used.
void VYNYoutubeActions::AddListItem(const QString &title, const QString &dateTimeString, const QString &broadcast,
				    const QString &status, bool astart, bool astop)
{
	QString when;
	if (status == "live" || status == "testing")
		when = LocaleText("YouTube.Actions.Stream.Resume");
	else if (dateTimeString.isEmpty())
		when = LocaleText("YouTube.Actions.Stream.YTStudio");
	else
		when = LocaleText("YouTube.Actions.Stream.ScheduledFor").arg(dateTimeString.toHtmlEscaped());

	// The title is the user's own text: shown as it is, never as markup.
	auto *label = new ClickableLabel(QString("<big>%1</big><br/>%2").arg(title.toHtmlEscaped(), when));
	label->setTextFormat(Qt::RichText);
	label->setAlignment(Qt::AlignHCenter);
	label->setMargin(4);
	ui->scrollAreaWidgetContents->layout()->addWidget(label);

	// The row's values are captured by copy, since the arguments are gone by the time of a click.
	connect(label, &ClickableLabel::clicked, this, [this, label, broadcast, astart, astop] {
		// Unmarks every row first, so that one at most is shown as selected.
		for (QWidget *item :
		     ui->scrollAreaWidgetContents->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
			Restyle(item, "false");
		Restyle(label, "true");
		chosenBroadcastId = broadcast;
		resultAutoStart = astart;
		resultAutoStop = astop;
		RefreshActionButtons();
	});
	// Goes through the same handler as a real click, so the row is marked, the auto settings are
	// taken over and the buttons are enabled.
	if (broadcast == chosenBroadcastId)
		emit label->clicked();
}

// Message and reason come with the signal because the client's last error belongs to the thread
// that made the request, here the worker and not the UI thread.
void VYNYoutubeActions::ListFailed(const QString &message, const QString &reason)
{
	ShowActionError(this, ErrorText("YouTube.Actions.Error.Text", message, reason));
	reject();
}

void VYNYoutubeActions::OpenLiveVideosPage()
{
	ChannelDescription channel;
	if (!api->GetChannelDescription(channel)) {
		blog(LOG_DEBUG, "Could not get channel description.");
		ShowActionError(this, GeneralErrorText());
		return;
	}
	// The id is percent-encoded because it becomes part of the path. The query holds raw brackets,
	// braces and quotes, which TolerantMode accepts and StrictMode would refuse.
	const std::string page = ServiceAddress(ServiceHost::YouTubeStudio, "/channel/") +
				 QString(QUrl::toPercentEncoding(channel.id)).toStdString() + "/videos/live" +
				 R"(?filter=[]&sort={"columnType"%3A"date"%2C"sortOrder"%3A"DESCENDING"})";
	QDesktopServices::openUrl(QUrl(QString::fromStdString(page), QUrl::TolerantMode));
}

// The text is shown as rich text, so callers must escape whatever comes from the service. Blocks
// until the user confirms.
void VYNYoutubeActions::ShowActionError(QWidget *parent, const QString &text)
{
	QMessageBox box(parent);
	box.setWindowFlags(box.windowFlags() & ~Qt::WindowCloseButtonHint);
	box.setWindowTitle(LocaleText("YouTube.Actions.Error.Title"));
	box.setTextFormat(Qt::RichText);
	box.setText(text);
	box.setIcon(QMessageBox::Warning);
	box.setStandardButtons(QMessageBox::Ok);
	box.exec();
}

// Reads the last error of the calling thread, so it has to be called on the thread whose request
// failed.
QString VYNYoutubeActions::GeneralErrorText() const
{
	const QString message = api->LastErrorMessage();
	if (message.isEmpty())
		return LocaleText("YouTube.Actions.Error.General");
	return LocaleText("YouTube.Actions.Error.Text").arg(message.toHtmlEscaped());
}

// Bound to the calling thread in the same way, which is why RunAction calls it inside the task and
// carries the text out.
QString VYNYoutubeActions::ErrorText(const char *wrapper) const
{
	return ErrorText(wrapper, api->LastErrorMessage(), api->LastErrorReason());
}

// Picks the text in order: a translation for the reason if there is one, otherwise the message
// inside the wrapper text, with a general API text standing in for an empty message. A message of
// "<b>x</b>" is shown literally, as it is escaped to "&lt;b&gt;x&lt;/b&gt;".
QString VYNYoutubeActions::ErrorText(const char *wrapper, QString message, const QString &reason)
{
	if (message.isEmpty())
		message = LocaleText("YouTube.Actions.Error.YouTubeApi");
	// The service's message goes into our markup as plain text; our own translations are markup.
	if (YoutubeApiWrappers::GetTranslatedError(reason, message))
		return message;
	return LocaleText(wrapper).arg(message.toHtmlEscaped());
}
