#pragma once

/* Test controls of the scene graph: source types, sources, transitions, channels and the
 * destroy queue. The system never calls them. */
#include "../util/c99defs.h"
#include "../vyn-source.h"
#include "../vyn-scene.h"
#include "thread-choice.h"

VYN_EXTERN_C_BEGIN

/* One table-driven source type definition (copied on registration). */
struct standin_source_type {
	const char *id;             /* versioned id */
	const char *unversioned_id; /* null: the same as id */
	uint32_t version;
	enum vyn_source_type kind;
	const char *display_name;
	uint32_t output_flags;
	enum vyn_icon_type icon_type;
	/* Property set over the given settings; a type without it is not configurable. */
	vyn_properties_t *(*get_properties)(void *type_data, vyn_data_t *settings);
	void (*get_defaults)(vyn_data_t *settings);
	void (*update)(void *type_data, vyn_source_t *source, vyn_data_t *settings);
	/* Runs once per new source, e.g. to add procedures to its handler. */
	void (*created)(void *type_data, vyn_source_t *source);
	/* Size from the settings; null: "width"/"height" settings when size_from_settings, else
	 * the default size below. */
	void (*get_size)(void *type_data, vyn_data_t *settings, uint32_t *cx, uint32_t *cy);
	bool size_from_settings;
	uint32_t width, height;
	bool media; /* follows the media state machine */
	bool fixed; /* transitions: fixed duration */
	/* Missing-file check: a path setting, reported when non-empty and absent, optionally only
	 * while a bool setting is true; or a list setting of {"value": path} entries. */
	const char *missing_file_key;
	const char *missing_file_condition;
	const char *missing_file_list_key;
	void *type_data;
};

/* Replaces a type of the same id. */
EXPORT void standin_register_source_type(const struct standin_source_type *def);
EXPORT void standin_unregister_source_type(const char *id);
/* Registers one of the other platforms' capture and text types ("pulse_input_capture",
 * "wasapi_output_capture", "xcomposite_input", "xshm_input", "dshow_input", "text_gdiplus", ...) on
 * the template of the built-in ones; false for an id it does not know. */
EXPORT bool standin_register_extra_source_type(const char *id);
/* Puts the built-in types back (also part of standin_reset). */
EXPORT void standin_register_default_source_types(void);
/* Filter types for tests only, never registered otherwise: "standin_video_filter" (opacity),
 * "standin_tint_filter" (colour, opacity), "standin_async_filter" (asynchronous; saturation),
 * "standin_audio_filter", "standin_plain_filter" (no properties), "standin_deprecated_filter",
 * "standin_disabled_filter". standin_reset drops them again. */
EXPORT void standin_register_test_filter_types(void);

struct standin_list_item {
	const char *name;
	const char *value;
};
/* (name, value) lists behind "device_id", "window" and "display_uuid". */
EXPORT void standin_set_capture_devices(const char *type_id, const struct standin_list_item *items, size_t count);
EXPORT void standin_set_windows(const struct standin_list_item *items, size_t count);
EXPORT void standin_set_displays(const struct standin_list_item *items, size_t count);
/* Number of list entries of a capture type (for the property builders); -1 when not set. */
EXPORT size_t standin_capture_device_count(const char *type_id);
EXPORT bool standin_capture_device_get(const char *type_id, size_t index, const char **name, const char **value);

EXPORT void standin_source_set_size(vyn_source_t *source, uint32_t cx, uint32_t cy);
EXPORT void standin_source_set_active(vyn_source_t *source, bool active, int thread);
EXPORT void standin_source_set_audio_active(vyn_source_t *source, bool active, int thread);
EXPORT int standin_source_showing_count(vyn_source_t *source);
EXPORT int standin_source_active_count(vyn_source_t *source);
EXPORT void standin_source_set_hidden(vyn_source_t *source, bool hidden);
EXPORT void standin_source_set_speaker_layout(vyn_source_t *source, int layout);
/* 0xAARRGGBB filled by rendering; the default derives from the UUID. */
EXPORT void standin_source_set_color(vyn_source_t *source, uint32_t color);
EXPORT uint32_t standin_source_get_color(vyn_source_t *source);

struct standin_missing_entry {
	const char *path;
	const char *source_name;
};
EXPORT void standin_source_set_missing_files(vyn_source_t *source, const struct standin_missing_entry *entries,
					     size_t count);
/* Recorded vyn_missing_file_issue_callback calls, oldest first; false past the end. The
 * source is borrowed and may be gone. */
EXPORT bool standin_missing_file_callback(size_t index, vyn_source_t **source, const char **new_path);
EXPORT size_t standin_missing_file_callback_count(void);

EXPORT void standin_media_set(vyn_source_t *source, enum vyn_media_state state, int64_t time_ms, int64_t duration_ms);
EXPORT void standin_media_end(vyn_source_t *source, int thread);
/* Moves the media clock ahead, as if that much time had passed for every playing source. */
EXPORT void standin_media_clock_advance(int64_t ms);

enum standin_interaction_kind {
	STANDIN_MOUSE_CLICK,
	STANDIN_MOUSE_MOVE,
	STANDIN_MOUSE_WHEEL,
	STANDIN_FOCUS,
	STANDIN_KEY_CLICK,
};
struct standin_interaction_call {
	enum standin_interaction_kind kind;
	struct vyn_mouse_event mouse;
	struct vyn_key_event key; /* key.text stays valid while the source lives */
	int32_t button;
	bool up; /* mouse up, key up, mouse leave or focus */
	uint32_t click_count;
	int x_delta, y_delta;
};
EXPORT size_t standin_interaction_count(vyn_source_t *source);
EXPORT bool standin_interaction_get(vyn_source_t *source, size_t index, struct standin_interaction_call *call);
EXPORT void standin_interaction_clear(vyn_source_t *source);

/* What "browser_source" sources do beyond the stand-in's own: the browser module's page of each
 * source. Used only while the process may use the browser module (standin_allow_browser_module);
 * any entry may be null. Not changed by standin_reset. */
struct standin_browser_source_hooks {
	void (*created)(vyn_source_t *source);
	void (*update)(vyn_source_t *source, vyn_data_t *settings);
	void (*refresh)(vyn_source_t *source);
	/* Graphics thread, inside the graphics lock: draws the source's picture at cx by cy. */
	void (*render)(vyn_source_t *source, uint32_t cx, uint32_t cy);
	void (*mouse_click)(vyn_source_t *source, const struct vyn_mouse_event *event, int32_t type, bool mouse_up,
			    uint32_t click_count);
	void (*mouse_move)(vyn_source_t *source, const struct vyn_mouse_event *event, bool mouse_leave);
	void (*mouse_wheel)(vyn_source_t *source, const struct vyn_mouse_event *event, int x_delta, int y_delta);
	void (*focus)(vyn_source_t *source, bool focus);
	void (*key_click)(vyn_source_t *source, const struct vyn_key_event *event, bool key_up);
};
EXPORT void standin_set_browser_source_hooks(const struct standin_browser_source_hooks *hooks);

/* Presses of the browser type's "refreshnocache" button. */
EXPORT size_t standin_browser_refresh_presses(void);

/* Drops one reference on the chosen thread, so that "destroy" arrives there. */
EXPORT void standin_release_from_thread(vyn_source_t *source, int thread);
EXPORT void standin_destroy_queue_pause(bool paused);
EXPORT size_t standin_destroy_queue_length(void);

/* Transitions: completion, time and what they were asked. */
EXPORT void standin_transition_finish(vyn_source_t *transition, int thread);
EXPORT void standin_transition_video_stop(vyn_source_t *transition, int thread);
EXPORT void standin_transition_stop(vyn_source_t *transition, int thread);
EXPORT void standin_transition_set_time(vyn_source_t *transition, float time);
EXPORT void standin_transition_refuse_next_start(void);

enum standin_transition_call_kind {
	STANDIN_TRANSITION_SET,
	STANDIN_TRANSITION_START,
	STANDIN_TRANSITION_SWAP_BEGIN,
	STANDIN_TRANSITION_SWAP_END,
	STANDIN_TRANSITION_MANUAL_TORQUE,
	STANDIN_TRANSITION_MANUAL_TIME,
	STANDIN_TRANSITION_CLEAR,
	STANDIN_TRANSITION_FORCE_STOP,
};
struct standin_transition_call {
	enum standin_transition_call_kind kind;
	vyn_source_t *source; /* set: the source; start: dest; swap: the other transition (borrowed) */
	int mode;
	uint32_t duration_ms;
	float value; /* torque or manual time */
	float clamp;
};
EXPORT size_t standin_transition_call_count(vyn_source_t *transition);
EXPORT bool standin_transition_call_get(vyn_source_t *transition, size_t index, struct standin_transition_call *call);

/* vyn_set_output_source calls, oldest first (sources borrowed, may be gone). */
EXPORT size_t standin_channel_history_count(void);
EXPORT bool standin_channel_history_get(size_t index, uint32_t *channel, vyn_source_t **source);
EXPORT void standin_channel_history_clear(void);

/* Strong references the source has now (0 for null), to check who took and released them. */
EXPORT long standin_source_ref_count(vyn_source_t *source);

VYN_EXTERN_C_END
