// Builders of property sets, used by the engine's own types and by tests.
#include "properties-internal.hpp"
#include "util/base.h"

using namespace vynprops;

namespace {

// Creates property sets, appends typed entries to them and adjusts those entries later. The adders
// go through add, which refuses a null set, a null name or a name the set already has, and then
// fill in the fields their type uses. Setters meant for one type pass the entry through typed
// first, so a call on null or on another type does nothing. A set owns its entries and a group
// entry owns its nested set; the links between them, parent, index, content and owner, are made
// here and relied on by the readers.
vyn_property_t *add(vyn_properties_t *props, const char *name, const char *description, vyn_property_type type)
{
	if (!props || !name)
		return nullptr;
	// Names are compared within this one set only. A nested group may reuse a name, and
	// vyn_properties_get then finds the outer entry first.
	for (auto &p : props->list) {
		if (p->name == name) {
			blog(LOG_WARNING, "[standin] vyn_properties: property '%s' already exists", name);
			return nullptr;
		}
	}
	auto p = std::make_unique<vyn_property>();
	p->parent = props;
	// Taken before the push, so it equals the slot the entry is about to get: with two entries
	// present the third gets index 2. vyn_property_next steps from this number.
	p->index = props->list.size();
	p->name = name;
	p->description = optText(description);
	p->type = type;
	props->list.push_back(std::move(p));
	// The pointer stays good when later additions make the vector grow, since only the unique_ptr
	// moves and not the property it holds.
	return props->list.back().get();
}

// Scroller and slider differ only in the subtype stored here. The limits and step are kept as
// given, with no check that min is below max.
vyn_property_t *addInt(vyn_properties_t *props, const char *name, const char *description, int min, int max, int step,
		       vyn_number_type type)
{
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_INT);
	if (p) {
		p->subtype = type;
		p->intMin = min;
		p->intMax = max;
		p->intStep = step;
	}
	return p;
}

vyn_property_t *addFloat(vyn_properties_t *props, const char *name, const char *description, double min, double max,
			 double step, vyn_number_type type)
{
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_FLOAT);
	if (p) {
		p->subtype = type;
		p->floatMin = min;
		p->floatMax = max;
		p->floatStep = step;
	}
	return p;
}

// Returns the new item's index, but 0 also stands for a refused call, so the result alone does not
// tell a failure from the first item. The variant alternative that value holds decides which item
// reader will later return it.
size_t addItem(vyn_property_t *p, const char *name, decltype(ListItem::value) value)
{
	if (!p || p->type != VYN_PROPERTY_LIST)
		return 0;
	p->items.push_back(ListItem{optText(name), std::move(value), false});
	return p->items.size() - 1;
}

// Turns a wrong type into null, so that callers need a single test for both cases.
vyn_property_t *typed(vyn_property_t *p, vyn_property_type type)
{
	return p && p->type == type ? p : nullptr;
}

// Whether set lies inside (or is) the content of props.
bool contains(vyn_properties_t *props, vyn_properties_t *set)
{
	// The set itself counts as inside, which is what stops a group from taking the very set it is
	// being added to.
	if (props == set)
		return true;
	// Goes down through group contents. It ends because add_group refuses any link that would
	// close a loop.
	for (auto &p : props->list)
		if (p->content && contains(p->content, set))
			return true;
	return false;
}

} // namespace

extern "C" {

// The caller owns the new set until vyn_properties_add_group takes it over; otherwise
// vyn_properties_destroy frees it.
vyn_properties_t *vyn_properties_create(void)
{
	return new vyn_properties;
}

void vyn_properties_set_flags(vyn_properties_t *props, uint32_t flags)
{
	if (props)
		props->flags = flags;
}

vyn_property_t *vyn_properties_add_bool(vyn_properties_t *props, const char *name, const char *description)
{
	return add(props, name, description, VYN_PROPERTY_BOOL);
}

vyn_property_t *vyn_properties_add_int(vyn_properties_t *props, const char *name, const char *description, int min,
				       int max, int step)
{
	return addInt(props, name, description, min, max, step, VYN_NUMBER_SCROLLER);
}

vyn_property_t *vyn_properties_add_int_slider(vyn_properties_t *props, const char *name, const char *description,
					      int min, int max, int step)
{
	return addInt(props, name, description, min, max, step, VYN_NUMBER_SLIDER);
}

vyn_property_t *vyn_properties_add_float(vyn_properties_t *props, const char *name, const char *description, double min,
					 double max, double step)
{
	return addFloat(props, name, description, min, max, step, VYN_NUMBER_SCROLLER);
}

vyn_property_t *vyn_properties_add_float_slider(vyn_properties_t *props, const char *name, const char *description,
						double min, double max, double step)
{
	return addFloat(props, name, description, min, max, step, VYN_NUMBER_SLIDER);
}

vyn_property_t *vyn_properties_add_text(vyn_properties_t *props, const char *name, const char *description,
					vyn_text_type type)
{
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_TEXT);
	if (p)
		p->subtype = type;
	return p;
}

// A null filter or default path is stored as absent rather than as an empty string, and the
// readers give null back for it.
vyn_property_t *vyn_properties_add_path(vyn_properties_t *props, const char *name, const char *description,
					vyn_path_type type, const char *filter, const char *default_path)
{
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_PATH);
	if (p) {
		p->subtype = type;
		p->filter = optText(filter);
		p->defaultPath = optText(default_path);
	}
	return p;
}

// The format is only recorded. Item adders do not compare their value's type with it, so the
// caller has to keep the two in step.
vyn_property_t *vyn_properties_add_list(vyn_properties_t *props, const char *name, const char *description,
					vyn_combo_type type, vyn_combo_format format)
{
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_LIST);
	if (p) {
		p->subtype = type;
		p->format = format;
	}
	return p;
}

vyn_property_t *vyn_properties_add_color(vyn_properties_t *props, const char *name, const char *description)
{
	return add(props, name, description, VYN_PROPERTY_COLOR);
}

vyn_property_t *vyn_properties_add_color_alpha(vyn_properties_t *props, const char *name, const char *description)
{
	return add(props, name, description, VYN_PROPERTY_COLOR_ALPHA);
}

// The button's text is stored as its description. A null callback is accepted, and a click then
// reports false.
vyn_property_t *vyn_properties_add_button(vyn_properties_t *props, const char *name, const char *text,
					  vyn_property_clicked_t callback)
{
	vyn_property_t *p = add(props, name, text, VYN_PROPERTY_BUTTON);
	if (p)
		p->clicked = callback;
	return p;
}

vyn_property_t *vyn_properties_add_font(vyn_properties_t *props, const char *name, const char *description)
{
	return add(props, name, description, VYN_PROPERTY_FONT);
}

vyn_property_t *vyn_properties_add_editable_list(vyn_properties_t *props, const char *name, const char *description,
						 vyn_editable_list_type type, const char *filter,
						 const char *default_path)
{
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_EDITABLE_LIST);
	if (p) {
		p->subtype = type;
		p->filter = optText(filter);
		p->defaultPath = optText(default_path);
	}
	return p;
}

vyn_property_t *vyn_properties_add_frame_rate(vyn_properties_t *props, const char *name, const char *description)
{
	return add(props, name, description, VYN_PROPERTY_FRAME_RATE);
}

// On success the new entry owns content, and the caller must no longer destroy it. A null result
// has two meanings for a content that was passed in: a set refused for its place is left as it
// was, while one refused because the entry could not be added has been deleted.
vyn_property_t *vyn_properties_add_group(vyn_properties_t *props, const char *name, const char *description,
					 vyn_group_type type, vyn_properties_t *content)
{
	if (!content)
		return nullptr;
	// A set already inside a group, or one holding props itself, would be owned twice.
	if (content->owner || (props && contains(content, props))) {
		// Example: A has a group holding B. Adding A to B finds B inside A and is refused, as the
		// two would otherwise own each other.
		blog(LOG_WARNING, "[standin] vyn_properties_add_group: '%s' cannot hold that set", name ? name : "");
		return nullptr;
	}
	// Comes after the checks on content, so that a refused set leaves no empty group entry behind
	// in props.
	vyn_property_t *p = add(props, name, description, VYN_PROPERTY_GROUP);
	if (!p) {
		// The name was null or taken, or props was null. The set goes with the failed call, so the
		// caller's pointer is dead from here on.
		delete content;
		return nullptr;
	}
	p->subtype = type;
	// Both directions are needed: content lets the entry's destructor free the set, and owner lets
	// rootOf climb out of it and vyn_properties_destroy refuse it.
	p->content = content;
	content->owner = p;
	return p;
}

size_t vyn_property_list_add_int(vyn_property_t *p, const char *name, int64_t value)
{
	return addItem(p, name, value);
}

size_t vyn_property_list_add_float(vyn_property_t *p, const char *name, double value)
{
	return addItem(p, name, value);
}

// A null value still adds an item, whose string reads back as null.
size_t vyn_property_list_add_string(vyn_property_t *p, const char *name, const char *value)
{
	return addItem(p, name, optText(value));
}

size_t vyn_property_list_add_bool(vyn_property_t *p, const char *name, bool value)
{
	return addItem(p, name, value);
}

// An index past the end is ignored. Items start out not disabled.
void vyn_property_list_item_disable(vyn_property_t *p, size_t idx, bool disabled)
{
	p = typed(p, VYN_PROPERTY_LIST);
	if (p && idx < p->items.size())
		p->items[idx].disabled = disabled;
}

// Later items count from index 0 again, and name or string pointers read from the old items are no
// longer valid.
void vyn_property_list_clear(vyn_property_t *p)
{
	if ((p = typed(p, VYN_PROPERTY_LIST)))
		p->items.clear();
}

// Replaces any earlier callback along with its priv. Priv is only stored and handed back, so it
// must outlive the entry's use of the callback.
void vyn_property_set_modified_callback(vyn_property_t *p, vyn_property_modified_t callback, void *priv)
{
	if (p) {
		p->modified = callback;
		p->modifiedPriv = priv;
	}
}

void vyn_property_set_enabled(vyn_property_t *p, bool enabled)
{
	if (p)
		p->enabled = enabled;
}

void vyn_property_set_visible(vyn_property_t *p, bool visible)
{
	if (p)
		p->visible = visible;
}

// Replaces the stored text, so a pointer got earlier from vyn_property_long_description must not
// be kept across this call. Null removes the text.
void vyn_property_set_long_description(vyn_property_t *p, const char *text)
{
	if (p)
		p->longDescription = optText(text);
}

// Int and float entries share one suffix field, but each has its own setter, and this one ignores
// a float entry.
void vyn_property_int_set_suffix(vyn_property_t *p, const char *suffix)
{
	if ((p = typed(p, VYN_PROPERTY_INT)))
		p->suffix = optText(suffix);
}

void vyn_property_float_set_suffix(vyn_property_t *p, const char *suffix)
{
	if ((p = typed(p, VYN_PROPERTY_FLOAT)))
		p->suffix = optText(suffix);
}

void vyn_property_text_set_monospace(vyn_property_t *p, bool monospace)
{
	if ((p = typed(p, VYN_PROPERTY_TEXT)))
		p->monospace = monospace;
}

void vyn_property_text_set_info_type(vyn_property_t *p, vyn_text_info_type type)
{
	if ((p = typed(p, VYN_PROPERTY_TEXT)))
		p->infoType = type;
}

// Wrapping is on for a new entry, so a call is needed only to turn it off.
void vyn_property_text_set_info_word_wrap(vyn_property_t *p, bool word_wrap)
{
	if ((p = typed(p, VYN_PROPERTY_TEXT)))
		p->wordWrap = word_wrap;
}

void vyn_property_button_set_type(vyn_property_t *p, vyn_button_type type)
{
	if ((p = typed(p, VYN_PROPERTY_BUTTON)))
		p->subtype = type;
}

void vyn_property_button_set_url(vyn_property_t *p, const char *url)
{
	if ((p = typed(p, VYN_PROPERTY_BUTTON)))
		p->url = optText(url);
}

// Ranges keep the order they were added in, and min and max are stored as given without being
// compared.
void vyn_property_frame_rate_fps_range_add(vyn_property_t *p, media_frames_per_second min, media_frames_per_second max)
{
	if ((p = typed(p, VYN_PROPERTY_FRAME_RATE)))
		p->ranges.emplace_back(min, max);
}

// Options are separate from the fps ranges and have their own index, starting at 0.
void vyn_property_frame_rate_option_add(vyn_property_t *p, const char *name, const char *description)
{
	if ((p = typed(p, VYN_PROPERTY_FRAME_RATE)))
		p->options.push_back(FrameRateOption{optText(name), optText(description)});
}

} // extern "C"
