/*
 * Works out where scene items land: geometry turns source size, crop, scale and bounds into a box
 * and a content scale, and localBox and localDraw turn those into matrices in the parent's space.
 * Groups add a level, because their size comes from their children and feeds back into the group
 * item's own geometry. updateGroupBounds keeps that size tight while holding the children still on
 * the canvas. canvasPose and applyPose are a pair for moving an item between groups: take the pose
 * before relinking, apply it after.
 */
#include "scene-internal.hpp"

#include <algorithm>
#include <cmath>

using namespace scenegraph;

namespace {

struct Geometry {
	vec2 contentScale; // s
	vec2 box;          // b, signed like the scale
	vec2 offset;       // content inside the bounds, signed like the scale
	vec2 anchor;       // o
};

float signOf(float v)
{
	return v < 0.0f ? -1.0f : 1.0f;
}

void itemSourceSize(const vyn_sceneitem_t *item, float &w, float &h)
{
	w = h = 0.0f;
	vyn_source_t *source = item->source;
	if (!source)
		return;
	const bool filtered = vyn_source_filter_count(source) > 0;
	// A plain group is measured from its float size, so a width of 100.5 is not rounded here as
	// groupSize would round it to 101. Filters or a size override send it down the general path
	// below.
	if (source->scene && source->scene->isGroup && source->sizeOverrideW < 0 && !filtered) {
		w = source->scene->groupWidth;
		h = source->scene->groupHeight;
		return;
	}
	// The size the source draws at: the frame, the handles and the hit tests follow the
	// filters that crop or scale it, as the picture does.
	uint32_t cx = 0, cy = 0;
	sourceSize(source, cx, cy);
	if (filtered)
		standin::graphics::filteredSize(source, cx, cy);
	w = float(cx);
	h = float(cy);
}

// Where free space goes along one axis: 0 at the start, all of it at the end, else half.
float place(float space, uint32_t align, uint32_t startBit, uint32_t endBit)
{
	// Works for negative space as well: for a mirrored box of -200 the end is -200 and the centre
	// -100. If both bits are set, the start wins.
	if (align & startBit)
		return 0.0f;
	if (align & endBit)
		return space;
	return space / 2.0f;
}

Geometry geometry(const vyn_sceneitem_t *item)
{
	const vyn_transform_info &info = item->info;
	const vyn_sceneitem_crop &crop = item->crop;
	float w, h;
	itemSourceSize(item, w, h);
	// Crop is taken off before scaling: 1920 wide with 100 cropped left and 20 right leaves 1800.
	// Cropping more than the source has gives zero, not a negative size.
	const float cw = std::max(w - float(crop.left) - float(crop.right), 0.0f);
	const float ch = std::max(h - float(crop.top) - float(crop.bottom), 0.0f);

	Geometry g{};
	if (info.bounds_type == VYN_BOUNDS_NONE) {
		g.contentScale = info.scale;
		g.box = {cw * info.scale.x, ch * info.scale.y};
	} else {
		const float bx = std::fabs(info.bounds.x), by = std::fabs(info.bounds.y);
		// Empty content gets a ratio of zero, which avoids dividing by zero.
		const float rx = cw > 0.0f ? bx / cw : 0.0f;
		const float ry = ch > 0.0f ? by / ch : 0.0f;
		float kx = 1.0f, ky = 1.0f;
		// With 1920x1080 content in 960x960 bounds, rx is 0.5 and ry about 0.889. The inner fit
		// takes 0.5 and gives 960x540; the outer takes 0.889 and gives about 1707x960, overflowing
		// sideways. VYN_BOUNDS_MAX_ONLY caps the inner fit at 1, so it shrinks but does not
		// enlarge.
		switch (info.bounds_type) {
		case VYN_BOUNDS_STRETCH:
			kx = rx;
			ky = ry;
			break;
		case VYN_BOUNDS_SCALE_INNER:
			kx = ky = std::min(rx, ry);
			break;
		case VYN_BOUNDS_SCALE_OUTER:
			kx = ky = std::max(rx, ry);
			break;
		case VYN_BOUNDS_SCALE_TO_WIDTH:
			kx = ky = rx;
			break;
		case VYN_BOUNDS_SCALE_TO_HEIGHT:
			kx = ky = ry;
			break;
		case VYN_BOUNDS_MAX_ONLY:
			kx = ky = std::min(1.0f, std::min(rx, ry));
			break;
		default:
			break;
		}
		// With bounds set, the item's scale gives only the mirroring; its magnitude is ignored. In
		// the inner fit above, 420 units stay free vertically, so centred content is offset by
		// 210, or by -210 when flipped.
		const float sx = signOf(info.scale.x), sy = signOf(info.scale.y);
		g.contentScale = {kx * sx, ky * sy};
		g.box = {bx * sx, by * sy};
		g.offset = {sx * place(bx - cw * kx, info.bounds_alignment, VYN_ALIGN_LEFT, VYN_ALIGN_RIGHT),
			    sy * place(by - ch * ky, info.bounds_alignment, VYN_ALIGN_TOP, VYN_ALIGN_BOTTOM)};
	}
	g.anchor = {place(g.box.x, info.alignment, VYN_ALIGN_LEFT, VYN_ALIGN_RIGHT),
		    place(g.box.y, info.alignment, VYN_ALIGN_TOP, VYN_ALIGN_BOTTOM)};
	return g;
}

// translate(pos) · rotate_z(rot) · translate(-o) · tail, the tail applied first.
void finish(matrix4 &m, const vyn_sceneitem_t *item, const Geometry &g)
{
	matrix4_translate3f(&m, &m, -g.anchor.x, -g.anchor.y, 0.0f);
	matrix4_rotate_aa4f(&m, &m, 0.0f, 0.0f, 1.0f, RAD(item->info.rot));
	matrix4_translate3f(&m, &m, item->info.pos.x, item->info.pos.y, 0.0f);
}

// Maps content pixels into the parent's space, whereas localBox maps the unit square onto the
// item's box.
void localDraw(const vyn_sceneitem_t *item, matrix4 &m)
{
	const Geometry g = geometry(item);
	matrix4_identity(&m);
	matrix4_scale3f(&m, &m, g.contentScale.x, g.contentScale.y, 1.0f);
	matrix4_translate3f(&m, &m, g.offset.x, g.offset.y, 0.0f);
	finish(m, item, g);
}

void localBox(const vyn_sceneitem_t *item, matrix4 &m)
{
	const Geometry g = geometry(item);
	matrix4_identity(&m);
	matrix4_scale3f(&m, &m, g.box.x, g.box.y, 1.0f);
	finish(m, item, g);
}

vec3 point(const matrix4 &m, float x, float y)
{
	vec3 in, out;
	vec3_set(&in, x, y, 0.0f);
	vec3_transform(&out, &in, &m);
	return out;
}

} // namespace

namespace scenegraph {

void boxTransform(const vyn_sceneitem_t *item, matrix4 &m)
{
	localBox(item, m);
}

void drawTransform(const vyn_sceneitem_t *item, matrix4 &m)
{
	localDraw(item, m);
}

// Composes the draw matrices of the enclosing groups, innermost applied first. Items directly in a
// scene get the identity.
void parentTransform(const vyn_sceneitem_t *item, matrix4 &m)
{
	matrix4_identity(&m);
	const vyn_scene_t *parent = item ? item->parent : nullptr;
	if (parent && parent->isGroup && parent->groupItem) {
		matrix4 groupDraw, above;
		localDraw(parent->groupItem, groupDraw);
		parentTransform(parent->groupItem, above);
		matrix4_mul(&m, &groupDraw, &above);
	}
}

void groupSize(const vyn_scene_t *group, uint32_t &cx, uint32_t &cy)
{
	cx = uint32_t(std::lround(group->groupWidth));
	cy = uint32_t(std::lround(group->groupHeight));
}

// Sizes the group from the far edges alone and moves no child. Children spanning -50 to 300 give a
// width of 300, where updateGroupBounds would give 350 and shift them.
void measureGroup(vyn_scene_t *group)
{
	float maxX = 0.0f, maxY = 0.0f;
	for (auto *child : group->items) {
		matrix4 box;
		localBox(child, box);
		for (auto [u, v] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
			const vec3 p = point(box, u, v);
			maxX = std::max(maxX, p.x);
			maxY = std::max(maxY, p.y);
		}
	}
	group->groupWidth = maxX;
	group->groupHeight = maxY;
}

void updateGroupBounds(vyn_scene_t *group, After &after)
{
	if (!group || !group->isGroup)
		return;
	vyn_sceneitem_t *groupItem = group->groupItem;
	if (groupItem && groupItem->deferGroupResize > 0)
		return;
	if (group->items.empty()) {
		group->groupWidth = group->groupHeight = 0.0f;
		return;
	}
	float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
	for (auto *child : group->items) {
		matrix4 box;
		localBox(child, box);
		for (auto [u, v] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
			const vec3 p = point(box, u, v);
			minX = std::min(minX, p.x);
			minY = std::min(minY, p.y);
			maxX = std::max(maxX, p.x);
			maxY = std::max(maxY, p.y);
		}
	}
	// Children spanning x from 100 to 400 have minX 100: they shift left by 100, the width becomes
	// 300, and an unscaled group item moves right by 100 to make up for it.
	const bool moved = minX != 0.0f || minY != 0.0f;
	const bool resized = group->groupWidth != maxX - minX || group->groupHeight != maxY - minY;
	if (!moved && !resized)
		return;

	// Must be taken before the size changes, because the group's size feeds its anchor and thus
	// its draw matrix.
	vec3 oldMin{};
	if (groupItem) {
		matrix4 oldDraw;
		localDraw(groupItem, oldDraw);
		oldMin = point(oldDraw, minX, minY);
	}
	for (auto *child : group->items) {
		child->info.pos.x -= minX;
		child->info.pos.y -= minY;
	}
	group->groupWidth = maxX - minX;
	group->groupHeight = maxY - minY;
	if (!groupItem)
		return;
	// Keep the children where they were on the canvas: the new group origin lands on the old
	// image of the bounding box's corner.
	const vec2 pos = groupItem->info.pos;
	// Position is the last translation applied, so drawing with a zero position shows where the
	// origin falls by itself, and the difference to oldMin is the position needed.
	groupItem->info.pos = {0.0f, 0.0f};
	matrix4 newDraw;
	localDraw(groupItem, newDraw);
	const vec3 origin = point(newDraw, 0.0f, 0.0f);
	groupItem->info.pos = {oldMin.x - origin.x, oldMin.y - origin.y};
	if (groupItem->info.pos.x != pos.x || groupItem->info.pos.y != pos.y || resized)
		transformChanged(groupItem, after);
}

// Climbs from the item to the outermost group, mapping the position through each group's matrix,
// adding rotations and multiplying scales. A child at (10, 0) in a top-left aligned group at (100,
// 0) with scale 2 ends up at (120, 0) with scale 2.
Pose canvasPose(const vyn_sceneitem_t *item)
{
	Pose pose{item->info.pos, item->info.rot, item->info.scale};
	const vyn_scene_t *parent = item->parent;
	while (parent && parent->isGroup && parent->groupItem) {
		const vyn_sceneitem_t *groupItem = parent->groupItem;
		matrix4 groupDraw;
		localDraw(groupItem, groupDraw);
		const vec3 p = point(groupDraw, pose.pos.x, pose.pos.y);
		const Geometry g = geometry(groupItem);
		pose.pos = {p.x, p.y};
		pose.rot += groupItem->info.rot;
		pose.scale = {pose.scale.x * g.contentScale.x, pose.scale.y * g.contentScale.y};
		parent = groupItem->parent;
	}
	return pose;
}

// Reverses canvasPose for the group that groupItem shows; with a null groupItem the pose is stored
// as it is. It writes the fields directly, without signalling or refitting, so that is left to the
// caller.
void applyPose(vyn_sceneitem_t *item, const Pose &pose, const vyn_sceneitem_t *groupItem)
{
	Pose local = pose;
	if (groupItem) {
		const Pose groupPose = canvasPose(groupItem);
		matrix4 groupDraw, above, full, inverse;
		localDraw(groupItem, groupDraw);
		parentTransform(groupItem, above);
		matrix4_mul(&full, &groupDraw, &above);
		if (matrix4_inv(&inverse, &full)) {
			const vec3 p = point(inverse, pose.pos.x, pose.pos.y);
			local.pos = {p.x, p.y};
		}
		const Geometry g = geometry(groupItem);
		// canvasPose starts from the group's own info.scale, but with bounds set the real factor
		// is contentScale, so one is divided out and the other multiplied in. With scale 1 and a
		// content scale of 0.5 the divisor is 0.5. If it comes out as zero, the canvas scale is
		// kept.
		const float sx =
		    groupPose.scale.x / (groupItem->info.scale.x ? groupItem->info.scale.x : 1.0f) * g.contentScale.x;
		const float sy =
		    groupPose.scale.y / (groupItem->info.scale.y ? groupItem->info.scale.y : 1.0f) * g.contentScale.y;
		local.rot = pose.rot - groupPose.rot;
		local.scale = {sx ? pose.scale.x / sx : pose.scale.x, sy ? pose.scale.y / sy : pose.scale.y};
	}
	item->info.pos = local.pos;
	item->info.rot = local.rot;
	item->info.scale = local.scale;
}

} // namespace scenegraph
