/*
 * Edits one source's settings while the source stays in use, and decides at closing whether the
 * edits remain. A copy of the settings taken in the constructor is the reference for the rest:
 * SettingsChanged() compares with it, Cancel and Discard go back to it, and OK stores it as the
 * undo record. Closing passes through ConfirmClose() and then StoreSizeAndDetach(), and
 * closingAccepted silences the question once a button has answered it. Signal handlers and draw
 * callbacks carry a raw pointer to the dialog, so they must be detached before it is destroyed.
 */
#include "source-dialogs/vyn-basic-properties.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/vyn-qt-display.hpp"
#include "source-dialogs/vyn-properties-view.hpp"
#include "ui_VYNBasicProperties.h"

#include <callback/calldata.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QCloseEvent>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>

#include "source-dialogs/source-preview-draw.hpp"

#include <algorithm>

namespace {

// A null object or null text becomes an empty string, since building a std::string from a null
// pointer is undefined.
std::string DataJson(vyn_data_t *data)
{
	const char *json = data ? vyn_data_get_json(data) : nullptr;
	return json ? json : "";
}

// One test scene of the transition preview: a coloured background and a big label.
void FillTestScene(vyn_source_t *sceneSource, const char *label, uint32_t color)
{
	vyn_scene_t *scene = vyn_scene_from_source(sceneSource);
	const uint32_t w = vyn_source_get_width(sceneSource);
	const uint32_t h = vyn_source_get_height(sceneSource);

	// The background takes the scene's full size and is added before the label, so the label lies
	// over it.
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "width", w);
	vyn_data_set_int(settings, "height", h);
	vyn_data_set_int(settings, "color", color);
	VYNSource background = Adopt(vyn_source_create_private("color_source", "background", settings));
	vyn_scene_add(scene, background);

	VYNData font = Adopt(vyn_data_create());
	vyn_data_set_string(font, "face", "Helvetica");
	vyn_data_set_int(font, "flags", 1);
	// The font size follows the scene height up to a limit of 300: a height of 1080 gives 300, a
	// height of 240 gives 240.
	vyn_data_set_int(font, "size", std::min<uint32_t>(h, 300));
	VYNData text = Adopt(vyn_data_create());
	vyn_data_set_obj(text, "font", font);
	vyn_data_set_string(text, "text", (std::string(" ") + label + " ").c_str());
	vyn_data_set_bool(text, "outline", false);
	VYNSource labelSource = Adopt(vyn_source_create_private("text_ft2_source", label, text));
	vyn_sceneitem_t *item = vyn_scene_add(scene, labelSource);
	// The label may fill the full width and four fifths of the height, so a 1920x1080 scene gives
	// it a box of 1920x864.
	const vec2 bounds{float(w), float(h) * 0.8f};
	vyn_sceneitem_set_bounds(item, &bounds);
	vyn_sceneitem_set_bounds_type(item, VYN_BOUNDS_SCALE_INNER);
}

} // namespace

VYNBasicProperties::VYNBasicProperties(QWidget *parent, vyn_source_t *source_)
    : QDialog(parent), main(qobject_cast<VYNBasic *>(parent)), ui(new Ui::VYNBasicProperties), source(source_),
      removeSignal(vyn_source_get_signal_handler(source_), "remove", OnSourceRemove, this),
      renameSignal(vyn_source_get_signal_handler(source_), "rename", OnSourceRename, this),
      settingsAtOpen(Adopt(vyn_data_create()))
{
	const int cx = int(config_get_int(VYNBasic::GlobalConfig(), "PropertiesWindow", "cx"));
	const int cy = int(config_get_int(VYNBasic::GlobalConfig(), "PropertiesWindow", "cy"));
	const vyn_source_type type = vyn_source_get_type(source);

	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);
	ui->buttonBox->button(QDialogButtonBox::Ok)->setFocus();
	// A stored size counts only when both sides exceed 400, so 900x400 is ignored and the form
	// keeps its own size. This also covers a first run with nothing stored.
	if (cx > 400 && cy > 400)
		resize(cx, cy);

	// The values are copied into a separate object, because the view edits the source's settings
	// and the reference must not change with them.
	VYNData settings = Adopt(vyn_source_get_settings(source));
	vyn_data_apply(settingsAtOpen, settings);

	view = new VYNPropertiesView(settings, source, vyn_source_properties, nullptr, vyn_source_update, 0);
	view->setMinimumHeight(150);
	ui->propertiesLayout->addWidget(view);
	if (type == VYN_SOURCE_TYPE_TRANSITION)
		connect(view, &VYNPropertiesView::PropertiesRefreshed, this, &VYNBasicProperties::AddPreviewButton);
	view->show();
	// Key presses reach the engine's hotkeys while the dialog has focus.
	VYNEventFilter *shortcuts = CreateShortcutFilter();
	shortcuts->setParent(this);
	installEventFilter(shortcuts);

	setWindowTitle(LocaleText("Basic.PropertiesWindow").arg(QString::fromUtf8(vyn_source_get_name(source))));

	// Matched by vyn_source_dec_showing() in the destructor; the two must stay paired or the
	// source's showing count drifts.
	vyn_source_inc_showing(source);
	updatePropertiesSignal =
	    VYNSignal(vyn_source_get_signal_handler(source), "update_properties", OnUpdateProperties, this);

	const uint32_t flags = vyn_source_get_output_flags(source);
	if ((flags & VYN_SOURCE_VIDEO) && (type == VYN_SOURCE_TYPE_INPUT || type == VYN_SOURCE_TYPE_SCENE)) {
		ui->preview->show();
		// The display may not exist yet, so the draw callback is added when the widget reports it.
		// The callback receives this dialog as its data.
		connect(ui->preview, &VYNQTDisplay::DisplayCreated, this, [this](VYNQTDisplay *display) {
			vyn_display_add_draw_callback(display->GetDisplay(), DrawPreview, this);
		});
	} else if (type == VYN_SOURCE_TYPE_TRANSITION) {
		// The clone must exist before Changed is connected, as TransitionSettingsChanged() works
		// on it.
		SetupTransitionTest();
		connect(view, &VYNPropertiesView::Changed, this, &VYNBasicProperties::TransitionSettingsChanged);
		ui->preview->show();
		connect(ui->preview, &VYNQTDisplay::DisplayCreated, this, [this](VYNQTDisplay *display) {
			vyn_display_add_draw_callback(display->GetDisplay(), DrawTransitionPreview, this);
		});
	} else {
		ui->preview->hide();
	}
}

VYNBasicProperties::~VYNBasicProperties()
{
	// Drawing stops first, because the draw callbacks read source and transitionClone. After an
	// ordinary close this call does nothing, as detached is already set.
	StoreSizeAndDetach();
	if (transitionClone)
		vyn_source_dec_active(transitionClone);
	vyn_source_dec_showing(source);
	if (main) {
		main->SaveProject();
		main->UpdateContextBarDeferred(true);
	}
	updatePropertiesSignal.Disconnect();
	renameSignal.Disconnect();
	removeSignal.Disconnect();
}

void VYNBasicProperties::ShowWindow()
{
	show();
}

VYNPropertiesView *VYNBasicProperties::View() const
{
	return view;
}

// Test runs play on a private clone, so the real transition is never started from here. The clone
// is kept active until the destructor and begins on scene A, which matches playForward being true.
void VYNBasicProperties::SetupTransitionTest()
{
	sceneA = Adopt(vyn_source_create_private("scene", "sourceA", nullptr));
	sceneB = Adopt(vyn_source_create_private("scene", "sourceB", nullptr));
	FillTestScene(sceneA, "A", 0xFFB26F52);
	FillTestScene(sceneB, "B", 0xFF6FB252);
	VYNData settings = Adopt(vyn_source_get_settings(source));
	transitionClone = Adopt(vyn_source_create_private(vyn_source_get_id(source), "clone", settings));
	vyn_source_inc_active(transitionClone);
	vyn_transition_set(transitionClone, sceneA);
}

// Runs on each refresh of the view, because the button lives in the view's inner widget. Without
// that widget or its layout there is nowhere to put it, and nothing happens.
void VYNBasicProperties::AddPreviewButton()
{
	QWidget *inner = view ? view->widget() : nullptr;
	if (!inner || !inner->layout())
		return;
	auto *button = new QPushButton(LocaleText("PreviewTransition"), inner);
	button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
	connect(button, &QPushButton::clicked, this, [this]() {
		// Runs alternate: the first goes from A to B, the second from B to A. Setting the start
		// scene each time gives a defined beginning even when the previous run was cut short.
		VYNSource start = playForward ? sceneA : sceneB;
		VYNSource end = playForward ? sceneB : sceneA;
		auto *spin = main ? main->findChild<QSpinBox *>(QStringLiteral("transitionDuration")) : nullptr;
		// The length comes from the main window's spin box, with negative values raised to 0;
		// without the box it is 300.
		const uint32_t duration = spin ? uint32_t(std::max(spin->value(), 0)) : 300;
		vyn_transition_set(transitionClone, start);
		vyn_transition_start(transitionClone, VYN_TRANSITION_MODE_AUTO, duration, end);
		playForward = !playForward;
	});
	inner->layout()->addWidget(button);
}

// Copies the edited settings to the clone, then drops any run in progress and returns to scene A.
// Resetting playForward keeps the next run in step with that scene.
void VYNBasicProperties::TransitionSettingsChanged()
{
	if (!transitionClone)
		return;
	VYNData settings = Adopt(vyn_source_get_settings(source));
	vyn_source_update(transitionClone, settings);
	vyn_transition_clear(transitionClone);
	vyn_transition_set(transitionClone, sceneA);
	vyn_transition_force_stop(transitionClone);
	playForward = true;
}

// Compares the JSON text of both objects, so any added, removed or altered key counts as a change.
bool VYNBasicProperties::SettingsChanged() const
{
	VYNData current = Adopt(vyn_source_get_settings(source));
	return DataJson(current) != DataJson(settingsAtOpen);
}

// setupUi() connects this slot by its name, so renaming it or the button box would break the
// connection without a compile error.
void VYNBasicProperties::on_buttonBox_clicked(QAbstractButton *button)
{
	switch (ui->buttonBox->buttonRole(button)) {
	case QDialogButtonBox::AcceptRole:
		Accept();
		break;
	case QDialogButtonBox::RejectRole:
		Cancel();
		break;
	case QDialogButtonBox::ResetRole:
		RestoreDefaults();
		break;
	default:
		break;
	}
}

void VYNBasicProperties::Accept()
{
	// The scene is remembered by UUID, and the restore function captures just that string. It can
	// therefore run long after this dialog is gone.
	VYNSource scene = main ? main->GetCurrentSceneSource() : VYNSource();
	const char *sceneUuidText = scene ? vyn_source_get_uuid(scene) : nullptr;
	const std::string sceneUuid = sceneUuidText ? sceneUuidText : "";

	VYNData current = Adopt(vyn_source_get_settings(source));
	VYNData newSettings = Adopt(vyn_data_create());
	vyn_data_apply(newSettings, current);
	// Both records get the same key, so it never makes equal settings look different.
	// RestoreSourceSettings() needs it to find the source.
	vyn_data_set_string(newSettings, "undo_uuid", vyn_source_get_uuid(source));
	vyn_data_set_string(settingsAtOpen, "undo_uuid", vyn_source_get_uuid(source));

	const std::string undoData = DataJson(settingsAtOpen);
	const std::string redoData = DataJson(newSettings);
	if (main && undoData != redoData) {
		auto restore = [sceneUuid](const std::string &text) { RestoreSourceSettings(sceneUuid, text); };
		main->UndoStack().add_action(
		    LocaleText("Undo.Properties").arg(QString::fromUtf8(vyn_source_get_name(source))), restore, restore,
		    undoData, redoData, false);
	}
	// The record's key is no setting of the source.
	vyn_data_erase(settingsAtOpen, "undo_uuid");

	// Must be set before close(), which leads to closeEvent() and would otherwise ask about the
	// edits just accepted.
	closingAccepted = true;
	close();
	if (view && view->IsUpdateDeferred())
		view->ApplySettingsNow();
}

// Clearing comes first so that keys added during the edit do not survive beside the old values.
// With a deferred view the old values are only written back to the settings; otherwise the source
// is updated with them as well.
void VYNBasicProperties::Cancel()
{
	VYNData settings = Adopt(vyn_source_get_settings(source));
	vyn_data_clear(settings);
	if (view && view->IsUpdateDeferred())
		vyn_data_apply(settings, settingsAtOpen);
	else
		vyn_source_update(source, settingsAtOpen);
	// Nothing is left to ask about.
	closingAccepted = true;
	close();
}

void VYNBasicProperties::RestoreDefaults()
{
	if (QuestionBox(this, LocaleText("ConfirmReset.Title"), LocaleText("ConfirmReset.Text"),
			QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
		return;
	// With every stored value gone the defaults apply. The source is updated at once unless the
	// view defers updates, and the reload makes the fields show the result.
	VYNData settings = Adopt(vyn_source_get_settings(source));
	vyn_data_clear(settings);
	if (!view || !view->IsUpdateDeferred())
		vyn_source_update(source, nullptr);
	if (view)
		view->ReloadProperties();
}

// Asks only when no button has settled the matter and the settings differ. One close can get here
// twice, through closeEvent() and reject(), so Save sets closingAccepted to prevent a second
// question.
bool VYNBasicProperties::ConfirmClose()
{
	if (closingAccepted || !SettingsChanged())
		return true;
	const QMessageBox::StandardButton answer = QuestionBox(
	    this, LocaleText("Basic.PropertiesWindow.ConfirmTitle"), LocaleText("Basic.PropertiesWindow.Confirm"),
	    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
	switch (answer) {
	case QMessageBox::Save:
		closingAccepted = true;
		if (view && view->IsUpdateDeferred())
			view->ApplySettingsNow();
		return true;
	case QMessageBox::Discard:
		// Exactly the settings at open: keys the edit added go too.
		vyn_source_reset_settings(source, settingsAtOpen);
		return true;
	case QMessageBox::Cancel:
		return false;
	default:
		return true;
	}
}

// Reached from closeEvent(), reject() and the destructor; the flag lets only the first call store
// the size and detach.
void VYNBasicProperties::StoreSizeAndDetach()
{
	if (detached)
		return;
	detached = true;
	config_set_int(VYNBasic::GlobalConfig(), "PropertiesWindow", "cx", width());
	config_set_int(VYNBasic::GlobalConfig(), "PropertiesWindow", "cy", height());
	if (vyn_display_t *display = ui->preview->GetDisplay()) {
		// At most one of these was added, depending on the source type, and both are removed
		// without working out which.
		vyn_display_remove_draw_callback(display, DrawPreview, this);
		vyn_display_remove_draw_callback(display, DrawTransitionPreview, this);
	}
}

void VYNBasicProperties::reject()
{
	if (!ConfirmClose())
		return;
	StoreSizeAndDetach();
	done(0);
}

void VYNBasicProperties::closeEvent(QCloseEvent *event)
{
	if (!ConfirmClose()) {
		event->ignore();
		return;
	}
	// While the dialog is visible, the base class calls reject() here and ignores the event if the
	// dialog stays open, hence the check that follows.
	QDialog::closeEvent(event);
	if (event->isAccepted())
		StoreSizeAndDetach();
}

void VYNBasicProperties::DrawPreview(void *data, uint32_t cx, uint32_t cy)
{
	auto *dialog = static_cast<VYNBasicProperties *>(data);
	if (dialog->source)
		DrawSourceFitted(dialog->source, cx, cy, true);
}

void VYNBasicProperties::DrawTransitionPreview(void *data, uint32_t cx, uint32_t cy)
{
	auto *dialog = static_cast<VYNBasicProperties *>(data);
	if (dialog->transitionClone)
		DrawSourceFitted(dialog->transitionClone, cx, cy, false);
}

void VYNBasicProperties::OnSourceRemove(void *data, calldata_t *)
{
	// invokeMethod() runs the call in the dialog's thread, queued when the signal comes from
	// another one, as widgets may be touched only there.
	QMetaObject::invokeMethod(static_cast<VYNBasicProperties *>(data), "close");
}

void VYNBasicProperties::OnSourceRename(void *data, calldata_t *params)
{
	// The title is built before the call is handed over, because the signal's parameters may be
	// gone when a queued call runs.
	const QString title =
	    LocaleText("Basic.PropertiesWindow").arg(QString::fromUtf8(calldata_get_string(params, "new_name")));
	QMetaObject::invokeMethod(static_cast<VYNBasicProperties *>(data), "setWindowTitle", Q_ARG(QString, title));
}

void VYNBasicProperties::OnUpdateProperties(void *data, calldata_t *)
{
	auto *dialog = static_cast<VYNBasicProperties *>(data);
	// The dialog is the context object, so a queued call is dropped if the dialog is destroyed
	// first.
	QMetaObject::invokeMethod(dialog, [dialog]() {
		if (dialog->view)
			dialog->view->ReloadProperties();
	});
}

void RestoreSourceSettings(const std::string &sceneUuid, const std::string &text)
{
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	VYNSource source = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "undo_uuid")));
	// The record's key finds the source; it is no setting of it.
	vyn_data_erase(data, "undo_uuid");
	// A reset instead of an update, so keys absent from the record do not linger.
	vyn_source_reset_settings(source, data);
	vyn_source_update_properties(source);
	if (VYNBasic *main = VYNBasic::Get()) {
		VYNSource scene = Adopt(vyn_get_source_by_uuid(sceneUuid.c_str()));
		main->SetCurrentScene(scene, true);
	}
}
