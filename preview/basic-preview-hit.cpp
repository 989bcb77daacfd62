/*
 * Finds what lies under a point and updates selection, hover list and cursor from it. ScenePointAt
 * turns widget positions into canvas points, which PickItemAt and IsSelectedItemAt test against
 * the items' boxes; the click functions select what PickItemAt returns. CaptureHandleAt looks for
 * a grab handle on the selected items and stores the item with its matrices, size, crop and pivot,
 * so it has to run before a resize, crop or rotation. UpdateBoxSelection gathers the items a
 * rubber band touches into hoverList.
 */
#include "preview/vyn-basic-preview.hpp"

#include "main-window/preview-view.hpp"
#include "main-window/scene-access.hpp"
#include "preview/preview-geometry.hpp"

#include <vyn.h>

#include <QGuiApplication>

#include <cmath>

// Hit tests and selection of the preview editor: which item, selected item or grab handle lies
// under a point, and what a click or a rubber band selects.

using namespace preview_geometry;

namespace {

// Items whose source has no picture are left out of the hit tests below.
bool HasVideo(vyn_sceneitem_t *item)
{
	return (vyn_source_get_output_flags(vyn_sceneitem_get_source(item)) & VYN_SOURCE_VIDEO) != 0;
}

// The point in the item's box space (0..1 inside), or false for a collapsed transform.
bool BoxContains(const matrix4 &box, const vec2 &point)
{
	const vec3 p = Point(point.x, point.y);
	const vec3 inBox = Transform(p, Inverse(box));
	// A collapsed box has no true inverse, so mapping there and back misses the point; more than
	// 0.01 off on either axis counts as a miss.
	const vec3 back = Transform(inBox, box);
	if (std::fabs(back.x - p.x) > 0.01f || std::fabs(back.y - p.y) > 0.01f)
		return false;
	return inBox.x >= 0.0f && inBox.x <= 1.0f && inBox.y >= 0.0f && inBox.y <= 1.0f;
}

// The plain range test, without the round trip that BoxContains makes.
bool InsideBox(const matrix4 &box, const vec2 &point)
{
	const vec3 inBox = Transform(Point(point.x, point.y), Inverse(box));
	return inBox.x >= 0.0f && inBox.x <= 1.0f && inBox.y >= 0.0f && inBox.y <= 1.0f;
}

// Carries the query down through the groups and the best handle back up. point and radius are in
// canvas pixels; parent maps the space of the items being searched to the scene.
struct HandleSearch {
	vec3 point;
	float radius;
	matrix4 parent;
	vyn_sceneitem_t *item = nullptr;
	HandleCode code = HandleCode::None;
	float angle = 0.0f;
	vec2 pivot = {};
	vec2 pivotToPosition = {};
	float groupAngle = 0.0f;
};

float Distance(const vec3 &a, const vec3 &b)
{
	const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
	return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Tests the eight resize handles and then the rotation handle, and overwrites the search result
// when one is in reach.
void SearchItemHandles(vyn_sceneitem_t *item, HandleSearch &search)
{
	const matrix4 box = BoxTransform(item);
	// Starts afresh for each item, so a later item with a handle in reach replaces an earlier one
	// even if that was closer; within one item the nearest wins.
	float nearest = search.radius;

	auto test = [&](float x, float y, HandleCode code) {
		const vec3 pos = Transform(Transform(Point(x, y), box), search.parent);
		const float dist = Distance(pos, search.point);
		if (dist < search.radius && dist < nearest) {
			nearest = dist;
			search.item = item;
			search.code = code;
		}
		return pos;
	};

	test(0.0f, 0.0f, HandleCode::TopLeft);
	test(0.5f, 0.0f, HandleCode::Top);
	test(1.0f, 0.0f, HandleCode::TopRight);
	test(0.0f, 0.5f, HandleCode::Left);
	test(1.0f, 0.5f, HandleCode::Right);
	test(0.0f, 1.0f, HandleCode::BottomLeft);
	test(0.5f, 1.0f, HandleCode::Bottom);
	test(1.0f, 1.0f, HandleCode::BottomRight);

	vec2 scale;
	vyn_sceneitem_get_scale(item, &scale);
	const bool noBounds = vyn_sceneitem_get_bounds_type(item) == VYN_BOUNDS_NONE;

	// This comes to five radii. With the radius of 6 widget pixels set in CaptureHandleAt, the
	// rotation handle sits 30 widget pixels from the edge at any zoom.
	const double d = double(search.radius) * 4 * 1.5 - double(search.radius);
	// A vertically flipped item shows its bottom edge on top, so the handle starts from there.
	const vec3 base =
	    Transform(Transform(Point(0.5f, scale.y < 0.0f && noBounds ? 1.0f : 0.0f), box), search.parent);
	float axisX = box.x.x, axisY = box.x.y;
	// A negative scale turns the box's x axis round; turning it back leaves the item's own
	// rotation in the angle.
	if (scale.x < 0.0f && noBounds) {
		axisX = -axisX;
		axisY = -axisY;
	}
	const double a = std::atan2(double(axisY), double(axisX));
	// A vector at right angles to the item's x axis, subtracted below: for an unrotated item it is
	// 0,d, which puts the handle d above the edge.
	double offX = -d * std::sin(a), offY = d * std::cos(a);
	const double g = double(search.groupAngle * 0.017453292f);
	const double rotX = offX * std::cos(g) - offY * std::sin(g);
	const double rotY = offX * std::sin(g) + offY * std::cos(g);
	const vec3 handle = Point(float(base.x - rotX), float(base.y - rotY));
	const float dist = Distance(handle, search.point);
	if (dist < search.radius && dist < nearest) {
		search.item = item;
		search.code = HandleCode::Rotate;
		search.angle = vyn_sceneitem_get_rot(item);
		// The middle of the box, in the space of the item's parent, since search.parent is not
		// applied.
		search.pivot = {box.t.x + box.x.x / 2 + box.y.x / 2, box.t.y + box.x.y / 2 + box.y.y / 2};
		vec2 pos;
		vyn_sceneitem_get_pos(item, &pos);
		const float dx = pos.x - search.pivot.x, dy = pos.y - search.pivot.y;
		// Turns the vector back by the present rotation, so that RotateByHandle can apply a new
		// angle to it directly.
		const float back = -search.angle * 0.017453292f;
		search.pivotToPosition = {dx * std::cos(back) - dy * std::sin(back),
					  dx * std::sin(back) + dy * std::cos(back)};
	}
}

// A selected item offers its own handles and its children are not searched; an unselected group is
// only passed through.
void SearchHandles(vyn_sceneitem_t *item, HandleSearch &search)
{
	if (vyn_sceneitem_selected(item)) {
		SearchItemHandles(item, search);
		return;
	}
	if (!vyn_sceneitem_is_group(item))
		return;
	// The copy starts with the result so far, so a group without a hit hands the earlier one back
	// unchanged. Only the result fields are copied out, because parent and groupAngle apply inside
	// this group alone.
	HandleSearch inner = search;
	inner.parent = Multiply(DrawTransform(item), search.parent);
	inner.groupAngle = vyn_sceneitem_get_rot(item);
	EnumGroupItems(item, [&](vyn_sceneitem_t *child) {
		SearchHandles(child, inner);
		return true;
	});
	search.item = inner.item;
	search.code = inner.code;
	search.angle = inner.angle;
	search.pivot = inner.pivot;
	search.pivotToPosition = inner.pivotToPosition;
}

// Selects picked and clears everything else, children of groups included; a null picked clears the
// whole selection.
void SelectAll(vyn_sceneitem_t *item, vyn_sceneitem_t *picked)
{
	if (vyn_sceneitem_is_group(item))
		EnumGroupItems(item, [picked](vyn_sceneitem_t *child) {
			SelectAll(child, picked);
			return true;
		});
	vyn_sceneitem_select(item, item == picked);
}

bool StrictlyInside(const vec2 &p, const vec2 &lo, const vec2 &hi)
{
	return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y;
}

} // namespace

vec2 VYNBasicPreview::ScenePointAt(const QPointF &pos) const
{
	PreviewView *view = PreviewView::Get();
	const PreviewGeometry g = view ? view->CurrentPreviewGeometry() : PreviewGeometry();
	if (g.pixelScale == 0.0f)
		return {0.0f, 0.0f};
	// Undoes the placing done by the draw code, in widget units. With pixel ratio 2, scale 0.5 and
	// a device offset of 20, x = 60 gives (60 - 10) * (2 / 0.5) = 200.
	const float r = g.devicePixelRatio;
	const float s = g.pixelScale;
	const float px = float(std::lround(pos.x())), py = float(std::lround(pos.y()));
	const float ox = float(g.offsetX) / r, oy = float(g.offsetY) / r;
	return {(px - ox) * (r / s), (py - oy) * (r / s)};
}

// The size carries the sign of the scale, so a flipped item without bounds gives a negative one:
// 1800 pixels left by the crop at scale -0.5 make -900.
vec2 VYNBasicPreview::ItemDisplaySize(vyn_sceneitem_t *item)
{
	if (vyn_sceneitem_get_bounds_type(item) != VYN_BOUNDS_NONE) {
		vec2 bounds;
		vyn_sceneitem_get_bounds(item, &bounds);
		return bounds;
	}
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	vyn_sceneitem_crop crop;
	vyn_sceneitem_get_crop(item, &crop);
	vec2 scale;
	vyn_sceneitem_get_scale(item, &scale);
	// Unsigned like the engine's own sizes: an over-cropped source wraps rather than goes negative.
	const uint32_t cx = vyn_source_get_width(source) - uint32_t(crop.left) - uint32_t(crop.right);
	const uint32_t cy = vyn_source_get_height(source) - uint32_t(crop.top) - uint32_t(crop.bottom);
	return {scale.x * float(cx), scale.y * float(cy)};
}

// The last match in scene order wins. With preferBelow, repeated clicks step through a stack:
// where A, B and C overlap in that order, a selected C yields B, a selected B yields A, and a
// selected A yields C.
VYNSceneItem VYNBasicPreview::PickItemAt(const vec2 &point, bool preferBelow)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	if (!scene)
		return nullptr;

	VYNSceneItem hit;
	// Clicks go to what the user sees: a hidden item on top takes none.
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		if (!HasVideo(item) || vyn_sceneitem_locked(item) || !vyn_sceneitem_visible(item))
			return true;
		if (!BoxContains(BoxTransform(item), point))
			return true;
		if (preferBelow && vyn_sceneitem_selected(item)) {
			if (hit)
				return false;
			// Nothing lies below the selected item, so the search goes on as an ordinary one and
			// ends at the last match.
			preferBelow = false;
		}
		hit = item;
		return true;
	});
	return hit;
}

// Unlike PickItemAt this looks inside groups and accepts locked items.
bool VYNBasicPreview::IsSelectedItemAt(const vec2 &point)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	if (!scene)
		return false;

	bool found = false;
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		if (!HasVideo(item) || !vyn_sceneitem_visible(item))
			return true;
		if (vyn_sceneitem_is_group(item)) {
			const matrix4 draw = DrawTransform(item);
			EnumGroupItems(item, [&](vyn_sceneitem_t *child) {
				if (!HasVideo(child) || !vyn_sceneitem_visible(child))
					return true;
				// A child's box is in its group's space, so the group's transform is applied to
				// bring it to the scene.
				const matrix4 box = Multiply(BoxTransform(child), draw);
				if (InsideBox(box, point) && vyn_sceneitem_selected(child))
					found = true;
				return !found;
			});
			if (found)
				return false;
		}
		found = InsideBox(BoxTransform(item), point) && vyn_sceneitem_selected(item);
		return !found;
	});
	return found;
}

void VYNBasicPreview::CaptureHandleAt(const vec2 &widgetPoint, bool ignoreGroup)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	PreviewView *view = PreviewView::Get();
	if (!scene || !view)
		return;

	const PreviewGeometry g = view->CurrentPreviewGeometry();
	// Widget pixels per canvas pixel. At 0.5 the reach of 6 widget pixels becomes 12 canvas
	// pixels.
	const float k = g.pixelScale / g.devicePixelRatio;
	HandleSearch search;
	search.point = Point(widgetPoint.x / k, widgetPoint.y / k);
	search.radius = 6.0f / k;
	search.parent = Identity();
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		SearchHandles(item, search);
		return true;
	});

	handleItem = search.item;
	activeHandle = search.code;
	rotationAtPress = search.angle;
	rotationPivot = search.pivot;
	pivotToPosition = search.pivotToPosition;
	// With handleItem null, the resize, crop and rotate functions return at once, so the state
	// below is not needed.
	if (!handleItem)
		return;

	handleItemSize = ItemDisplaySize(handleItem);
	const matrix4 box = BoxTransform(handleItem);
	const float theta = vyn_sceneitem_get_rot(handleItem) * 0.017453292f;
	vec3 origin = Point(box.t.x, box.t.y);
	const matrix4 identity = Identity();
	// Rotation and then translation, with no scale, so lengths in item space stay those of the
	// parent. For a grouped item the target is the group's space, as the box is.
	matrix4_rotate_aa4f(&itemToScene, &identity, 0.0f, 0.0f, 1.0f, theta);
	matrix4_translate3v(&itemToScene, &itemToScene, &origin);
	vec3 back = Point(-origin.x, -origin.y);
	// The exact reverse: first back to the origin, then the opposite rotation. Swapping the two
	// steps would turn the item about the wrong point.
	matrix4_translate3v(&sceneToItem, &identity, &back);
	matrix4_rotate_aa4f(&sceneToItem, &sceneToItem, 0.0f, 0.0f, 1.0f, -theta);

	vyn_sceneitem_get_crop(handleItem, &cropAtPress);
	vyn_sceneitem_get_pos(handleItem, &positionAtPress);
	vyn_source_t *source = vyn_sceneitem_get_source(handleItem);
	croppedSourceSize = {
	    float(vyn_source_get_width(source) - uint32_t(cropAtPress.left) - uint32_t(cropAtPress.right)),
	    float(vyn_source_get_height(source) - uint32_t(cropAtPress.top) - uint32_t(cropAtPress.bottom))};

	vyn_sceneitem_t *group = vyn_sceneitem_get_group(scene, handleItem);
	if (group && !ignoreGroup) {
		handleGroup = group;
		groupInverse = Inverse(DrawTransform(group));
		// Opens a deferred resize of the group, which needs its matching end once the drag is
		// over.
		vyn_sceneitem_defer_group_resize_begin(group);
	} else {
		handleGroup = nullptr;
	}
}

void VYNBasicPreview::ClickSelect(const vec2 &point)
{
	if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
		ToggleSelectionAt(point);
	else
		SelectOnlyAt(point);
}

void VYNBasicPreview::SelectOnlyAt(const vec2 &point)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	if (!scene)
		return;
	// The true lets a plain click reach items under the selected one; ToggleSelectionAt passes
	// false, so a second Control-click at the same point undoes the first.
	VYNSceneItem picked = PickItemAt(point, true);
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		SelectAll(item, picked);
		return true;
	});
}

void VYNBasicPreview::ToggleSelectionAt(const vec2 &point)
{
	VYNSceneItem picked = PickItemAt(point, false);
	if (picked)
		vyn_sceneitem_select(picked, !vyn_sceneitem_selected(picked));
}

// Two segments cross when each has its ends on opposite sides of the other, read from the sign of
// the cross product. A zero counts as not positive, so segments on one line do not cross.
bool VYNBasicPreview::SegmentsCross(const vec2 &p1, const vec2 &p2, const vec2 &p3, const vec2 &p4)
{
	auto cross = [](const vec2 &u, const vec2 &v) { return u.x * v.y - u.y * v.x; };
	auto sub = [](const vec2 &a, const vec2 &b) { return vec2{a.x - b.x, a.y - b.y}; };
	const vec2 d1 = sub(p2, p1), d2 = sub(p4, p3);
	const bool a = cross(d1, sub(p3, p1)) > 0.0f, b = cross(d1, sub(p4, p1)) > 0.0f;
	const bool c = cross(d2, sub(p1, p3)) > 0.0f, d = cross(d2, sub(p2, p3)) > 0.0f;
	return a != b && c != d;
}

void VYNBasicPreview::UpdateBoxSelection(const vec2 &a, const vec2 &b)
{
	SceneAccess *scenes = SceneAccess::Get();
	VYNScene scene = scenes ? scenes->GetCurrentScene() : VYNScene();
	if (!scene)
		return;
	if (cursor().shape() != Qt::CrossCursor)
		setCursor(Qt::CrossCursor);

	const vec2 lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
	const vec2 hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
	// The corners run round the rectangle, so each one and the next, modulo 4, form a side.
	const vec2 rect[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};

	std::vector<VYNSceneItem> touched;
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		if (!HasVideo(item) || vyn_sceneitem_locked(item) || !vyn_sceneitem_visible(item))
			return true;
		const matrix4 box = BoxTransform(item);
		const vec2 t = {box.t.x, box.t.y}, x = {box.x.x, box.x.y}, y = {box.y.x, box.y.y};
		const vec2 tx = {t.x + x.x, t.y + x.y}, ty = {t.x + y.x, t.y + y.y};
		const vec2 txy = {tx.x + y.x, tx.y + y.y};
		// Catches a band drawn wholly inside a large item, where no corner is enclosed and no edge
		// crossed. If only a were inside, the band's sides would cross an edge.
		bool hit = BoxContains(box, b);
		for (const vec2 &corner : {t, tx, ty, txy})
			hit = hit || StrictlyInside(corner, lo, hi);
		const vec2 centre = {float(double(t.x) + (double(x.x) + double(y.x)) / 2),
				     float(double(t.y) + (double(x.y) + double(y.y)) / 2)};
		hit = hit || StrictlyInside(centre, lo, hi);
		const vec2 edges[4][2] = {{t, tx}, {t, ty}, {tx, txy}, {ty, txy}};
		// The dearer test runs only while nothing has hit yet, and finds bands that cut across an
		// item without reaching a corner or its centre.
		for (int e = 0; e < 4 && !hit; e++)
			for (int r = 0; r < 4 && !hit; r++)
				hit = SegmentsCross(edges[e][0], edges[e][1], rect[r], rect[(r + 1) % 4]);
		if (hit)
			touched.emplace_back(item);
		return true;
	});
	ReplaceList(hoverList, std::move(touched));
}

void VYNBasicPreview::ApplyHandleCursor(HandleCode code)
{
	if (handleItem && vyn_sceneitem_locked(handleItem)) {
		unsetCursor();
		return;
	}
	if (code == HandleCode::None) {
		// While panning, the open hand must survive moves that are over no handle.
		if (!(cursor().shape() == Qt::OpenHandCursor && panMode))
			unsetCursor();
	}
	// A shape is chosen only over the plain arrow, so one already set stays until it is unset.
	if (cursor().shape() != Qt::ArrowCursor)
		return;

	const bool left = HasHandleBit(code, HandleCode::Left), right = HasHandleBit(code, HandleCode::Right);
	const bool top = HasHandleBit(code, HandleCode::Top), bottom = HasHandleBit(code, HandleCode::Bottom);
	// Corner codes carry two bits, so the pairs come before the single sides; otherwise a top-left
	// handle would get the horizontal cursor.
	if ((top && left) || (bottom && right))
		setCursor(Qt::SizeFDiagCursor);
	else if ((bottom && left) || (top && right))
		setCursor(Qt::SizeBDiagCursor);
	else if (left || right)
		setCursor(Qt::SizeHorCursor);
	else if (top || bottom)
		setCursor(Qt::SizeVerCursor);
	else if (code == HandleCode::Rotate)
		setCursor(Qt::OpenHandCursor);
}
