/*
 * Offers a program the C calls to create sources from a type id and settings, change them, feed
 * them audio and input events, and store them as data. Inputs, filters, transitions and scenes
 * share one handle, vyn_source_t, so the same calls serve them and the compiler cannot tell one
 * kind from another. The type queries and enumerations come first in use, creation or lookup then
 * yields a handle, and the remaining calls take that handle. Changes to a source are reported back
 * through its signal handler.
 */
#pragma once

/* Sources: type registry, identity, settings, state, audio properties, filters, media,
 * interaction, save and load, missing files. */
#include "util/c99defs.h"
#include "vyn-object.h"
#include "vyn-data.h"
#include "callback/signal.h"
#include "callback/proc.h"
#include "vyn-properties.h"
#include "vyn-engine.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_missing_files vyn_missing_files_t;
/* Only declared here, like the list type above, so callers hold pointers and reach the contents
   through the vyn_missing_* calls at the end. */
typedef struct vyn_missing_file vyn_missing_file_t;

/* A group has no value of its own; vyn_source_is_group has to be asked for it. */
enum vyn_source_type {
	VYN_SOURCE_TYPE_INPUT = 0,
	VYN_SOURCE_TYPE_FILTER = 1,
	VYN_SOURCE_TYPE_TRANSITION = 2,
	VYN_SOURCE_TYPE_SCENE = 3,
};

/* Single-bit masks, joined with | and tested with &. Bits 3, 4, 6, 9, 12, 14 and 15 have no name
   here. */
#define VYN_SOURCE_VIDEO (1 << 0)
#define VYN_SOURCE_AUDIO (1 << 1)
#define VYN_SOURCE_ASYNC (1 << 2)
/* Two bits, 4 | 1 = 5, so a non-zero test is not enough: flags of 3 (video and audio) masked with
   5 give 1. Compare the masked result with the whole constant. */
#define VYN_SOURCE_ASYNC_VIDEO (VYN_SOURCE_ASYNC | VYN_SOURCE_VIDEO)
#define VYN_SOURCE_INTERACTION (1 << 5)
#define VYN_SOURCE_DO_NOT_DUPLICATE (1 << 7)
#define VYN_SOURCE_DEPRECATED (1 << 8)
#define VYN_SOURCE_CAP_DISABLED (1 << 10)
#define VYN_SOURCE_MONITOR_BY_DEFAULT (1 << 11)
#define VYN_SOURCE_CONTROLLABLE_MEDIA (1 << 13)
#define VYN_SOURCE_CAP_DONT_SHOW_PROPERTIES (1 << 16)

/* Belongs to a separate set, the one read by vyn_source_get_flags. It has the same value, 2, as
   VYN_SOURCE_AUDIO, so testing it against the output flags compiles and gives a wrong answer. */
#define VYN_SOURCE_FLAG_FORCE_MONO (1 << 1)

/* Values are implicit, from 0 to 14. An entry inserted in the middle renumbers those after it,
   which breaks callers built against the old numbers; add at the end. */
enum vyn_icon_type {
	VYN_ICON_TYPE_UNKNOWN,
	VYN_ICON_TYPE_IMAGE,
	VYN_ICON_TYPE_COLOR,
	VYN_ICON_TYPE_SLIDESHOW,
	VYN_ICON_TYPE_AUDIO_INPUT,
	VYN_ICON_TYPE_AUDIO_OUTPUT,
	VYN_ICON_TYPE_DESKTOP_CAPTURE,
	VYN_ICON_TYPE_WINDOW_CAPTURE,
	VYN_ICON_TYPE_GAME_CAPTURE,
	VYN_ICON_TYPE_CAMERA,
	VYN_ICON_TYPE_TEXT,
	VYN_ICON_TYPE_MEDIA,
	VYN_ICON_TYPE_BROWSER,
	VYN_ICON_TYPE_CUSTOM,
	VYN_ICON_TYPE_PROCESS_AUDIO_OUTPUT,
};

/* Choices, not bits: 2 & 1 is 0, so a mask test for monitoring misses MONITOR_AND_OUTPUT. Compare
   with ==. */
enum vyn_monitoring_type {
	VYN_MONITORING_TYPE_NONE = 0,
	VYN_MONITORING_TYPE_MONITOR_ONLY = 1,
	VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT = 2,
};

enum vyn_order_movement {
	VYN_ORDER_MOVE_UP = 0,
	VYN_ORDER_MOVE_DOWN = 1,
	VYN_ORDER_MOVE_TOP = 2,
	VYN_ORDER_MOVE_BOTTOM = 3,
};

/* Stopped, ended and error are separate states, so code waiting for playback to finish has to
   consider more than one of them. */
enum vyn_media_state {
	VYN_MEDIA_STATE_NONE,
	VYN_MEDIA_STATE_PLAYING,
	VYN_MEDIA_STATE_OPENING,
	VYN_MEDIA_STATE_BUFFERING,
	VYN_MEDIA_STATE_PAUSED,
	VYN_MEDIA_STATE_STOPPED,
	VYN_MEDIA_STATE_ENDED,
	VYN_MEDIA_STATE_ERROR,
};

/* The getter and setter carry this as a plain int, so the compiler does not catch a value outside
   0 and 1. */
enum vyn_deinterlace_field_order {
	VYN_DEINTERLACE_FIELD_ORDER_TOP = 0,
	VYN_DEINTERLACE_FIELD_ORDER_BOTTOM = 1,
};

/* Masks for the modifiers field of the events below. Shift held with the left button is 2 | 16 =
   18. */
#define INTERACT_SHIFT_KEY (1 << 1)
#define INTERACT_CONTROL_KEY (1 << 2)
#define INTERACT_ALT_KEY (1 << 3)
#define INTERACT_MOUSE_LEFT (1 << 4)
#define INTERACT_MOUSE_MIDDLE (1 << 5)
#define INTERACT_MOUSE_RIGHT (1 << 6)
#define INTERACT_COMMAND_KEY (1 << 7)
#define INTERACT_IS_KEY_PAD (1 << 9)

/* Numbers, not masks: MOUSE_LEFT is 0 while INTERACT_MOUSE_LEFT is 16. vyn_source_send_mouse_click
   takes its type as int32_t, so a mask passed there by mistake still compiles. */
enum vyn_mouse_button_type {
	MOUSE_LEFT = 0,
	MOUSE_MIDDLE = 1,
	MOUSE_RIGHT = 2,
};

struct vyn_mouse_event {
	uint32_t modifiers;
	int32_t x, y;
};

/* The text is only pointed to: copying the struct copies the pointer, not the characters, so the
   string must outlive each use of the event. */
struct vyn_key_event {
	uint32_t modifiers;
	const char *text;
	uint32_t native_modifiers;
	uint32_t native_scancode;
	uint32_t native_vkey;
};

/* Type registry: enumerations follow registration order and return false past the end. */
EXPORT bool vyn_enum_input_types2(size_t index, const char **id, const char **unversioned_id);
/* Call with 0, 1, 2 and so on until false comes back; with three types registered, index 3 ends
   the loop. */
EXPORT bool vyn_enum_filter_types(size_t index, const char **id);
EXPORT bool vyn_enum_transition_types(size_t index, const char **id);
/* The unversioned id is the second value vyn_enum_input_types2 hands out. */
EXPORT const char *vyn_get_latest_input_type_id(const char *unversioned_id);
EXPORT const char *vyn_source_get_display_name(const char *type_id);
/* Answers for a type before any source of it exists; vyn_source_get_output_flags asks the same of
   a source at hand. */
EXPORT uint32_t vyn_get_source_output_flags(const char *type_id);
EXPORT bool vyn_is_source_configurable(const char *type_id);
EXPORT enum vyn_icon_type vyn_source_get_icon_type(const char *type_id);
EXPORT vyn_properties_t *vyn_get_source_properties(const char *type_id);

/* Enumerations visit live public sources in creation order and stop when cb returns false:
 * sources = inputs and groups (removed ones that are still referenced included), scenes =
 * scenes and groups, all = every kind. */
typedef bool (*vyn_enum_source_cb)(void *data, vyn_source_t *source);
/* Groups are visited here and by vyn_enum_scenes. With one input, one group and one scene, each of
   the two makes two visits, and running both handles the group twice; vyn_enum_all_sources makes
   three visits. */
EXPORT void vyn_enum_sources(vyn_enum_source_cb cb, void *data);
EXPORT void vyn_enum_scenes(vyn_enum_source_cb cb, void *data);
EXPORT void vyn_enum_all_sources(vyn_enum_source_cb cb, void *data);
/* Live, public, not removed; the oldest wins when names collide. */
EXPORT vyn_source_t *vyn_get_source_by_name(const char *name);
EXPORT vyn_source_t *vyn_get_source_by_uuid(const char *uuid);

/* Creation. An unknown type gives an invalid placeholder; only a null or empty id gives null. */
EXPORT vyn_source_t *vyn_source_create(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkey_data);
/* The enumerations and the name lookup cover public sources only, so the creator must keep this
   pointer: it cannot be found again through them. */
EXPORT vyn_source_t *vyn_source_create_private(const char *id, const char *name, vyn_data_t *settings);
EXPORT vyn_source_t *vyn_source_duplicate(vyn_source_t *source, const char *new_name, bool create_private);
/* Removal does not end the source while references remain. The name lookup stops finding it, yet
   vyn_enum_sources still visits it, so callbacks that want current sources must check
   vyn_source_removed. */
EXPORT void vyn_source_remove(vyn_source_t *source);
EXPORT bool vyn_source_removed(const vyn_source_t *source);

EXPORT const char *vyn_source_get_name(const vyn_source_t *source);
EXPORT void vyn_source_set_name(vyn_source_t *source, const char *name);
EXPORT const char *vyn_source_get_uuid(const vyn_source_t *source);
EXPORT const char *vyn_source_get_id(const vyn_source_t *source);
EXPORT const char *vyn_source_get_unversioned_id(const vyn_source_t *source);
EXPORT enum vyn_source_type vyn_source_get_type(const vyn_source_t *source);
EXPORT bool vyn_source_is_group(const vyn_source_t *source);
EXPORT bool vyn_source_is_scene(const vyn_source_t *source);
EXPORT uint32_t vyn_source_get_output_flags(const vyn_source_t *source);
EXPORT bool vyn_source_configurable(const vyn_source_t *source);
EXPORT bool vyn_source_is_hidden(vyn_source_t *source);

EXPORT vyn_data_t *vyn_source_get_settings(const vyn_source_t *source);
EXPORT vyn_data_t *vyn_source_get_private_settings(vyn_source_t *source);
EXPORT void vyn_source_update(vyn_source_t *source, vyn_data_t *settings);
EXPORT void vyn_source_reset_settings(vyn_source_t *source, vyn_data_t *settings);
EXPORT void vyn_source_update_properties(vyn_source_t *source);
EXPORT vyn_properties_t *vyn_source_properties(const vyn_source_t *source);
EXPORT signal_handler_t *vyn_source_get_signal_handler(const vyn_source_t *source);
EXPORT proc_handler_t *vyn_source_get_proc_handler(const vyn_source_t *source);

/* State. */
EXPORT bool vyn_source_enabled(const vyn_source_t *source);
EXPORT void vyn_source_set_enabled(vyn_source_t *source, bool enabled);
EXPORT bool vyn_source_active(const vyn_source_t *source);
EXPORT bool vyn_source_audio_active(const vyn_source_t *source);
EXPORT bool vyn_source_showing(const vyn_source_t *source);
/* Counted in pairs rather than set with a bool, so that several users can hold one source active;
   each must undo its own inc with one dec. */
EXPORT void vyn_source_inc_active(vyn_source_t *source);
EXPORT void vyn_source_dec_active(vyn_source_t *source);
EXPORT void vyn_source_inc_showing(vyn_source_t *source);
EXPORT void vyn_source_dec_showing(vyn_source_t *source);
EXPORT uint32_t vyn_source_get_width(vyn_source_t *source);
EXPORT uint32_t vyn_source_get_height(vyn_source_t *source);
EXPORT uint32_t vyn_source_get_base_width(vyn_source_t *source);
EXPORT uint32_t vyn_source_get_base_height(vyn_source_t *source);
EXPORT int vyn_source_get_deinterlace_mode(const vyn_source_t *source);
/* This header has no enum for the mode, unlike the field order, so the compiler gives no help with
   its values. */
EXPORT void vyn_source_set_deinterlace_mode(vyn_source_t *source, int mode);
EXPORT int vyn_source_get_deinterlace_field_order(const vyn_source_t *source);
EXPORT void vyn_source_set_deinterlace_field_order(vyn_source_t *source, int order);

/* Audio properties: each setter signals only when the value changes. */
EXPORT float vyn_source_get_volume(const vyn_source_t *source);
/* Setting the present value again raises no signal, so a listener must read the starting value
   with the getter. It also ends the echo between a control and a source: the control sets 0.5, the
   signal updates the control, and its second 0.5 is silent. */
EXPORT void vyn_source_set_volume(vyn_source_t *source, float volume);
EXPORT bool vyn_source_muted(const vyn_source_t *source);
EXPORT void vyn_source_set_muted(vyn_source_t *source, bool muted);
EXPORT uint32_t vyn_source_get_flags(const vyn_source_t *source);
/* Takes the whole word, so read, change and write back to alter one bit: flags | 2 sets force mono
   and flags & ~2 clears it, leaving the other bits alone. */
EXPORT void vyn_source_set_flags(vyn_source_t *source, uint32_t flags);
EXPORT float vyn_source_get_balance_value(const vyn_source_t *source);
EXPORT void vyn_source_set_balance_value(vyn_source_t *source, float balance);
EXPORT int64_t vyn_source_get_sync_offset(const vyn_source_t *source);
EXPORT void vyn_source_set_sync_offset(vyn_source_t *source, int64_t offset);
EXPORT enum vyn_monitoring_type vyn_source_get_monitoring_type(const vyn_source_t *source);
EXPORT void vyn_source_set_monitoring_type(vyn_source_t *source, enum vyn_monitoring_type type);
EXPORT uint32_t vyn_source_get_audio_mixers(const vyn_source_t *source);
EXPORT void vyn_source_set_audio_mixers(vyn_source_t *source, uint32_t mixers);
/* Returns a plain int, whereas vyn_source_audio holds an enum speaker_layout; C++ callers need a
   cast to go from one to the other. */
EXPORT int vyn_source_get_speaker_layout(vyn_source_t *source);
EXPORT bool vyn_source_push_to_mute_enabled(vyn_source_t *source);
EXPORT void vyn_source_enable_push_to_mute(vyn_source_t *source, bool enabled);
EXPORT uint64_t vyn_source_get_push_to_mute_delay(vyn_source_t *source);
EXPORT void vyn_source_set_push_to_mute_delay(vyn_source_t *source, uint64_t delay);
EXPORT bool vyn_source_push_to_talk_enabled(vyn_source_t *source);
EXPORT void vyn_source_enable_push_to_talk(vyn_source_t *source, bool enabled);
EXPORT uint64_t vyn_source_get_push_to_talk_delay(vyn_source_t *source);
EXPORT void vyn_source_set_push_to_talk_delay(vyn_source_t *source, uint64_t delay);

/* Audio a source hands to the engine, at its own rate, layout and sample format; the engine
 * resamples it into the mix, where it is heard from the next audio block on. data holds one
 * pointer for interleaved formats and one per channel for planar ones. */
#define MAX_AV_PLANES 8

/* The planar formats repeat the interleaved ones in the same order, four higher: 16BIT is 2 and
   16BIT_PLANAR is 6. Keep both runs aligned when adding a format. */
enum audio_format {
	AUDIO_FORMAT_UNKNOWN,
	AUDIO_FORMAT_U8BIT,
	AUDIO_FORMAT_16BIT,
	AUDIO_FORMAT_32BIT,
	AUDIO_FORMAT_FLOAT,
	AUDIO_FORMAT_U8BIT_PLANAR,
	AUDIO_FORMAT_16BIT_PLANAR,
	AUDIO_FORMAT_32BIT_PLANAR,
	AUDIO_FORMAT_FLOAT_PLANAR,
};

/* No byte sizes are passed, so the buffers must match the other fields. 480 frames of two-channel
   float take 3840 bytes in data[0] when interleaved, or 1920 bytes in each of data[0] and data[1]
   when planar. */
struct vyn_source_audio {
	const uint8_t *data[MAX_AV_PLANES];
	uint32_t frames;
	enum speaker_layout speakers;
	enum audio_format format;
	uint32_t samples_per_sec;
	/* Consecutive blocks lie frames * 1000000000 / samples_per_sec apart: 480 frames at 48000 are
	   10000000 ns. Widen to 64 bits before multiplying, as the product overflows 32. */
	uint64_t timestamp; /* os_gettime_ns of the first frame; 0: now */
};

EXPORT void vyn_source_output_audio(vyn_source_t *source, const struct vyn_source_audio *audio);

/* Filters: index 0 is applied first; new filters are appended. */
typedef void (*vyn_source_enum_proc_t)(vyn_source_t *parent, vyn_source_t *child, void *param);
/* The parent comes first and the filter second. Both have the same type, so swapped arguments
   compile. */
EXPORT void vyn_source_filter_add(vyn_source_t *source, vyn_source_t *filter);
EXPORT void vyn_source_filter_remove(vyn_source_t *source, vyn_source_t *filter);
EXPORT void vyn_source_filter_set_order(vyn_source_t *source, vyn_source_t *filter, enum vyn_order_movement movement);
EXPORT int vyn_source_filter_get_index(vyn_source_t *source, vyn_source_t *filter);
/* The index is unsigned while vyn_source_filter_get_index returns an int: a negative result passed
   on unchecked would become a huge index. */
EXPORT void vyn_source_filter_set_index(vyn_source_t *source, vyn_source_t *filter, size_t index);
/* The callback returns nothing, so unlike the source enumerations this walk cannot be stopped
   early. */
EXPORT void vyn_source_enum_filters(vyn_source_t *source, vyn_source_enum_proc_t callback, void *param);
EXPORT size_t vyn_source_filter_count(const vyn_source_t *source);
EXPORT vyn_source_t *vyn_source_get_filter_by_name(vyn_source_t *source, const char *name);
EXPORT vyn_source_t *vyn_filter_get_parent(const vyn_source_t *filter);
/* Destination first, then the source copied from; the next call takes the filter itself as its
   second argument. */
EXPORT void vyn_source_copy_filters(vyn_source_t *dst, vyn_source_t *src);
EXPORT void vyn_source_copy_single_filter(vyn_source_t *dst, vyn_source_t *filter);
EXPORT vyn_data_array_t *vyn_source_backup_filters(vyn_source_t *source);
EXPORT void vyn_source_restore_filters(vyn_source_t *source, vyn_data_array_t *array);

/* Media control. Times in milliseconds. */
EXPORT enum vyn_media_state vyn_source_media_get_state(vyn_source_t *source);
EXPORT int64_t vyn_source_media_get_time(vyn_source_t *source);
/* Check for zero before dividing by it: 30000 of 120000 ms is a progress of 0.25, but a zero
   duration gives no usable fraction. */
EXPORT int64_t vyn_source_media_get_duration(vyn_source_t *source);
EXPORT void vyn_source_media_set_time(vyn_source_t *source, int64_t ms);
/* Not a toggle: true asks for pause and false for play, whatever the present state. */
EXPORT void vyn_source_media_play_pause(vyn_source_t *source, bool pause);
EXPORT void vyn_source_media_restart(vyn_source_t *source);
EXPORT void vyn_source_media_stop(vyn_source_t *source);
EXPORT void vyn_source_media_next(vyn_source_t *source);
EXPORT void vyn_source_media_previous(vyn_source_t *source);

/* Interaction; x, y in source pixels. */
EXPORT void vyn_source_send_mouse_click(vyn_source_t *source, const struct vyn_mouse_event *event, int32_t type,
					bool mouse_up, uint32_t click_count);
EXPORT void vyn_source_send_mouse_move(vyn_source_t *source, const struct vyn_mouse_event *event, bool mouse_leave);
EXPORT void vyn_source_send_mouse_wheel(vyn_source_t *source, const struct vyn_mouse_event *event, int x_delta,
					int y_delta);
EXPORT void vyn_source_send_focus(vyn_source_t *source, bool focus);
/* Press and release are separate calls, first with key_up false and then true; a press without its
   release leaves the key down for the source. */
EXPORT void vyn_source_send_key_click(vyn_source_t *source, const struct vyn_key_event *event, bool key_up);

/* Save and load in the engine's own form. */
typedef bool (*vyn_save_source_filter_cb)(void *data, vyn_source_t *source);
typedef void (*vyn_load_source_cb)(void *data, vyn_source_t *source);
EXPORT vyn_data_t *vyn_save_source(vyn_source_t *source);
/* The filter has the same signature as vyn_enum_source_cb, but its result selects sources for
   saving instead of stopping a walk, so a callback written for one compiles for the other and
   misbehaves. */
EXPORT vyn_data_array_t *vyn_save_sources_filtered(vyn_save_source_filter_cb filter, void *data);
EXPORT vyn_data_array_t *vyn_save_sources(void);
EXPORT vyn_source_t *vyn_load_source(vyn_data_t *data);
/* Whether the source becomes private is decided by the call chosen here, so the caller has to know
   which kind the data was saved from. */
EXPORT vyn_source_t *vyn_load_private_source(vyn_data_t *data);
EXPORT void vyn_load_sources(vyn_data_array_t *array, vyn_load_source_cb cb, void *private_data);
EXPORT void vyn_source_load(vyn_source_t *source);
EXPORT void vyn_source_load2(vyn_source_t *source);

/* Missing files. */
EXPORT vyn_missing_files_t *vyn_source_get_missing_files(const vyn_source_t *source);
EXPORT vyn_missing_files_t *vyn_missing_files_create(void);
EXPORT void vyn_missing_files_destroy(vyn_missing_files_t *files);
EXPORT void vyn_missing_files_append(vyn_missing_files_t *files, vyn_missing_files_t *other);
EXPORT size_t vyn_missing_files_count(vyn_missing_files_t *files);
/* Valid indexes run from 0 to vyn_missing_files_count - 1. Finish with the returned file before
   destroying the list it came from. */
EXPORT vyn_missing_file_t *vyn_missing_files_get_file(vyn_missing_files_t *files, size_t index);
EXPORT const char *vyn_missing_file_get_path(vyn_missing_file_t *file);
EXPORT const char *vyn_missing_file_get_source_name(vyn_missing_file_t *file);
EXPORT void vyn_missing_file_issue_callback(vyn_missing_file_t *file, const char *new_path);

VYN_EXTERN_C_END
