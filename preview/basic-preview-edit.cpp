/*
 * Turns the points of a drag into changes to scene items. MoveSelection walks the scene and its
 * groups and moves what is selected, by the step not yet made, which SnapMoveOffset may alter.
 * ResizeByHandle, CropByHandle and RotateByHandle change handleItem alone and do nothing without
 * one; they work from the matrices, size, crop and angles captured when the handle was grabbed, so
 * each call starts afresh from the press. ScreenSnapOffset serves both moving and resizing.
 * Modifier keys are read at each call and can change during a drag.
 */
#include "preview/vyn-basic-preview.hpp"

#include "main-window/preview-view.hpp"
#include "main-window/scene-access.hpp"
#include "preview/preview-geometry.hpp"

#include <util/config-file.h>
#include <vyn.h>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

// Drag editing of the preview: moving the selection with snapping, resizing, cropping and
// rotating the grabbed item.

using namespace preview_geometry;

namespace {

// Grows a box around the points merged into it. The first point sets both corners; without the
// empty flag, the zero corners would pull the origin into every box.
struct SelectionBounds {
	bool empty = true;
	vec2 tl = {};
	vec2 br = {};

	void Merge(const vec2 &p)
	{
		if (empty) {
			tl = br = p;
			empty = false;
			return;
		}
		tl = {std::min(tl.x, p.x), std::min(tl.y, p.y)};
		br = {std::max(br.x, p.x), std::max(br.y, p.y)};
	}
};

// Adds the selected items at or below this one, in the space of the item's parent. A group's
// children are boxed in the group's own space first and the four corners of that box mapped out,
// so under a rotated group the result can be larger than the tightest box.
void GatherSelectionBounds(vyn_sceneitem_t *item, SelectionBounds &bounds)
{
	if (vyn_sceneitem_is_group(item)) {
		SelectionBounds inner;
		EnumGroupItems(item, [&](vyn_sceneitem_t *child) {
			GatherSelectionBounds(child, inner);
			return true;
		});
		if (!inner.empty) {
			const matrix4 draw = DrawTransform(item);
			for (const vec2 &corner :
			     {inner.tl, vec2{inner.tl.x, inner.br.y}, vec2{inner.br.x, inner.tl.y}, inner.br})
				bounds.Merge(Transform2(corner, draw));
		}
	}
	if (vyn_sceneitem_selected(item)) {
		const matrix4 box = BoxTransform(item);
		// All four corners are needed, since in a rotated or flipped item 0,0 need not be the
		// top-left one.
		for (const vec2 &corner : {vec2{0, 0}, vec2{1, 0}, vec2{0, 1}, vec2{1, 1}})
			bounds.Merge(Transform2(corner, box));
	}
}

// Axis-aligned box of an item's four corners.
SelectionBounds ItemBox(vyn_sceneitem_t *item)
{
	SelectionBounds box;
	const matrix4 m = BoxTransform(item);
	for (const vec2 &corner : {vec2{0, 0}, vec2{1, 0}, vec2{0, 1}, vec2{1, 1}})
		box.Merge(Transform2(corner, m));
	return box;
}

void MoveItems(vyn_sceneitem_t *item, const vec2 &offset)
{
	// A locked group also holds its selected children in place, as the recursion ends here.
	if (vyn_sceneitem_locked(item))
		return;
	if (vyn_sceneitem_selected(item)) {
		vec2 pos;
		vyn_sceneitem_get_pos(item, &pos);
		pos = {pos.x + offset.x, pos.y + offset.y};
		vyn_sceneitem_set_pos(item, &pos);
		// A selected group carries its children along; going on into it would move selected
		// children twice.
		return;
	}
	if (!vyn_sceneitem_is_group(item))
		return;
	// In the group's own (possibly rotated and scaled) axes.
	matrix4 inverse = Inverse(DrawTransform(item));
	// An offset is a direction, so the group's position must not enter it. In a group scaled by 2,
	// an offset of 10 becomes 5 for the children.
	vec4_set(&inverse.t, 0.0f, 0.0f, 0.0f, 1.0f);
	const vec2 inner = Transform2(offset, inverse);
	EnumGroupItems(item, [&](vyn_sceneitem_t *child) {
		MoveItems(child, inner);
		return true;
	});
}

bool Shift()
{
	return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool Control()
{
	return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

// The snap distance of global.ini in canvas pixels.
float SnapDistance(config_t *global, const PreviewView &view)
{
	const double distance = config_get_double(global, "BasicWindow", "SnapDistance");
	// Dividing by the scale keeps the reach the same on screen at any zoom: a distance of 10 at
	// scale 0.5 is 20 canvas pixels.
	return float(distance / double(view.CurrentPreviewGeometry().pixelScale));
}

float RoundF(double v)
{
	return float(std::round(v));
}

} // namespace

void VYNBasicPreview::MoveSelection(const vec2 &point)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	if (!scene)
		return;

	vec2 offset = {point.x - pressPoint.x - movedSoFar.x, point.y - pressPoint.y - movedSoFar.y};
	if (!Control())
		SnapMoveOffset(offset);
	// Records the snapped step, so that the next call can give the snap back. Pressed at 100 with
	// the pointer at 150, a snap of 5 moves the items by 55; at 152 the next step is 152 - 100 -
	// 55 = -3 before snapping.
	movedSoFar = {movedSoFar.x + offset.x, movedSoFar.y + offset.y};
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		MoveItems(item, offset);
		return true;
	});
}

// Changes the offset so that the selection meets an edge where it lands. Each axis is settled on
// its own: a screen snap comes first, otherwise the first item edge in reach is taken, not the
// nearest, because a value once found blocks the later tests.
void VYNBasicPreview::SnapMoveOffset(vec2 &offset)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	if (!scene)
		return;

	SelectionBounds bounds;
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		GatherSelectionBounds(item, bounds);
		return true;
	});
	// Judged at the place the selection is about to reach, not where it is now.
	const vec2 tl = {bounds.tl.x + offset.x, bounds.tl.y + offset.y};
	const vec2 br = {bounds.br.x + offset.x, bounds.br.y + offset.y};
	const vec2 screen = ScreenSnapOffset(tl, br);

	config_t *global = Settings();
	if (!config_get_bool(global, "BasicWindow", "SnappingEnabled"))
		return;
	if (!config_get_bool(global, "BasicWindow", "SourceSnapping")) {
		offset = {offset.x + screen.x, offset.y + screen.y};
		return;
	}

	PreviewView *view = PreviewView::Get();
	if (!view)
		return;
	const float d = SnapDistance(global, *view);
	vec2 found = screen;
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		if (vyn_sceneitem_selected(item))
			return true;
		const SelectionBounds box = ItemBox(item);
		const float L = box.tl.x, T = box.tl.y, R = box.br.x, B = box.br.y;
		// Edges attract only when the boxes share some extent on the other axis. The comparisons
		// are strict, so boxes that just touch there do not count.
		const bool overlapY = tl.y < B && br.y > T;
		const bool overlapX = tl.x < R && br.x > L;
		// With a reach of 10, a selection whose right edge would land at 395 and an item whose
		// left edge is at 400 give found.x = 5, which closes the gap.
		if (std::fabs(L - br.x) < d && std::fabs(found.x) < 0.0001f && overlapY)
			found.x = L - br.x;
		if (std::fabs(T - br.y) < d && std::fabs(found.y) < 0.0001f && overlapX)
			found.y = T - br.y;
		if (std::fabs(R - tl.x) < d && std::fabs(found.x) < 0.0001f && overlapY)
			found.x = R - tl.x;
		if (std::fabs(B - tl.y) < d && std::fabs(found.y) < 0.0001f && overlapX)
			found.y = B - tl.y;
		return true;
	});

	if (std::fabs(found.x) > 0.0001f || std::fabs(found.y) > 0.0001f)
		offset = {offset.x + found.x, offset.y + found.y};
	else
		offset = {offset.x + screen.x, offset.y + screen.y};
}

// Returns the shift that takes a box to the canvas's edges or centre, each axis by itself, or zero
// when snapping is off or there is no view.
vec2 VYNBasicPreview::ScreenSnapOffset(const vec2 &tl, const vec2 &br)
{
	vyn_video_info ovi = {};
	const bool video = vyn_get_video_info(&ovi);
	const float W = video ? float(ovi.base_width) : 0.0f;
	const float H = video ? float(ovi.base_height) : 0.0f;

	config_t *global = Settings();
	PreviewView *view = PreviewView::Get();
	if (!view || !config_get_bool(global, "BasicWindow", "SnappingEnabled"))
		return {0.0f, 0.0f};
	const bool screen = config_get_bool(global, "BasicWindow", "ScreenSnapping");
	const bool centre = config_get_bool(global, "BasicWindow", "CenterSnapping");
	const float d = SnapDistance(global, *view);

	auto axis = [&](float lo, float hi, float extent) {
		float v = 0.0f;
		if (screen) {
			if (std::fabs(lo) < d)
				v = -lo;
			// The far edge is tried only when the near one gave no shift.
			if (std::fabs(v) < 0.0001f && std::fabs(extent - hi) < d)
				v = extent - hi;
		}
		// The centre is tested last and replaces an edge snap. On a canvas 1920 wide, a box from
		// 800 to 1100 has its middle at 950, so c = 960 - 950 = 10, and with a reach of 20 the box
		// moves right by 10.
		if (centre) {
			const float c = extent / 2.0f - (hi - (hi - lo) / 2.0f);
			// A box about as large as the canvas is not centred.
			if (std::fabs(extent - (hi - lo)) > d && std::fabs(c) < d)
				v = c;
		}
		return v;
	};
	return {axis(tl.x, br.x, W), axis(tl.y, br.y, H)};
}

// Fits size to the aspect of base and moves the dragged edges to match, while the opposite edges
// stay. With base 200 by 100, a corner dragged to 300 by 200 becomes 400 by 200, and one dragged
// to 500 by 200 becomes 500 by 250.
void VYNBasicPreview::KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &base)
{
	const float a = base.x / base.y;
	// An item flipped on one axis has sizes of unlike sign, and the sign keeps that flip: with the
	// same base, -300 by 200 becomes -400 by 200.
	const bool mixed = (size.x < 0.0f && size.y > 0.0f) || (size.x > 0.0f && size.y < 0.0f);
	const float sign = mixed ? -1.0f : 1.0f;

	switch (activeHandle) {
	case HandleCode::TopLeft:
	case HandleCode::TopRight:
	case HandleCode::BottomLeft:
	case HandleCode::BottomRight:
		if (size.x / size.y < a)
			size.x = a * (sign * size.y);
		else
			size.y = sign * size.x / a;
		break;
	case HandleCode::Left:
	case HandleCode::Right:
		// Only the size follows on the other axis. Its edges stay in tl and br, since the handle
		// names neither of them.
		size.y = sign * size.x / a;
		break;
	case HandleCode::Top:
	case HandleCode::Bottom:
		size.x = a * (sign * size.y);
		break;
	default:
		break;
	}
	size = RoundAway(size);

	if (HasHandleBit(activeHandle, HandleCode::Left))
		tl.x = br.x - size.x;
	else if (HasHandleBit(activeHandle, HandleCode::Right))
		br.x = tl.x + size.x;
	if (HasHandleBit(activeHandle, HandleCode::Top))
		tl.y = br.y - size.y;
	else if (HasHandleBit(activeHandle, HandleCode::Bottom))
		br.y = tl.y + size.y;
}

// The snap works in scene axes, the edges in the item's own. The corners are mapped out and boxed,
// the snap is added to the first mapped corner, and the distance that corner has moved once mapped
// back is what the dragged edges take.
void VYNBasicPreview::SnapResizeEdges(vec2 &tl, vec2 &br)
{
	SelectionBounds box;
	vec2 first = {};
	bool isFirst = true;
	for (const vec2 &corner : {tl, vec2{br.x, tl.y}, vec2{tl.x, br.y}, br}) {
		const vec2 mapped = Transform2(corner, itemToScene);
		if (isFirst)
			first = mapped;
		isFirst = false;
		box.Merge(mapped);
	}
	const vec2 offset = ScreenSnapOffset(box.tl, box.br);
	const vec2 moved = Transform2(vec2{first.x + offset.x, first.y + offset.y}, sceneToItem);
	const vec2 delta = {moved.x - tl.x, moved.y - tl.y};

	if (HasHandleBit(activeHandle, HandleCode::Left))
		tl.x += delta.x;
	else if (HasHandleBit(activeHandle, HandleCode::Right))
		br.x += delta.x;
	if (HasHandleBit(activeHandle, HandleCode::Top))
		tl.y += delta.y;
	else if (HasHandleBit(activeHandle, HandleCode::Bottom))
		br.y += delta.y;
}

// Rebuilds the item's box in its unrotated axes, from 0,0 to the size at the press, with the
// dragged edges put at the pointer. The box then becomes bounds or a scale, and last a position
// that fits its alignment.
void VYNBasicPreview::ResizeByHandle(const vec2 &point)
{
	if (!handleItem)
		return;
	const bool shift = Shift();
	const bool hasBounds = vyn_sceneitem_get_bounds_type(handleItem) != VYN_BOUNDS_NONE;

	vec2 tl = {0.0f, 0.0f};
	vec2 br = handleItemSize;
	const vec2 q = Transform2(point, sceneToItem);
	if (HasHandleBit(activeHandle, HandleCode::Left))
		tl.x = q.x;
	else if (HasHandleBit(activeHandle, HandleCode::Right))
		br.x = q.x;
	if (HasHandleBit(activeHandle, HandleCode::Top))
		tl.y = q.y;
	else if (HasHandleBit(activeHandle, HandleCode::Bottom))
		br.y = q.y;

	if (!Control())
		SnapResizeEdges(tl, br);

	vyn_source_t *source = vyn_sceneitem_get_source(handleItem);
	const uint32_t width = vyn_source_get_width(source), height = vyn_source_get_height(source);
	// Without a source size there is no aspect or scale to divide by.
	if (width == 0 || height == 0)
		return;

	vec2 size = {br.x - tl.x, br.y - tl.y};
	vec2 base = {float(width), float(height)};

	if (hasBounds) {
		if (shift)
			KeepAspect(tl, br, size, base);
		// Bounds carry no sign, so an edge dragged past its opposite swaps with it. Without bounds
		// the size keeps its sign and the item flips through a negative scale.
		if (tl.x > br.x)
			std::swap(tl.x, br.x);
		if (tl.y > br.y)
			std::swap(tl.y, br.y);
		const vec2 bounds = {std::fabs(size.x), std::fabs(size.y)};
		vyn_sceneitem_set_bounds(handleItem, &bounds);
	} else {
		vyn_sceneitem_crop crop;
		vyn_sceneitem_get_crop(handleItem, &crop);
		// The scale applies to what the crop leaves: a source 1920 wide with 120 cropped and a new
		// width of 900 gets 900 / 1800 = 0.5.
		base = {base.x - float(crop.left + crop.right), base.y - float(crop.top + crop.bottom)};
		// Shift has the opposite effect here: the aspect is kept unless it is held.
		if (!shift)
			KeepAspect(tl, br, size, base);
		const vec2 scale = {size.x / base.x, size.y / base.y};
		vyn_sceneitem_set_scale(handleItem, &scale);
	}

	const uint32_t align = vyn_sceneitem_get_alignment(handleItem);
	vec2 anchor;
	// The position is that of the alignment point, so it follows the edges: with edges at 0 and
	// 300, left alignment anchors at 0, right at 300 and neither at 150.
	anchor.x = (align & VYN_ALIGN_LEFT) ? tl.x : (align & VYN_ALIGN_RIGHT) ? br.x : tl.x + (br.x - tl.x) * 0.5f;
	anchor.y = (align & VYN_ALIGN_TOP) ? tl.y : (align & VYN_ALIGN_BOTTOM) ? br.y : tl.y + (br.y - tl.y) * 0.5f;
	const vec2 pos = RoundAway(Transform2(anchor, itemToScene));
	vyn_sceneitem_set_pos(handleItem, &pos);
}

void VYNBasicPreview::CropByHandle(const vec2 &point)
{
	if (!handleItem)
		return;
	const bool hasBounds = vyn_sceneitem_get_bounds_type(handleItem) != VYN_BOUNDS_NONE;
	const uint32_t align = vyn_sceneitem_get_alignment(handleItem);
	const vec2 size = handleItemSize;
	vec2 q = Transform2(point, sceneToItem);
	// The shifts below are measured from the box at the press, so they must be added to the crop
	// of that moment; the current crop already holds earlier moves.
	vyn_sceneitem_crop crop = cropAtPress;

	vec2 scale;
	vyn_sceneitem_get_scale(handleItem, &scale);
	if (hasBounds)
		scale = {std::fabs(scale.x), std::fabs(scale.y)};
	const double sx = scale.x, sy = scale.y;
	// A flipped item (no bounds) has its limits the other way round.
	auto limit = [](float v, double atMost, double atLeast, bool mirrored) {
		if (!mirrored)
			return float(std::max(std::min(double(v), atMost), atLeast));
		return float(std::min(std::max(double(v), atMost), atLeast));
	};
	auto atMost = [](float v, double bound, bool mirrored) {
		return float(mirrored ? std::max(double(v), bound) : std::min(double(v), bound));
	};
	auto atLeast = [](float v, double bound, bool mirrored) {
		return float(mirrored ? std::min(double(v), bound) : std::max(double(v), bound));
	};
	const bool mirrorX = !hasBounds && sx < 0.0, mirrorY = !hasBounds && sy < 0.0;

	// Keeps the pointer within the uncropped picture. For an item without bounds, 100 wide at
	// scale 0.5, with 40 cropped on the left and 20 on the right, x may run from -20 to 110.
	q.x = limit(q.x, size.x + crop.right * sx, -crop.left * sx, mirrorX);
	q.y = limit(q.y, size.y + crop.bottom * sy, -crop.top * sy, mirrorY);

	float leftShift = 0.0f, topShift = 0.0f, newWidth = size.x, newHeight = size.y;
	if (HasHandleBit(activeHandle, HandleCode::Left)) {
		// Leaves at least two source pixels: at width 100 and scale 0.5 the left edge stops at 99.
		q.x = atMost(q.x, double(size.x) - 2.0 * sx, mirrorX);
		leftShift = q.x;
	} else if (HasHandleBit(activeHandle, HandleCode::Right)) {
		q.x = atLeast(q.x, 2.0 * sx, mirrorX);
		newWidth = q.x;
	}
	if (HasHandleBit(activeHandle, HandleCode::Top)) {
		q.y = atMost(q.y, double(size.y) - 2.0 * sy, mirrorY);
		topShift = q.y;
	} else if (HasHandleBit(activeHandle, HandleCode::Bottom)) {
		q.y = atLeast(q.y, 2.0 * sy, mirrorY);
		newHeight = q.y;
	}

	const uint32_t handleBits = uint32_t(activeHandle);
	// Comparing these relies on the handle codes using the same bits as the alignment flags.
	const uint32_t alignX = align & (VYN_ALIGN_LEFT | VYN_ALIGN_RIGHT), handleX = handleBits & 3u;
	const uint32_t alignY = align & (VYN_ALIGN_TOP | VYN_ALIGN_BOTTOM), handleY = handleBits & 12u;
	vec2 anchor;
	// The position changes only when the dragged edge is the one the item is aligned to; otherwise
	// the anchor is the old alignment point.
	anchor.x = (alignX == handleX && alignX != 0) ? q.x
		   : (align & VYN_ALIGN_RIGHT)        ? size.x
		   : (align & VYN_ALIGN_LEFT)         ? 0.0f
						      : size.x * 0.5f;
	anchor.y = (alignY == handleY && alignY != 0) ? q.y
		   : (align & VYN_ALIGN_BOTTOM)       ? size.y
		   : (align & VYN_ALIGN_TOP)          ? 0.0f
						      : size.y * 0.5f;

	// Shifts are in scaled pixels, the crop in source pixels: pulling the left edge out to -10 at
	// scale 0.5 lowers crop.left by 20.
	if (HasHandleBit(activeHandle, HandleCode::Left))
		crop.left += int(RoundF(leftShift / sx));
	else if (HasHandleBit(activeHandle, HandleCode::Right))
		crop.right += int(RoundF((size.x - newWidth) / sx));
	if (HasHandleBit(activeHandle, HandleCode::Top))
		crop.top += int(RoundF(topShift / sy));
	else if (HasHandleBit(activeHandle, HandleCode::Bottom))
		crop.bottom += int(RoundF((size.y - newHeight) / sy));

	const vec2 pos = RoundAway(Transform2(anchor, itemToScene));
	// Crop and position belong together, so both are set inside one deferred update.
	vyn_sceneitem_defer_update_begin(handleItem);
	vyn_sceneitem_set_crop(handleItem, &crop);
	if (!hasBounds)
		vyn_sceneitem_set_pos(handleItem, &pos);
	vyn_sceneitem_defer_update_end(handleItem);
}

void VYNBasicPreview::RotateByHandle(const vec2 &point)
{
	if (!handleItem)
		return;
	constexpr double Degree = 0.017453292;
	// The added quarter turn makes straight above the pivot zero, so a pointer directly to the
	// right gives 90 degrees. The result lies between -90 and 270, which is why the snap angles
	// start at -90.
	float angle = std::atan2(point.y - rotationPivot.y, point.x - rotationPivot.x) + 1.5707964f;

	if (Shift()) {
		for (int deg = -90; deg <= 270; deg += 15) {
			const float v = float(deg * Degree);
			// The tolerance is 7.5 degrees, half a step, so with Shift the angle goes to the
			// nearest multiple of 15.
			if (std::fabs(double(angle) - double(v)) < 0.13089969)
				angle = v;
		}
	} else if (!Control()) {
		const float start = rotationAtPress * 0.017453292f;
		// Within 5 degrees the angle returns to that of the press. The list below runs afterwards
		// and can still move it: a press angle of 3 ends at 0.
		if (std::fabs(angle - start) < 0.08726646f)
			angle = start;
		for (int deg : {-90, -45, 0, 45, 90, 135, 180, 225, 270, 315}) {
			const float v = float(deg * Degree);
			if (std::fabs(angle - v) < 0.08726646f)
				angle = v;
		}
	}

	const float c = std::cos(angle), s = std::sin(angle);
	// pivotToPosition is stored unrotated, so turning it by the new angle gives the position that
	// keeps the item's centre still.
	const vec2 pos = {rotationPivot.x + (c * pivotToPosition.x - s * pivotToPosition.y),
			  rotationPivot.y + (s * pivotToPosition.x + c * pivotToPosition.y)};
	vyn_sceneitem_set_rot(handleItem, angle * 57.29578f);
	vyn_sceneitem_set_pos(handleItem, &pos);
}
