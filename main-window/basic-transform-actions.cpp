/*
 * Changes the position, rotation, scale, bounds and crop of scene items and records each change as
 * one undo entry. A menu slot hands a callback to TransformCurrentScene, which saves the
 * transforms as text, runs the callback, saves them again and registers both texts. Rotating,
 * flipping, resetting and fitting go through WalkSelected with a step function, pasting enumerates
 * the scene itself, and centring works from the source tree's selection. Copying fills
 * copiedTransform and copiedCrop for a later paste and changes no item, so it records nothing.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <vyn.h>

#include <algorithm>

// The Edit menu's Transform submenu and the transform records that undo its steps, nudging's
// and the preview's.

namespace {

// Lies just below the largest float, so a real coordinate replaces it in the first min or max.
constexpr float kFar = 3.4e38f;

// Starts inside out, with the top left at +kFar and the bottom right at -kFar. The first point
// merged in therefore sets all four sides, and no flag for an empty box is needed.
struct Box {
	vec2 topLeft{kFar, kFar};
	vec2 bottomRight{-kFar, -kFar};
};

// The item's axis-aligned box on the canvas.
Box ItemBox(vyn_sceneitem_t *item)
{
	matrix4 transform;
	vyn_sceneitem_get_box_transform(item, &transform);
	Box box;
	for (auto [x, y] :
	     {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{0.0f, 1.0f}, std::pair{1.0f, 1.0f}}) {
		// The box transform maps the unit square onto the item. All four corners are needed,
		// because after a rotation or a flip any of them can be the leftmost or the topmost.
		vec3 corner;
		vec3_set(&corner, x, y, 0.0f);
		vec3_transform(&corner, &corner, &transform);
		box.topLeft.x = std::min(box.topLeft.x, corner.x);
		box.topLeft.y = std::min(box.topLeft.y, corner.y);
		box.bottomRight.x = std::max(box.bottomRight.x, corner.x);
		box.bottomRight.y = std::max(box.bottomRight.y, corner.y);
	}
	return box;
}

// Applies the step to every selected, unlocked item, groups' content included.
using ItemStep = void (*)(vyn_sceneitem_t *item, void *param);

// Carries the step and its parameter through the enumeration's single data pointer. Both it and
// the value behind param live on the callers' stacks, so they hold only until the enumeration
// returns.
struct Walk {
	ItemStep step;
	void *param;

	static bool Visit(vyn_scene_t *, vyn_sceneitem_t *item, void *data)
	{
		// A group's content is visited before the group itself, and whether or not the group is
		// selected or locked: each child is judged by its own flags.
		auto *walk = static_cast<Walk *>(data);
		if (vyn_sceneitem_is_group(item))
			vyn_sceneitem_group_enum_items(item, Visit, data);
		if (vyn_sceneitem_selected(item) && !vyn_sceneitem_locked(item))
			walk->step(item, walk->param);
		return true;
	}
};

void WalkSelected(vyn_scene_t *scene, ItemStep step, void *param = nullptr)
{
	Walk walk{step, param};
	vyn_scene_enum_items(scene, Walk::Visit, &walk);
}

// Moves the item so that its box's top-left corner is where it was before the change.
template <typename Change> void KeepTopLeft(vyn_sceneitem_t *item, Change change)
{
	// Rotation and scaling work around the item's own origin, which can shift its box. An
	// unrotated 200x100 item placed by its top left at (100, 50) covers x from 0 to 100 after a
	// clockwise quarter turn; the difference of 100 is added to its position, and the box starts
	// at x = 100 again.
	const vec2 before = ItemBox(item).topLeft;
	change();
	// The second measurement must see the changed transform. With a stale one the difference would
	// be zero and the item would jump.
	vyn_sceneitem_force_update_transform(item);
	const vec2 after = ItemBox(item).topLeft;
	vec2 pos;
	vyn_sceneitem_get_pos(item, &pos);
	pos.x += before.x - after.x;
	pos.y += before.y - after.y;
	vyn_sceneitem_set_pos(item, &pos);
}

void RotateStep(vyn_sceneitem_t *item, void *param)
{
	const float angle = *static_cast<const float *>(param);
	KeepTopLeft(item, [item, angle] {
		// Keeps the sum within one turn: 270 plus 90 gives 360 and becomes 0, and -270 minus 90
		// becomes 0 as well. One correction is enough while the stored angle is itself below a
		// full turn.
		float rot = angle + vyn_sceneitem_get_rot(item);
		if (rot >= 360.0f)
			rot -= 360.0f;
		else if (rot <= -360.0f)
			rot += 360.0f;
		vyn_sceneitem_set_rot(item, rot);
	});
}

// Multiplies the scale by -1 on the flipped axis and by 1 on the other, so the size is kept and a
// second flip restores the first state: 1.5 becomes -1.5, then 1.5 again.
void FlipStep(vyn_sceneitem_t *item, void *param)
{
	const vec2 factors = *static_cast<const vec2 *>(param);
	KeepTopLeft(item, [item, factors] {
		vec2 scale;
		vyn_sceneitem_get_scale(item, &scale);
		scale.x *= factors.x;
		scale.y *= factors.y;
		vyn_sceneitem_set_scale(item, &scale);
	});
}

// Position, rotation and bounds size stay zero from the initialiser. The scale has to be set,
// since a zero scale would leave the item without an extent.
vyn_transform_info DefaultTransform()
{
	vyn_transform_info info{};
	info.scale = {1.0f, 1.0f};
	info.alignment = VYN_ALIGN_LEFT | VYN_ALIGN_TOP;
	info.bounds_type = VYN_BOUNDS_NONE;
	info.bounds_alignment = VYN_ALIGN_CENTER;
	return info;
}

void ResetStep(vyn_sceneitem_t *item, void *)
{
	const vyn_transform_info info = DefaultTransform();
	const vyn_sceneitem_crop crop{};
	// Info and crop are set inside one deferred update, so the item is not updated with the new
	// transform and the old crop.
	vyn_sceneitem_defer_update_begin(item);
	vyn_sceneitem_set_info(item, &info);
	vyn_sceneitem_set_crop(item, &crop);
	vyn_sceneitem_defer_update_end(item);
}

// Starts from the defaults, so an earlier position, rotation or scale is dropped and the
// canvas-sized bounds begin at the origin. The crop is left alone, unlike in ResetStep.
void BoundsStep(vyn_sceneitem_t *item, void *param)
{
	const auto boundsType = *static_cast<const uint32_t *>(param);
	vyn_video_info ovi{};
	vyn_get_video_info(&ovi);
	vyn_transform_info info = DefaultTransform();
	info.bounds_type = boundsType;
	info.bounds = {float(ovi.base_width), float(ovi.base_height)};
	vyn_sceneitem_set_info(item, &info);
}

} // namespace

std::string VYNBasic::SaveTransformStates(vyn_scene_t *scene, bool allItems)
{
	VYNData states = Adopt(vyn_scene_save_transform_states(scene, allItems));
	const char *json = states ? vyn_data_get_json(states) : nullptr;
	// The JSON text belongs to states, so it is copied into the result before states is released
	// on return.
	return json ? json : "";
}

void VYNBasic::RestoreTransformStates(const std::string &text)
{
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	VYNSource scene = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "scene_uuid")));
	// The scene whose items change is the one shown while they do. A scene that is gone is not
	// switched to: that would leave nothing on screen.
	if (scene)
		SetCurrentScene(scene, true);
	vyn_scene_load_transform_states(text.c_str());
}

void VYNBasic::CreateTransformUndoRedoAction(const QString &name, const std::string &before, const std::string &after)
{
	// One function serves undo and redo; only the text passed to it differs. It captures the
	// window by pointer, so the entry must not run after the window is gone.
	auto restore = [this](const std::string &text) { RestoreTransformStates(text); };
	undo_s.add_action(name, restore, restore, before, after, false);
}

void VYNBasic::TransformCurrentScene(const char *undoKey, const std::function<void(vyn_scene_t *)> &change)
{
	VYNScene scene = GetCurrentScene();
	// Has to be taken before the change runs, or undo would restore the changed state. The entry
	// is added even when the callback changed nothing.
	const std::string before = SaveTransformStates(scene, false);
	change(scene);
	const std::string after = SaveTransformStates(scene, false);
	const QString name = QString::fromUtf8(vyn_source_get_name(vyn_scene_get_source(scene)));
	CreateTransformUndoRedoAction(LocaleText(undoKey).arg(name), before, after);
}

void VYNBasic::on_actionCopyTransform_triggered()
{
	VYNSceneItem item = GetCurrentSceneItem();
	// Without a row there is nothing to copy; the clipboard keeps what it held.
	if (!item)
		return;
	vyn_sceneitem_get_info(item, &copiedTransform);
	vyn_sceneitem_get_crop(item, &copiedCrop);
	// Pasting is enabled only once both parts of the copy are filled.
	ui->actionPasteTransform->setEnabled(true);
	hasCopiedTransform = true;
}

void VYNBasic::on_actionPasteTransform_triggered()
{
	TransformCurrentScene("Undo.Transform.Paste", [this](vyn_scene_t *scene) {
		// Top-level items only, locked or not.
		struct Paste {
			static bool Visit(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
			{
				if (!vyn_sceneitem_selected(item))
					return true;
				auto *main = static_cast<VYNBasic *>(param);
				vyn_sceneitem_defer_update_begin(item);
				vyn_sceneitem_set_info(item, &main->copiedTransform);
				vyn_sceneitem_set_crop(item, &main->copiedCrop);
				vyn_sceneitem_defer_update_end(item);
				return true;
			}
		};
		vyn_scene_enum_items(scene, Paste::Visit, this);
	});
}

void VYNBasic::on_actionResetTransform_triggered()
{
	TransformCurrentScene("Undo.Transform.Reset", [](vyn_scene_t *scene) { WalkSelected(scene, ResetStep); });
}

void VYNBasic::on_actionRotate90CW_triggered()
{
	TransformCurrentScene("Undo.Transform.Rotate", [](vyn_scene_t *scene) {
		// The step receives the address of this local, which outlives the walk because
		// WalkSelected returns first.
		float angle = 90.0f;
		WalkSelected(scene, RotateStep, &angle);
	});
}

void VYNBasic::on_actionRotate90CCW_triggered()
{
	TransformCurrentScene("Undo.Transform.Rotate", [](vyn_scene_t *scene) {
		float angle = -90.0f;
		WalkSelected(scene, RotateStep, &angle);
	});
}

void VYNBasic::on_actionRotate180_triggered()
{
	TransformCurrentScene("Undo.Transform.Rotate", [](vyn_scene_t *scene) {
		float angle = 180.0f;
		WalkSelected(scene, RotateStep, &angle);
	});
}

void VYNBasic::on_actionFlipHorizontal_triggered()
{
	TransformCurrentScene("Undo.Transform.HFlip", [](vyn_scene_t *scene) {
		vec2 factors{-1.0f, 1.0f};
		WalkSelected(scene, FlipStep, &factors);
	});
}

void VYNBasic::on_actionFlipVertical_triggered()
{
	TransformCurrentScene("Undo.Transform.VFlip", [](vyn_scene_t *scene) {
		vec2 factors{1.0f, -1.0f};
		WalkSelected(scene, FlipStep, &factors);
	});
}

void VYNBasic::on_actionFitToScreen_triggered()
{
	TransformCurrentScene("Undo.Transform.FitToScreen", [](vyn_scene_t *scene) {
		uint32_t type = VYN_BOUNDS_SCALE_INNER;
		WalkSelected(scene, BoundsStep, &type);
	});
}

void VYNBasic::on_actionStretchToScreen_triggered()
{
	TransformCurrentScene("Undo.Transform.StretchToScreen", [](vyn_scene_t *scene) {
		uint32_t type = VYN_BOUNDS_STRETCH;
		WalkSelected(scene, BoundsStep, &type);
	});
}

void VYNBasic::on_actionCenterToScreen_triggered()
{
	TransformCurrentScene("Undo.Transform.Center", [this](vyn_scene_t *) { CenterSelection(0); });
}

void VYNBasic::on_actionVerticalCenter_triggered()
{
	TransformCurrentScene("Undo.Transform.VCenter", [this](vyn_scene_t *) { CenterSelection(1); });
}

void VYNBasic::on_actionHorizontalCenter_triggered()
{
	TransformCurrentScene("Undo.Transform.HCenter", [this](vyn_scene_t *) { CenterSelection(2); });
}

// Mode 0 centres on both axes, 1 only vertically and 2 only horizontally. The selected items are
// treated as one block, whose common box is centred on the canvas.
void VYNBasic::CenterSelection(int mode)
{
	SourceTreeModel *stm = ui->sources->GetStm();
	std::vector<VYNSceneItem> items;
	for (const QModelIndex &index : ui->sources->selectionModel()->selectedIndexes()) {
		VYNSceneItem item = stm->Get(index.row());
		if (!item)
			continue;
		vyn_source_t *source = vyn_sceneitem_get_source(item);
		vec2 scale;
		vyn_sceneitem_get_scale(item, &scale);
		// Items without an extent cannot be measured.
		if (float(vyn_source_get_width(source)) * scale.x != 0.0f &&
		    float(vyn_source_get_height(source)) * scale.y != 0.0f)
			items.push_back(item);
	}
	if (items.empty())
		return;

	Box combined;
	for (const VYNSceneItem &item : items) {
		const Box box = ItemBox(item);
		combined.topLeft.x = std::min(combined.topLeft.x, box.topLeft.x);
		combined.topLeft.y = std::min(combined.topLeft.y, box.topLeft.y);
		combined.bottomRight.x = std::max(combined.bottomRight.x, box.bottomRight.x);
		combined.bottomRight.y = std::max(combined.bottomRight.y, box.bottomRight.y);
	}

	vyn_video_info ovi{};
	vyn_get_video_info(&ovi);
	// On a 1920x1080 canvas a combined box from (100, 100) to (500, 300) has its centre at (300,
	// 200), so the offset is (660, 340).
	const vec2 offset{float(ovi.base_width) / 2.0f - (combined.topLeft.x + combined.bottomRight.x) / 2.0f,
			  float(ovi.base_height) / 2.0f - (combined.topLeft.y + combined.bottomRight.y) / 2.0f};

	// Every item moves by the same offset, so a group of them keeps its arrangement.
	for (const VYNSceneItem &item : items) {
		const vec2 topLeft = ItemBox(item).topLeft;
		vec2 target{topLeft.x + offset.x, topLeft.y + offset.y};
		// Putting the old coordinate back makes the difference on that axis zero, so the item does
		// not move along it.
		if (mode == 1)
			target.x = topLeft.x;
		else if (mode == 2)
			target.y = topLeft.y;
		vec2 pos;
		vyn_sceneitem_get_pos(item, &pos);
		pos.x += target.x - topLeft.x;
		pos.y += target.y - topLeft.y;
		vyn_sceneitem_set_pos(item, &pos);
	}
}
