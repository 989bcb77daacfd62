/*
 * Keeps named values in reference-counted objects and arrays and offers them through C functions.
 * An entry has up to three values: the user's, a default and an autoselect value. The setters
 * store through setValue, which refuses to put a container inside itself; the getters look up the
 * user value and then the default, or the autoselect value alone, and convert it, giving zero,
 * false or empty text when it does not fit. Objects and arrays returned to a caller carry a
 * reference to be released, while strings stay owned by their entry. The reference counts are
 * atomic, but the entries are not locked here.
 */
#include "data-internal.hpp"
#include "scene-internal.hpp"
#include "util/base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

using namespace vyndata;

namespace {

// A null object or name counts as not found, which spares the functions built on this their own
// checks.
Entry *findEntry(vyn_data_t *data, const char *name)
{
	if (!data || !name)
		return nullptr;
	return data->entries.find(std::string_view(name));
}

// Re-setting a key keeps its place in the order.
Entry &entryFor(vyn_data_t *data, const char *name)
{
	if (Entry *e = findEntry(data, name))
		return *e;
	return data->entries.emplace_back(name, Value{});
}

// An entry stays while one of its three values is left, so erasing a user value does not lose the
// default beneath it.
void dropEmpty(vyn_data_t *data)
{
	data->entries.eraseIf(
	    [](const Entry &e) { return !present(e.user) && !present(e.def()) && !present(e.autoselect()); });
}

// Whether v is, or contains, the object or array at target.
bool reaches(const Value &v, const void *target)
{
	if (auto o = std::get_if<ObjRef>(&v)) {
		if (o->get() == target)
			return true;
		// The walk keeps no record of where it has been: it relies on loops having been refused
		// when earlier values were stored.
		for (const auto &e : o->get()->entries)
			if (reaches(e.user, target) || reaches(e.def(), target))
				return true;
	} else if (auto a = std::get_if<ArrRef>(&v)) {
		if (a->get() == target)
			return true;
		for (const auto &item : a->get()->items)
			if (reaches(item, target))
				return true;
	}
	return false;
}

// Looks at v itself without going into it, which makes it the cheap part of the cycle check.
bool isContainer(const Value &v, const void *target)
{
	if (auto o = std::get_if<ObjRef>(&v))
		return o->get() == target;
	if (auto a = std::get_if<ArrRef>(&v))
		return a->get() == target;
	return false;
}

// A container holding itself would never be freed and never finish serialising. Only a
// container that something besides its caller holds can be inside the value: one held by its
// caller alone is in no other container, so a collection built bottom-up is never walked.
bool makesCycle(const void *container, const std::atomic<long> &refs, const Value &v)
{
	// The direct comparison comes first because it must hold even when the count is 1: an object
	// set into itself has just its caller's reference. Otherwise the walk runs for shared
	// containers. If p holds c, c has two references, so storing p in c walks p, finds c and is
	// refused.
	if (!isContainer(v, container) && (refs.load(std::memory_order_acquire) <= 1 || !reaches(v, container)))
		return false;
	blog(LOG_WARNING, "[standin] vyn_data: refused to store an object or array inside itself");
	return true;
}

enum Slot { User, Default, Auto };

// The user value is in the entry itself, while the other two are in its extras, which are asked
// for just when one of them is written.
Value &slotOf(Entry &e, Slot slot)
{
	return slot == User ? e.user : slot == Default ? e.extras().def : e.extras().autoselect;
}

void setValue(vyn_data_t *data, const char *name, Slot slot, Value v)
{
	if (!data || !name)
		return;
	// Checked before the entry is looked up or made, so a refused value leaves the object
	// unchanged. The reference inside v is dropped when v goes out of scope.
	if (makesCycle(data, data->refs, v))
		return;
	// A new key's entry is made with its value.
	Entry *e = findEntry(data, name);
	if (!e && slot == User)
		data->entries.emplace_back(name, std::move(v));
	else
		slotOf(e ? *e : data->entries.emplace_back(name, Value{}), slot) = std::move(v);
}

// User value, else default.
const Value *effective(vyn_data_t *data, const char *name)
{
	Entry *e = findEntry(data, name);
	if (!e)
		return nullptr;
	// A user value hides the default even when it is of another kind: a user string over a default
	// number makes vyn_data_get_int return 0, not the default.
	if (present(e->user))
		return &e->user;
	if (present(e->def()))
		return &e->def();
	return nullptr;
}

// Does not fall back to the user value or the default.
const Value *autoValue(vyn_data_t *data, const char *name)
{
	Entry *e = findEntry(data, name);
	return e && present(e->autoselect()) ? &e->autoselect() : nullptr;
}

// Never null: a missing value or one of another kind gives "", and numbers are not turned into
// text. Otherwise the pointer goes into the stored string and is good until that value is changed
// or removed.
const char *asString(const Value *v)
{
	if (v)
		if (auto s = std::get_if<std::string>(v))
			return s->c_str();
	return "";
}

int64_t asInt(const Value *v)
{
	if (!v)
		return 0;
	if (auto i = std::get_if<int64_t>(v))
		return *i;
	if (auto d = std::get_if<double>(v)) {
		// Converting NaN, infinity or a double outside the int64_t range is undefined in C++. The
		// limit lies a little under 2^63, about 9.223e18, so what passes can be converted.
		if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18)
			return 0;
		// Cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
		return static_cast<int64_t>(*d);
	}
	if (auto b = std::get_if<bool>(v))
		return *b ? 1 : 0;
	return 0;
}

// Booleans are not converted: true reads as 0.0 here but as 1 through asInt. Integers beyond 2^53
// may be rounded.
double asDouble(const Value *v)
{
	if (!v)
		return 0.0;
	if (auto d = std::get_if<double>(v))
		return *d;
	if (auto i = std::get_if<int64_t>(v))
		return static_cast<double>(*i);
	return 0.0;
}

// Accepts booleans and integers; a stored double reads as false whatever its value.
bool asBool(const Value *v)
{
	if (!v)
		return false;
	if (auto b = std::get_if<bool>(v))
		return *b;
	if (auto i = std::get_if<int64_t>(v))
		return *i != 0;
	return false;
}

// Arrays this long are freed on the destroy thread.
constexpr size_t kDeferredFreeItems = 256;

Value stringValue(const char *value)
{
	// A null pointer is stored as an empty string, so the key still counts as set; setting null
	// does not erase it.
	return std::string(value ? value : "");
}

} // namespace

namespace vyndata {

// Copies nested objects and arrays all the way down, with all three values of each entry, so the
// result shares no container with v.
Value deepCopy(const Value &v)
{
	if (auto o = std::get_if<ObjRef>(&v)) {
		vyn_data_t *copy = vyn_data_create();
		copy->entries.reserve(o->get()->entries.size());
		for (const auto &e : o->get()->entries)
			copy->entries.emplace_back(e.name, deepCopy(e.user), deepCopy(e.def()),
						   deepCopy(e.autoselect()));
		// The second argument makes the reference take over the one from vyn_data_create. Without
		// it a further one would be counted and the copy never freed.
		return ObjRef(copy, true);
	}
	if (auto a = std::get_if<ArrRef>(&v)) {
		vyn_data_array_t *copy = vyn_data_array_create();
		for (const auto &item : a->get()->items)
			copy->items.push_back(deepCopy(item));
		return ArrRef(copy, true);
	}
	return v;
}

// The caller owns the result. Null data gives an empty object, not null.
vyn_data_t *snapshot(vyn_data_t *data)
{
	vyn_data_t *copy = vyn_data_create();
	if (data)
		for (const auto &e : data->entries)
			copy->entries.emplace_back(e.name, deepCopy(e.user), deepCopy(e.def()),
						   deepCopy(e.autoselect()));
	return copy;
}

void applyExcept(vyn_data_t *target, vyn_data_t *source, std::initializer_list<std::string_view> skipped)
{
	// Applying an object to itself would change no value, and stopping here also keeps the loop
	// below from writing to the list it reads.
	if (!target || !source || target == source)
		return;
	// Copied, so later edits of one object do not show up in the other. A fresh copy cannot
	// hold the target, so it needs no cycle check.
	for (const auto &e : source->entries)
		if (present(e.user) && std::find(skipped.begin(), skipped.end(), e.name) == skipped.end())
			entryFor(target, e.name.c_str()).user = deepCopy(e.user);
}

} // namespace vyndata

extern "C" {

vyn_data_t *vyn_data_create(void)
{
	// Starts with one reference, which belongs to the caller.
	return new vyn_data;
}

void vyn_data_addref(vyn_data_t *data)
{
	// Relaxed order is enough because whoever adds a reference already holds one, so the object
	// cannot be freed meanwhile.
	if (data)
		data->refs.fetch_add(1, std::memory_order_relaxed);
}

void vyn_data_release(vyn_data_t *data)
{
	// The thread that takes the count from 1 to 0 deletes. Acquire and release order makes what
	// other threads wrote before giving up their references visible to it.
	if (data && data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete data;
}

void vyn_data_apply(vyn_data_t *target, vyn_data_t *source)
{
	applyExcept(target, source, {});
}

void vyn_data_clear(vyn_data_t *data)
{
	if (!data)
		return;
	// Defaults and autoselect values survive, so afterwards the getters return the defaults.
	for (auto &e : data->entries)
		e.user = Absent{};
	dropEmpty(data);
}

void vyn_data_erase(vyn_data_t *data, const char *name)
{
	// The name may still be found afterwards: with a default left, the getters return that.
	if (Entry *e = findEntry(data, name)) {
		e->user = Absent{};
		dropEmpty(data);
	}
}

bool vyn_data_has_user_value(vyn_data_t *data, const char *name)
{
	// A default does not count, which lets callers tell a choice that was made from one that was
	// merely offered.
	Entry *e = findEntry(data, name);
	return e && present(e->user);
}

bool vyn_data_has_autoselect_value(vyn_data_t *data, const char *name)
{
	return autoValue(data, name) != nullptr;
}

vyn_data_t *vyn_data_get_defaults(vyn_data_t *data)
{
	if (!data)
		return nullptr;
	vyn_data_t *defaults = vyn_data_create();
	// The defaults become user values of the new object, so they are written when it is turned
	// into JSON. Being deep copies, they can be changed without touching data.
	for (const auto &e : data->entries)
		if (present(e.def()))
			defaults->entries.emplace_back(e.name, deepCopy(e.def()));
	return defaults;
}

void vyn_data_set_string(vyn_data_t *data, const char *name, const char *value)
{
	setValue(data, name, User, stringValue(value));
}

void vyn_data_set_int(vyn_data_t *data, const char *name, int64_t value)
{
	setValue(data, name, User, value);
}

void vyn_data_set_double(vyn_data_t *data, const char *name, double value)
{
	setValue(data, name, User, value);
}

void vyn_data_set_bool(vyn_data_t *data, const char *name, bool value)
{
	setValue(data, name, User, value);
}

// The entry takes its own reference and the caller keeps theirs. obj is shared, not copied, so
// later edits to it show up in data. A null obj removes the user value but leaves a default.
void vyn_data_set_obj(vyn_data_t *data, const char *name, vyn_data_t *obj)
{
	if (obj)
		setValue(data, name, User, ObjRef(obj));
	else
		vyn_data_erase(data, name);
}

void vyn_data_set_array(vyn_data_t *data, const char *name, vyn_data_array_t *array)
{
	if (array)
		setValue(data, name, User, ArrRef(array));
	else
		vyn_data_erase(data, name);
}

void vyn_data_set_default_string(vyn_data_t *data, const char *name, const char *value)
{
	setValue(data, name, Default, stringValue(value));
}

void vyn_data_set_default_int(vyn_data_t *data, const char *name, int64_t value)
{
	setValue(data, name, Default, value);
}

void vyn_data_set_default_double(vyn_data_t *data, const char *name, double value)
{
	setValue(data, name, Default, value);
}

void vyn_data_set_default_bool(vyn_data_t *data, const char *name, bool value)
{
	setValue(data, name, Default, value);
}

void vyn_data_set_default_obj(vyn_data_t *data, const char *name, vyn_data_t *obj)
{
	if (obj) {
		setValue(data, name, Default, ObjRef(obj));
	} else if (Entry *e = findEntry(data, name)) {
		// Extras are not created merely to be emptied. The user and autoselect values are kept,
		// and the entry goes when neither is there.
		if (e->extra)
			e->extra->def = Absent{};
		dropEmpty(data);
	}
}

void vyn_data_set_autoselect_string(vyn_data_t *data, const char *name, const char *value)
{
	setValue(data, name, Auto, stringValue(value));
}

void vyn_data_set_autoselect_int(vyn_data_t *data, const char *name, int64_t value)
{
	setValue(data, name, Auto, value);
}

void vyn_data_set_autoselect_double(vyn_data_t *data, const char *name, double value)
{
	setValue(data, name, Auto, value);
}

void vyn_data_set_autoselect_bool(vyn_data_t *data, const char *name, bool value)
{
	setValue(data, name, Auto, value);
}

const char *vyn_data_get_string(vyn_data_t *data, const char *name)
{
	return asString(effective(data, name));
}

int64_t vyn_data_get_int(vyn_data_t *data, const char *name)
{
	return asInt(effective(data, name));
}

double vyn_data_get_double(vyn_data_t *data, const char *name)
{
	return asDouble(effective(data, name));
}

bool vyn_data_get_bool(vyn_data_t *data, const char *name)
{
	return asBool(effective(data, name));
}

vyn_data_t *vyn_data_get_obj(vyn_data_t *data, const char *name)
{
	const Value *v = effective(data, name);
	auto o = v ? std::get_if<ObjRef>(v) : nullptr;
	if (!o)
		return nullptr;
	// The added reference is the caller's to release; it keeps the object alive even if the entry
	// is overwritten meanwhile.
	vyn_data_addref(o->get());
	return o->get();
}

// Integers and doubles are both reported as numbers. A missing name and a stored null both give
// VYN_DATA_NULL, so this cannot tell them apart.
enum vyn_data_type vyn_data_get_type(vyn_data_t *data, const char *name)
{
	const Value *v = effective(data, name);
	if (!v)
		return VYN_DATA_NULL;
	return std::visit(
	    [](const auto &x) {
		    using T = std::decay_t<decltype(x)>;
		    if constexpr (std::is_same_v<T, std::string>)
			    return VYN_DATA_STRING;
		    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>)
			    return VYN_DATA_NUMBER;
		    else if constexpr (std::is_same_v<T, bool>)
			    return VYN_DATA_BOOLEAN;
		    else if constexpr (std::is_same_v<T, ObjRef>)
			    return VYN_DATA_OBJECT;
		    else if constexpr (std::is_same_v<T, ArrRef>)
			    return VYN_DATA_ARRAY;
		    else
			    return VYN_DATA_NULL;
	    },
	    *v);
}

vyn_data_array_t *vyn_data_get_array(vyn_data_t *data, const char *name)
{
	const Value *v = effective(data, name);
	auto a = v ? std::get_if<ArrRef>(v) : nullptr;
	if (!a)
		return nullptr;
	vyn_data_array_addref(a->get());
	return a->get();
}

const char *vyn_data_get_autoselect_string(vyn_data_t *data, const char *name)
{
	return asString(autoValue(data, name));
}

int64_t vyn_data_get_autoselect_int(vyn_data_t *data, const char *name)
{
	return asInt(autoValue(data, name));
}

double vyn_data_get_autoselect_double(vyn_data_t *data, const char *name)
{
	return asDouble(autoValue(data, name));
}

bool vyn_data_get_autoselect_bool(vyn_data_t *data, const char *name)
{
	return asBool(autoValue(data, name));
}

vyn_data_array_t *vyn_data_array_create(void)
{
	return new vyn_data_array;
}

void vyn_data_array_addref(vyn_data_array_t *array)
{
	if (array)
		array->refs.fetch_add(1, std::memory_order_relaxed);
}

void vyn_data_array_release(vyn_data_array_t *array)
{
	// Whoever drops the last reference goes on to free the array; the count is not touched after
	// that.
	if (!array || array->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
		return;
	// Freeing the thousands of objects of a loaded collection would hold up the caller (the UI
	// thread) for a tenth of a second: nothing else can reach them, so the destroy thread does it.
	if (array->items.size() >= kDeferredFreeItems)
		scenegraph::queueDestroy([array] { delete array; });
	else
		delete array;
}

size_t vyn_data_array_count(vyn_data_array_t *array)
{
	return array ? array->items.size() : 0;
}

vyn_data_t *vyn_data_array_item(vyn_data_array_t *array, size_t index)
{
	if (!array || index >= array->items.size())
		return nullptr;
	// An array read from JSON may also hold numbers, strings or nested arrays; those give null
	// here although the index is in range.
	auto o = std::get_if<ObjRef>(&array->items[index]);
	if (!o)
		return nullptr;
	vyn_data_addref(o->get());
	return o->get();
}

// Returns the index of the new item. A null argument or a refused cycle also gives 0, so 0 alone
// does not show that something was stored.
size_t vyn_data_array_push_back(vyn_data_array_t *array, vyn_data_t *obj)
{
	if (!array || !obj)
		return 0;
	// Takes a reference for the array, so the caller still releases their own.
	Value item(std::in_place_type<ObjRef>, obj);
	if (makesCycle(array, array->refs, item))
		return 0;
	array->items.push_back(std::move(item));
	return array->items.size() - 1;
}

} // extern "C"
