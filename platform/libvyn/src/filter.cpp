/*
 * Keeps the ordered filter list of a source together with each filter's back pointer to its
 * parent. Edits to the list go through attachFilter, detachFilter and moveTo, or one assignment in
 * the restore path, all under the graph lock. Attaching takes a reference for the list and
 * detaching hands it back. Signals and releases that arise under the lock are given to an After
 * owned by the caller, which therefore outlives the Guard. Longer work, such as copying or
 * enumerating, first takes a referenced snapshot under the lock and then runs on that.
 */
#include "scene-internal.hpp"

#include <algorithm>

using namespace scenegraph;

namespace {

void emitFilter(vyn_source_t *parent, const char *signal, vyn_source_t *filter)
{
	emitSource(parent, signal, [filter](calldata_t *cd) { calldata_set_data(cd, "filter", filter); });
}

// Position in list order, or -1 when the filter is not on this parent. It takes no lock itself, so
// callers hold the graph lock.
int indexIn(const vyn_source_t *parent, const vyn_source_t *filter)
{
	auto found = std::find(parent->filters.begin(), parent->filters.end(), filter);
	return found == parent->filters.end() ? -1 : int(found - parent->filters.begin());
}

bool nameOnParent(const vyn_source_t *parent, const std::string &name)
{
	return std::any_of(parent->filters.begin(), parent->filters.end(),
			   [&](const vyn_source_t *f) { return f->name == name; });
}

std::string freeFilterName(const vyn_source_t *parent, const std::string &name)
{
	Guard guard(graphLock());
	if (!nameOnParent(parent, name))
		return name;
	// Numbering starts at 2: with "Blur" and "Blur 2" taken, the result is "Blur 3". The loop ends
	// because the list is finite.
	for (int n = 2;; n++) {
		std::string candidate = name + " " + std::to_string(n);
		if (!nameOnParent(parent, candidate))
			return candidate;
	}
}

bool moveTo(vyn_source_t *parent, vyn_source_t *filter, int target)
{
	Guard guard(graphLock());
	const int index = indexIn(parent, filter);
	if (index < 0)
		return false;
	// The filter was found, so the list has at least one entry and the upper bound cannot drop
	// below 0.
	target = std::clamp(target, 0, int(parent->filters.size()) - 1);
	if (target == index)
		return false;
	// The target is the final position, counted after the removal. Moving A to 2 in [A, B, C]
	// gives [B, C] and then [B, C, A]; the clamp keeps the insert position at or before the end of
	// the shortened list.
	parent->filters.erase(parent->filters.begin() + index);
	parent->filters.insert(parent->filters.begin() + target, filter);
	return true;
}

// Undoes attachFilter. A filter that is not on this parent is left alone, so no signal is sent and
// no reference is given up twice.
void detachFilter(vyn_source_t *parent, vyn_source_t *filter, After &after)
{
	Guard guard(graphLock());
	if (indexIn(parent, filter) < 0)
		return;
	std::erase(parent->filters, filter);
	// Cleared before syncFilterActive, which then sees a filter without a parent.
	filter->filterParent = nullptr;
	syncFilterActive(filter, after);
	after([parent, filter] { emitFilter(parent, "filter_remove", filter); });
	// Gives up the reference that attachFilter took for the list. It is queued behind the signal,
	// which still uses the filter's raw pointer.
	after.release(filter);
}

void copyFilterTo(vyn_source_t *dst, vyn_source_t *filter, After &after)
{
	vyn_source_t *copy = duplicateFilter(filter, freeFilterName(dst, filter->name).c_str());
	if (!copy)
		return;
	attachFilter(dst, copy, after);
	// attachFilter took a reference of its own, so dropping the creation reference leaves the copy
	// to the list.
	vyn_source_release(copy);
}

} // namespace

namespace scenegraph {

void attachFilter(vyn_source_t *parent, vyn_source_t *filter, After &after)
{
	Guard guard(graphLock());
	// A filter has one parent at most. One that is already attached, here or elsewhere, is
	// silently refused, which also lets the restore path call this for filters it kept.
	if (filter->filterParent || indexIn(parent, filter) >= 0)
		return;
	vyn_source_addref(filter);
	filter->filterParent = parent;
	parent->filters.push_back(filter);
	syncFilterActive(filter, after);
	after([parent, filter] { emitFilter(parent, "filter_add", filter); });
}

vyn_source_t *duplicateFilter(vyn_source_t *filter, const char *name)
{
	vyn_source_t *copy = createSource(filter->typeId.c_str(), name, filter->settings, nullptr, true, nullptr);
	if (!copy)
		return nullptr;
	// State that createSource is not given is carried over before publishSource runs, so the copy
	// is published complete.
	copy->enabled = filter->enabled.load();
	vyn_data_apply(copy->privateSettings, filter->privateSettings);
	publishSource(copy);
	return copy;
}

} // namespace scenegraph

extern "C" {

void vyn_source_filter_add(vyn_source_t *source, vyn_source_t *filter)
{
	if (!source || !filter || source == filter)
		return;
	After after;
	attachFilter(source, filter, after);
}

void vyn_source_filter_remove(vyn_source_t *source, vyn_source_t *filter)
{
	if (!source || !filter)
		return;
	After after;
	detachFilter(source, filter, after);
}

void vyn_source_filter_set_order(vyn_source_t *source, vyn_source_t *filter, enum vyn_order_movement movement)
{
	if (!source || !filter)
		return;
	int index;
	int last;
	{
		// The lock is dropped again before the move. moveTo looks the filter up afresh and clamps
		// the target, so an index that has gone stale meanwhile cannot lead outside the list.
		Guard guard(graphLock());
		index = indexIn(source, filter);
		last = int(source->filters.size()) - 1;
	}
	if (index < 0)
		return;
	int target = index;
	switch (movement) {
	case VYN_ORDER_MOVE_UP:
		// Up means towards index 0. At either end the step leaves the range, moveTo clamps it back
		// to the present index, and no signal follows.
		target = index - 1;
		break;
	case VYN_ORDER_MOVE_DOWN:
		target = index + 1;
		break;
	case VYN_ORDER_MOVE_TOP:
		target = 0;
		break;
	case VYN_ORDER_MOVE_BOTTOM:
		target = last;
		break;
	}
	if (moveTo(source, filter, target))
		emitSource(source, "reorder_filters");
}

int vyn_source_filter_get_index(vyn_source_t *source, vyn_source_t *filter)
{
	if (!source || !filter)
		return -1;
	Guard guard(graphLock());
	return indexIn(source, filter);
}

void vyn_source_filter_set_index(vyn_source_t *source, vyn_source_t *filter, size_t index)
{
	// The cap comes before the narrowing to int: a huge size_t could otherwise turn negative and
	// land at the front. Capped at 2^30, it is clamped to the last position.
	if (source && filter && moveTo(source, filter, int(std::min<size_t>(index, 1u << 30))))
		emitSource(source, "reorder_filters");
}

void vyn_source_enum_filters(vyn_source_t *source, vyn_source_enum_proc_t callback, void *param)
{
	if (!source || !callback)
		return;
	// The callbacks run on this snapshot with the lock released, so they may add or remove filters
	// without disturbing the loop. Filters whose reference can no longer be taken are skipped.
	std::vector<vyn_source_t *> filters;
	{
		Guard guard(graphLock());
		for (auto *filter : source->filters)
			if (tryGetRef(filter))
				filters.push_back(filter);
	}
	for (auto *filter : filters)
		callback(source, filter, param);
	for (auto *filter : filters)
		vyn_source_release(filter);
}

size_t vyn_source_filter_count(const vyn_source_t *source)
{
	if (!source)
		return 0;
	Guard guard(graphLock());
	return source->filters.size();
}

// Returns the first exact match in list order with a new reference, which the caller must release.
vyn_source_t *vyn_source_get_filter_by_name(vyn_source_t *source, const char *name)
{
	if (!source || !name)
		return nullptr;
	Guard guard(graphLock());
	for (auto *filter : source->filters)
		if (filter->name == name && tryGetRef(filter))
			return filter;
	return nullptr;
}

// Takes no reference for the caller, unlike the lookup by name.
vyn_source_t *vyn_filter_get_parent(const vyn_source_t *filter)
{
	return filter ? filter->filterParent : nullptr;
}

void vyn_source_copy_filters(vyn_source_t *dst, vyn_source_t *src)
{
	if (!dst || !src || dst == src)
		return;
	std::vector<vyn_source_t *> filters;
	{
		Guard guard(graphLock());
		for (auto *filter : src->filters)
			if (tryGetRef(filter))
				filters.push_back(filter);
	}
	After after;
	for (auto *filter : filters) {
		copyFilterTo(dst, filter, after);
		// The snapshot's reference is handed to the After, not dropped at once.
		after.release(filter);
	}
}

void vyn_source_copy_single_filter(vyn_source_t *dst, vyn_source_t *filter)
{
	if (!dst || !filter)
		return;
	After after;
	copyFilterTo(dst, filter, after);
}

// Entries are stored in list order, which vyn_source_restore_filters brings back. A source without
// filters gives an empty array, a null source gives null.
vyn_data_array_t *vyn_source_backup_filters(vyn_source_t *source)
{
	if (!source)
		return nullptr;
	vyn_data_array_t *array = vyn_data_array_create();
	Guard guard(graphLock());
	for (auto *filter : source->filters) {
		vyn_data_t *saved = saveFilter(filter);
		vyn_data_array_push_back(array, saved);
		vyn_data_release(saved);
	}
	return array;
}

// Makes the list match the backup in four steps: reuse or create the wanted filters, detach the
// rest, attach the new ones, then fix the order. With [A, B] attached and [C, A] saved, A is
// updated in place, C is created and B goes; the list is then [A, C] and is reordered to [C, A].
void vyn_source_restore_filters(vyn_source_t *source, vyn_data_array_t *array)
{
	if (!source || !array)
		return;
	After after;
	std::vector<vyn_source_t *> wanted; // new references
	for (size_t i = 0; i < vyn_data_array_count(array); i++) {
		vyn_data_t *saved = vyn_data_array_item(array, i);
		const std::string uuid = vyn_data_get_string(saved, "uuid");
		vyn_source_t *filter = nullptr;
		{
			Guard guard(graphLock());
			for (auto *existing : source->filters)
				if (existing->uuid == uuid && tryGetRef(existing))
					filter = existing;
		}
		vyn_data_t *settings = vyn_data_get_obj(saved, "settings");
		if (filter) {
			vyn_source_reset_settings(filter, settings);
			vyn_source_set_name(filter, vyn_data_get_string(saved, "name"));
		} else {
			// An empty versioned id falls back to the plain one.
			const char *versioned = vyn_data_get_string(saved, "versioned_id");
			const char *id = *versioned ? versioned : vyn_data_get_string(saved, "id");
			// The saved uuid is passed on, so that a later restore can match this filter instead
			// of creating another.
			filter = createSource(id, vyn_data_get_string(saved, "name"), settings, nullptr, true,
					      uuid.empty() ? nullptr : uuid.c_str());
			if (filter)
				publishSource(filter);
		}
		vyn_data_release(settings);
		if (filter) {
			// A backup without this value leaves the enabled state as it is.
			if (vyn_data_has_user_value(saved, "enabled"))
				vyn_source_set_enabled(filter, vyn_data_get_bool(saved, "enabled"));
			wanted.push_back(filter);
		}
		vyn_data_release(saved);
	}

	// A copy, because detachFilter erases from the list being walked.
	std::vector<vyn_source_t *> current;
	{
		Guard guard(graphLock());
		current = source->filters;
	}
	for (auto *filter : current)
		if (std::find(wanted.begin(), wanted.end(), filter) == wanted.end())
			detachFilter(source, filter, after);
	for (auto *filter : wanted)
		attachFilter(source, filter, after);
	bool reordered = false;
	{
		Guard guard(graphLock());
		// The attached ones are in list order already when only additions happened.
		std::vector<vyn_source_t *> kept;
		for (auto *filter : source->filters)
			if (std::find(wanted.begin(), wanted.end(), filter) != wanted.end())
				kept.push_back(filter);
		if (kept != wanted) {
			source->filters = wanted;
			reordered = true;
		}
	}
	if (reordered)
		after([source] { emitSource(source, "reorder_filters"); });
	// Drops the references gathered above; attached filters stay alive through the list's own.
	for (auto *filter : wanted)
		after.release(filter);
}

vyn_source_t *vyn_source_duplicate(vyn_source_t *source, const char *new_name, bool create_private)
{
	if (!source)
		return nullptr;
	// Such a source is shared: the caller gets the same object with one more reference, and so
	// owes a release as it would for a real copy.
	if (source->outputFlags & VYN_SOURCE_DO_NOT_DUPLICATE) {
		vyn_source_addref(source);
		return source;
	}
	if (source->scene && !source->scene->isGroup) {
		vyn_scene_t *dup = vyn_scene_duplicate(
		    source->scene, new_name, create_private ? VYN_SCENE_DUP_PRIVATE_REFS : VYN_SCENE_DUP_REFS);
		return dup ? dup->source : nullptr;
	}
	vyn_source_t *copy;
	if (source->scene) {
		// A group: the same children in a group of its own.
		vyn_data_t *saved = vyn_save_source(source);
		vyn_data_set_string(saved, "name", new_name ? new_name : source->name.c_str());
		vyn_data_erase(saved, "uuid");
		vyn_data_erase(saved, "filters");
		copy = createSource("group", new_name, nullptr, nullptr, create_private, nullptr);
		vyn_data_t *settings = vyn_data_get_obj(saved, "settings");
		{
			After after;
			loadSceneSettings(copy->scene, settings, after);
		}
		vyn_data_release(settings);
		vyn_data_release(saved);
	} else {
		copy =
		    createSource(source->typeId.c_str(), new_name, source->settings, nullptr, create_private, nullptr);
	}
	if (!copy)
		return nullptr;
	vyn_data_apply(copy->privateSettings, source->privateSettings);
	copy->volume = source->volume;
	copy->balance = source->balance;
	copy->muted = source->muted;
	copy->flags = source->flags;
	copy->mixers = source->mixers;
	copy->syncOffset = source->syncOffset;
	copy->monitoring = source->monitoring;
	copy->enabled = source->enabled.load();
	copy->deinterlaceMode = source->deinterlaceMode;
	copy->deinterlaceFieldOrder = source->deinterlaceFieldOrder;
	{
		std::vector<vyn_source_t *> filters;
		{
			Guard guard(graphLock());
			for (auto *filter : source->filters)
				if (tryGetRef(filter))
					filters.push_back(filter);
		}
		After after;
		for (auto *filter : filters) {
			// The filters keep their names here, without the search for a free one that
			// copyFilterTo makes.
			if (vyn_source_t *dup = duplicateFilter(filter, filter->name.c_str())) {
				attachFilter(copy, dup, after);
				vyn_source_release(dup);
			}
			vyn_source_release(filter);
		}
	}
	// Published last, once settings, mixer state and filters are in place.
	publishSource(copy);
	return copy;
}
}
