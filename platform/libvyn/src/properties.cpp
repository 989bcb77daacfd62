// Readers of property sets.
#include "properties-internal.hpp"
#include "util/base.h"

using namespace vynprops;

// Reads property sets, walks them, runs their callbacks and frees them. Readers check the entry's
// type and any index first, and answer null, zero, false or a default kind when the check fails,
// so callers may ask without testing beforehand. Callbacks are given the outermost set, found by
// climbing from the entry's parent through the owning groups, even when the entry sits deep in a
// nested one. Freeing a set frees its entries, and this destructor carries that on into each
// group's content; for entries without content it deletes null, which does nothing.
vyn_property::~vyn_property()
{
	delete content;
}

namespace {

vyn_property_t *typed(vyn_property_t *p, vyn_property_type type)
{
	return p && p->type == type ? p : nullptr;
}

// The result points into the items vector, so it must not be kept across an added item or a clear.
const ListItem *listItem(vyn_property_t *p, size_t idx)
{
	p = typed(p, VYN_PROPERTY_LIST);
	return p && idx < p->items.size() ? &p->items[idx] : nullptr;
}

// Gives null when the item holds another alternative than T. Nothing is converted: an item added
// as the float 2.5 reads as 0 through the int reader.
template <typename T> const T *itemValue(vyn_property_t *p, size_t idx)
{
	const ListItem *item = listItem(p, idx);
	return item ? std::get_if<T>(&item->value) : nullptr;
}

// Visits entries in list order, a group before its content, so a group's own callback runs ahead
// of those nested in it.
void applyAll(vyn_properties_t *props, vyn_data_t *settings)
{
	for (auto &p : props->list) {
		// The returned flag is dropped here. Entries without a callback simply return false.
		vyn_property_modified(p.get(), settings);
		if (p->content)
			applyAll(p->content, settings);
	}
}

} // namespace

extern "C" {

// Starts a walk that vyn_property_next carries on. An empty set gives null, just as a null one
// does.
vyn_property_t *vyn_properties_first(vyn_properties_t *props)
{
	return props && !props->list.empty() ? props->list.front().get() : nullptr;
}

// Moves the caller's pointer on within one set. It does not enter groups; their content needs a
// walk of its own.
bool vyn_property_next(vyn_property_t **p)
{
	if (!p || !*p)
		return false;
	vyn_properties_t *parent = (*p)->parent;
	// With three entries, the one at index 2 gives next 3, which is not below the size, so the
	// pointer becomes null and the walk ends with false.
	size_t next = (*p)->index + 1;
	*p = next < parent->list.size() ? parent->list[next].get() : nullptr;
	return *p != nullptr;
}

// Finds an entry by name at any depth.
vyn_property_t *vyn_properties_get(vyn_properties_t *props, const char *name)
{
	if (!props || !name)
		return nullptr;
	// The whole level is searched before any group is entered, so an outer entry wins over a
	// nested one of the same name, even if the group comes earlier in the list.
	for (auto &p : props->list)
		if (p->name == name)
			return p.get();
	// Groups are then searched in list order, each to its full depth before the next.
	for (auto &p : props->list)
		if (p->content)
			if (vyn_property_t *found = vyn_properties_get(p->content, name))
				return found;
	return nullptr;
}

uint32_t vyn_properties_get_flags(vyn_properties_t *props)
{
	return props ? props->flags : 0;
}

// Runs every modified callback in the set once against settings, whether or not a value has
// changed.
void vyn_properties_apply_settings(vyn_properties_t *props, vyn_data_t *settings)
{
	if (props)
		applyAll(props, settings);
}

// Frees a set together with everything nested in it. Entry pointers and strings read from it are
// invalid afterwards.
void vyn_properties_destroy(vyn_properties_t *props)
{
	if (!props)
		return;
	// A nested set is freed by its group. Deleting it here would leave the group's content pointer
	// dangling and free the set a second time later.
	if (props->owner) {
		blog(LOG_WARNING, "[standin] vyn_properties_destroy: the set belongs to group '%s'",
		     props->owner->name.c_str());
		return;
	}
	delete props;
}

// The string belongs to the entry and lasts only as long as it does.
const char *vyn_property_name(vyn_property_t *p)
{
	return p ? p->name.c_str() : nullptr;
}

const char *vyn_property_description(vyn_property_t *p)
{
	return p ? cstr(p->description) : nullptr;
}

const char *vyn_property_long_description(vyn_property_t *p)
{
	return p ? cstr(p->longDescription) : nullptr;
}

enum vyn_property_type vyn_property_get_type(vyn_property_t *p)
{
	return p ? p->type : VYN_PROPERTY_INVALID;
}

bool vyn_property_enabled(vyn_property_t *p)
{
	return p && p->enabled;
}

// Tells only this entry's own flag; a hidden group around it is not taken into account.
bool vyn_property_visible(vyn_property_t *p)
{
	return p && p->visible;
}

// Returns what the callback returns, or false when there is none to run.
bool vyn_property_modified(vyn_property_t *p, vyn_data_t *settings)
{
	if (!p || !p->modified)
		return false;
	// For an entry in a group inside set A, rootOf goes from the group's content to the group's
	// parent and passes A, so the callback can look up entries outside its own group.
	return p->modified(p->modifiedPriv, rootOf(p->parent), p, settings);
}

// The callback gets obj as passed in, and the outermost set as for modified. An entry of another
// type gives false.
bool vyn_property_button_clicked(vyn_property_t *p, void *obj)
{
	p = typed(p, VYN_PROPERTY_BUTTON);
	if (!p || !p->clicked)
		return false;
	return p->clicked(rootOf(p->parent), p, obj);
}

// The subtype field holds a different enum for each property type, so the type check must come
// before the cast.
enum vyn_number_type vyn_property_int_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_INT);
	return p ? static_cast<vyn_number_type>(p->subtype) : VYN_NUMBER_SCROLLER;
}

int vyn_property_int_min(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_INT);
	return p ? p->intMin : 0;
}

int vyn_property_int_max(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_INT);
	return p ? p->intMax : 0;
}

int vyn_property_int_step(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_INT);
	return p ? p->intStep : 0;
}

// Null means either that no suffix was set or that the entry is not an int.
const char *vyn_property_int_suffix(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_INT);
	return p ? cstr(p->suffix) : nullptr;
}

enum vyn_number_type vyn_property_float_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FLOAT);
	return p ? static_cast<vyn_number_type>(p->subtype) : VYN_NUMBER_SCROLLER;
}

double vyn_property_float_min(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FLOAT);
	return p ? p->floatMin : 0.0;
}

double vyn_property_float_max(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FLOAT);
	return p ? p->floatMax : 0.0;
}

double vyn_property_float_step(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FLOAT);
	return p ? p->floatStep : 0.0;
}

const char *vyn_property_float_suffix(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FLOAT);
	return p ? cstr(p->suffix) : nullptr;
}

enum vyn_text_type vyn_property_text_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_TEXT);
	return p ? static_cast<vyn_text_type>(p->subtype) : VYN_TEXT_DEFAULT;
}

bool vyn_property_text_monospace(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_TEXT);
	return p && p->monospace;
}

enum vyn_text_info_type vyn_property_text_info_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_TEXT);
	return p ? static_cast<vyn_text_info_type>(p->infoType) : VYN_TEXT_INFO_NORMAL;
}

// Gives false for an entry that is not text, although a new text entry starts with true.
bool vyn_property_text_info_word_wrap(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_TEXT);
	return p && p->wordWrap;
}

enum vyn_path_type vyn_property_path_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_PATH);
	return p ? static_cast<vyn_path_type>(p->subtype) : VYN_PATH_FILE;
}

const char *vyn_property_path_filter(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_PATH);
	return p ? cstr(p->filter) : nullptr;
}

const char *vyn_property_path_default_path(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_PATH);
	return p ? cstr(p->defaultPath) : nullptr;
}

enum vyn_button_type vyn_property_button_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_BUTTON);
	return p ? static_cast<vyn_button_type>(p->subtype) : VYN_BUTTON_DEFAULT;
}

const char *vyn_property_button_url(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_BUTTON);
	return p ? cstr(p->url) : nullptr;
}

enum vyn_combo_type vyn_property_list_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_LIST);
	return p ? static_cast<vyn_combo_type>(p->subtype) : VYN_COMBO_TYPE_INVALID;
}

enum vyn_combo_format vyn_property_list_format(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_LIST);
	return p ? static_cast<vyn_combo_format>(p->format) : VYN_COMBO_FORMAT_INVALID;
}

// Valid indexes for the item readers run from 0 to one below this count.
size_t vyn_property_list_item_count(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_LIST);
	return p ? p->items.size() : 0;
}

const char *vyn_property_list_item_name(vyn_property_t *p, size_t idx)
{
	const ListItem *item = listItem(p, idx);
	return item ? cstr(item->name) : nullptr;
}

// A result of 0 may be the stored value, a bad index or an item of another kind.
int64_t vyn_property_list_item_int(vyn_property_t *p, size_t idx)
{
	const int64_t *v = itemValue<int64_t>(p, idx);
	return v ? *v : 0;
}

double vyn_property_list_item_float(vyn_property_t *p, size_t idx)
{
	const double *v = itemValue<double>(p, idx);
	return v ? *v : 0.0;
}

// Null covers a string added as null as well as a missing item or one of another kind.
const char *vyn_property_list_item_string(vyn_property_t *p, size_t idx)
{
	const OptText *v = itemValue<OptText>(p, idx);
	return v ? cstr(*v) : nullptr;
}

bool vyn_property_list_item_bool(vyn_property_t *p, size_t idx)
{
	const bool *v = itemValue<bool>(p, idx);
	return v && *v;
}

bool vyn_property_list_item_disabled(vyn_property_t *p, size_t idx)
{
	const ListItem *item = listItem(p, idx);
	return item && item->disabled;
}

enum vyn_editable_list_type vyn_property_editable_list_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_EDITABLE_LIST);
	return p ? static_cast<vyn_editable_list_type>(p->subtype) : VYN_EDITABLE_LIST_TYPE_STRINGS;
}

// Shares its storage with the path filter, but each reader answers only for its own type.
const char *vyn_property_editable_list_filter(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_EDITABLE_LIST);
	return p ? cstr(p->filter) : nullptr;
}

const char *vyn_property_editable_list_default_path(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_EDITABLE_LIST);
	return p ? cstr(p->defaultPath) : nullptr;
}

size_t vyn_property_frame_rate_fps_ranges_count(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FRAME_RATE);
	return p ? p->ranges.size() : 0;
}

// A bad index or type gives 0/0, so check for a zero denominator before dividing.
media_frames_per_second vyn_property_frame_rate_fps_range_min(vyn_property_t *p, size_t idx)
{
	p = typed(p, VYN_PROPERTY_FRAME_RATE);
	return p && idx < p->ranges.size() ? p->ranges[idx].first : media_frames_per_second{0, 0};
}

media_frames_per_second vyn_property_frame_rate_fps_range_max(vyn_property_t *p, size_t idx)
{
	p = typed(p, VYN_PROPERTY_FRAME_RATE);
	return p && idx < p->ranges.size() ? p->ranges[idx].second : media_frames_per_second{0, 0};
}

size_t vyn_property_frame_rate_options_count(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_FRAME_RATE);
	return p ? p->options.size() : 0;
}

const char *vyn_property_frame_rate_option_name(vyn_property_t *p, size_t idx)
{
	p = typed(p, VYN_PROPERTY_FRAME_RATE);
	return p && idx < p->options.size() ? cstr(p->options[idx].name) : nullptr;
}

const char *vyn_property_frame_rate_option_description(vyn_property_t *p, size_t idx)
{
	p = typed(p, VYN_PROPERTY_FRAME_RATE);
	return p && idx < p->options.size() ? cstr(p->options[idx].description) : nullptr;
}

enum vyn_group_type vyn_property_group_type(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_GROUP);
	return p ? static_cast<vyn_group_type>(p->subtype) : VYN_GROUP_NONE;
}

// The set stays owned by the group. It can be read and added to, but vyn_properties_destroy
// refuses it.
vyn_properties_t *vyn_property_group_content(vyn_property_t *p)
{
	p = typed(p, VYN_PROPERTY_GROUP);
	return p ? p->content : nullptr;
}

} // extern "C"
