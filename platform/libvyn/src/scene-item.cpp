/*
 * Reads and changes one scene item: its transform, crop, visibility, lock, ids and show or hide
 * transitions. Transform setters go through changeTransform, which edits the item under the graph
 * lock and hands it to transformChanged; that queues the signal and refits the enclosing group, or
 * just marks the item pending while updates are deferred. Work queued on an After runs once the
 * lock has been dropped, so signal slots do not run inside it. The C functions accept a null item
 * and answer with a neutral value or do nothing.
 */
#include "scene-internal.hpp"
#include "transition-internal.hpp"

#include "util/base.h"

#include <algorithm>
#include <cmath>

using namespace scenegraph;

namespace {

// The scene is looked up when the signal is sent, not when it was queued, so an item detached in
// the meantime sends nothing. The callback captures by reference, which means emitSource has to
// run it before returning.
void emitItem(vyn_sceneitem_t *item, const char *signal, const std::function<void(calldata_t *)> &extra = {})
{
	vyn_scene_t *scene = item->parent;
	if (!scene)
		return;
	emitSource(scene->source, signal, [&](calldata_t *cd) {
		calldata_set_data(cd, "scene", scene);
		calldata_set_data(cd, "item", item);
		if (extra)
			extra(cd);
	});
}

// Applies a change to the transform and announces it.
template <typename Change> void changeTransform(vyn_sceneitem_t *item, Change change)
{
	if (!item)
		return;
	// Declaration order matters: locals are destroyed in reverse, so the guard unlocks first and
	// the queued signals run afterwards. The change itself runs before this function returns,
	// which is why the setters' lambdas may hold the caller's pointers. The old and new values are
	// not compared, so setting an equal value still signals.
	After after;
	Guard guard(graphLock());
	change(item);
	transformChanged(item, after);
}

// Hands back references to the item's own fields, so a write through them changes the item.
// Nothing is locked here; the caller takes the graph lock before writing.
void transitionFields(vyn_sceneitem_t *item, bool show, vyn_source_t **&tr, uint32_t *&duration)
{
	tr = show ? &item->showTransition : &item->hideTransition;
	duration = show ? &item->showDuration : &item->hideDuration;
}

} // namespace

namespace scenegraph {

void setDefaultTransform(vyn_sceneitem_t *item)
{
	item->info = {};
	// The cleared info has a scale of zero, which would collapse the box to a point, so the scale
	// has to be set to one after the reset.
	item->info.scale = {1.0f, 1.0f};
	item->info.alignment = VYN_ALIGN_TOP | VYN_ALIGN_LEFT;
	item->crop = {};
}

// Called after a change to the item's transform. While deferUpdate is above zero it only records
// that something changed, and vyn_sceneitem_defer_update_end calls it again when the count returns
// to zero. For a child of a group, updateGroupBounds may call back in here for the group's own
// item, so a change travels up through nested groups.
void transformChanged(vyn_sceneitem_t *item, After &after)
{
	if (item->deferUpdate > 0) {
		item->transformPending = true;
		return;
	}
	item->transformPending = false;
	after([item] { emitItem(item, "item_transform"); });
	if (item->parent && item->parent->isGroup)
		updateGroupBounds(item->parent, after);
}

} // namespace scenegraph

extern "C" {

void vyn_sceneitem_addref(vyn_sceneitem_t *item)
{
	if (item)
		item->refs.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub returns the count before the subtraction, so only the caller that sees 1 goes on to
// destroy the item. The source pointer is copied out first because the item is deleted before its
// source is released.
void vyn_sceneitem_release(vyn_sceneitem_t *item)
{
	if (!item || item->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
		return;
	vyn_source_release(item->showTransition);
	vyn_source_release(item->hideTransition);
	vyn_data_release(item->privateSettings);
	vyn_source_t *source = item->source;
	delete item;
	vyn_source_release(source);
}

int64_t vyn_sceneitem_get_id(const vyn_sceneitem_t *item)
{
	return item ? item->id : 0;
}

void vyn_sceneitem_set_id(vyn_sceneitem_t *item, int64_t id)
{
	if (!item)
		return;
	bool taken = false;
	After after;
	{
		Guard guard(graphLock());
		if (item->id != id && item->hotkeyPair != VYN_INVALID_HOTKEY_PAIR_ID) {
			// The keys carry the id in their names.
			unregisterItemHotkeys(item, after);
			registerItemHotkeys(item, after);
		}
		// Raising the counter keeps later ids clear of this one: with the counter at 5, setting id
		// 12 makes the next added item 13. A clash with a sibling is only logged, and the id is
		// applied all the same.
		if (vyn_scene_t *scene = item->parent) {
			taken = std::any_of(scene->items.begin(), scene->items.end(),
					    [&](auto *other) { return other != item && other->id == id; });
			scene->idCounter = std::max(scene->idCounter, id);
		}
		item->id = id;
	}
	if (taken)
		blog(LOG_WARNING, "[standin] scene item id %lld is already in use", static_cast<long long>(id));
}

vyn_scene_t *vyn_sceneitem_get_scene(const vyn_sceneitem_t *item)
{
	return item ? item->parent : nullptr;
}

vyn_source_t *vyn_sceneitem_get_source(const vyn_sceneitem_t *item)
{
	return item ? item->source : nullptr;
}

// Returns true only when the state changed, so selecting an already selected item sends no second
// signal.
bool vyn_sceneitem_select(vyn_sceneitem_t *item, bool select)
{
	if (!item || item->selected == select)
		return false;
	item->selected = select;
	emitItem(item, select ? "item_select" : "item_deselect");
	return true;
}

bool vyn_sceneitem_selected(const vyn_sceneitem_t *item)
{
	return item && item->selected;
}

// The flag and the active state change together under the lock; the transition and the signal
// follow once it is released. An unchanged value returns false before any of that.
bool vyn_sceneitem_set_visible(vyn_sceneitem_t *item, bool visible)
{
	if (!item)
		return false;
	After after;
	{
		Guard guard(graphLock());
		if (item->visible == visible)
			return false;
		item->visible = visible;
		syncItemActive(item, after);
	}
	playItemTransition(item, visible);
	emitItem(item, "item_visible", [visible](calldata_t *cd) { calldata_set_bool(cd, "visible", visible); });
	return true;
}

bool vyn_sceneitem_visible(const vyn_sceneitem_t *item)
{
	return item && item->visible;
}

bool vyn_sceneitem_set_locked(vyn_sceneitem_t *item, bool locked)
{
	if (!item || item->locked == locked)
		return false;
	item->locked = locked;
	emitItem(item, "item_locked", [locked](calldata_t *cd) { calldata_set_bool(cd, "locked", locked); });
	return true;
}

bool vyn_sceneitem_locked(const vyn_sceneitem_t *item)
{
	return item && item->locked;
}

vyn_data_t *vyn_sceneitem_get_private_settings(vyn_sceneitem_t *item)
{
	if (!item)
		return nullptr;
	// The caller receives its own reference and has to release it.
	vyn_data_addref(item->privateSettings);
	return item->privateSettings;
}

void vyn_sceneitem_get_info(const vyn_sceneitem_t *item, struct vyn_transform_info *info)
{
	if (item && info)
		*info = item->info;
}

void vyn_sceneitem_set_info(vyn_sceneitem_t *item, const struct vyn_transform_info *info)
{
	if (info)
		changeTransform(item, [info](vyn_sceneitem_t *i) { i->info = *info; });
}

void vyn_sceneitem_get_crop(const vyn_sceneitem_t *item, struct vyn_sceneitem_crop *crop)
{
	if (item && crop)
		*crop = item->crop;
}

void vyn_sceneitem_set_crop(vyn_sceneitem_t *item, const struct vyn_sceneitem_crop *crop)
{
	if (crop)
		changeTransform(item, [crop](vyn_sceneitem_t *i) { i->crop = *crop; });
}

void vyn_sceneitem_get_pos(const vyn_sceneitem_t *item, struct vec2 *pos)
{
	if (item && pos)
		*pos = item->info.pos;
}

void vyn_sceneitem_set_pos(vyn_sceneitem_t *item, const struct vec2 *pos)
{
	if (pos)
		changeTransform(item, [pos](vyn_sceneitem_t *i) { i->info.pos = *pos; });
}

float vyn_sceneitem_get_rot(const vyn_sceneitem_t *item)
{
	return item ? item->info.rot : 0.0f;
}

void vyn_sceneitem_set_rot(vyn_sceneitem_t *item, float rot)
{
	changeTransform(item, [rot](vyn_sceneitem_t *i) { i->info.rot = rot; });
}

void vyn_sceneitem_get_scale(const vyn_sceneitem_t *item, struct vec2 *scale)
{
	if (item && scale)
		*scale = item->info.scale;
}

void vyn_sceneitem_set_scale(vyn_sceneitem_t *item, const struct vec2 *scale)
{
	if (scale)
		changeTransform(item, [scale](vyn_sceneitem_t *i) { i->info.scale = *scale; });
}

uint32_t vyn_sceneitem_get_alignment(const vyn_sceneitem_t *item)
{
	return item ? item->info.alignment : 0;
}

void vyn_sceneitem_set_alignment(vyn_sceneitem_t *item, uint32_t alignment)
{
	changeTransform(item, [alignment](vyn_sceneitem_t *i) { i->info.alignment = alignment; });
}

enum vyn_bounds_type vyn_sceneitem_get_bounds_type(const vyn_sceneitem_t *item)
{
	return item ? vyn_bounds_type(item->info.bounds_type) : VYN_BOUNDS_NONE;
}

void vyn_sceneitem_set_bounds_type(vyn_sceneitem_t *item, enum vyn_bounds_type type)
{
	changeTransform(item, [type](vyn_sceneitem_t *i) { i->info.bounds_type = type; });
}

uint32_t vyn_sceneitem_get_bounds_alignment(const vyn_sceneitem_t *item)
{
	return item ? item->info.bounds_alignment : 0;
}

void vyn_sceneitem_set_bounds_alignment(vyn_sceneitem_t *item, uint32_t alignment)
{
	changeTransform(item, [alignment](vyn_sceneitem_t *i) { i->info.bounds_alignment = alignment; });
}

void vyn_sceneitem_get_bounds(const vyn_sceneitem_t *item, struct vec2 *bounds)
{
	if (item && bounds)
		*bounds = item->info.bounds;
}

void vyn_sceneitem_set_bounds(vyn_sceneitem_t *item, const struct vec2 *bounds)
{
	if (bounds)
		changeTransform(item, [bounds](vyn_sceneitem_t *i) { i->info.bounds = *bounds; });
}

void vyn_sceneitem_get_box_transform(const vyn_sceneitem_t *item, struct matrix4 *transform)
{
	if (!item || !transform)
		return;
	Guard guard(graphLock());
	boxTransform(item, *transform);
}

void vyn_sceneitem_get_draw_transform(const vyn_sceneitem_t *item, struct matrix4 *transform)
{
	if (!item || !transform)
		return;
	Guard guard(graphLock());
	drawTransform(item, *transform);
}

// Signs are lost along with the rotation. A 200 by 100 box turned by 90 degrees has an x row of
// (0, 200), whose length is still 200, and a mirrored box reports positive sizes too.
void vyn_sceneitem_get_box_scale(const vyn_sceneitem_t *item, struct vec2 *scale)
{
	if (!item || !scale)
		return;
	Guard guard(graphLock());
	matrix4 box;
	boxTransform(item, box);
	// Column lengths of the box matrix: the box size, whatever the rotation.
	scale->x = std::sqrt(box.x.x * box.x.x + box.x.y * box.x.y);
	scale->y = std::sqrt(box.y.x * box.y.x + box.y.y * box.y.y);
}

// The empty change still passes through transformChanged, so the signal and the group refit happen
// as for a real edit, or are held back while updates are deferred.
void vyn_sceneitem_force_update_transform(vyn_sceneitem_t *item)
{
	changeTransform(item, [](vyn_sceneitem_t *) {});
}

// Calls nest. After two begins and three moves, the first end lowers the count to 1 and does
// nothing more; the second reaches 0 and produces a single update for all three moves.
void vyn_sceneitem_defer_update_begin(vyn_sceneitem_t *item)
{
	if (!item)
		return;
	Guard guard(graphLock());
	item->deferUpdate++;
}

void vyn_sceneitem_defer_update_end(vyn_sceneitem_t *item)
{
	if (!item)
		return;
	After after;
	Guard guard(graphLock());
	// An end without a matching begin is ignored, so the count cannot go negative and swallow a
	// later begin.
	if (item->deferUpdate <= 0)
		return;
	if (--item->deferUpdate == 0 && item->transformPending)
		transformChanged(item, after);
}

// Meant for the item that shows a group, not for its children: updateGroupBounds checks this count
// on the group's own item and returns while it is above zero.
void vyn_sceneitem_defer_group_resize_begin(vyn_sceneitem_t *item)
{
	if (!item)
		return;
	Guard guard(graphLock());
	item->deferGroupResize++;
}

void vyn_sceneitem_defer_group_resize_end(vyn_sceneitem_t *item)
{
	if (!item)
		return;
	After after;
	Guard guard(graphLock());
	if (item->deferGroupResize <= 0)
		return;
	// No pending flag is kept, so the bounds are worked out again in any case; updateGroupBounds
	// stops early when nothing has moved or resized.
	if (--item->deferGroupResize == 0 && item->source->scene && item->source->scene->isGroup)
		updateGroupBounds(item->source->scene, after);
}

enum vyn_scale_type vyn_sceneitem_get_scale_filter(vyn_sceneitem_t *item)
{
	return item ? vyn_scale_type(item->scaleFilter) : VYN_SCALE_DISABLE;
}

// The filter has no part in the item's geometry, so no transform update follows. The same goes for
// the blending setters below.
void vyn_sceneitem_set_scale_filter(vyn_sceneitem_t *item, enum vyn_scale_type filter)
{
	if (item)
		item->scaleFilter = filter;
}

enum vyn_blending_method vyn_sceneitem_get_blending_method(vyn_sceneitem_t *item)
{
	return item ? vyn_blending_method(item->blendMethod) : VYN_BLEND_METHOD_DEFAULT;
}

void vyn_sceneitem_set_blending_method(vyn_sceneitem_t *item, enum vyn_blending_method method)
{
	if (item)
		item->blendMethod = method;
}

enum vyn_blending_type vyn_sceneitem_get_blending_mode(vyn_sceneitem_t *item)
{
	return item ? vyn_blending_type(item->blendMode) : VYN_BLEND_NORMAL;
}

void vyn_sceneitem_set_blending_mode(vyn_sceneitem_t *item, enum vyn_blending_type type)
{
	if (item)
		item->blendMode = type;
}

// Returns a borrowed pointer, unlike vyn_sceneitem_get_private_settings.
vyn_source_t *vyn_sceneitem_get_transition(const vyn_sceneitem_t *item, bool show)
{
	if (!item)
		return nullptr;
	return show ? item->showTransition : item->hideTransition;
}

void vyn_sceneitem_set_transition(vyn_sceneitem_t *item, bool show, vyn_source_t *transition)
{
	if (!item)
		return;
	vyn_source_t **field;
	uint32_t *duration;
	transitionFields(item, show, field, duration);
	// The new reference is taken before the old one is dropped, so setting the transition the item
	// already has is harmless: a count of 1 goes to 2 and back to 1 rather than through 0. A null
	// transition clears the field.
	vyn_source_addref(transition);
	vyn_source_t *old;
	{
		Guard guard(graphLock());
		old = *field;
		*field = transition;
	}
	vyn_source_release(old);
}

uint32_t vyn_sceneitem_get_transition_duration(vyn_sceneitem_t *item, bool show)
{
	if (!item)
		return 0;
	return show ? item->showDuration : item->hideDuration;
}

void vyn_sceneitem_set_transition_duration(vyn_sceneitem_t *item, bool show, uint32_t duration_ms)
{
	if (!item)
		return;
	// Values that do not fit an int count as unset, like zero.
	const uint32_t value = int32_t(duration_ms) <= 0 ? 0 : duration_ms;
	(show ? item->showDuration : item->hideDuration) = value;
}

// The result is a new object even for a null item or an unset transition; it is then simply empty.
// The duration is written only together with a transition.
vyn_data_t *vyn_sceneitem_transition_save(vyn_sceneitem_t *item, bool show)
{
	vyn_data_t *data = vyn_data_create();
	if (!item)
		return data;
	vyn_source_t *tr = show ? item->showTransition : item->hideTransition;
	const uint32_t duration = show ? item->showDuration : item->hideDuration;
	if (tr) {
		vyn_data_set_string(data, "id", tr->unversionedId.c_str());
		vyn_data_set_string(data, "versioned_id", tr->typeId.c_str());
		vyn_data_set_string(data, "name", tr->name.c_str());
		vyn_data_set_obj(data, "settings", tr->settings);
	}
	if (tr)
		vyn_data_set_int(data, "duration", duration);
	return data;
}

void vyn_sceneitem_transition_load(vyn_sceneitem_t *item, vyn_data_t *data, bool show)
{
	if (!item)
		return;
	vyn_source_t *tr = nullptr;
	if (data) {
		// The versioned id is preferred, and the plain one is used when it is empty. With neither,
		// tr stays null and the call below clears the item's transition.
		const char *id = vyn_data_get_string(data, "versioned_id");
		if (!*id)
			id = vyn_data_get_string(data, "id");
		if (*id) {
			vyn_data_t *settings = vyn_data_get_obj(data, "settings");
			tr = vyn_source_create_private(id, vyn_data_get_string(data, "name"), settings);
			vyn_data_release(settings);
		}
	}
	vyn_sceneitem_set_transition(item, show, tr);
	// The item took its own reference in vyn_sceneitem_set_transition, so the one from creation is
	// given back here.
	vyn_source_release(tr);
	vyn_sceneitem_set_transition_duration(item, show, data ? uint32_t(vyn_data_get_int(data, "duration")) : 0);
}
}
