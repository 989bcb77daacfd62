/*
 * Keeps the source list, its actions and its icons in step with the current scene, and changes
 * item positions and the canvas size. Added, reordered or refreshed items reach the list's model
 * only when they belong to the current scene. Nudging gathers a burst of key presses into one undo
 * step, using a timer that each press restarts. Resizing the canvas writes the new size to the
 * configuration first and puts the old one back if video cannot be reset. UpdateEditMenu works out
 * the Edit menu from the selection and from what was copied, and follows filter changes of a
 * single selected source.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Source list commands, source-type icons and nudging.

namespace {

// The canvas sizes the engine accepts.
constexpr uint32_t MinimumCanvasSide = 32;
constexpr uint32_t MaximumCanvasSide = 16384;

struct NudgeOffset {
	float dx;
	float dy;
};

// Directions 0 and 1 go to smaller and larger y, 2 and 3 to smaller and larger x: a distance of 10
// with direction 2 gives {-10, 0}. Any other direction gives no movement.
NudgeOffset OffsetFor(int dist, int dir)
{
	const auto d = float(dist);
	switch (dir) {
	case 0:
		return {0.0f, -d};
	case 1:
		return {0.0f, d};
	case 2:
		return {-d, 0.0f};
	case 3:
		return {d, 0.0f};
	default:
		return {0.0f, 0.0f};
	}
}

// Moves selected items and looks for more inside unselected groups. A selected group moves as a
// whole, so its children are not shifted twice, and a locked group is skipped along with its
// content.
bool NudgeItem(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
{
	const auto *offset = static_cast<const NudgeOffset *>(param);
	if (vyn_sceneitem_locked(item))
		return true;

	if (vyn_sceneitem_selected(item)) {
		vec2 pos;
		vyn_sceneitem_get_pos(item, &pos);
		pos.x += offset->dx;
		pos.y += offset->dy;
		vyn_sceneitem_set_pos(item, &pos);
	} else if (vyn_sceneitem_is_group(item)) {
		// Inside a rotated or scaled group the key still moves along the screen's axes.
		matrix4 transform;
		vyn_sceneitem_get_draw_transform(item, &transform);
		// An offset is a direction and not a point: with the translation left in, the group's own
		// position would leak into the result.
		vec4_set(&transform.t, 0.0f, 0.0f, 0.0f, 1.0f);
		matrix4 inverse;
		matrix4_inv(&inverse, &transform);
		vec3 delta;
		vec3_set(&delta, offset->dx, offset->dy, 0.0f);
		// In a group scaled by 2, an offset of {10, 0} becomes {5, 0}, which the group's scale
		// turns back into 10 on screen.
		vec3_transform(&delta, &delta, &inverse);
		NudgeOffset inner{delta.x, delta.y};
		vyn_sceneitem_group_enum_items(item, NudgeItem, &inner);
	}
	return true;
}

} // namespace

int VYNBasic::GetSelectedSourceRow()
{
	const QModelIndexList selected = ui->sources->selectionModel()->selectedIndexes();
	// Gives -1 for an empty selection; GetCurrentSceneItem passes that on to the model, and its
	// callers check for an empty item.
	return selected.isEmpty() ? -1 : selected.first().row();
}

VYNSceneItem VYNBasic::GetCurrentSceneItem()
{
	return ui->sources->GetStm()->Get(GetSelectedSourceRow());
}

// The list gains the item only if its scene is the one being shown, but the project is saved
// either way.
void VYNBasic::AddSceneItem(VYNSceneItem item)
{
	vyn_scene_t *scene = vyn_sceneitem_get_scene(item);
	if (scene && scene == GetCurrentScene())
		ui->sources->GetStm()->Add(item);

	SaveProject();
	// While saving is held, the log line and the change of selection below are skipped.
	if (saveHoldCount != 0)
		return;

	vyn_source_t *source = vyn_sceneitem_get_source(item);
	blog(LOG_INFO, "User added source '%s' (%s) to scene '%s'", vyn_source_get_name(source),
	     vyn_source_get_id(source), vyn_source_get_name(vyn_scene_get_source(scene)));

	// The new item becomes the only selected one, groups' content included.
	struct Select {
		static bool Walk(vyn_scene_t *, vyn_sceneitem_t *each, void *param)
		{
			auto *added = static_cast<vyn_sceneitem_t *>(param);
			if (vyn_sceneitem_is_group(each))
				vyn_sceneitem_group_enum_items(each, Walk, param);
			// Runs for groups as well as plain items, so whatever was selected before is
			// deselected, at any depth.
			vyn_sceneitem_select(each, each == added);
			return true;
		}
	};
	vyn_scene_enum_items(scene, Select::Walk, item.Get());
	// The selection was changed on the scene items directly, so the list has to read it again.
	ui->sources->GetStm()->SyncSelection();
}

void VYNBasic::ReorderSources(VYNScene scene)
{
	// A change in another scene, or one made while the list ignores reordering, neither touches
	// the list nor saves.
	if (scene != GetCurrentScene() || ui->sources->IgnoreReorder())
		return;
	ui->sources->GetStm()->ReorderItems();
	SaveProject();
}

void VYNBasic::RefreshSources(VYNScene scene)
{
	if (scene != GetCurrentScene() || ui->sources->IgnoreReorder())
		return;
	ui->sources->GetStm()->Reload();
	SaveProject();
}

// Icon types without a case here get the default icon.
QIcon VYNBasic::GetSourceIcon(const char *id) const
{
	switch (vyn_source_get_icon_type(id)) {
	case VYN_ICON_TYPE_IMAGE:
		return themeIcons.imageIcon;
	case VYN_ICON_TYPE_COLOR:
		return themeIcons.colorIcon;
	case VYN_ICON_TYPE_SLIDESHOW:
		return themeIcons.slideshowIcon;
	case VYN_ICON_TYPE_AUDIO_INPUT:
		return themeIcons.audioInputIcon;
	case VYN_ICON_TYPE_AUDIO_OUTPUT:
		return themeIcons.audioOutputIcon;
	case VYN_ICON_TYPE_DESKTOP_CAPTURE:
		return themeIcons.desktopCapIcon;
	case VYN_ICON_TYPE_WINDOW_CAPTURE:
		return themeIcons.windowCapIcon;
	case VYN_ICON_TYPE_GAME_CAPTURE:
		return themeIcons.gameCapIcon;
	case VYN_ICON_TYPE_CAMERA:
		return themeIcons.cameraIcon;
	case VYN_ICON_TYPE_TEXT:
		return themeIcons.textIcon;
	case VYN_ICON_TYPE_MEDIA:
		return themeIcons.mediaIcon;
	case VYN_ICON_TYPE_BROWSER:
		return themeIcons.browserIcon;
	case VYN_ICON_TYPE_PROCESS_AUDIO_OUTPUT:
		return themeIcons.audioProcessOutputIcon;
	default:
		return themeIcons.defaultIcon;
	}
}

void VYNBasic::EditSceneItemName()
{
	ui->sources->Edit(GetSelectedSourceRow());
}

// Does nothing while editing is locked in the preview. The items move at once on each press, and
// only the undo step is delayed.
void VYNBasic::NudgeSelectedItems(int dist, int dir)
{
	if (ui->preview->editingLocked)
		return;

	NudgeOffset offset = OffsetFor(dist, dir);

	if (nudgeInProgress && !nudgeTimer) {
		blog(LOG_ERROR, "No nudge timer!");
		// The burst lost its timer; a fresh one records from here on.
		nudgeInProgress = false;
	}

	if (!nudgeInProgress) {
		nudgeInProgress = true;
		// Taken before the first move of the burst and copied into the handler, so undo returns to
		// where the burst began.
		const std::string before = SaveTransformStates(GetCurrentScene(), true);
		auto *timer = new QTimer(this);
		nudgeTimer = timer;
		connect(
		    timer, &QTimer::timeout, this,
		    [this, before]() {
			    // Read when the timer fires, so this state includes all the moves of the burst.
			    const std::string after = SaveTransformStates(GetCurrentScene(), true);
			    const QString name = QString::fromUtf8(vyn_source_get_name(GetCurrentSceneSource()));
			    CreateTransformUndoRedoAction(LocaleText("Undo.Transform").arg(name), before, after);
			    nudgeInProgress = false;
		    },
		    Qt::DirectConnection);
		connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
		timer->setSingleShot(true);
	}

	// Starting a running timer restarts it: presses at 0, 0.6 and 1.2 seconds give one undo step
	// at about 2.2 seconds.
	nudgeTimer->start(1000);
	vyn_scene_enum_items(GetCurrentScene(), NudgeItem, &offset);
	// Saved now: the undo step waits for the end of the burst.
	SaveProject();
}

void VYNBasic::ResizeOutputSizeOfSource()
{
	if (vyn_video_active())
		return;

	QMessageBox box(this);
	box.setIcon(QMessageBox::Warning);
	box.setWindowTitle(LocaleText("ResizeOutputSizeOfSource"));
	box.setText(LocaleText("ResizeOutputSizeOfSource.Text") + "\n\n" +
		    LocaleText("ResizeOutputSizeOfSource.Continue"));
	QPushButton *yes = box.addButton(LocaleText("Yes"), QMessageBox::YesRole);
	box.addButton(LocaleText("No"), QMessageBox::NoRole);
	box.exec();
	if (box.clickedButton() != yes)
		return;

	// Looked up after the question, because events run while the box is open and the selection can
	// change.
	VYNSceneItem item = GetCurrentSceneItem();
	if (!item)
		return;
	VYNSource source(vyn_sceneitem_get_source(item));
	const uint32_t width = vyn_source_get_width(source);
	const uint32_t height = vyn_source_get_height(source);
	// Both limits are allowed values: 16384 by 32 passes, while 31 or 16385 on either side is
	// refused.
	if (width < MinimumCanvasSide || height < MinimumCanvasSide || width > MaximumCanvasSide ||
	    height > MaximumCanvasSide) {
		WarningBox(this, LocaleText("ResizeOutputSizeOfSource"),
			   LocaleText("ResizeOutputSizeOfSource.OutOfRange")
			       .arg(width)
			       .arg(height)
			       .arg(MinimumCanvasSide)
			       .arg(MaximumCanvasSide));
		return;
	}

	config_t *config = Config();
	const char *keys[] = {"BaseCX", "BaseCY", "OutputCX", "OutputCY"};
	// Kept so that a failed reset can restore all four values.
	uint64_t previous[4];
	for (size_t i = 0; i < 4; i++)
		previous[i] = config_get_uint(config, "Video", keys[i]);
	// Same order as keys, so base and output size both become the source's size.
	const uint32_t wanted[] = {width, height, width, height};
	for (size_t i = 0; i < 4; i++)
		config_set_uint(config, "Video", keys[i], wanted[i]);

	// ResetVideo takes no size, so the configuration must already hold the new one.
	const int result = ResetVideo();
	if (result != VYN_VIDEO_SUCCESS) {
		blog(LOG_WARNING, "Resizing the canvas to %ux%u failed (%d); the previous size stays", width, height,
		     result);
		for (size_t i = 0; i < 4; i++)
			config_set_uint(config, "Video", keys[i], previous[i]);
		// The second reset brings video back with the restored size; result still holds the first
		// failure for the message.
		ResetVideo();
		const char *reason = VideoResetFailureText(result);
		WarningBox(this, LocaleText("ResizeOutputSizeOfSource"),
			   LocaleText("ResizeOutputSizeOfSource.Failed") + "\n\n" + QString::fromUtf8(reason));
		return;
	}
	ResetOutputsReported();
	// Saved only after the reset worked, so a size that failed is not written by this method.
	SaveConfig(config, "basic.ini");

	// Comes last, when the canvas already has its new size.
	on_actionFitToScreen_triggered();
}

void VYNBasic::UpdateSourceActions()
{
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *source = item ? vyn_sceneitem_get_source(item) : nullptr;

	// Properties needs a source with settings; the other actions only need an item.
	ui->actionSourceProperties->setEnabled(source && vyn_source_configurable(source));
	ui->actionRemoveSource->setEnabled(bool(item));
	ui->actionSourceUp->setEnabled(bool(item));
	ui->actionSourceDown->setEnabled(bool(item));
	RepolishToolBar(ui->sourcesToolbar);
}

void VYNBasic::EditMenuFiltersChanged(void *data, calldata_t *)
{
	// Engine threads may change the list; the menu is rebuilt on the UI thread.
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), &VYNBasic::UpdateEditMenu, Qt::QueuedConnection);
}

void VYNBasic::UpdateEditMenu()
{
	const QModelIndexList rows = ui->sources->selectionModel()->selectedIndexes();
	const int selected = int(rows.size());
	SourceTreeModel *stm = ui->sources->GetStm();

	size_t filterCount = 0;
	vyn_source_t *single = nullptr;
	if (selected == 1) {
		VYNSceneItem item = stm->Get(rows.first().row());
		if (item) {
			single = vyn_sceneitem_get_source(item);
			filterCount = vyn_source_filter_count(single);
		}
	}
	// The filter signals are reconnected only when the single selected source changes, so an
	// update caused by such a signal keeps its connection. With no row or several rows selected,
	// single is null and the old connections are dropped.
	if (GetStrongRef(editMenuSource).Get() != single) {
		editMenuFilterAdd.Disconnect();
		editMenuFilterRemove.Disconnect();
		editMenuSource = GetWeakRef(single);
		if (single) {
			signal_handler_t *handler = vyn_source_get_signal_handler(single);
			editMenuFilterAdd = VYNSignal(handler, "filter_add", EditMenuFiltersChanged, this);
			editMenuFilterRemove = VYNSignal(handler, "filter_remove", EditMenuFiltersChanged, this);
		}
	}

	// Records whose source went are dropped; some sources cannot be duplicated.
	bool allowPastingDuplicate = !copiedSources.empty();
	// Runs backwards because erasing shifts only the records behind i, which were already visited.
	for (size_t i = copiedSources.size(); i-- > 0;) {
		VYNSource source = GetStrongRef(copiedSources[i].weak_source);
		if (!source) {
			copiedSources.erase(copiedSources.begin() + std::ptrdiff_t(i));
			continue;
		}
		// One source that cannot be duplicated turns off Paste Duplicate for the whole copied set.
		if (vyn_source_get_output_flags(source) & VYN_SOURCE_DO_NOT_DUPLICATE)
			allowPastingDuplicate = false;
	}
	// The loop may have emptied the list after the flag was first set.
	if (copiedSources.empty())
		allowPastingDuplicate = false;

	bool firstHasVideo = false;
	bool anyHasVideo = false;
	bool transformable = false;
	for (const QModelIndex &index : rows) {
		VYNSceneItem item = stm->Get(index.row());
		if (!item)
			continue;
		const bool video =
		    (vyn_source_get_output_flags(vyn_sceneitem_get_source(item)) & VYN_SOURCE_VIDEO) != 0;
		if (index == rows.first())
			firstHasVideo = video;
		anyHasVideo = anyHasVideo || video;
		// A locked video item counts for pasting a transform but not here, so a selection of
		// locked items alone disables rotating, flipping and fitting.
		if (video && !vyn_sceneitem_locked(item))
			transformable = true;
	}

	ui->actionCopySource->setEnabled(selected > 0);
	ui->actionEditTransform->setEnabled(selected == 1 && firstHasVideo);
	ui->actionCopyTransform->setEnabled(selected == 1 && firstHasVideo);
	ui->actionPasteTransform->setEnabled(hasCopiedTransform && anyHasVideo);
	ui->actionCopyFilters->setEnabled(filterCount != 0);
	// The strong reference is empty once the source the filters were copied from is gone.
	ui->actionPasteFilters->setEnabled(GetStrongRef(copiedFiltersSource) && selected > 0);
	ui->actionPasteRef->setEnabled(!copiedSources.empty());
	ui->actionPasteDup->setEnabled(allowPastingDuplicate);

	for (QAction *action : {ui->actionMoveUp, ui->actionMoveDown, ui->actionMoveToTop, ui->actionMoveToBottom})
		action->setEnabled(selected > 0);
	for (QAction *action :
	     {ui->actionResetTransform, ui->actionRotate90CW, ui->actionRotate90CCW, ui->actionRotate180,
	      ui->actionFlipHorizontal, ui->actionFlipVertical, ui->actionFitToScreen, ui->actionStretchToScreen,
	      ui->actionCenterToScreen, ui->actionVerticalCenter, ui->actionHorizontalCenter})
		action->setEnabled(transformable);
}

void VYNBasic::on_actionInteract_triggered()
{
	VYNSceneItem item = GetCurrentSceneItem();
	if (item)
		OpenInteraction(VYNSource(vyn_sceneitem_get_source(item)));
}

// This setter and those below replace the icon handed out from now on; menu actions built earlier
// keep the copy they were given.
void VYNBasic::SetImageIcon(const QIcon &icon)
{
	themeIcons.imageIcon = icon;
}

void VYNBasic::SetColorIcon(const QIcon &icon)
{
	themeIcons.colorIcon = icon;
}

void VYNBasic::SetSlideshowIcon(const QIcon &icon)
{
	themeIcons.slideshowIcon = icon;
}

void VYNBasic::SetAudioInputIcon(const QIcon &icon)
{
	themeIcons.audioInputIcon = icon;
}

void VYNBasic::SetAudioOutputIcon(const QIcon &icon)
{
	themeIcons.audioOutputIcon = icon;
}

void VYNBasic::SetDesktopCapIcon(const QIcon &icon)
{
	themeIcons.desktopCapIcon = icon;
}

void VYNBasic::SetWindowCapIcon(const QIcon &icon)
{
	themeIcons.windowCapIcon = icon;
}

void VYNBasic::SetGameCapIcon(const QIcon &icon)
{
	themeIcons.gameCapIcon = icon;
}

void VYNBasic::SetCameraIcon(const QIcon &icon)
{
	themeIcons.cameraIcon = icon;
}

void VYNBasic::SetTextIcon(const QIcon &icon)
{
	themeIcons.textIcon = icon;
}

void VYNBasic::SetMediaIcon(const QIcon &icon)
{
	themeIcons.mediaIcon = icon;
}

void VYNBasic::SetBrowserIcon(const QIcon &icon)
{
	themeIcons.browserIcon = icon;
}

// GetSourceIcon returns neither this icon nor the scene icon; the Add menu gets those through
// GetGroupIcon and GetSceneIcon.
void VYNBasic::SetGroupIcon(const QIcon &icon)
{
	themeIcons.groupIcon = icon;
}

void VYNBasic::SetSceneIcon(const QIcon &icon)
{
	themeIcons.sceneIcon = icon;
}

void VYNBasic::SetDefaultIcon(const QIcon &icon)
{
	themeIcons.defaultIcon = icon;
}

void VYNBasic::SetAudioProcessOutputIcon(const QIcon &icon)
{
	themeIcons.audioProcessOutputIcon = icon;
}
