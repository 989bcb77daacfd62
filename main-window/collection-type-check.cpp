/*
 * Checks that the parts of a scene collection have the expected JSON types before they are used,
 * and sorts out sources whose names are too long. CollectionTypeFaults only reads: it walks
 * sources, groups and their scene items and gathers readable messages in one Faults list.
 * WithoutOverlongNames works on a single source array and returns the entries that can be loaded.
 * Both use the limit kMaxSourceNameBytes.
 */
#include "main-window/collection-type-check.hpp"

#include "shell/vyn-refs.hpp"

#include <util/base.h>
#include <vyn-data.h>

#include <cstring>

namespace {

// Tells a key the file leaves out, which is no fault, from one present with the wrong type.
bool Holds(vyn_data_t *data, const char *key)
{
	return vyn_data_has_user_value(data, key);
}

// Faults are reported by key; a collection with thousands of bad items names only the first ones.
constexpr size_t kMaxFaults = 20;

// Caps the messages but counts the rest: 25 faults give 20 texts and a dropped count of 5,
// reported at the end as "and 5 more".
struct Faults {
	std::vector<std::string> list;
	size_t dropped = 0;

	void add(std::string text)
	{
		if (list.size() < kMaxFaults)
			list.push_back(std::move(text));
		else
			dropped++;
	}
};

// Where is called only for a fault: a sound collection builds no texts per item.
template <typename Where>
bool CheckType(Faults &faults, vyn_data_t *data, const char *key, vyn_data_type type, const char *kind,
	       const Where &where)
{
	// The type first: a sound collection then costs one look a key.
	if (vyn_data_get_type(data, key) == type || !Holds(data, key))
		return true;
	// A wrong type reads, for example, as: item 2 of 'Main': "pos" is not an object.
	faults.add(where() + "\"" + key + "\" is not " + kind);
	return false;
}

std::string NoPlace()
{
	return {};
}

void CheckItems(Faults &faults, vyn_data_array_t *items, const std::string &scene)
{
	const size_t count = vyn_data_array_count(items);
	for (size_t i = 0; i < count; i++) {
		const auto where = [&] { return "item " + std::to_string(i) + " of " + scene + ": "; };
		VYNData item = Adopt(vyn_data_array_item(items, i));
		if (!item) {
			faults.add(where() + "not an object");
			continue;
		}
		// Compared directly instead of through CheckType, which lets a missing key pass: a name is
		// required.
		if (vyn_data_get_type(item, "name") != VYN_DATA_STRING)
			faults.add(where() + "\"name\" is not a text");
		CheckType(faults, item, "visible", VYN_DATA_BOOLEAN, "true or false", where);
		CheckType(faults, item, "pos", VYN_DATA_OBJECT, "an object", where);
		CheckType(faults, item, "scale", VYN_DATA_OBJECT, "an object", where);
		CheckType(faults, item, "items", VYN_DATA_ARRAY, "an array", where);
	}
}

void CheckSources(Faults &faults, vyn_data_t *data, const char *key)
{
	if (!CheckType(faults, data, key, VYN_DATA_ARRAY, "an array", NoPlace))
		return;
	VYNDataArray sources = Adopt(vyn_data_get_array(data, key));
	const size_t count = vyn_data_array_count(sources);
	for (size_t i = 0; i < count; i++) {
		const auto entry = [&] { return std::string(key) + " entry " + std::to_string(i) + ": "; };
		VYNData source = Adopt(vyn_data_array_item(sources, i));
		if (!source) {
			faults.add(entry() + "not an object");
			continue;
		}
		// Without a usable name the checks below are skipped, since their messages identify the
		// source by it.
		if (vyn_data_get_type(source, "name") != VYN_DATA_STRING) {
			faults.add(entry() + "\"name\" is not a text");
			continue;
		}
		// The limit counts bytes, not characters, so a two-byte UTF-8 letter counts twice. A name
		// of exactly the limit passes.
		if (std::strlen(vyn_data_get_string(source, "name")) > kMaxSourceNameBytes) {
			faults.add(entry() + "\"name\" is longer than " + std::to_string(kMaxSourceNameBytes) +
				   " bytes");
			continue;
		}
		const auto where = [&] {
			return std::string(key) + " entry '" + vyn_data_get_string(source, "name") + "': ";
		};
		CheckType(faults, source, "id", VYN_DATA_STRING, "a text", where);
		CheckType(faults, source, "filters", VYN_DATA_ARRAY, "an array", where);
		if (!CheckType(faults, source, "settings", VYN_DATA_OBJECT, "an object", where))
			continue;
		VYNData settings = Adopt(vyn_data_get_obj(source, "settings"));
		// CheckType also accepts a missing key, so settings can still be null here. Such a source
		// has no items to look at.
		if (!settings || !CheckType(faults, settings, "items", VYN_DATA_ARRAY, "an array",
					    [&] { return where() + "settings "; }))
			continue;
		VYNDataArray items = Adopt(vyn_data_get_array(settings, "items"));
		if (items)
			CheckItems(faults, items, "'" + std::string(vyn_data_get_string(source, "name")) + "'");
	}
}

} // namespace

std::vector<std::string> CollectionTypeFaults(vyn_data_t *data)
{
	Faults faults;
	if (!data)
		return {};
	CheckSources(faults, data, "sources");
	CheckSources(faults, data, "groups");
	for (const char *key : {"scene_order", "transitions", "quick_transitions", "saved_projectors"})
		CheckType(faults, data, key, VYN_DATA_ARRAY, "an array", NoPlace);
	if (faults.dropped)
		faults.list.push_back("and " + std::to_string(faults.dropped) + " more");
	// The list is a member, which a plain return would copy, so it is moved out.
	return std::move(faults.list);
}

// The caller owns one reference to the result in either case: a new array when something was left
// out, otherwise the given one with a reference added. Null gives null.
vyn_data_array_t *WithoutOverlongNames(vyn_data_array_t *sources)
{
	if (!sources)
		return nullptr;
	const size_t count = vyn_data_array_count(sources);
	vyn_data_array_t *kept = nullptr;
	for (size_t i = 0; i < count; i++) {
		VYNData source = Adopt(vyn_data_array_item(sources, i));
		const char *name = source ? vyn_data_get_string(source, "name") : nullptr;
		const size_t length = name ? std::strlen(name) : 0;
		if (length > kMaxSourceNameBytes) {
			blog(LOG_WARNING,
			     "Source %zu of the collection not loaded: its name of %zu bytes is longer than %zu", i,
			     length, kMaxSourceNameBytes);
			// The copy is made only at the first overlong name. If entry 3 of 5 is the one,
			// entries 0 to 2 are copied here and entry 4 is appended by the outer loop.
			if (!kept) {
				kept = vyn_data_array_create();
				for (size_t j = 0; j < i; j++) {
					VYNData earlier = Adopt(vyn_data_array_item(sources, j));
					vyn_data_array_push_back(kept, earlier);
				}
			}
			continue;
		}
		if (kept && source)
			vyn_data_array_push_back(kept, source);
	}
	if (kept)
		return kept;
	vyn_data_array_addref(sources);
	return sources;
}
