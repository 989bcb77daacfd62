/*
 * Builds scenes and groups and manages which items they hold and in what order. Membership changes
 * mostly pass through addItem and detachItem, which keep the item list, the parent link, the
 * group's back pointer and the active state in step; grouping, ungrouping and reordering relink
 * items by hand and have to keep the same links. Index 0 is the bottom of the stack. The graph
 * lock guards the lists, while signals and releases are queued on an After that outlives the lock.
 * The lock is taken again by code already holding it, so it has to be recursive.
 */
#include "scene-internal.hpp"

#include "util/base.h"

#include <algorithm>
#include <set>

using namespace scenegraph;

namespace {

// Takes the scene as an argument because a removed item no longer has a parent to ask.
void emitItem(vyn_scene_t *scene, const char *signal, vyn_sceneitem_t *item)
{
	emitSource(scene->source, signal, [scene, item](calldata_t *cd) {
		calldata_set_data(cd, "scene", scene);
		calldata_set_data(cd, "item", item);
	});
}

void emitScene(vyn_scene_t *scene, const char *signal)
{
	emitSource(scene->source, signal, [scene](calldata_t *cd) { calldata_set_data(cd, "scene", scene); });
}

int indexOf(const vyn_scene_t *scene, const vyn_sceneitem_t *item)
{
	auto found = std::find(scene->items.begin(), scene->items.end(), item);
	return found == scene->items.end() ? -1 : int(found - scene->items.begin());
}

// Walks a snapshot whose items are held by reference, with the lock released, so the callback may
// add, remove or reorder items. An item removed during the walk is still visited. The callback
// ends the walk by returning false, which does not affect the result: true only means that the
// arguments were usable.
bool enumItems(vyn_scene_t *scene, vyn_scene_enum_cb cb, void *data)
{
	if (!scene || !cb)
		return false;
	std::vector<vyn_sceneitem_t *> items;
	{
		Guard guard(graphLock());
		items = scene->items;
		for (auto *item : items)
			vyn_sceneitem_addref(item);
	}
	for (auto *item : items)
		if (!cb(scene, item, data))
			break;
	for (auto *item : items)
		vyn_sceneitem_release(item);
	return true;
}

// Either branch yields a reference that the caller releases, whether the source is shared or
// copied.
vyn_source_t *duplicateItemSource(vyn_source_t *source, bool isPrivate)
{
	if (source->outputFlags & VYN_SOURCE_DO_NOT_DUPLICATE) {
		vyn_source_addref(source);
		return source;
	}
	return vyn_source_duplicate(source, source->name.c_str(), isPrivate);
}

void copyItemState(vyn_sceneitem_t *to, const vyn_sceneitem_t *from)
{
	// Replaces the id addItem gave out, so an item keeps the same id in the duplicate as in the
	// original.
	to->id = from->id;
	to->visible = from->visible.load();
	to->locked = from->locked;
	to->info = from->info;
	to->crop = from->crop;
	to->scaleFilter = from->scaleFilter;
	to->blendMethod = from->blendMethod;
	to->blendMode = from->blendMode;
	vyn_data_clear(to->privateSettings);
	vyn_data_apply(to->privateSettings, from->privateSettings);
	for (bool show : {true, false}) {
		vyn_source_t *tr = show ? from->showTransition : from->hideTransition;
		if (tr) {
			// Transitions are copied even when the sources themselves are shared, so the two items
			// do not drive one transition. The item takes its own reference, hence the release
			// that follows.
			vyn_source_t *copy = vyn_source_duplicate(tr, tr->name.c_str(), true);
			vyn_sceneitem_set_transition(to, show, copy);
			vyn_source_release(copy);
		}
		vyn_sceneitem_set_transition_duration(to, show, show ? from->showDuration : from->hideDuration);
	}
}

// A group belongs to one item, so the groups of a duplicate are always new groups.
vyn_scene_t *duplicateScene(vyn_scene_t *scene, const char *name, vyn_scene_duplicate_type type, bool asGroup)
{
	// The reference made on creation goes to the caller; the recursive call for groups relies on
	// this, and releases it once addItem has taken its own.
	if (!scene)
		return nullptr;
	const bool isPrivate = type == VYN_SCENE_DUP_PRIVATE_REFS || type == VYN_SCENE_DUP_PRIVATE_COPY;
	const bool copy = type == VYN_SCENE_DUP_COPY || type == VYN_SCENE_DUP_PRIVATE_COPY;
	vyn_source_t *source = createSource(asGroup ? "group" : "scene", name, nullptr, nullptr, isPrivate, nullptr);
	vyn_scene_t *dup = source->scene;
	vyn_data_apply(source->settings, scene->source->settings);
	vyn_data_apply(source->privateSettings, scene->source->privateSettings);
	std::vector<vyn_sceneitem_t *> items;
	{
		// Items are copied out and referenced under the lock, then duplicated without holding it
		// throughout. The group size is carried over because no bounds are computed here.
		Guard guard(graphLock());
		items = scene->items;
		for (auto *item : items)
			vyn_sceneitem_addref(item);
		dup->groupWidth = scene->groupWidth;
		dup->groupHeight = scene->groupHeight;
	}
	{
		After after;
		for (auto *item : items) {
			vyn_source_t *itemSource = item->source;
			vyn_source_t *shown = nullptr;
			if (itemSource->scene && itemSource->scene->isGroup) {
				vyn_scene_t *group =
				    duplicateScene(itemSource->scene, itemSource->name.c_str(), type, true);
				shown = group ? group->source : nullptr;
			} else {
				shown = copy ? duplicateItemSource(itemSource, isPrivate) : itemSource;
				if (!copy)
					vyn_source_addref(shown);
			}
			if (shown) {
				Guard guard(graphLock());
				if (vyn_sceneitem_t *added = addItem(dup, shown, -1, after, false)) {
					copyItemState(added, item);
					// Needed again after addItem, since the copied visibility may differ from that
					// of a fresh item.
					syncItemActive(added, after);
				}
			}
			vyn_source_release(shown);
			after.release(item);
		}
	}
	{
		Guard guard(graphLock());
		// The original's counter can be above every id still present. With ids 1 and 3 and a
		// counter of 7, the next item in the duplicate gets 8, as it would in the original.
		dup->idCounter = std::max(dup->idCounter, scene->idCounter);
	}
	// Announced only once the items are in place, so listeners do not see a half-filled scene.
	publishSource(source);
	return dup;
}

} // namespace

namespace scenegraph {

// The caller owns the reference from creation and releases it through the scene or its source, as
// both share one count. Passing announce as false leaves publishSource to the caller, for use once
// the scene is filled.
vyn_scene_t *createSceneSource(const char *name, bool isPrivate, bool isGroup, const char *uuid, bool announce)
{
	vyn_source_t *source = createSource(isGroup ? "group" : "scene", name, nullptr, nullptr, isPrivate, uuid);
	if (!source)
		return nullptr;
	if (announce)
		publishSource(source);
	return source->scene;
}

// A scene counts as containing itself. Nested scenes are searched as well as groups, and the
// recursion ends only because addItem refuses cycles.
bool sceneContains(vyn_scene_t *scene, vyn_source_t *source)
{
	if (!scene)
		return false;
	if (scene->source == source)
		return true;
	for (auto *item : scene->items)
		if (item->source == source || (item->source->scene && sceneContains(item->source->scene, source)))
			return true;
	return false;
}

vyn_sceneitem_t *addItem(vyn_scene_t *scene, vyn_source_t *source, int position, After &after, bool announce)
{
	Guard guard(graphLock());
	// The test is whether the scene being added already holds the target. If A contains B, adding
	// A to B finds B inside A and is refused with null.
	if (source->scene && sceneContains(source->scene, scene->source)) {
		// The names are copied because the message is written later, when the sources may be gone.
		after([name = source->name, sceneName = scene->source->name] {
			blog(LOG_WARNING, "[standin] adding '%s' to '%s' would make a cycle", name.c_str(),
			     sceneName.c_str());
		});
		return nullptr;
	}
	auto *item = new vyn_sceneitem;
	item->parent = scene;
	item->source = source;
	vyn_source_addref(source);
	item->id = ++scene->idCounter;
	item->privateSettings = vyn_data_create();
	setDefaultTransform(item);
	// A negative or too large position means the top of the stack.
	if (position < 0 || position > int(scene->items.size()))
		position = int(scene->items.size());
	scene->items.insert(scene->items.begin() + position, item);
	// updateGroupBounds and the transform code reach the group's item through this link, so it has
	// to be set as soon as the item is listed.
	if (source->scene && source->scene->isGroup)
		source->scene->groupItem = item;
	syncItemActive(item, after);
	registerItemHotkeys(item, after);
	if (announce)
		after([scene, item] { emitItem(scene, "item_add", item); });
	// The pointer is borrowed: the scene's list holds the item's reference, which detachItem gives
	// back. A caller that keeps the item must add its own.
	return item;
}

void detachItem(vyn_sceneitem_t *item, After &after, bool announce)
{
	Guard guard(graphLock());
	vyn_scene_t *scene = item->parent;
	// An item already detached is left alone, so its list reference cannot be released twice.
	if (!scene)
		return;
	std::erase(scene->items, item);
	item->parent = nullptr;
	item->selected = false;
	syncItemActive(item, after);
	unregisterItemHotkeys(item, after);
	// Cleared only if it still points at this item, since another item may have taken over the
	// group.
	if (item->source->scene && item->source->scene->groupItem == item)
		item->source->scene->groupItem = nullptr;
	// The item stays alive for the signal's slots.
	if (announce)
		after([scene, item] { emitItem(scene, "item_remove", item); });
	after.release(item);
	// The remaining children may span less space, so the group is fitted again after the removal.
	if (scene->isGroup)
		updateGroupBounds(scene, after);
}

} // namespace scenegraph

extern "C" {

vyn_scene_t *vyn_scene_create(const char *name)
{
	return createSceneSource(name, false, false, nullptr, true);
}

vyn_scene_t *vyn_scene_create_private(const char *name)
{
	return createSceneSource(name, true, false, nullptr, true);
}

vyn_scene_t *vyn_scene_duplicate(vyn_scene_t *scene, const char *name, enum vyn_scene_duplicate_type type)
{
	return duplicateScene(scene, name, type, false);
}

vyn_scene_t *vyn_scene_get_ref(vyn_scene_t *scene)
{
	// Null comes back if no reference could be taken, so the result has to be checked even for a
	// non-null scene.
	return scene && vyn_source_get_ref(scene->source) ? scene : nullptr;
}

void vyn_scene_addref(vyn_scene_t *scene)
{
	if (scene)
		vyn_source_addref(scene->source);
}

void vyn_scene_release(vyn_scene_t *scene)
{
	if (scene)
		vyn_source_release(scene->source);
}

vyn_source_t *vyn_scene_get_source(const vyn_scene_t *scene)
{
	return scene ? scene->source : nullptr;
}

// Groups are rejected here and accepted by vyn_group_from_source, so a source with a scene passes
// exactly one of the two.
vyn_scene_t *vyn_scene_from_source(const vyn_source_t *source)
{
	return source && source->scene && !source->scene->isGroup ? source->scene : nullptr;
}

vyn_scene_t *vyn_group_from_source(const vyn_source_t *source)
{
	return source && source->scene && source->scene->isGroup ? source->scene : nullptr;
}

bool vyn_scene_is_group(const vyn_scene_t *scene)
{
	return scene && scene->isGroup;
}

void vyn_scene_enum_items(vyn_scene_t *scene, vyn_scene_enum_cb cb, void *data)
{
	enumItems(scene, cb, data);
}

void vyn_sceneitem_group_enum_items(vyn_sceneitem_t *group, vyn_scene_enum_cb cb, void *data)
{
	if (group && group->source->scene && group->source->scene->isGroup)
		enumItems(group->source->scene, cb, data);
}

// Names need not be unique: the match nearest the bottom wins. No reference is added to the
// result, unlike in vyn_scene_sceneitem_from_source.
vyn_sceneitem_t *vyn_scene_find_source(vyn_scene_t *scene, const char *name)
{
	if (!scene || !name)
		return nullptr;
	Guard guard(graphLock());
	for (auto *item : scene->items)
		if (item->source->name == name)
			return item;
	return nullptr;
}

vyn_sceneitem_t *vyn_scene_find_source_recursive(vyn_scene_t *scene, const char *name)
{
	if (!scene || !name)
		return nullptr;
	Guard guard(graphLock());
	for (auto *item : scene->items) {
		// A group is tested by its own name before its children, and its children before the items
		// above it. Ordinary nested scenes are not entered.
		if (item->source->name == name)
			return item;
		if (item->source->scene && item->source->scene->isGroup)
			if (auto *found = vyn_scene_find_source_recursive(item->source->scene, name))
				return found;
	}
	return nullptr;
}

vyn_sceneitem_t *vyn_scene_find_sceneitem_by_id(vyn_scene_t *scene, int64_t id)
{
	if (!scene)
		return nullptr;
	Guard guard(graphLock());
	for (auto *item : scene->items)
		if (item->id == id)
			return item;
	return nullptr;
}

vyn_sceneitem_t *vyn_scene_sceneitem_from_source(vyn_scene_t *scene, vyn_source_t *source)
{
	if (!scene || !source)
		return nullptr;
	Guard guard(graphLock());
	for (auto *item : scene->items)
		if (item->source == source) {
			// Taken under the lock, so the item cannot vanish between being found and being held.
			// The caller releases it.
			vyn_sceneitem_addref(item);
			return item;
		}
	return nullptr;
}

vyn_sceneitem_t *vyn_scene_get_group(vyn_scene_t *scene, const char *name)
{
	if (!scene || !name)
		return nullptr;
	Guard guard(graphLock());
	for (auto *item : scene->items)
		if (item->source->scene && item->source->scene->isGroup && item->source->name == name)
			return item;
	return nullptr;
}

vyn_sceneitem_t *vyn_scene_add(vyn_scene_t *scene, vyn_source_t *source)
{
	if (!scene || !source)
		return nullptr;
	After after;
	vyn_sceneitem_t *item = addItem(scene, source, -1, after, true);
	if (item && scene->isGroup)
		updateGroupBounds(scene, after);
	return item;
}

vyn_sceneitem_t *vyn_scene_add_group(vyn_scene_t *scene, const char *name)
{
	if (!scene)
		return nullptr;
	vyn_scene_t *group = createSceneSource(name, scene->source->isPrivate, true, nullptr, true);
	After after;
	vyn_sceneitem_t *item = addItem(scene, group->source, -1, after, false);
	// The new item holds the group's source by now, so the reference from creation is no longer
	// needed.
	vyn_source_release(group->source);
	return item;
}

vyn_sceneitem_t *vyn_scene_insert_group(vyn_scene_t *scene, const char *name, vyn_sceneitem_t **items, size_t count)
{
	if (!scene)
		return nullptr;
	vyn_scene_t *group = createSceneSource(name, scene->source->isPrivate, true, nullptr, true);
	After after;
	vyn_sceneitem_t *groupItem = nullptr;
	{
		Guard guard(graphLock());
		std::vector<vyn_sceneitem_t *> moved;
		int top = -1;
		for (size_t i = 0; items && i < count; i++) {
			// Null entries, repeated entries and items from elsewhere are skipped. The children
			// keep the order of the array, not their order in the scene.
			const int index = items[i] ? indexOf(scene, items[i]) : -1;
			if (index < 0 || std::find(moved.begin(), moved.end(), items[i]) != moved.end())
				continue;
			moved.push_back(items[i]);
			top = std::max(top, index);
		}
		// The group takes the place of the topmost moved item, corrected for the moved ones below
		// it. From A B C D E, moving B and D gives top 3 and below 1, so position 2: once both are
		// out, A C E becomes A C group E.
		int below = 0;
		for (auto *item : moved)
			if (indexOf(scene, item) < top)
				below++;
		const int position = top < 0 ? int(scene->items.size()) : top - below;
		for (auto *item : moved)
			std::erase(scene->items, item);
		groupItem = addItem(scene, group->source, position, after, false);
		// The new group sits at the origin with no size, so group space is canvas space.
		for (auto *item : moved) {
			item->parent = group;
			item->selected = false;
			group->items.push_back(item);
			// The children bring their ids along, so the group's counter must be at least as high
			// as the largest of them.
			group->idCounter = std::max(group->idCounter, item->id);
			syncItemActive(item, after);
		}
		// Moves the group item to the corner of the children's bounding box and shifts the
		// children to match, so nothing appears to move.
		updateGroupBounds(group, after);
	}
	vyn_source_release(group->source);
	after([scene, groupItem] { emitItem(scene, "item_add", groupItem); });
	return groupItem;
}

void vyn_sceneitem_group_ungroup(vyn_sceneitem_t *groupItem)
{
	if (!groupItem || !groupItem->parent || !groupItem->source->scene || !groupItem->source->scene->isGroup)
		return;
	After after;
	vyn_scene_t *scene = groupItem->parent;
	vyn_source_t *groupSource = groupItem->source;
	{
		Guard guard(graphLock());
		vyn_scene_t *group = groupSource->scene;
		int position = indexOf(scene, groupItem);
		std::vector<vyn_sceneitem_t *> children = group->items;
		std::vector<Pose> poses;
		// Poses are taken before anything is unlinked, because canvasPose climbs through the
		// parent links cut below.
		for (auto *child : children)
			poses.push_back(canvasPose(child));
		group->items.clear();
		std::erase(scene->items, groupItem);
		groupItem->parent = nullptr;
		group->groupItem = nullptr;
		syncItemActive(groupItem, after);
		unregisterItemHotkeys(groupItem, after);
		for (size_t i = 0; i < children.size(); i++) {
			vyn_sceneitem_t *child = children[i];
			child->parent = scene;
			// If the scene is itself a group, the canvas pose is converted back into that group's
			// space.
			applyPose(child, poses[i], scene->isGroup ? scene->groupItem : nullptr);
			// Ids stay unique within the scene the children join.
			if (std::any_of(scene->items.begin(), scene->items.end(),
					[child](auto *other) { return other->id == child->id; }))
				child->id = ++scene->idCounter;
			scene->idCounter = std::max(scene->idCounter, child->id);
			// The children fill the gap in their old order: A, group, D with children x and y
			// becomes A x y D.
			scene->items.insert(scene->items.begin() + position + int(i), child);
			syncItemActive(child, after);
		}
		after.release(groupItem);
	}
	// Runs outside the lock. The group source is still alive here because the group item's release
	// is queued on after, which lasts until the function returns.
	vyn_source_remove(groupSource);
	emitScene(scene, "refresh");
}

bool vyn_sceneitem_is_group(vyn_sceneitem_t *item)
{
	return item && item->source->scene && item->source->scene->isGroup;
}

vyn_scene_t *vyn_sceneitem_group_get_scene(const vyn_sceneitem_t *group)
{
	return group && group->source->scene && group->source->scene->isGroup ? group->source->scene : nullptr;
}

// Looks through the groups directly in this scene for one whose list holds the item. An item lying
// in the scene itself belongs to none and gives null.
vyn_sceneitem_t *vyn_sceneitem_get_group(vyn_scene_t *scene, vyn_sceneitem_t *item)
{
	if (!scene || !item)
		return nullptr;
	Guard guard(graphLock());
	for (auto *candidate : scene->items)
		if (candidate->source->scene && candidate->source->scene->isGroup &&
		    indexOf(candidate->source->scene, item) >= 0)
			return candidate;
	return nullptr;
}

void vyn_sceneitem_remove(vyn_sceneitem_t *item)
{
	if (!item)
		return;
	After after;
	vyn_source_t *groupSource = nullptr;
	{
		Guard guard(graphLock());
		if (!item->parent)
			return;
		// Held: the item's release, queued first, may drop the group's last reference.
		if (item->source->scene && item->source->scene->isGroup)
			groupSource = vyn_source_get_ref(item->source);
		detachItem(item, after, true);
	}
	// A group lives in one item: it goes with it.
	if (groupSource)
		after([groupSource] {
			vyn_source_remove(groupSource);
			vyn_source_release(groupSource);
		});
}

void vyn_sceneitems_add(vyn_scene_t *scene, vyn_data_array_t *items)
{
	if (!scene || !items)
		return;
	After after;
	for (size_t i = 0; i < vyn_data_array_count(items); i++) {
		vyn_data_t *data = vyn_data_array_item(items, i);
		vyn_source_t *source = resolveItemSource(data);
		if (source) {
			// A unique_lock, so that it can be unlocked before the source is released below.
			std::unique_lock guard(graphLock());
			if (vyn_sceneitem_t *item = addItem(scene, source, -1, after, true)) {
				// Loading may overwrite the id with a saved one, so the fresh id is kept as a
				// fallback. If addItem gave 4 and the data says 2 while another item already has
				// 2, the item goes back to 4; zero and negative ids are turned down the same way.
				const int64_t id = item->id;
				loadItemState(item, data);
				syncItemActive(item, after);
				const bool taken =
				    std::any_of(scene->items.begin(), scene->items.end(),
						[item](auto *o) { return o != item && o->id == item->id; });
				if (taken || item->id <= 0)
					item->id = id;
				scene->idCounter = std::max(scene->idCounter, item->id);
			}
			guard.unlock();
			vyn_source_release(source);
		}
		vyn_data_release(data);
	}
	// Fitted once after the loop, not per item.
	if (scene->isGroup)
		updateGroupBounds(scene, after);
}

void vyn_scene_prune_sources(vyn_scene_t *scene)
{
	if (!scene)
		return;
	After after;
	Guard guard(graphLock());
	// Collected first, because detachItem erases from the list being walked. Only this scene's own
	// items are checked, not the children of its groups.
	std::vector<vyn_sceneitem_t *> removed;
	for (auto *item : scene->items)
		if (item->source->removed)
			removed.push_back(item);
	for (auto *item : removed)
		detachItem(item, after, true);
}

void vyn_sceneitem_set_order(vyn_sceneitem_t *item, enum vyn_order_movement movement)
{
	if (!item)
		return;
	After after;
	Guard guard(graphLock());
	vyn_scene_t *scene = item->parent;
	if (!scene)
		return;
	auto &items = scene->items;
	// Target is the index in the finished list, so it needs no correction after the erase. Moving
	// A to the top of A B C D gives target 3: the erase leaves B C D, and inserting at 3 gives B C
	// D A.
	const int index = indexOf(scene, item), last = int(items.size()) - 1;
	int target = index;
	switch (movement) {
	case VYN_ORDER_MOVE_UP:
		target = std::min(index + 1, last);
		break;
	case VYN_ORDER_MOVE_DOWN:
		target = std::max(index - 1, 0);
		break;
	case VYN_ORDER_MOVE_TOP:
		target = last;
		break;
	case VYN_ORDER_MOVE_BOTTOM:
		target = 0;
		break;
	}
	// A move that hits the end of the list changes nothing and sends no signal.
	if (target == index)
		return;
	items.erase(items.begin() + index);
	items.insert(items.begin() + target, item);
	after([scene] { emitScene(scene, "reorder"); });
}

int vyn_sceneitem_get_order_position(vyn_sceneitem_t *item)
{
	if (!item || !item->parent)
		return -1;
	Guard guard(graphLock());
	return indexOf(item->parent, item);
}

void vyn_sceneitem_set_order_position(vyn_sceneitem_t *item, int position)
{
	if (!item)
		return;
	After after;
	Guard guard(graphLock());
	vyn_scene_t *scene = item->parent;
	if (!scene)
		return;
	const int index = indexOf(scene, item);
	// Out-of-range positions go to the nearest end: in a list of four, -5 becomes 0 and 99 becomes
	// 3.
	position = std::clamp(position, 0, int(scene->items.size()) - 1);
	if (position == index)
		return;
	scene->items.erase(scene->items.begin() + index);
	scene->items.insert(scene->items.begin() + position, item);
	after([scene] { emitScene(scene, "reorder"); });
}

// Takes the whole layout at once, bottom first, with group naming the group item an entry goes
// into, or null for the scene. Everything is validated before the first change, so false means
// nothing was touched.
bool vyn_scene_reorder_items2(vyn_scene_t *scene, struct vyn_sceneitem_order_info *entries, size_t count)
{
	if (!scene || !entries)
		return false;
	After after;
	Guard guard(graphLock());
	// Every item of the scene and of its groups must appear exactly once.
	std::set<vyn_sceneitem_t *> known;
	for (auto *item : scene->items) {
		known.insert(item);
		if (item->source->scene && item->source->scene->isGroup)
			for (auto *child : item->source->scene->items)
				known.insert(child);
	}
	// A null, unknown or repeated item fails the loop, and a missing one fails the size test after
	// it. A scene with A and a group of x and y needs exactly four entries, the group item
	// included.
	std::set<vyn_sceneitem_t *> seen;
	for (size_t i = 0; i < count; i++) {
		auto &e = entries[i];
		if (!known.count(e.item) || !seen.insert(e.item).second)
			return false;
		// The named group must be listed directly in this scene, and a group cannot be put into
		// another group.
		if (e.group && (!known.count(e.group) || !vyn_sceneitem_is_group(e.group) || e.group->parent != scene ||
				vyn_sceneitem_is_group(e.item)))
			return false;
	}
	if (seen.size() != known.size())
		return false;

	// Recorded for all entries before any parent changes, since canvasPose depends on the parent
	// links.
	std::vector<Pose> poses;
	for (size_t i = 0; i < count; i++)
		poses.push_back(canvasPose(entries[i].item));
	std::vector<vyn_sceneitem_t *> top;
	std::vector<vyn_scene_t *> changedGroups;
	std::vector<std::pair<vyn_scene_t *, std::vector<vyn_sceneitem_t *>>> groups;
	// Starts every group with an empty list, so a group that loses all its children ends up empty
	// instead of keeping its old ones.
	for (auto *item : scene->items)
		if (item->source->scene && item->source->scene->isGroup)
			groups.emplace_back(item->source->scene, std::vector<vyn_sceneitem_t *>{});
	for (size_t i = 0; i < count; i++) {
		auto &e = entries[i];
		if (!e.group) {
			top.push_back(e.item);
			continue;
		}
		for (auto &[group, list] : groups)
			if (group == e.group->source->scene)
				list.push_back(e.item);
	}
	for (size_t i = 0; i < count; i++) {
		auto &e = entries[i];
		vyn_scene_t *target = e.group ? e.group->source->scene : scene;
		// An item that stays with its parent keeps its local transform and only its place in the
		// list may change.
		if (e.item->parent == target)
			continue;
		// Both the group left and the group entered need new bounds. The scene has none, and a
		// group is noted once however many items cross its border.
		for (vyn_scene_t *g : {e.item->parent, target})
			if (g != scene &&
			    std::find(changedGroups.begin(), changedGroups.end(), g) == changedGroups.end())
				changedGroups.push_back(g);
		e.item->parent = target;
		applyPose(e.item, poses[i], e.group);
		if (std::any_of(target->items.begin(), target->items.end(),
				[&](auto *other) { return other != e.item && other->id == e.item->id; }))
			e.item->id = ++target->idCounter;
		target->idCounter = std::max(target->idCounter, e.item->id);
	}
	scene->items = top;
	for (auto &[group, list] : groups)
		group->items = list;
	for (size_t i = 0; i < count; i++)
		syncItemActive(entries[i].item, after);
	// Waits for the new lists, because updateGroupBounds measures the children in group->items.
	for (vyn_scene_t *g : changedGroups)
		updateGroupBounds(g, after);
	after([scene] { emitScene(scene, "reorder"); });
	for (vyn_scene_t *g : changedGroups)
		after([g] { emitScene(g, "reorder"); });
	return true;
}

void vyn_scene_atomic_update(vyn_scene_t *scene, vyn_scene_atomic_update_func func, void *data)
{
	if (!scene || !func)
		return;
	// Keeps the scene, and with it the mutex, alive if func drops the last outside reference. The
	// release comes after the block, so the mutex is unlocked by then.
	vyn_scene_addref(scene);
	{
		// This mutex is separate from the graph lock: it keeps two atomic updates of one scene
		// apart but does not hold off other calls that change the scene.
		std::lock_guard lock(scene->atomicMutex);
		func(data, scene);
	}
	vyn_scene_release(scene);
}
}
