/*
 * Describes a settings form as data: the builders append typed properties to a set, and the
 * readers walk that set and pull out what a view needs to draw it. A reader asks each property for
 * its type first, then uses the accessors that belong to that type. The accessors give limits,
 * texts and choices but no current values; those travel beside the set in a vyn_data_t, which the
 * modified callbacks receive. A callback may change the set, after which the view has to walk it
 * again from the first property.
 */
#pragma once

#include "vyn-data.h"

VYN_EXTERN_C_BEGIN

/* An ordered set of properties, each with a name, a type, type-specific data, flags and
 * optional modified and button callbacks. Groups hold a nested set. */
typedef struct vyn_properties vyn_properties_t;
/* Lives in its set and has no destroy call of its own, so a pointer to it must not be used after
   the set is destroyed. */
typedef struct vyn_property vyn_property_t;

#define VYN_PROPERTIES_DEFER_UPDATE (1 << 0)

/* Decides which accessor family fits a property: VYN_PROPERTY_INT goes with vyn_property_int_*,
   VYN_PROPERTY_LIST with vyn_property_list_*. Sliders are not a type of their own; enum
   vyn_number_type tells them apart. */
enum vyn_property_type {
	VYN_PROPERTY_INVALID = 0,
	VYN_PROPERTY_BOOL = 1,
	VYN_PROPERTY_INT = 2,
	VYN_PROPERTY_FLOAT = 3,
	VYN_PROPERTY_TEXT = 4,
	VYN_PROPERTY_PATH = 5,
	VYN_PROPERTY_LIST = 6,
	VYN_PROPERTY_COLOR = 7,
	VYN_PROPERTY_BUTTON = 8,
	VYN_PROPERTY_FONT = 9,
	/* Distinct from VYN_PROPERTY_LIST: it is read through vyn_property_editable_list_*, which
	   gives a kind, a filter and a default path but no items. */
	VYN_PROPERTY_EDITABLE_LIST = 10,
	VYN_PROPERTY_FRAME_RATE = 11,
	VYN_PROPERTY_GROUP = 12,
	/* Not next to VYN_PROPERTY_COLOR (7), so code that handles both must test for both; a range
	   check from 7 to 13 would also catch buttons, fonts and groups. */
	VYN_PROPERTY_COLOR_ALPHA = 13,
};

enum vyn_number_type { VYN_NUMBER_SCROLLER = 0, VYN_NUMBER_SLIDER = 1 };
enum vyn_text_type { VYN_TEXT_DEFAULT = 0, VYN_TEXT_PASSWORD = 1, VYN_TEXT_MULTILINE = 2, VYN_TEXT_INFO = 3 };
/* Adds a severity to texts of type VYN_TEXT_INFO; it is set after creation, as
   vyn_properties_add_text has no parameter for it. */
enum vyn_text_info_type { VYN_TEXT_INFO_NORMAL = 0, VYN_TEXT_INFO_WARNING = 1, VYN_TEXT_INFO_ERROR = 2 };
enum vyn_path_type { VYN_PATH_FILE = 0, VYN_PATH_FILE_SAVE = 1, VYN_PATH_DIRECTORY = 2 };
enum vyn_button_type { VYN_BUTTON_DEFAULT = 0, VYN_BUTTON_URL = 1 };
enum vyn_combo_type {
	VYN_COMBO_TYPE_INVALID = 0,
	VYN_COMBO_TYPE_EDITABLE = 1,
	VYN_COMBO_TYPE_LIST = 2,
	VYN_COMBO_TYPE_RADIO = 3,
};
/* Names the value type of a list's items and so the calls to pair: VYN_COMBO_FORMAT_INT with
   vyn_property_list_add_int and vyn_property_list_item_int, and likewise for the others. */
enum vyn_combo_format {
	VYN_COMBO_FORMAT_INVALID = 0,
	VYN_COMBO_FORMAT_INT = 1,
	VYN_COMBO_FORMAT_FLOAT = 2,
	VYN_COMBO_FORMAT_STRING = 3,
	VYN_COMBO_FORMAT_BOOL = 4,
};
enum vyn_editable_list_type {
	VYN_EDITABLE_LIST_TYPE_STRINGS = 0,
	VYN_EDITABLE_LIST_TYPE_FILES = 1,
	VYN_EDITABLE_LIST_TYPE_FILES_AND_URLS = 2,
};
enum vyn_group_type { VYN_GROUP_NONE = 0, VYN_GROUP_NORMAL = 1, VYN_GROUP_CHECKABLE = 2 };

/* true: the set changed and its view is rebuilt. */
typedef bool (*vyn_property_modified_t)(void *priv, vyn_properties_t *props, vyn_property_t *property,
					vyn_data_t *settings);
/* The context pointer comes last here but first in vyn_property_modified_t, so one function cannot
   serve as both. */
typedef bool (*vyn_property_clicked_t)(vyn_properties_t *props, vyn_property_t *property, void *data);

/* Readers. */
EXPORT vyn_property_t *vyn_properties_first(vyn_properties_t *props);
/* Steps in place through the caller's pointer; keep a copy beforehand if the current property is
   still needed after the call. */
EXPORT bool vyn_property_next(vyn_property_t **p);
/* Also searches the contents of groups. */
EXPORT vyn_property_t *vyn_properties_get(vyn_properties_t *props, const char *name);
EXPORT uint32_t vyn_properties_get_flags(vyn_properties_t *props);
EXPORT void vyn_properties_apply_settings(vyn_properties_t *props, vyn_data_t *settings);
/* Not for a set that was handed to a group: the group owns that one, and destroying it separately
   would free it twice. */
EXPORT void vyn_properties_destroy(vyn_properties_t *props);

EXPORT const char *vyn_property_name(vyn_property_t *p);
EXPORT const char *vyn_property_description(vyn_property_t *p);
EXPORT const char *vyn_property_long_description(vyn_property_t *p);
EXPORT enum vyn_property_type vyn_property_get_type(vyn_property_t *p);
EXPORT bool vyn_property_enabled(vyn_property_t *p);
EXPORT bool vyn_property_visible(vyn_property_t *p);
/* Takes no priv, since that pointer was stored together with the callback. On true, drop what was
   read from the set and read it again. */
EXPORT bool vyn_property_modified(vyn_property_t *p, vyn_data_t *settings);
/* The callback also receives the set, which the caller does not pass; obj is the object the button
   acts on. */
EXPORT bool vyn_property_button_clicked(vyn_property_t *p, void *obj);

EXPORT enum vyn_number_type vyn_property_int_type(vyn_property_t *p);
/* Limits and step are plain int, while list items are int64_t: where int has 32 bits, a list can
   offer 5000000000 but an int property cannot reach it. */
EXPORT int vyn_property_int_min(vyn_property_t *p);
EXPORT int vyn_property_int_max(vyn_property_t *p);
EXPORT int vyn_property_int_step(vyn_property_t *p);
EXPORT const char *vyn_property_int_suffix(vyn_property_t *p);
EXPORT enum vyn_number_type vyn_property_float_type(vyn_property_t *p);
/* Limits and step are double in spite of the name; storing them in a float would round a step such
   as 0.1. */
EXPORT double vyn_property_float_min(vyn_property_t *p);
EXPORT double vyn_property_float_max(vyn_property_t *p);
EXPORT double vyn_property_float_step(vyn_property_t *p);
EXPORT const char *vyn_property_float_suffix(vyn_property_t *p);

EXPORT enum vyn_text_type vyn_property_text_type(vyn_property_t *p);
EXPORT bool vyn_property_text_monospace(vyn_property_t *p);
EXPORT enum vyn_text_info_type vyn_property_text_info_type(vyn_property_t *p);
EXPORT bool vyn_property_text_info_word_wrap(vyn_property_t *p);

EXPORT enum vyn_path_type vyn_property_path_type(vyn_property_t *p);
EXPORT const char *vyn_property_path_filter(vyn_property_t *p);
EXPORT const char *vyn_property_path_default_path(vyn_property_t *p);

EXPORT enum vyn_button_type vyn_property_button_type(vyn_property_t *p);
EXPORT const char *vyn_property_button_url(vyn_property_t *p);

EXPORT enum vyn_combo_type vyn_property_list_type(vyn_property_t *p);
EXPORT enum vyn_combo_format vyn_property_list_format(vyn_property_t *p);
/* Valid indexes run from 0 to one less than this count, so an empty list has none. Read the format
   before choosing an item accessor. */
EXPORT size_t vyn_property_list_item_count(vyn_property_t *p);
EXPORT const char *vyn_property_list_item_name(vyn_property_t *p, size_t idx);
EXPORT int64_t vyn_property_list_item_int(vyn_property_t *p, size_t idx);
EXPORT double vyn_property_list_item_float(vyn_property_t *p, size_t idx);
/* May be null (shown as empty). */
EXPORT const char *vyn_property_list_item_string(vyn_property_t *p, size_t idx);
EXPORT bool vyn_property_list_item_bool(vyn_property_t *p, size_t idx);
EXPORT bool vyn_property_list_item_disabled(vyn_property_t *p, size_t idx);

EXPORT enum vyn_editable_list_type vyn_property_editable_list_type(vyn_property_t *p);
EXPORT const char *vyn_property_editable_list_filter(vyn_property_t *p);
EXPORT const char *vyn_property_editable_list_default_path(vyn_property_t *p);

/* Ranges and options are two separate lists with their own counts; an index into one means nothing
   in the other. */
EXPORT size_t vyn_property_frame_rate_fps_ranges_count(vyn_property_t *p);
/* Returned by value, so there is nothing to free. The same idx in the max call gives the other end
   of this range. */
EXPORT struct media_frames_per_second vyn_property_frame_rate_fps_range_min(vyn_property_t *p, size_t idx);
EXPORT struct media_frames_per_second vyn_property_frame_rate_fps_range_max(vyn_property_t *p, size_t idx);
EXPORT size_t vyn_property_frame_rate_options_count(vyn_property_t *p);
EXPORT const char *vyn_property_frame_rate_option_name(vyn_property_t *p, size_t idx);
EXPORT const char *vyn_property_frame_rate_option_description(vyn_property_t *p, size_t idx);

EXPORT enum vyn_group_type vyn_property_group_type(vyn_property_t *p);
/* Borrowed; owned by the group. */
EXPORT vyn_properties_t *vyn_property_group_content(vyn_property_t *p);

/* Builders, used by the engine's own types and by tests. A name already in the set is refused
 * (null). */
EXPORT vyn_properties_t *vyn_properties_create(void);
EXPORT void vyn_properties_set_flags(vyn_properties_t *props, uint32_t flags);
/* The returned property is the handle for the setters further down. Test it first: adding "x"
   twice to one set gives null the second time. */
EXPORT vyn_property_t *vyn_properties_add_bool(vyn_properties_t *props, const char *name, const char *description);
EXPORT vyn_property_t *vyn_properties_add_int(vyn_properties_t *props, const char *name, const char *description,
					      int min, int max, int step);
/* Same arguments as vyn_properties_add_int; the difference shows up in vyn_property_int_type,
   while the property type is VYN_PROPERTY_INT for both. */
EXPORT vyn_property_t *vyn_properties_add_int_slider(vyn_properties_t *props, const char *name, const char *description,
						     int min, int max, int step);
EXPORT vyn_property_t *vyn_properties_add_float(vyn_properties_t *props, const char *name, const char *description,
						double min, double max, double step);
EXPORT vyn_property_t *vyn_properties_add_float_slider(vyn_properties_t *props, const char *name,
						       const char *description, double min, double max, double step);
EXPORT vyn_property_t *vyn_properties_add_text(vyn_properties_t *props, const char *name, const char *description,
					       enum vyn_text_type type);
EXPORT vyn_property_t *vyn_properties_add_path(vyn_properties_t *props, const char *name, const char *description,
					       enum vyn_path_type type, const char *filter, const char *default_path);
/* Starts without items; add them afterwards with the vyn_property_list_add_* call that matches
   format. */
EXPORT vyn_property_t *vyn_properties_add_list(vyn_properties_t *props, const char *name, const char *description,
					       enum vyn_combo_type type, enum vyn_combo_format format);
EXPORT vyn_property_t *vyn_properties_add_color(vyn_properties_t *props, const char *name, const char *description);
EXPORT vyn_property_t *vyn_properties_add_color_alpha(vyn_properties_t *props, const char *name,
						      const char *description);
/* The callback is given without a context pointer; its data arrives at click time, through
   vyn_property_button_clicked. */
EXPORT vyn_property_t *vyn_properties_add_button(vyn_properties_t *props, const char *name, const char *text,
						 vyn_property_clicked_t callback);
EXPORT vyn_property_t *vyn_properties_add_font(vyn_properties_t *props, const char *name, const char *description);
EXPORT vyn_property_t *vyn_properties_add_editable_list(vyn_properties_t *props, const char *name,
							const char *description, enum vyn_editable_list_type type,
							const char *filter, const char *default_path);
/* Takes neither ranges nor options; both are added to the returned property afterwards. */
EXPORT vyn_property_t *vyn_properties_add_frame_rate(vyn_properties_t *props, const char *name,
						     const char *description);
/* The group takes ownership of content; when the name is taken, content is destroyed. A set
 * that already belongs to a group, or that holds props, is refused and left as it is. */
EXPORT vyn_property_t *vyn_properties_add_group(vyn_properties_t *props, const char *name, const char *description,
						enum vyn_group_type type, vyn_properties_t *content);

EXPORT size_t vyn_property_list_add_int(vyn_property_t *p, const char *name, int64_t value);
EXPORT size_t vyn_property_list_add_float(vyn_property_t *p, const char *name, double value);
EXPORT size_t vyn_property_list_add_string(vyn_property_t *p, const char *name, const char *value);
EXPORT size_t vyn_property_list_add_bool(vyn_property_t *p, const char *name, bool value);
/* Works in both directions: passing false makes a disabled item available again. */
EXPORT void vyn_property_list_item_disable(vyn_property_t *p, size_t idx, bool disabled);
/* Indexes obtained earlier are void after this. A modified callback that clears and refills a list
   should return true, so that the view is rebuilt. */
EXPORT void vyn_property_list_clear(vyn_property_t *p);

/* priv comes back as the callback's first argument. No release function is taken for it, so its
   owner must keep it valid as long as the property can still call back. */
EXPORT void vyn_property_set_modified_callback(vyn_property_t *p, vyn_property_modified_t callback, void *priv);
EXPORT void vyn_property_set_enabled(vyn_property_t *p, bool enabled);
EXPORT void vyn_property_set_visible(vyn_property_t *p, bool visible);
EXPORT void vyn_property_set_long_description(vyn_property_t *p, const char *text);
EXPORT void vyn_property_int_set_suffix(vyn_property_t *p, const char *suffix);
EXPORT void vyn_property_float_set_suffix(vyn_property_t *p, const char *suffix);
EXPORT void vyn_property_text_set_monospace(vyn_property_t *p, bool monospace);
EXPORT void vyn_property_text_set_info_type(vyn_property_t *p, enum vyn_text_info_type type);
EXPORT void vyn_property_text_set_info_word_wrap(vyn_property_t *p, bool word_wrap);
EXPORT void vyn_property_button_set_type(vyn_property_t *p, enum vyn_button_type type);
EXPORT void vyn_property_button_set_url(vyn_property_t *p, const char *url);
/* Each call adds one range whose two ends are later read under one index. Both ends are passed by
   value, so the caller's structs may go out of scope. */
EXPORT void vyn_property_frame_rate_fps_range_add(vyn_property_t *p, struct media_frames_per_second min,
						  struct media_frames_per_second max);
EXPORT void vyn_property_frame_rate_option_add(vyn_property_t *p, const char *name, const char *description);

VYN_EXTERN_C_END
