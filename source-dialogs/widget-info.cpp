/*
 * Turns an edit in one properties row into a settings write, a delayed engine update and, when the
 * property asks for it, a refresh of the view. ControlChanged is the hub: it snapshots the
 * settings as a burst begins, lets the branch for the property type read the control or run a
 * dialog, then starts or restarts the timer. DeliverUpdate closes the burst by passing the
 * snapshot and the current settings to the view's callback. The settings and callbacks belong to
 * the view, which must outlive this object because the destructor may still deliver through it.
 */
#include "widget-info.hpp"
#include "vyn-properties-view.hpp"
#include "vyn-frame-rate-property-widget.hpp"
#include "property-values.hpp"

#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include <util/base.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QUrl>

WidgetInfo::WidgetInfo(VYNPropertiesView *view, vyn_property_t *property, QWidget *control)
    : ownerView(view), engineProperty(property), control(control)
{
}

WidgetInfo::~WidgetInfo()
{
	// A burst still open is delivered now, while the view's settings and object are held.
	if (updateTimer) {
		// Stopping first keeps the timeout from firing as well. The timer has no parent, so it has
		// to be disposed of here.
		updateTimer->stop();
		DeliverUpdate();
		updateTimer->deleteLater();
	}
}

void WidgetInfo::AskToOpenWebAddress(QWidget *parent, const QString &address)
{
	const QUrl url(address, QUrl::StrictMode);
	if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https"))
		return;

	const QString text = LocaleText("Basic.PropertiesView.UrlButton.Text") + "\n\n" +
			     LocaleText("Basic.PropertiesView.UrlButton.Text.Url").arg(address);
	// No is the default button, so opening the browser takes a deliberate choice.
	if (QuestionBox(parent, LocaleText("Basic.PropertiesView.UrlButton.OpenUrl"), text,
			QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
		QDesktopServices::openUrl(url);
}

void WidgetInfo::RaiseControlWindow()
{
	// Called after the path and colour dialogs close, whether or not something was chosen.
	if (QWidget *top = control ? control->window() : nullptr)
		top->raise();
}

void WidgetInfo::ControlChanged()
{
	const char *name = vyn_property_name(engineProperty);
	const vyn_property_type type = vyn_property_get_type(engineProperty);
	vyn_data_t *settings = ownerView->editedSettings;

	// The snapshot must precede the switch, whose branches overwrite the settings. Later edits of
	// the burst leave it alone: a number going 10, 11, 12 within the delay gives one update, with
	// 10 as the old value and 12 as the new one.
	if (!pendingUpdate) {
		settingsBefore = Adopt(vyn_data_create());
		vyn_data_apply(settingsBefore, settings);
	}

	switch (type) {
	case VYN_PROPERTY_INVALID:
		return;
	case VYN_PROPERTY_BOOL:
		// A partially checked box is stored as false.
		vyn_data_set_bool(settings, name, static_cast<QCheckBox *>(control)->checkState() == Qt::Checked);
		break;
	case VYN_PROPERTY_INT:
		vyn_data_set_int(settings, name, static_cast<QSpinBox *>(control)->value());
		break;
	case VYN_PROPERTY_FLOAT:
		vyn_data_set_double(settings, name, static_cast<QDoubleSpinBox *>(control)->value());
		break;
	case VYN_PROPERTY_TEXT: {
		QString text;
		if (vyn_property_text_type(engineProperty) == VYN_TEXT_MULTILINE)
			text = static_cast<QPlainTextEdit *>(control)->toPlainText();
		else if (auto *edit = qobject_cast<QLineEdit *>(control))
			text = edit->text();
		else
			return; // information labels are never edited
		vyn_data_set_string(settings, name, text.toUtf8().constData());
		break;
	}
	case VYN_PROPERTY_PATH:
		// False means cancelled, refused or unchanged, so no timer is started and no change is
		// signalled. The same holds for the colour and font branches.
		if (!(pathTyped ? TypedPathChanged(name) : PathChanged(name)))
			return;
		break;
	case VYN_PROPERTY_LIST:
		WriteList(name);
		break;
	case VYN_PROPERTY_COLOR:
	case VYN_PROPERTY_COLOR_ALPHA:
		if (!ColorChanged(name, type == VYN_PROPERTY_COLOR_ALPHA))
			return;
		break;
	// A click writes no setting here, so the update steps after the switch are skipped.
	case VYN_PROPERTY_BUTTON:
		ButtonClicked();
		return;
	case VYN_PROPERTY_FONT:
		if (!FontChanged(name))
			return;
		break;
	// Nothing is read from the control here; these rows need just the steps after the switch.
	case VYN_PROPERTY_EDITABLE_LIST:
		break;
	case VYN_PROPERTY_FRAME_RATE: {
		auto *widget = qobject_cast<VYNFrameRatePropertyWidget *>(control);
		if (!widget || !widget->StoreChoice())
			return;
		break;
	}
	case VYN_PROPERTY_GROUP: {
		auto *box = static_cast<QGroupBox *>(control);
		// A group without a check box counts as switched on.
		vyn_data_set_bool(settings, name, box->isCheckable() ? box->isChecked() : true);
		break;
	}
	default:
		break;
	}

	// Restarting moves the deadline: with a delay of 100 ms, edits at 0, 60 and 120 ms are
	// delivered together at 220 ms.
	if (pendingUpdate) {
		if (updateTimer) {
			updateTimer->stop();
			updateTimer->start(ownerView->updateDelayMs);
		} else {
			blog(LOG_DEBUG, "No update timer or no callback!");
		}
	} else {
		pendingUpdate = true;
		// The timer serves one burst and then deletes itself. updateTimer is a QPointer, so it
		// turns null at that moment instead of dangling.
		auto *timer = new QTimer();
		updateTimer = timer;
		connect(timer, &QTimer::timeout, this, &WidgetInfo::DeliverUpdate);
		connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
		timer->setSingleShot(true);
		timer->stop();
		timer->start(ownerView->updateDelayMs);
		if (!updateTimer)
			blog(LOG_DEBUG, "No update timer or no callback!");
	}

	// The visual callback runs on every edit that gets this far, without waiting for the delay.
	if (ownerView->visualUpdateFunc && !ownerView->updatesDeferred) {
		if (VYNSource object = ownerView->EditedObject())
			ownerView->visualUpdateFunc(object, settings);
	}

	emit ownerView->Changed();

	if (vyn_property_modified(engineProperty, settings)) {
		// Queued, so RefreshProperties runs from the event loop after this method and the
		// control's signal have returned. The name is stored beforehand so that it is in place by
		// then.
		ownerView->focusPropertyName = name;
		QMetaObject::invokeMethod(ownerView, &VYNPropertiesView::RefreshProperties, Qt::QueuedConnection);
	}
}

void WidgetInfo::DeliverUpdate()
{
	// Without an object there is nobody to update, but the burst must still be closed, or the next
	// edit would keep the old snapshot.
	VYNSource object = ownerView->EditedObject();
	if (!object) {
		pendingUpdate = false;
		return;
	}
	// Deferred updates skip the callback; the edits stay in the view's settings.
	if (ownerView->updateFunc && !ownerView->updatesDeferred)
		ownerView->updateFunc(object, settingsBefore, ownerView->editedSettings);
	pendingUpdate = false;
}

void WidgetInfo::WriteList(const char *name)
{
	vyn_data_t *settings = ownerView->editedSettings;
	// Stays invalid when nothing is chosen, in which case the stored setting is left as it was.
	QVariant value;
	switch (vyn_property_list_type(engineProperty)) {
	case VYN_COMBO_TYPE_EDITABLE:
		value = static_cast<QComboBox *>(control)->currentText().toUtf8();
		break;
	case VYN_COMBO_TYPE_RADIO: {
		// The control of a radio list is one of its buttons, and the checked one is found through
		// their shared group.
		auto *first = static_cast<QAbstractButton *>(control);
		QAbstractButton *checked = first->group() ? first->group()->checkedButton() : nullptr;
		if (checked)
			value = checked->property("value");
		break;
	}
	default: {
		auto *combo = static_cast<QComboBox *>(control);
		if (combo->currentIndex() >= 0)
			value = combo->currentData();
		break;
	}
	}
	if (!value.isValid())
		return;

	switch (vyn_property_list_format(engineProperty)) {
	case VYN_COMBO_FORMAT_INT:
		// Text typed into an editable combo is converted here: "12" is stored as 12, and text that
		// is no number as 0.
		vyn_data_set_int(settings, name, value.toLongLong());
		break;
	case VYN_COMBO_FORMAT_FLOAT:
		vyn_data_set_double(settings, name, value.toDouble());
		break;
	case VYN_COMBO_FORMAT_STRING:
		vyn_data_set_string(settings, name, value.toByteArray().constData());
		break;
	case VYN_COMBO_FORMAT_BOOL:
		vyn_data_set_bool(settings, name, value.toDouble() != 0.0);
		break;
	default:
		break;
	}
}

bool WidgetInfo::PathChanged(const char *name)
{
	const QString caption = QString::fromUtf8(vyn_property_description(engineProperty));
	const QString start = QString::fromUtf8(vyn_property_path_default_path(engineProperty));
	const QString filter = QString::fromUtf8(vyn_property_path_filter(engineProperty));

	QString path;
	switch (vyn_property_path_type(engineProperty)) {
	case VYN_PATH_FILE:
		path = OpenFileDialog(ownerView, caption, start, filter);
		break;
	case VYN_PATH_FILE_SAVE:
		path = SaveFileDialog(ownerView, caption, start, filter);
		break;
	case VYN_PATH_DIRECTORY:
		path = OpenDirectoryDialog(ownerView, caption, start);
		break;
	}
	RaiseControlWindow();

	// An empty path means the dialog was cancelled, so field and setting keep their values.
	if (path.isEmpty())
		return false;
	static_cast<QLineEdit *>(control)->setText(path);
	vyn_data_set_string(ownerView->editedSettings, name, path.toUtf8().constData());
	return true;
}

void WidgetInfo::PathTyped()
{
	// ControlChanged takes no argument, so this flag tells its path branch to read the field
	// instead of opening a dialog. It must be cleared again for the browse route.
	pathTyped = true;
	ControlChanged();
	pathTyped = false;
}

bool WidgetInfo::TypedPathChanged(const char *name)
{
	auto *edit = static_cast<QLineEdit *>(control);
	const QString path = QDir::fromNativeSeparators(edit->text().trimmed());
	// Leaving the field without a real change ends here, so it causes neither a warning nor an
	// update.
	if (path == QString::fromUtf8(vyn_data_get_string(ownerView->editedSettings, name)))
		return false;
	// An empty field skips the checks and clears the setting.
	if (!path.isEmpty()) {
		// What the browse dialog would have let through: an existing file or folder, or for a
		// file to save, a name in an existing folder.
		const QFileInfo info(path);
		const vyn_path_type type = vyn_property_path_type(engineProperty);
		const bool folder = type == VYN_PATH_DIRECTORY;
		// For a file to save, "/tmp/out.mkv" fits if /tmp exists, even when the file does not;
		// "/tmp" itself is refused because it is a folder.
		const bool fits = folder                       ? info.isDir()
				  : type == VYN_PATH_FILE_SAVE ? !info.isDir() && info.dir().exists()
							       : info.isFile();
		if (!info.isAbsolute() || !fits) {
			WarningBox(ownerView, LocaleText("Basic.PropertiesView.PathNotFound.Title"),
				   LocaleText(folder ? "Basic.PropertiesView.PathNotFound.Folder"
						     : "Basic.PropertiesView.PathNotFound.File")
				       .arg(path));
			// The refused text stays in the field to be corrected, while the setting keeps the
			// last accepted path.
			return false;
		}
	}
	edit->setText(path);
	vyn_data_set_string(ownerView->editedSettings, name, path.toUtf8().constData());
	return true;
}

bool WidgetInfo::ColorChanged(const char *name, bool alpha)
{
	const QColor initial = ColorFromSetting(vyn_data_get_int(ownerView->editedSettings, name), alpha);
	QColorDialog::ColorDialogOptions options;
	if (alpha)
		options |= QColorDialog::ShowAlphaChannel;
	QColor color = QColorDialog::getColor(initial, ownerView,
					      QString::fromUtf8(vyn_property_description(engineProperty)), options);
	RaiseControlWindow();

	// A cancelled dialog returns an invalid colour.
	if (!color.isValid())
		return false;
	// Rows without alpha store an opaque colour whatever the dialog returned.
	if (!alpha)
		color.setAlpha(255);
	PaintColorSwatch(static_cast<QLabel *>(control), color, alpha);
	vyn_data_set_int(ownerView->editedSettings, name, ColorToSetting(color));
	return true;
}

bool WidgetInfo::FontChanged(const char *name)
{
	VYNData stored = Adopt(vyn_data_get_obj(ownerView->editedSettings, name));
	QFont initial;
	// Without a stored font the dialog starts from Qt's default one.
	if (stored)
		ApplyFontSetting(initial, stored, false);

	bool accepted = false;
	const QFont font = QFontDialog::getFont(&accepted, initial, ownerView,
						LocaleText("Basic.PropertiesWindow.SelectFont.WindowTitle"),
						QFontDialog::DontUseNativeDialog);
	if (!accepted)
		return false;

	VYNData value = Adopt(vyn_data_create());
	vyn_data_set_string(value, "face", font.family().toUtf8().constData());
	vyn_data_set_string(value, "style", font.styleName().toUtf8().constData());
	vyn_data_set_int(value, "size", font.pointSize());
	// The style bits add up: bold italic gives 1 + 2 = 3, underlined and struck out 4 + 8 = 12.
	// Medium weight does not count as bold, DemiBold does.
	int flags = font.weight() > QFont::Medium ? 1 : 0;
	flags |= font.style() != QFont::StyleNormal ? 2 : 0;
	flags |= font.underline() ? 4 : 0;
	flags |= font.strikeOut() ? 8 : 0;
	vyn_data_set_int(value, "flags", flags);

	auto *sample = static_cast<QLabel *>(control);
	QFont shown;
	ApplyFontSetting(shown, value, true);
	sample->setFont(shown);
	sample->setText(QString("%1 %2").arg(font.family(), font.styleName()));

	vyn_data_set_obj(ownerView->editedSettings, name, value);
	return true;
}

void WidgetInfo::ButtonClicked()
{
	const char *url = vyn_property_button_url(engineProperty);
	// A URL button with a null or empty address falls through to the ordinary click below.
	if (vyn_property_button_type(engineProperty) == VYN_BUTTON_URL && url && *url) {
		AskToOpenWebAddress(ownerView->window(), QString::fromUtf8(url));
		return;
	}

	VYNSource object = ownerView->EditedObject();
	// A true result from the click asks for a refresh, queued so that it starts after the click
	// has been handled.
	if (vyn_property_button_clicked(engineProperty, object.Get()))
		QMetaObject::invokeMethod(ownerView, &VYNPropertiesView::RefreshProperties, Qt::QueuedConnection);
}
