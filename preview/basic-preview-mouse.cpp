/*
 * Turns mouse events on the preview into panning, selecting, hovering, moving, resizing, cropping
 * and rotating. A press records the start point, any handle under it, the selection to keep and a
 * snapshot of the transforms, and the move handler works from that state. The release completes a
 * click or box selection, resets the drag state, then compares the snapshot with the current
 * transforms to add at most one undo step.
 */
#include "preview/vyn-basic-preview.hpp"

#include "main-window/preview-view.hpp"
#include "main-window/scene-access.hpp"
#include "preview/preview-geometry.hpp"
#include "shell/locale-text.hpp"

#include <vyn.h>

#include <QGuiApplication>
#include <QMouseEvent>

#include <cmath>
#include <string>

// The editor's mouse handling: press, hover, drag and release, and the one undo step of a drag.

using namespace preview_geometry;

namespace {

// Goes back to the drag's scene first, so the step is undone where it was made.
void RestoreDraggedTransforms(const std::string &text)
{
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	if (!data)
		return;
	VYNSource scene = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "scene_uuid")));
	SceneAccess *scenes = SceneAccess::Get();
	// Only a scene source switches to itself; anything else switches to no scene.
	if (scenes && scene)
		scenes->SetCurrentScene(VYNSource(vyn_scene_get_source(vyn_scene_from_source(scene))), true);
	// Runs even when the saved scene was not found: only the switch is skipped.
	vyn_scene_load_transform_states(text.c_str());
}

constexpr Qt::KeyboardModifiers EditModifiers = Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier;

} // namespace

// Pan presses return before buttonDown is set, so the moves that follow never edit items. The
// handle is looked up in view units, while pressPoint is kept in canvas pixels.
void VYNBasicPreview::mousePressEvent(QMouseEvent *event)
{
	const QPointF pos = event->position();

	if (panMode && fixedZoom && event->button() == Qt::LeftButton) {
		setCursor(Qt::ClosedHandCursor);
		scrollAnchor = {float(pos.x()), float(pos.y())};
		return;
	}
	if (event->button() == Qt::RightButton) {
		panMode = false;
		setCursor(Qt::ArrowCursor);
	}
	if (editingLocked) {
		VYNQTDisplay::mousePressEvent(event);
		return;
	}

	SceneAccess *scenes = SceneAccess::Get();
	PreviewView *view = PreviewView::Get();
	if (!scenes || !view) {
		VYNQTDisplay::mousePressEvent(event);
		return;
	}
	const PreviewGeometry g = view->CurrentPreviewGeometry();
	const float r = g.devicePixelRatio;
	// The offsets are in device pixels and event positions in logical ones: an offset of 40 at
	// ratio 2 is 20 here.
	const float ox = float(g.offsetX) / r, oy = float(g.offsetY) / r;
	const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
	VYNQTDisplay::mousePressEvent(event);

	if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
		return;
	if (event->button() == Qt::LeftButton)
		buttonDown = true;

	ReplaceList(pressSelection, {});
	VYNScene scene = scenes->GetCurrentScene();
	if (modifiers & Qt::AltModifier)
		cropMode = true;
	if ((modifiers & EditModifiers) && scene) {
		std::vector<VYNSceneItem> selected;
		EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
			if (vyn_sceneitem_selected(item))
				selected.emplace_back(item);
			return true;
		});
		ReplaceList(pressSelection, std::move(selected));
	}

	const vec2 w = {float(pos.x()) - ox, float(pos.y()) - oy};
	CaptureHandleAt(w, false);
	// Only a left drag ends the group's deferred resize at its release.
	if (!buttonDown && handleGroup) {
		vyn_sceneitem_defer_group_resize_end(handleGroup);
		// Cleared so that EndDrag does not end the same deferral again.
		handleGroup = nullptr;
	}
	// Logical units per canvas pixel. With pixelScale 0.5 and ratio 2, k is 0.25, so w = (100, 50)
	// becomes canvas point (400, 200). A zero scale gives the origin instead of a division by
	// zero.
	const float k = g.pixelScale / r;
	pressPoint = k != 0.0f ? RoundAway(vec2{w.x / k, w.y / k}) : vec2{0.0f, 0.0f};

	pressedOnSelected = IsSelectedItemAt(pressPoint);
	lastPoint = pressPoint;
	movedSoFar = {0.0f, 0.0f};

	// Taken before a drag changes anything. Without a scene it stays empty and the release records
	// no undo step.
	transformsAtPress = scene ? VYNData(Adopt(vyn_scene_save_transform_states(scene, true))) : VYNData();
	changedSincePress = false;
}

void VYNBasicPreview::mouseMoveEvent(QMouseEvent *event)
{
	// Hover and pan moves set this too, so the release also compares the transforms themselves.
	changedSincePress = true;
	const QPointF pos = event->position();

	if (panMode && event->buttons() == Qt::LeftButton) {
		PanStep(pos);
		return;
	}
	if (editingLocked)
		return;

	if (!buttonDown) {
		const vec2 p = ScenePointAt(pos);
		SetHoveredItem(PickItemAt(p, true));
		if (dragged)
			return;
		lastPoint = p;
		PreviewView *view = PreviewView::Get();
		if (!view)
			return;
		const PreviewGeometry g = view->CurrentPreviewGeometry();
		const float r = g.devicePixelRatio;
		const vec2 w = {float(std::lround(pos.x())) - float(g.offsetX) / r,
				float(std::lround(pos.y())) - float(g.offsetY) / r};
		CaptureHandleAt(w, true);
		ApplyHandleCursor(activeHandle);
		return;
	}

	vec2 p = RoundAway(ScenePointAt(pos));

	// On the first step, a drag from an unselected item selects it, so one gesture can select and
	// move. If nothing there ends up selected, the drag becomes a box selection.
	if (!dragged && !pressedOnSelected && activeHandle == HandleCode::None) {
		ClickSelect(pressPoint);
		pressedOnSelected = IsSelectedItemAt(pressPoint);
	}

	if (activeHandle == HandleCode::None) {
		if (!pressedOnSelected) {
			boxSelecting = true;
			if (!dragged)
				SelectOnlyAt(pressPoint);
			UpdateBoxSelection(pressPoint, p);
		} else {
			if (cursor().shape() != Qt::SizeAllCursor)
				setCursor(Qt::SizeAllCursor);
			boxSelecting = false;
			MoveSelection(p);
		}
	} else {
		// Returning before dragged is set means the release still counts as a click.
		if (handleItem && vyn_sceneitem_locked(handleItem))
			return;
		boxSelecting = false;
		SceneAccess *scenes = SceneAccess::Get();
		VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
		// Items in a group are edited in the group's coordinates, so the pointer is mapped there
		// first. lastPoint then holds the mapped point as well.
		if (handleItem && vyn_sceneitem_get_group(scene, handleItem))
			p = Transform2(p, groupInverse);
		if (activeHandle == HandleCode::Rotate) {
			RotateByHandle(p);
			setCursor(Qt::ClosedHandCursor);
		} else if (cropMode) {
			CropByHandle(p);
		} else {
			ResizeByHandle(p);
		}
	}

	// Set last, because the first-step checks above rely on it still being false.
	dragged = true;
	lastPoint = p;
}

void VYNBasicPreview::EndDrag()
{
	// The deferral has to end while handleGroup still points at the group.
	if (handleGroup)
		vyn_sceneitem_defer_group_resize_end(handleGroup);
	handleItem = nullptr;
	handleGroup = nullptr;
	buttonDown = false;
	dragged = false;
	cropMode = false;
	boxSelecting = false;
	unsetCursor();
}

void VYNBasicPreview::mouseReleaseEvent(QMouseEvent *event)
{
	if (panMode)
		setCursor(Qt::OpenHandCursor);
	if (editingLocked) {
		VYNQTDisplay::mouseReleaseEvent(event);
		return;
	}

	if (buttonDown) {
		const vec2 p = ScenePointAt(event->position());
		if (!dragged)
			ClickSelect(p);
		if (boxSelecting) {
			const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
			std::vector<VYNSceneItem> kept, touched;
			{
				std::lock_guard lock(selectionMutex);
				kept = pressSelection;
				touched = hoverList;
			}
			// The selection calls run outside the lock: their signals may reach the lists again.
			if (modifiers & EditModifiers)
				for (vyn_sceneitem_t *item : kept)
					vyn_sceneitem_select(item, true);
			// Ctrl alone toggles touched items, Alt deselects them even with Ctrl, and otherwise
			// they are selected. If A was selected at the press and the box touches A and B, Shift
			// leaves both selected, Ctrl only B, and Alt neither.
			const bool control = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
			for (vyn_sceneitem_t *item : touched) {
				if (control && !alt)
					vyn_sceneitem_select(item, !vyn_sceneitem_selected(item));
				else
					vyn_sceneitem_select(item, !alt);
			}
		}
		// Must follow the box selection above, since it clears boxSelecting and dragged.
		EndDrag();
		SetHoveredItem(PickItemAt(p, true));
		ReplaceList(pressSelection, {});
	}

	RecordTransformUndo();
}

void VYNBasicPreview::leaveEvent(QEvent *)
{
	// During a box selection hoverList holds the touched items that the release will select, so it
	// must survive the pointer leaving.
	if (!boxSelecting)
		ClearHoveredItems();
}

void VYNBasicPreview::RecordTransformUndo()
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	VYNData after = scene ? VYNData(Adopt(vyn_scene_save_transform_states(scene, true))) : VYNData();
	// Moved out, so one press snapshot yields at most one undo step.
	VYNData before = std::move(transformsAtPress);
	if (!before || !after)
		return;

	auto text = [](vyn_data_t *data) {
		const char *json = vyn_data_get_json(data);
		return std::string(json ? json : "");
	};
	const std::string beforeText = text(before);
	const std::string afterText = text(after);
	if (!changedSincePress || beforeText == afterText)
		return;

	// scenes is not null here: a non-empty after needs a scene, which came from it.
	const QString name = QString::fromUtf8(vyn_source_get_name(scenes->GetCurrentSceneSource()));
	scenes->UndoStack().add_action(LocaleText("Undo.Transform").arg(name), RestoreDraggedTransforms,
				       RestoreDraggedTransforms, beforeText, afterText, false);
}
