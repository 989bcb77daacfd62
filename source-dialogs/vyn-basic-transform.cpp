/*
 * Shows one scene item's position, rotation, size, bounds and crop in boxes and writes edits
 * straight back to the item. Handlers for signals of the hooked scene and of output channel 0
 * compare against atomics and pass the work to the UI thread, where SetItemQt swaps the item and
 * RefreshControls reloads the boxes. Two flags keep the directions apart: loadingControls stops a
 * reload from writing to the item, and applyingChange stops a write from causing a reload. The
 * scene's state is saved on opening and compared on closing, so an undo entry is made only when
 * something differs.
 */
#include "source-dialogs/vyn-basic-transform.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "ui_VYNBasicTransform.h"

#include <callback/calldata.h>
#include <vyn.h>

#include <QListWidgetItem>
#include <QPushButton>

#include <array>

namespace {

// Rows run left to right, then top to bottom, so row 4 is the centre. kAlignmentRows is the
// inverse and has to change with this order.
constexpr std::array<uint32_t, 9> kAlignments{
    VYN_ALIGN_TOP | VYN_ALIGN_LEFT,
    VYN_ALIGN_TOP,
    VYN_ALIGN_TOP | VYN_ALIGN_RIGHT,
    VYN_ALIGN_LEFT,
    VYN_ALIGN_CENTER,
    VYN_ALIGN_RIGHT,
    VYN_ALIGN_BOTTOM | VYN_ALIGN_LEFT,
    VYN_ALIGN_BOTTOM,
    VYN_ALIGN_BOTTOM | VYN_ALIGN_RIGHT,
};

// Row of each alignment value 0 to 10; impossible combinations show the nearest sensible row.
constexpr std::array<int, 11> kAlignmentRows{4, 3, 5, 0, 1, 0, 2, 0, 7, 6, 8};

// Enumeration callback; returning false ends the walk. A selected group is itself the result, so
// its members are looked at only when the group is not selected.
bool FindSelected(vyn_scene_t *, vyn_sceneitem_t *candidate, void *param)
{
	auto *found = static_cast<VYNSceneItem *>(param);
	if (vyn_sceneitem_selected(candidate)) {
		*found = candidate;
		return false;
	}
	if (vyn_sceneitem_is_group(candidate)) {
		vyn_sceneitem_group_enum_items(candidate, FindSelected, param);
		// The false returned inside ends only the walk of this group, so the outer walk has to be
		// stopped here as well.
		if (*found)
			return false;
	}
	return true;
}

vyn_sceneitem_t *ItemParam(calldata_t *params)
{
	return static_cast<vyn_sceneitem_t *>(calldata_get_data(params, "item"));
}

} // namespace

// The scene is hooked and the item loaded before stateAtOpen is saved. Loading writes nothing to
// the item, so the saved state is the one before the first edit.
VYNBasicTransform::VYNBasicTransform(vyn_sceneitem_t *item_, VYNBasic *parent)
    : QDialog(parent), ui(new Ui::VYNBasicTransform), main(parent)
{
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);

	for (QDoubleSpinBox *box :
	     {ui->positionX, ui->positionY, ui->rotation, ui->sizeX, ui->sizeY, ui->boundsWidth, ui->boundsHeight})
		connect(box, &QDoubleSpinBox::valueChanged, this, &VYNBasicTransform::OnControlChanged);
	connect(ui->align, &QComboBox::currentIndexChanged, this, &VYNBasicTransform::OnControlChanged);
	connect(ui->boundsAlign, &QComboBox::currentIndexChanged, this, &VYNBasicTransform::OnControlChanged);
	connect(ui->boundsType, &QComboBox::currentIndexChanged, this, &VYNBasicTransform::OnBoundsType);
	for (QSpinBox *box : {ui->cropLeft, ui->cropTop, ui->cropRight, ui->cropBottom})
		connect(box, &QSpinBox::valueChanged, this, &VYNBasicTransform::OnCropChanged);

	ui->buttonBox->button(QDialogButtonBox::Close)->setDefault(true);
	connect(ui->buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, main,
		&VYNBasic::on_actionResetTransform_triggered);
	connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

	VYNEventFilter *shortcuts = CreateShortcutFilter();
	shortcuts->setParent(this);
	installEventFilter(shortcuts);

	HookScene(vyn_sceneitem_get_scene(item_));
	RequestItem(item_);
	SetTitleFor(item_);

	stateAtOpen = VYNBasic::SaveTransformStates(main->GetCurrentScene(), false);
	channelSignal = VYNSignal(vyn_get_signal_handler(), "channel_change", OnChannelChange, this);
}

VYNBasicTransform::~VYNBasicTransform()
{
	VYNScene scene = main->GetCurrentScene();
	const std::string stateAtClose = VYNBasic::SaveTransformStates(scene, false);
	if (stateAtClose != stateAtOpen) {
		const QString name = QString::fromUtf8(vyn_source_get_name(vyn_scene_get_source(scene)));
		main->CreateTransformUndoRedoAction(LocaleText("Undo.Transform").arg(name), stateAtOpen, stateAtClose);
	}
	// Disconnected by hand because applyingChange is declared after the signal members and would
	// be destroyed before them, while a handler could still read it.
	channelSignal.Disconnect();
	HookScene(nullptr);
	watchedItem = nullptr;
	item = nullptr;
}

// An index outside the nine rows, such as the -1 of a list without a selection, falls back to top
// left.
uint32_t VYNBasicTransform::AlignmentOfIndex(int index)
{
	if (index < 0 || index >= int(kAlignments.size()))
		return kAlignments[0];
	return kAlignments[size_t(index)];
}

// Value 10 gives row 8, bottom right; 3 is an impossible combination and gives row 0; 11 and above
// lie past the table and also give row 0.
int VYNBasicTransform::IndexOfAlignment(uint32_t alignment)
{
	return alignment < kAlignmentRows.size() ? kAlignmentRows[alignment] : 0;
}

VYNSceneItem VYNBasicTransform::FirstSelectedItem(vyn_scene_t *scene)
{
	VYNSceneItem found;
	if (scene)
		vyn_scene_enum_items(scene, FindSelected, &found);
	return found;
}

// The old connections go first, so a null scene simply leaves the dialog unhooked, and handlers
// are not left on two scenes at once.
void VYNBasicTransform::HookScene(vyn_scene_t *scene)
{
	transformSignal.Disconnect();
	removeSignal.Disconnect();
	selectSignal.Disconnect();
	deselectSignal.Disconnect();
	if (!scene)
		return;
	signal_handler_t *handler = vyn_source_get_signal_handler(vyn_scene_get_source(scene));
	transformSignal = VYNSignal(handler, "item_transform", OnItemTransform, this);
	removeSignal = VYNSignal(handler, "item_remove", OnItemRemove, this);
	selectSignal = VYNSignal(handler, "item_select", OnItemSelect, this);
	deselectSignal = VYNSignal(handler, "item_deselect", OnItemDeselect, this);
}

// Runs SetItemQt at once on the UI thread and queues it from any other. The argument is a
// VYNSceneItem so that a queued call holds its own reference until it runs.
void VYNBasicTransform::RequestItem(vyn_sceneitem_t *newItem)
{
	QMetaObject::invokeMethod(this, "SetItemQt", Q_ARG(VYNSceneItem, VYNSceneItem(newItem)));
}

void VYNBasicTransform::SetTitleFor(vyn_sceneitem_t *titled)
{
	const char *name = titled ? vyn_source_get_name(vyn_sceneitem_get_source(titled)) : "";
	setWindowTitle(LocaleText("Basic.TransformWindow.Title").arg(QString::fromUtf8(name)));
}

// Changes item together with watchedItem, which the signal handlers compare against. Without an
// item the boxes keep their last values but are disabled, and the title is left alone.
void VYNBasicTransform::SetItemQt(VYNSceneItem newItem)
{
	item = newItem;
	watchedItem = item.Get();
	if (item)
		RefreshControls();
	const bool enabled = bool(item);
	ui->container->setEnabled(enabled);
	ui->buttonBox->button(QDialogButtonBox::Reset)->setEnabled(enabled);
}

void VYNBasicTransform::RefreshControls()
{
	if (!item)
		return;
	vyn_transform_info info;
	vyn_sceneitem_crop crop;
	vyn_sceneitem_get_info(item, &info);
	vyn_sceneitem_get_crop(item, &crop);
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	const uint32_t width = vyn_source_get_width(source);
	const uint32_t height = vyn_source_get_height(source);

	loadingControls = true;
	ui->positionX->setValue(info.pos.x);
	ui->positionY->setValue(info.pos.y);
	ui->rotation->setValue(info.rot);
	// Size is the scale times the source's own size: scale 0.5 on a source 1920 wide shows 960.
	ui->sizeX->setValue(double(info.scale.x) * width);
	ui->sizeY->setValue(double(info.scale.y) * height);
	ui->align->setCurrentIndex(IndexOfAlignment(info.alignment));
	const bool sized = width != 0 && height != 0;
	ui->sizeX->setEnabled(sized);
	ui->sizeY->setEnabled(sized);
	ui->boundsType->setCurrentIndex(int(info.bounds_type));
	// Without a change of index the enabled states still have to follow the item.
	OnBoundsType(int(info.bounds_type));
	ui->boundsAlign->setCurrentIndex(IndexOfAlignment(info.bounds_alignment));
	ui->boundsWidth->setValue(info.bounds.x);
	ui->boundsHeight->setValue(info.bounds.y);
	ui->cropLeft->setValue(crop.left);
	ui->cropTop->setValue(crop.top);
	ui->cropRight->setValue(crop.right);
	ui->cropBottom->setValue(crop.bottom);
	loadingControls = false;

	SetTitleFor(item);
}

void VYNBasicTransform::OnBoundsType(int index)
{
	if (index == -1)
		return;
	const bool bounded = index != VYN_BOUNDS_NONE;
	ui->boundsAlign->setEnabled(bounded);
	ui->boundsWidth->setEnabled(bounded);
	ui->boundsHeight->setEnabled(bounded);

	// The item still has its old bounds type here, as the write comes in OnControlChanged below.
	// So only a step from unbounded starts with the source's size; changing between two bounded
	// types keeps the numbers.
	if (!loadingControls && item) {
		vyn_transform_info info;
		vyn_sceneitem_get_info(item, &info);
		if (info.bounds_type == VYN_BOUNDS_NONE) {
			vyn_source_t *source = vyn_sceneitem_get_source(item);
			// Filling both boxes writes the item each time; one write with both is enough.
			loadingControls = true;
			ui->boundsWidth->setValue(vyn_source_get_width(source));
			ui->boundsHeight->setValue(vyn_source_get_height(source));
			loadingControls = false;
		}
	}
	OnControlChanged();
}

// The boxes are written together, whichever one changed. Starting from the item's current info
// keeps what is not overwritten: the scale for a source of zero size, and the bounds while
// unbounded.
void VYNBasicTransform::OnControlChanged()
{
	if (loadingControls || !item)
		return;
	vyn_transform_info info;
	vyn_sceneitem_get_info(item, &info);
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	const double width = vyn_source_get_width(source);
	const double height = vyn_source_get_height(source);
	if (width != 0.0 && height != 0.0) {
		info.scale.x = float(ui->sizeX->value() / width);
		info.scale.y = float(ui->sizeY->value() / height);
	}
	info.pos.x = float(ui->positionX->value());
	info.pos.y = float(ui->positionY->value());
	info.rot = float(ui->rotation->value());
	info.alignment = AlignmentOfIndex(ui->align->currentIndex());
	info.bounds_type = uint32_t(ui->boundsType->currentIndex());
	info.bounds_alignment = AlignmentOfIndex(ui->boundsAlign->currentIndex());
	// Unbounded, the boxes show their clamped minimum rather than the item's bounds: keep those, so
	// that edits undone by hand leave the item as it was.
	if (info.bounds_type != VYN_BOUNDS_NONE) {
		info.bounds.x = float(ui->boundsWidth->value());
		info.bounds.y = float(ui->boundsHeight->value());
	}

	// OnItemTransform ignores signals raised during this call; a reload would otherwise replace
	// the boxes the user is typing in.
	applyingChange = true;
	vyn_sceneitem_set_info(item, &info);
	applyingChange = false;
	main->SaveProject();
}

void VYNBasicTransform::OnCropChanged()
{
	if (loadingControls || !item)
		return;
	vyn_sceneitem_crop crop;
	crop.left = ui->cropLeft->value();
	crop.top = ui->cropTop->value();
	crop.right = ui->cropRight->value();
	crop.bottom = ui->cropBottom->value();

	applyingChange = true;
	vyn_sceneitem_set_crop(item, &crop);
	applyingChange = false;
	main->SaveProject();
}

// Moves only the connections; the item shown stays until a signal asks for another.
void VYNBasicTransform::OnSceneChanged(QListWidgetItem *current, QListWidgetItem *)
{
	if (!current)
		return;
	VYNScene scene = current->data(Qt::UserRole).value<VYNScene>();
	HookScene(scene);
}

void VYNBasicTransform::OnItemTransform(void *data, calldata_t *params)
{
	auto *dialog = static_cast<VYNBasicTransform *>(data);
	if (ItemParam(params) == dialog->watchedItem.load() && !dialog->applyingChange.load())
		QMetaObject::invokeMethod(dialog, "RefreshControls");
}

// Falls back to another selected item; if there is none, the null request disables the controls.
void VYNBasicTransform::OnItemRemove(void *data, calldata_t *params)
{
	auto *dialog = static_cast<VYNBasicTransform *>(data);
	if (ItemParam(params) != dialog->watchedItem.load())
		return;
	auto *scene = static_cast<vyn_scene_t *>(calldata_get_data(params, "scene"));
	dialog->RequestItem(FirstSelectedItem(scene));
}

void VYNBasicTransform::OnItemSelect(void *data, calldata_t *params)
{
	auto *dialog = static_cast<VYNBasicTransform *>(data);
	vyn_sceneitem_t *selected = ItemParam(params);
	if (selected != dialog->watchedItem.load())
		dialog->RequestItem(selected);
}

void VYNBasicTransform::OnItemDeselect(void *data, calldata_t *params)
{
	auto *dialog = static_cast<VYNBasicTransform *>(data);
	if (ItemParam(params) != dialog->watchedItem.load())
		return;
	// The title is the window's: it changes on the UI thread, before the next item arrives there.
	QMetaObject::invokeMethod(dialog, "setWindowTitle",
				  Q_ARG(QString, LocaleText("Basic.TransformWindow.NoSelectedSource")));
	// With A and B selected and B shown, deselecting B moves to A, and loading A replaces the
	// title set above. With nothing left selected, that title stays.
	auto *scene = static_cast<vyn_scene_t *>(calldata_get_data(params, "scene"));
	dialog->RequestItem(FirstSelectedItem(scene));
}

void VYNBasicTransform::OnChannelChange(void *data, calldata_t *params)
{
	if (calldata_int(params, "channel") != 0)
		return;
	auto *dialog = static_cast<VYNBasicTransform *>(data);
	// Holds the source in a reference that is copied into the call below, since the signal's data
	// may be gone by the time the UI thread gets there.
	VYNSource source(static_cast<vyn_source_t *>(calldata_get_data(params, "source")));
	// The scene connections belong to the UI thread, like the rest of the dialog.
	QMetaObject::invokeMethod(dialog, [dialog, source]() {
		// A null scene disconnects the old handlers and disables the controls. Already on the UI
		// thread, RequestItem acts at once.
		vyn_scene_t *scene = vyn_scene_from_source(source);
		dialog->HookScene(scene);
		dialog->RequestItem(scene ? FirstSelectedItem(scene).Get() : nullptr);
	});
}
