/*
 * Stores the registered source types, the device, window and display lists set by tests, and the
 * drawing record of each source kind, and answers lookups and enumerations over them and over the
 * live sources. Types, lists and sources are guarded by graphLock(), the drawing records by a
 * mutex of their own. Types are shared pointers, so one that is replaced or unregistered lives on
 * for whoever still holds it. Enumerations work on a snapshot of referenced sources, and lookups
 * by name or UUID hand the caller a reference to release.
 */
#include "scene-internal.hpp"
#include "source-kind.hpp"

#include "vyn-engine.h"

#include <map>
#include <set>
#include <unordered_map>

using namespace scenegraph;

namespace {

struct Registry {
	std::vector<std::shared_ptr<SourceType>> types;
	std::map<std::string, std::vector<std::pair<std::string, std::string>>> devices;
	std::vector<std::pair<std::string, std::string>> windows;
	std::vector<std::pair<std::string, std::string>> displays;
	// Tells a list that was set to empty from one that was not set.
	std::set<std::string> setByTest; // keys of the lists above that a test has set
};

Registry &registry()
{
	static Registry r;
	return r;
}

std::string text(const char *value)
{
	return value ? value : "";
}

const SourceType *typeAt(int kind, size_t index)
{
	Guard guard(graphLock());
	// Counts down only on types of the wanted kind, since index-- is skipped when the kind
	// differs. With an input, a filter and an input registered, input index 1 is the third entry.
	for (auto &type : registry().types)
		if (type->def.kind == kind && index-- == 0)
			return type.get();
	return nullptr;
}

using List = std::vector<std::pair<std::string, std::string>>;

List toList(const standin_list_item *items, size_t count)
{
	List list;
	// A null array gives an empty list whatever the count, and null texts in an item become empty
	// strings.
	for (size_t i = 0; items && i < count; i++)
		list.emplace_back(text(items[i].name), text(items[i].value));
	return list;
}

void enumerate(vyn_enum_source_cb cb, void *data, const std::function<bool(vyn_source_t *)> &pred)
{
	if (!cb)
		return;
	// The snapshot holds a reference to each source, so the callback runs without this function
	// holding graphLock(), and a source it releases or removes stays valid until the loop below.
	auto sources = snapshotSources(pred);
	size_t i = 0;
	for (; i < sources.size(); i++) {
		if (!cb(data, sources[i]))
			break;
	}
	// Runs over the whole snapshot, also when the callback stopped early, because the entries not
	// visited hold references too.
	for (auto *source : sources)
		vyn_source_release(source);
}

vyn_properties_t *buildProperties(const SourceType *type, vyn_data_t *settings)
{
	return type && type->def.get_properties ? type->def.get_properties(type->def.type_data, settings) : nullptr;
}

} // namespace

namespace scenegraph {

namespace {

std::mutex kindsMutex;
std::unordered_map<std::string, const SourceKind *> &kinds()
{
	// Built on first use, so a kind can register itself during static initialisation, whatever the
	// order of the files.
	static std::unordered_map<std::string, const SourceKind *> map;
	return map;
}

} // namespace

void registerSourceKind(const SourceKind &kind)
{
	std::lock_guard lock(kindsMutex);
	// Keeps the address, not a copy. A second record with the same id takes the place of the
	// first.
	kinds()[kind.unversionedId] = &kind;
}

const SourceKind *findSourceKind(const std::string &unversionedId)
{
	std::lock_guard lock(kindsMutex);
	auto it = kinds().find(unversionedId);
	return it == kinds().end() ? nullptr : it->second;
}

// An exact id wins at once; otherwise the highest version with that unversioned id is taken. With
// versions 1, 3 and 2 registered the result is 3, and of two equal versions the one registered
// first stays.
std::shared_ptr<const SourceType> findType(const char *id)
{
	if (!id || !*id)
		return nullptr;
	Guard guard(graphLock());
	std::shared_ptr<const SourceType> best;
	for (auto &type : registry().types) {
		if (type->id == id)
			return type;
		if (type->unversionedId == id && (!best || type->def.version > best->def.version))
			best = type;
	}
	return best;
}

// Drops the types alone; the lists set by tests stay, unlike with resetRegistry().
void clearTypes()
{
	Guard guard(graphLock());
	registry().types.clear();
}

void resetRegistry()
{
	Guard guard(graphLock());
	auto &r = registry();
	r.types.clear();
	r.devices.clear();
	r.windows.clear();
	r.displays.clear();
	r.setByTest.clear();
}

// False means no test has set this list, and out is left alone. A list set to empty gives true and
// an empty out.
bool testCaptureList(const std::string &key, std::vector<std::pair<std::string, std::string>> &out)
{
	Guard guard(graphLock());
	auto &r = registry();
	if (!r.setByTest.count(key))
		return false;
	if (key == "window")
		out = r.windows;
	else if (key == "display")
		out = r.displays;
	else
		out = r.devices[key];
	return true;
}

SourceList &liveSources()
{
	// Never destroyed: the destroy thread may still release sources while the process exits.
	static auto *sources = new SourceList;
	return *sources;
}

std::vector<vyn_source_t *> snapshotSources(const std::function<bool(vyn_source_t *)> &pred)
{
	std::vector<vyn_source_t *> out;
	Guard guard(graphLock());
	out.reserve(liveSources().size());
	// pred runs with graphLock() held and before the reference is taken, so rejected sources need
	// no release. Sources whose reference can no longer be had are left out. The caller must
	// release every source returned.
	for (auto *source : liveSources())
		if ((!pred || pred(source)) && tryGetRef(source))
			out.push_back(source);
	return out;
}

void canvasSize(uint32_t &cx, uint32_t &cy)
{
	vyn_video_info info{};
	// A width or height of zero counts as no video, so callers get 1920 by 1080 rather than an
	// empty canvas.
	if (vyn_get_video_info(&info) && info.base_width && info.base_height) {
		cx = info.base_width;
		cy = info.base_height;
		return;
	}
	cx = 1920;
	cy = 1080;
}

} // namespace scenegraph

extern "C" {

void standin_register_source_type(const standin_source_type *def)
{
	if (!def || !def->id || !*def->id)
		return;
	auto type = std::make_shared<SourceType>();
	// Copies the callbacks and type_data as plain pointers, so what type_data points to must
	// outlive the registration. The texts are copied separately below.
	type->def = *def;
	type->id = def->id;
	// A type without an unversioned id, or with an empty one, uses its full id for both.
	type->unversionedId = def->unversioned_id && *def->unversioned_id ? def->unversioned_id : def->id;
	type->displayName = text(def->display_name);
	type->missingKey = text(def->missing_file_key);
	type->missingCondition = text(def->missing_file_condition);
	type->missingListKey = text(def->missing_file_list_key);
	// The copy must not point into the caller's texts.
	type->def.id = type->id.c_str();
	type->def.unversioned_id = type->unversionedId.c_str();
	// Null is kept as null, so vyn_source_get_display_name can tell a missing name from an empty
	// one.
	type->def.display_name = def->display_name ? type->displayName.c_str() : nullptr;
	// The texts are kept in missingKey, missingCondition and missingListKey; code must read those,
	// as these pointers are cleared.
	type->def.missing_file_key = nullptr;
	type->def.missing_file_condition = nullptr;
	type->def.missing_file_list_key = nullptr;

	Guard guard(graphLock());
	auto &types = registry().types;
	for (auto &existing : types)
		if (existing->id == type->id) {
			// Replaced in place, so the type keeps its position in the enumerations.
			existing = type;
			return;
		}
	types.push_back(type);
}

void standin_unregister_source_type(const char *id)
{
	if (!id)
		return;
	Guard guard(graphLock());
	auto &types = registry().types;
	// Compares the full id, so other versions with the same unversioned id stay registered.
	std::erase_if(types, [id](const auto &type) { return type->id == id; });
}

void standin_set_capture_devices(const char *type_id, const standin_list_item *items, size_t count)
{
	Guard guard(graphLock());
	registry().devices[text(type_id)] = toList(items, count);
	// Marked even when the list is empty, so testCaptureList reports that a test has chosen it.
	registry().setByTest.insert(text(type_id));
}

void standin_set_windows(const standin_list_item *items, size_t count)
{
	Guard guard(graphLock());
	registry().windows = toList(items, count);
	registry().setByTest.insert("window");
}

void standin_set_displays(const standin_list_item *items, size_t count)
{
	Guard guard(graphLock());
	registry().displays = toList(items, count);
	registry().setByTest.insert("display");
}

size_t standin_capture_device_count(const char *type_id)
{
	Guard guard(graphLock());
	const std::string key = text(type_id);
	auto &r = registry();
	if (key == "window")
		return r.windows.size();
	if (key == "display")
		return r.displays.size();
	auto found = r.devices.find(key);
	return found == r.devices.end() ? 0 : found->second.size();
}

// The texts returned belong to the registry and last until their list is set again or the registry
// is reset. Either out pointer may be null if the caller does not need it.
bool standin_capture_device_get(const char *type_id, size_t index, const char **name, const char **value)
{
	Guard guard(graphLock());
	const std::string key = text(type_id);
	auto &r = registry();
	const List *list = nullptr;
	if (key == "window")
		list = &r.windows;
	else if (key == "display")
		list = &r.displays;
	else if (auto found = r.devices.find(key); found != r.devices.end())
		list = &found->second;
	if (!list || index >= list->size())
		return false;
	if (name)
		*name = (*list)[index].first.c_str();
	if (value)
		*value = (*list)[index].second.c_str();
	return true;
}

bool vyn_enum_input_types2(size_t index, const char **id, const char **unversioned_id)
{
	const SourceType *type = typeAt(VYN_SOURCE_TYPE_INPUT, index);
	if (!type)
		return false;
	if (id)
		*id = type->id.c_str();
	if (unversioned_id)
		*unversioned_id = type->unversionedId.c_str();
	return true;
}

bool vyn_enum_filter_types(size_t index, const char **id)
{
	const SourceType *type = typeAt(VYN_SOURCE_TYPE_FILTER, index);
	// A null id is allowed: the result then only tells whether the index exists.
	if (type && id)
		*id = type->id.c_str();
	return type != nullptr;
}

bool vyn_enum_transition_types(size_t index, const char **id)
{
	const SourceType *type = typeAt(VYN_SOURCE_TYPE_TRANSITION, index);
	if (type && id)
		*id = type->id.c_str();
	return type != nullptr;
}

const char *vyn_get_latest_input_type_id(const char *unversioned_id)
{
	if (!unversioned_id)
		return nullptr;
	Guard guard(graphLock());
	const SourceType *best = nullptr;
	// Like findType, but limited to inputs and without the shortcut for an exact id: only the
	// unversioned id is compared, and the highest version wins.
	for (auto &type : registry().types)
		if (type->def.kind == VYN_SOURCE_TYPE_INPUT && type->unversionedId == unversioned_id &&
		    (!best || type->def.version > best->def.version))
			best = type.get();
	return best ? best->id.c_str() : nullptr;
}

const char *vyn_source_get_display_name(const char *type_id)
{
	auto type = findType(type_id);
	return type && type->def.display_name ? type->def.display_name : nullptr;
}

uint32_t vyn_get_source_output_flags(const char *type_id)
{
	auto type = findType(type_id);
	return type ? type->def.output_flags : 0;
}

bool vyn_is_source_configurable(const char *type_id)
{
	auto type = findType(type_id);
	return type && type->def.get_properties;
}

enum vyn_icon_type vyn_source_get_icon_type(const char *type_id)
{
	auto type = findType(type_id);
	return type ? type->def.icon_type : VYN_ICON_TYPE_UNKNOWN;
}

vyn_properties_t *vyn_get_source_properties(const char *type_id)
{
	auto type = findType(type_id);
	if (!type || !type->def.get_properties)
		return nullptr;
	// There is no source to take settings from, so the type's defaults fill a temporary set, which
	// is released once the properties are built.
	vyn_data_t *settings = vyn_data_create();
	if (type->def.get_defaults)
		type->def.get_defaults(settings);
	vyn_properties_t *props = buildProperties(type.get(), settings);
	vyn_data_release(settings);
	return props;
}

vyn_properties_t *vyn_source_properties(const vyn_source_t *source)
{
	if (!source || !source->type)
		return nullptr;
	// The set comes out matching the source's settings, as its modified callbacks shape it.
	vyn_properties_t *props = buildProperties(source->type.get(), source->settings);
	if (props)
		vyn_properties_apply_settings(props, source->settings);
	addMediaStatus(props, source);
	return props;
}

void vyn_enum_sources(vyn_enum_source_cb cb, void *data)
{
	enumerate(cb, data, [](vyn_source_t *s) {
		// Groups are listed here along with inputs, while scenes that are not groups, filters and
		// transitions are left out.
		return !s->isPrivate && (s->sourceKind == VYN_SOURCE_TYPE_INPUT || (s->scene && s->scene->isGroup));
	});
}

void vyn_enum_scenes(vyn_enum_source_cb cb, void *data)
{
	// Tests only for a scene, so groups are included here too.
	enumerate(cb, data, [](vyn_source_t *s) { return !s->isPrivate && s->scene; });
}

void vyn_enum_all_sources(vyn_enum_source_cb cb, void *data)
{
	enumerate(cb, data, [](vyn_source_t *s) { return !s->isPrivate; });
}

vyn_source_t *vyn_get_source_by_name(const char *name)
{
	if (!name)
		return nullptr;
	// The lookup and the taking of the reference share one guard, so the source cannot leave the
	// list in between. The caller owns the reference.
	Guard guard(graphLock());
	vyn_source_t *source = liveSources().byName(name);
	return source && tryGetRef(source) ? source : nullptr;
}

vyn_source_t *vyn_get_source_by_uuid(const char *uuid)
{
	if (!uuid)
		return nullptr;
	Guard guard(graphLock());
	vyn_source_t *source = liveSources().byUuid(uuid, [](const vyn_source_t *s) {
		// A source being destroyed is still listed until its last release has run.
		return (!s->isPrivate || s->sourceKind == VYN_SOURCE_TYPE_FILTER) && s->control->strong.load() > 0;
	});
	return source && tryGetRef(source) ? source : nullptr;
}

void vyn_reset_source_uuids(void)
{
	// Held across both steps, so no lookup under the lock sees new UUIDs with the old index.
	Guard guard(graphLock());
	for (auto *source : liveSources())
		source->uuid = newUuid();
	liveSources().reindexUuids();
}
}
