/*
 * Turns sources, scene items and transforms into data objects and back again. Saving walks from a
 * source through its settings, hotkeys and filters, and for a scene also through its items.
 * Loading runs in two stages: the source is created first, while saved items wait in the scene's
 * pendingItems until the sources they show can be found. resolvePending then turns waiting entries
 * into scene items and puts back those it can't resolve yet. The item lists, pendingItems and id
 * counters are shared state under graphLock(), and signals are queued in an After that runs them
 * when it goes out of scope. Transform states are a smaller form that changes existing items and
 * creates none.
 */
#include "scene-internal.hpp"
#include "runtime-internal.hpp"
#include "data-internal.hpp"

#include "util/base.h"

#include <algorithm>
#include <cstring>

using namespace scenegraph;

namespace {

// A saved form made here: its keys are new and each is given once, so they go straight to the
// end of its entries, with room for all of them made at once.
class Record {
public:
	// Nothing here releases data on destruction, so a Record has to end in take(), which hands its
	// one reference to the caller.
	explicit Record(size_t keys) : data(vyn_data_create()) { data->entries.reserve(keys); }

	Record &text(const char *name, const std::string &value) { return put(name, value); }
	Record &integer(const char *name, int64_t value) { return put(name, value); }
	Record &number(const char *name, double value) { return put(name, value); }
	Record &flag(const char *name, bool value) { return put(name, value); }
	// Takes the reference the caller holds.
	Record &object(const char *name, vyn_data_t *obj) { return put(name, vyndata::ObjRef(obj, true)); }
	Record &array(const char *name, vyn_data_array_t *arr) { return put(name, vyndata::ArrRef(arr, true)); }
	vyn_data_t *take() { return data; }

private:
	Record &put(const char *name, vyndata::Value value)
	{
		data->entries.emplace_back(name, std::move(value));
		return *this;
	}

	vyn_data_t *data;
};

vyn_data_t *vec2Data(const vec2 &v)
{
	return Record(2).number("x", v.x).number("y", v.y).take();
}

// Gives up the caller's reference once data has the array, so the array then lives as long as data
// needs it.
void setOwnedArray(vyn_data_t *data, const char *name, vyn_data_array_t *array)
{
	vyn_data_set_array(data, name, array);
	vyn_data_array_release(array);
}

// Tells a stored value from a missing one. The read helpers below rest on it: a missing key leaves
// the field as it was instead of setting it to zero.
bool has(vyn_data_t *data, const char *name)
{
	return vyn_data_has_user_value(data, name);
}

// Reads the two halves independently: {"x": 5} read into (1, 2) gives (5, 2). A missing object
// leaves both as they were.
void readVec2(vyn_data_t *data, const char *name, vec2 &out)
{
	vyn_data_t *obj = vyn_data_get_obj(data, name);
	if (!obj)
		return;
	if (has(obj, "x"))
		out.x = float(vyn_data_get_double(obj, "x"));
	if (has(obj, "y"))
		out.y = float(vyn_data_get_double(obj, "y"));
	vyn_data_release(obj);
}

// T comes from the field, so one body serves fields of different integer types; the 64-bit saved
// number is cast to that type without a range check.
template <typename T> void readInt(vyn_data_t *data, const char *name, T &out)
{
	if (has(data, name))
		out = T(vyn_data_get_int(data, name));
}

void readBool(vyn_data_t *data, const char *name, bool &out)
{
	if (has(data, name))
		out = vyn_data_get_bool(data, name);
}

// A std::atomic<bool> can't bind to the bool & of the overload above, so fields shared with other
// threads, such as an item's visible, need this one.
void readBool(vyn_data_t *data, const char *name, std::atomic<bool> &out)
{
	if (has(data, name))
		out = vyn_data_get_bool(data, name);
}

void readFloat(vyn_data_t *data, const char *name, float &out)
{
	if (has(data, name))
		out = float(vyn_data_get_double(data, name));
}

// The transform's eleven keys, after what the record holds already.
void transformRecord(Record &record, vyn_sceneitem_t *item)
{
	const vyn_transform_info &info = item->info;
	record.object("pos", vec2Data(info.pos))
	    .number("rot", info.rot)
	    .object("scale", vec2Data(info.scale))
	    .integer("align", info.alignment)
	    .integer("bounds_type", info.bounds_type)
	    .integer("bounds_align", info.bounds_alignment)
	    .object("bounds", vec2Data(info.bounds))
	    .integer("crop_left", item->crop.left)
	    .integer("crop_top", item->crop.top)
	    .integer("crop_right", item->crop.right)
	    .integer("crop_bottom", item->crop.bottom);
}

// Must use the same keys as transformRecord. It writes straight into the item and tells nobody, so
// the caller has to deal with the change, as loadState does with transformChanged.
void readTransform(vyn_data_t *data, vyn_sceneitem_t *item)
{
	vyn_transform_info &info = item->info;
	readVec2(data, "pos", info.pos);
	readFloat(data, "rot", info.rot);
	readVec2(data, "scale", info.scale);
	readInt(data, "align", info.alignment);
	readInt(data, "bounds_type", info.bounds_type);
	readInt(data, "bounds_align", info.bounds_alignment);
	readVec2(data, "bounds", info.bounds);
	readInt(data, "crop_left", item->crop.left);
	readInt(data, "crop_top", item->crop.top);
	readInt(data, "crop_right", item->crop.right);
	readInt(data, "crop_bottom", item->crop.bottom);
}

vyn_data_t *saveSettings(vyn_source_t *source)
{
	// Works on a copy, so that "items" and "id_counter" go into the saved form and not into the
	// source's live settings.
	vyn_data_t *settings = copyData(source->settings);
	if (source->scene) {
		// saveItems walks the scene's items and pendingItems, both of which may change unless the
		// lock is held.
		Guard guard(graphLock());
		setOwnedArray(settings, "items", saveItems(source->scene));
		vyn_data_set_int(settings, "id_counter", source->scene->idCounter);
	}
	return settings;
}

bool uuidTaken(const std::string &uuid)
{
	Guard guard(graphLock());
	return liveSources().byUuid(uuid) != nullptr;
}

// Fills fields directly, without signals, which suits a source that has not been published yet.
// Keys that are missing keep the values the source was created with.
void loadSourceState(vyn_source_t *source, vyn_data_t *data)
{
	vyn_data_t *priv = vyn_data_get_obj(data, "private_settings");
	if (priv) {
		vyn_data_apply(source->privateSettings, priv);
		vyn_data_release(priv);
	}
	readFloat(data, "volume", source->volume);
	readFloat(data, "balance", source->balance);
	readBool(data, "muted", source->muted);
	readInt(data, "mixers", source->mixers);
	readInt(data, "sync", source->syncOffset);
	readInt(data, "flags", source->flags);
	readBool(data, "enabled", source->enabled);
	readInt(data, "monitoring_type", source->monitoring);
	readBool(data, "push-to-mute", source->pushToMute);
	readInt(data, "push-to-mute-delay", source->pushToMuteDelay);
	readBool(data, "push-to-talk", source->pushToTalk);
	readInt(data, "push-to-talk-delay", source->pushToTalkDelay);
	readInt(data, "deinterlace_mode", source->deinterlaceMode);
	readInt(data, "deinterlace_field_order", source->deinterlaceFieldOrder);
}

// Creates the source of a saved form without announcing it.
vyn_source_t *createFromSaved(vyn_data_t *data, bool isPrivate)
{
	if (!data)
		return nullptr;
	const char *versioned = vyn_data_get_string(data, "versioned_id");
	// The versioned id wins if its type is registered; otherwise the plain "id" is used. With
	// "versioned_id" "blur_v2" unregistered and "id" "blur", the source is created as "blur". If
	// "id" is empty as well, the versioned id is used after all.
	const char *id = *versioned && findType(versioned) ? versioned : vyn_data_get_string(data, "id");
	if (!*id)
		id = versioned;
	std::string uuid = vyn_data_get_string(data, "uuid");
	const char *name = vyn_data_get_string(data, "name");
	// Lookups by UUID expect one source for each, so loading the same saved form twice must not
	// give two live sources the same UUID.
	if (!uuid.empty() && uuidTaken(uuid)) {
		blog(LOG_WARNING, "[standin] source '%s': UUID %s is already in use, giving it a new one", name,
		     uuid.c_str());
		uuid.clear();
	}
	vyn_data_t *settings = vyn_data_get_obj(data, "settings");
	vyn_data_t *hotkeys = vyn_data_get_obj(data, "hotkeys");
	vyn_source_t *source = createSource(id, name, settings, hotkeys, isPrivate, uuid.c_str());
	vyn_data_release(settings);
	vyn_data_release(hotkeys);
	if (!source)
		return nullptr;
	loadSourceState(source, data);

	vyn_data_array_t *filters = vyn_data_get_array(data, "filters");
	for (size_t i = 0; i < vyn_data_array_count(filters); i++) {
		vyn_data_t *saved = vyn_data_array_item(filters, i);
		// Filters are saved in the same form as sources, so this recurses, and a filter's own
		// filters come back too. They are made private whatever isPrivate says for the parent. A
		// filter that can't be created is skipped and the rest still load.
		if (vyn_source_t *filter = createFromSaved(saved, true)) {
			publishSource(filter);
			After after;
			attachFilter(source, filter, after);
			// The parent's filter list holds its own reference, so the one from creation is
			// dropped here. The After of this block then runs its queued work before the next
			// filter is made.
			vyn_source_release(filter);
		}
		vyn_data_release(saved);
	}
	vyn_data_array_release(filters);
	return source;
}

// Turns waiting saved items into scene items. announce is passed on to addItem: false when a whole
// scene is being replaced, true when a load completes. It may be called again later, since entries
// without a source go back to wait.
void resolvePending(vyn_scene_t *scene, After &after, bool announce)
{
	std::vector<std::pair<int, vyn_data_t *>> pending;
	{
		Guard guard(graphLock());
		// Swapping the list out lets the source lookups below run without this function holding
		// the lock. The references to the saved forms move along with it.
		pending.swap(scene->pendingItems);
	}
	for (auto &[index, data] : pending) {
		vyn_source_t *source = resolveItemSource(data);
		if (!source) {
			Guard guard(graphLock());
			// The entry goes back with its saved position and its reference, which is why data is
			// not released on this path.
			scene->pendingItems.emplace_back(index, data);
			continue;
		}
		{
			Guard guard(graphLock());
			int position = 0;
			// Counts the restored items that were saved below this one. If 0 and 2 are already in
			// place and 1 turns up later, one item has a smaller loadIndex, so 1 goes in at
			// position 1, between them. Items not restored from a save have loadIndex -1 and don't
			// count.
			for (auto *item : scene->items)
				if (item->loadIndex >= 0 && item->loadIndex < index)
					position++;
			// A restored item brings its own id: the counter only follows it.
			const int64_t counter = scene->idCounter;
			if (vyn_sceneitem_t *item = addItem(scene, source, position, after, announce)) {
				const int64_t fresh = item->id;
				loadItemState(item, data);
				// Has to follow loadItemState, because the saved "visible" decides whether the
				// item holds its source active.
				syncItemActive(item, after);
				// A saved form without "id" leaves the id from addItem in place, while one with
				// zero or a negative number overwrites it; this puts the id from addItem back.
				if (item->id <= 0)
					item->id = fresh;
				item->loadIndex = index;
				// Goes back to the counter from before addItem unless the item's id is higher:
				// with a counter of 5, a saved id 3 leaves 5 and a saved id 9 makes it 9.
				scene->idCounter = std::max(counter, item->id);
			}
		}
		vyn_source_release(source);
		vyn_data_release(data);
	}
	if (scene->isGroup) {
		Guard guard(graphLock());
		// Done once after the loop, when the children are in place, as a group's size comes from
		// their boxes.
		measureGroup(scene);
	}
}

// Adds records for the wanted items to out and returns whether there were any. The caller must
// hold graphLock().
bool saveState(vyn_data_array_t *out, vyn_scene_t *scene, bool all)
{
	bool any = false;
	for (auto *item : scene->items) {
		vyn_data_array_t *children = nullptr;
		bool wanted = all || item->selected;
		if (item->source->scene && item->source->scene->isGroup) {
			children = vyn_data_array_create();
			// The recursive call stands first so that || can't skip it. A group that isn't
			// selected is still recorded if a child is, because the child's record needs a parent
			// to sit in.
			wanted = saveState(children, item->source->scene, all) || wanted;
		}
		if (wanted) {
			Record record(13);
			record.integer("id", item->id);
			transformRecord(record, item);
			if (children) {
				// Record::array takes over one reference and the release at the end of the loop
				// drops another, so a second one is needed here.
				vyn_data_array_addref(children);
				record.array("items", children);
			}
			vyn_data_t *saved = record.take();
			vyn_data_array_push_back(out, saved);
			vyn_data_release(saved);
			any = true;
		}
		vyn_data_array_release(children);
	}
	return any;
}

// Finds items by id, so the order of the records doesn't matter and ids the scene no longer has
// are skipped. The caller holds graphLock() and owns the After.
void loadState(vyn_scene_t *scene, vyn_data_array_t *records, After &after)
{
	for (size_t i = 0; i < vyn_data_array_count(records); i++) {
		vyn_data_t *record = vyn_data_array_item(records, i);
		vyn_sceneitem_t *item = vyn_scene_find_sceneitem_by_id(scene, vyn_data_get_int(record, "id"));
		if (item) {
			vyn_data_array_t *children = vyn_data_get_array(record, "items");
			// Children go first, so the group's own saved transform is written last and stands
			// over whatever their changes did to it.
			if (children && item->source->scene)
				loadState(item->source->scene, children, after);
			vyn_data_array_release(children);
			const vyn_transform_info info = item->info;
			const vyn_sceneitem_crop crop = item->crop;
			readTransform(record, item);
			// Compares the state before and after the read, so items whose transform stays the
			// same raise no change.
			if (memcmp(&info, &item->info, sizeof(info)) != 0 ||
			    memcmp(&crop, &item->crop, sizeof(crop)) != 0)
				transformChanged(item, after);
		}
		vyn_data_release(record);
	}
}

} // namespace

namespace scenegraph {

vyn_data_t *copyData(vyn_data_t *data)
{
	vyn_data_t *copy = vyn_data_create();
	vyn_data_apply(copy, data);
	return copy;
}

// Makes room for 22 keys: 5 up to "locked", 11 of the transform and 6 after it. A key added here
// should raise that number. "source_uuid" and "name" are what resolveItemSource later finds the
// source by.
vyn_data_t *saveItem(vyn_sceneitem_t *item)
{
	Record record(22);
	record.text("name", item->source->name)
	    .text("source_uuid", item->source->uuid)
	    .integer("id", item->id)
	    .flag("visible", item->visible)
	    .flag("locked", item->locked);
	transformRecord(record, item);
	record.integer("scale_filter", item->scaleFilter)
	    .integer("blend_method", item->blendMethod)
	    .integer("blend_type", item->blendMode)
	    .object("private_settings", copyData(item->privateSettings))
	    .object("show_transition", vyn_sceneitem_transition_save(item, true))
	    .object("hide_transition", vyn_sceneitem_transition_save(item, false));
	return record.take();
}

// Overwrites the item's id too, so the caller has to check it and keep the scene's idCounter in
// step, as resolvePending does.
void loadItemState(vyn_sceneitem_t *item, vyn_data_t *data)
{
	readInt(data, "id", item->id);
	readBool(data, "visible", item->visible);
	readBool(data, "locked", item->locked);
	readTransform(data, item);
	readInt(data, "scale_filter", item->scaleFilter);
	readInt(data, "blend_method", item->blendMethod);
	readInt(data, "blend_type", item->blendMode);
	if (vyn_data_t *priv = vyn_data_get_obj(data, "private_settings")) {
		// Cleared first so that no older key outlives the load. Without "private_settings" in the
		// saved form, the item keeps what it has.
		vyn_data_clear(item->privateSettings);
		vyn_data_apply(item->privateSettings, priv);
		vyn_data_release(priv);
	}
	for (bool show : {true, false}) {
		vyn_data_t *tr = vyn_data_get_obj(data, show ? "show_transition" : "hide_transition");
		if (tr)
			vyn_sceneitem_transition_load(item, tr, show);
		vyn_data_release(tr);
	}
}

// The caller must hold graphLock() and owns the returned array. Items go in from the bottom-most
// up, and their place in the array is the position replaceItems reads back.
vyn_data_array_t *saveItems(vyn_scene_t *scene)
{
	vyn_data_array_t *array = vyn_data_array_create();
	for (auto *item : scene->items) {
		vyn_data_t *data = saveItem(item);
		vyn_data_array_push_back(array, data);
		vyn_data_release(data);
	}
	// Items still waiting for their sources keep their saved form.
	for (auto &pending : scene->pendingItems)
		vyn_data_array_push_back(array, pending.second);
	return array;
}

// The UUID goes first because it still fits after a rename; the name serves forms without a UUID
// or with one that finds nothing.
vyn_source_t *resolveItemSource(vyn_data_t *data)
{
	const char *uuid = vyn_data_get_string(data, "source_uuid");
	vyn_source_t *source = *uuid ? vyn_get_source_by_uuid(uuid) : nullptr;
	if (!source)
		source = vyn_get_source_by_name(vyn_data_get_string(data, "name"));
	return source;
}

void replaceItems(vyn_scene_t *scene, vyn_data_array_t *items, After &after)
{
	{
		Guard guard(graphLock());
		// Loops over a copy of the list, since detaching takes items out of scene->items.
		for (auto *item : std::vector<vyn_sceneitem_t *>(scene->items))
			detachItem(item, after, false);
		for (auto &pending : scene->pendingItems)
			vyn_data_release(pending.second);
		scene->pendingItems.clear();
		for (size_t i = 0; i < vyn_data_array_count(items); i++)
			scene->pendingItems.emplace_back(int(i), vyn_data_array_item(items, i));
	}
	resolvePending(scene, after, false);
}

// No "items" key leaves the scene's items alone, while an empty array removes them all.
void loadSceneSettings(vyn_scene_t *scene, vyn_data_t *settings, After &after)
{
	vyn_data_array_t *items = vyn_data_get_array(settings, "items");
	const bool counter = has(settings, "id_counter");
	// The items become scene items; a copy of them in the settings would only be thrown away.
	vyndata::applyExcept(scene->source->settings, settings, {"items", "id_counter"});
	// applyExcept keeps the new values out; these two lines also remove any that were in the
	// settings before.
	vyn_data_erase(scene->source->settings, "items");
	vyn_data_erase(scene->source->settings, "id_counter");
	if (items) {
		replaceItems(scene, items, after);
		vyn_data_array_release(items);
		// Queued, so that "refresh" goes out when the caller's After ends, with the new items in
		// place.
		after([scene] {
			emitSource(scene->source, "refresh",
				   [scene](calldata_t *cd) { calldata_set_data(cd, "scene", scene); });
		});
	}
	if (counter) {
		Guard guard(graphLock());
		// Runs after the items are loaded and can only raise the counter: 7 with a saved 12
		// becomes 12, and with a saved 4 stays 7. Ids already given out are thus not given again.
		scene->idCounter = std::max(scene->idCounter, vyn_data_get_int(settings, "id_counter"));
	}
}

vyn_data_t *saveFilter(vyn_source_t *filter)
{
	return Record(6)
	    .text("id", filter->unversionedId)
	    .text("versioned_id", filter->typeId)
	    .text("name", filter->name)
	    .text("uuid", filter->uuid)
	    .object("settings", copyData(filter->settings))
	    .flag("enabled", filter->enabled)
	    .take();
}

} // namespace scenegraph

extern "C" {

vyn_data_t *vyn_save_source(vyn_source_t *source)
{
	if (!source)
		return nullptr;
	// 22 keys: the 20 chained here, then "hotkeys" and "filters" at the end. The objects and
	// arrays passed in are taken over, so they must not be released here.
	Record record(22);
	record.text("id", source->unversionedId)
	    .text("versioned_id", source->typeId)
	    .text("name", source->name)
	    .text("uuid", source->uuid)
	    .object("settings", saveSettings(source))
	    .object("private_settings", copyData(source->privateSettings))
	    .number("volume", source->volume)
	    .number("balance", source->balance)
	    .flag("muted", source->muted)
	    .integer("mixers", source->mixers)
	    .integer("sync", source->syncOffset)
	    .integer("flags", source->flags)
	    .flag("enabled", source->enabled)
	    .integer("monitoring_type", source->monitoring)
	    .flag("push-to-mute", source->pushToMute)
	    .integer("push-to-mute-delay", int64_t(source->pushToMuteDelay))
	    .flag("push-to-talk", source->pushToTalk)
	    .integer("push-to-talk-delay", int64_t(source->pushToTalkDelay))
	    .integer("deinterlace_mode", source->deinterlaceMode)
	    .integer("deinterlace_field_order", source->deinterlaceFieldOrder);
	// Bindings of registered hotkeys as they are now, over those loaded with the source.
	vyn_data_t *hotkeys = source->hotkeys ? copyData(source->hotkeys) : vyn_data_create();
	vyn_data_t *live = standin::saveObjectHotkeys(source);
	// Where both have a binding the live one wins, and loaded bindings whose hotkey isn't
	// registered now are kept.
	vyn_data_apply(hotkeys, live);
	vyn_data_release(live);
	record.object("hotkeys", hotkeys).array("filters", vyn_source_backup_filters(source));
	return record.take();
}

vyn_data_array_t *vyn_save_sources_filtered(vyn_save_source_filter_cb filter, void *data)
{
	vyn_data_array_t *array = vyn_data_array_create();
	// The snapshot holds a reference to each source, so the filter callback runs without the list
	// being locked, and the loop must release them all, saved or not.
	auto sources = snapshotSources([](vyn_source_t *s) { return !s->isPrivate && !s->removed; });
	for (auto *source : sources) {
		if (!filter || filter(data, source)) {
			vyn_data_t *saved = vyn_save_source(source);
			vyn_data_array_push_back(array, saved);
			vyn_data_release(saved);
		}
		vyn_source_release(source);
	}
	return array;
}

vyn_data_array_t *vyn_save_sources(void)
{
	return vyn_save_sources_filtered(nullptr, nullptr);
}

vyn_source_t *vyn_load_source(vyn_data_t *data)
{
	// State and filters are filled in before publishing, so whoever hears of the source finds it
	// complete. A scene's items may still be waiting for vyn_source_load2.
	vyn_source_t *source = createFromSaved(data, false);
	if (source)
		publishSource(source);
	return source;
}

vyn_source_t *vyn_load_private_source(vyn_data_t *data)
{
	vyn_source_t *source = createFromSaved(data, true);
	if (source)
		publishSource(source);
	return source;
}

// Works in three passes: create all the sources, resolve scene items, then call back. A scene may
// thus come before the sources it shows in the array. Entries that can't be created are left out.
void vyn_load_sources(vyn_data_array_t *array, vyn_load_source_cb cb, void *private_data)
{
	std::vector<vyn_source_t *> loaded;
	const size_t count = vyn_data_array_count(array);
	loaded.reserve(count);
	{
		Guard guard(graphLock());
		liveSources().reserve(count);
	}
	for (size_t i = 0; i < count; i++) {
		vyn_data_t *saved = vyn_data_array_item(array, i);
		if (vyn_source_t *source = vyn_load_source(saved))
			loaded.push_back(source);
		vyn_data_release(saved);
	}
	for (auto *source : loaded)
		vyn_source_load2(source);
	for (auto *source : loaded) {
		if (cb)
			cb(private_data, source);
		// Drops the reference from loading, so a callback that wants to keep the source has to
		// take its own.
		vyn_source_release(source);
	}
}

void vyn_source_load(vyn_source_t *source)
{
	vyn_source_load2(source);
}

// Does nothing for sources that aren't scenes or groups. For those, items still waiting are tried
// again and announced.
void vyn_source_load2(vyn_source_t *source)
{
	if (!source || !source->scene)
		return;
	After after;
	resolvePending(source->scene, after, true);
}

// Stores the scene's UUID with the records, so that loading needs nothing but the saved text to
// find the scene. With all_items false, selected items and the groups around them are recorded.
// The caller owns the result.
vyn_data_t *vyn_scene_save_transform_states(vyn_scene_t *scene, bool all_items)
{
	if (!scene)
		return nullptr;
	vyn_data_t *data = vyn_data_create();
	vyn_data_set_string(data, "scene_uuid", scene->source->uuid.c_str());
	vyn_data_array_t *items = vyn_data_array_create();
	{
		Guard guard(graphLock());
		saveState(items, scene, all_items);
	}
	setOwnedArray(data, "items", items);
	return data;
}

void vyn_scene_load_transform_states(const char *state)
{
	if (!state)
		return;
	vyn_data_t *data = vyn_data_create_from_json(state);
	if (!data)
		return;
	vyn_source_t *source = vyn_get_source_by_uuid(vyn_data_get_string(data, "scene_uuid"));
	if (source && source->scene) {
		vyn_data_array_t *items = vyn_data_get_array(data, "items");
		{
			// Declared before the guard so that it is destroyed after it: the lock is let go
			// first, then the queued signals run. The source is released further down, so the
			// scene outlives them.
			After after;
			Guard guard(graphLock());
			loadState(source->scene, items, after);
		}
		vyn_data_array_release(items);
	}
	vyn_source_release(source);
	vyn_data_release(data);
}
}
