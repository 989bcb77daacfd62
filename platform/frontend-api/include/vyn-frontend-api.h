#pragma once

/* Front-end API that plug-ins call; every call is answered by the registered callbacks object.
 * While no object is registered, getters answer null, false, 0 or an empty list,
 * vyn_frontend_get_locale_string answers the key it was given, and every other call does nothing. */
#include <util/c99defs.h>
#include <util/config-file.h>
#include <vyn-data.h>
#include <vyn-object.h>

VYN_EXTERN_C_BEGIN

struct vyn_frontend_callbacks;

enum vyn_frontend_event {
	VYN_FRONTEND_EVENT_STREAMING_STARTING,
	VYN_FRONTEND_EVENT_STREAMING_STARTED,
	VYN_FRONTEND_EVENT_STREAMING_STOPPING,
	VYN_FRONTEND_EVENT_STREAMING_STOPPED,
	VYN_FRONTEND_EVENT_RECORDING_STARTING,
	VYN_FRONTEND_EVENT_RECORDING_STARTED,
	VYN_FRONTEND_EVENT_RECORDING_STOPPING,
	VYN_FRONTEND_EVENT_RECORDING_STOPPED,
	VYN_FRONTEND_EVENT_SCENE_CHANGED,
	VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED,
	VYN_FRONTEND_EVENT_TRANSITION_CHANGED,
	VYN_FRONTEND_EVENT_TRANSITION_STOPPED,
	VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED,
	VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED,
	VYN_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED,
	VYN_FRONTEND_EVENT_PROFILE_CHANGED,
	VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED,
	VYN_FRONTEND_EVENT_EXIT,
	VYN_FRONTEND_EVENT_REPLAY_BUFFER_STARTING,
	VYN_FRONTEND_EVENT_REPLAY_BUFFER_STARTED,
	VYN_FRONTEND_EVENT_REPLAY_BUFFER_STOPPING,
	VYN_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED,
	VYN_FRONTEND_EVENT_STUDIO_MODE_ENABLED,
	VYN_FRONTEND_EVENT_STUDIO_MODE_DISABLED,
	VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED,
	VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP,
	VYN_FRONTEND_EVENT_FINISHED_LOADING,
	VYN_FRONTEND_EVENT_RECORDING_PAUSED,
	VYN_FRONTEND_EVENT_RECORDING_UNPAUSED,
	VYN_FRONTEND_EVENT_TRANSITION_DURATION_CHANGED,
	VYN_FRONTEND_EVENT_REPLAY_BUFFER_SAVED,
	VYN_FRONTEND_EVENT_VIRTUALCAM_STARTED,
	VYN_FRONTEND_EVENT_VIRTUALCAM_STOPPED,
	VYN_FRONTEND_EVENT_TBAR_VALUE_CHANGED,
	VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING,
	VYN_FRONTEND_EVENT_PROFILE_CHANGING,
	VYN_FRONTEND_EVENT_SHUTTING_DOWN,
	VYN_FRONTEND_EVENT_PROFILE_RENAMED,
	VYN_FRONTEND_EVENT_SCENE_COLLECTION_RENAMED,
	VYN_FRONTEND_EVENT_THEME_CHANGED,
	VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN,
};

typedef void (*vyn_frontend_event_cb)(enum vyn_frontend_event event, void *private_data);
typedef void (*vyn_frontend_save_cb)(vyn_data_t *save_data, bool saving, void *private_data);
typedef bool (*vyn_frontend_translate_ui_cb)(const char *text, const char **out);
typedef void (*vyn_frontend_undo_redo_cb)(const char *data);
typedef void (*vyn_frontend_cb)(void *private_data);

/* Every entry holds one reference; the array comes from bmalloc. */
struct vyn_frontend_source_list {
	vyn_source_t **array;
	size_t num;
	size_t capacity;
};

/* Releases every source of the list and frees its array; the list is empty afterwards. */
EXPORT void vyn_frontend_source_list_free(struct vyn_frontend_source_list *list);

/* Registers the object that answers every call, or unregisters it with null. The library never
 * deletes it. */
EXPORT void vyn_frontend_set_callbacks_internal(struct vyn_frontend_callbacks *callbacks);

/* Windows; the pointers are a QMainWindow, a native window id and a QSystemTrayIcon. */
EXPORT void *vyn_frontend_get_main_window(void);
EXPORT void *vyn_frontend_get_main_window_handle(void);
EXPORT void *vyn_frontend_get_system_tray(void);

/* Null-terminated arrays of names: texts and array are one allocation, freed with one bfree. */
EXPORT char **vyn_frontend_get_scene_names(void);
EXPORT char **vyn_frontend_get_scene_collections(void);
EXPORT char **vyn_frontend_get_profiles(void);

/* Scenes and transitions; returned sources carry a new reference. */
EXPORT void vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources);
EXPORT vyn_source_t *vyn_frontend_get_current_scene(void);
EXPORT void vyn_frontend_set_current_scene(vyn_source_t *scene);
EXPORT void vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources);
EXPORT vyn_source_t *vyn_frontend_get_current_transition(void);
EXPORT void vyn_frontend_set_current_transition(vyn_source_t *transition);
EXPORT int vyn_frontend_get_transition_duration(void);
EXPORT void vyn_frontend_set_transition_duration(int duration);
EXPORT void vyn_frontend_release_tbar(void);
EXPORT int vyn_frontend_get_tbar_position(void);
EXPORT void vyn_frontend_set_tbar_position(int position);

/* Scene collections and profiles; returned texts are freed with bfree. */
EXPORT char *vyn_frontend_get_current_scene_collection(void);
EXPORT void vyn_frontend_set_current_scene_collection(const char *collection);
EXPORT bool vyn_frontend_add_scene_collection(const char *name);
EXPORT char *vyn_frontend_get_current_profile(void);
EXPORT char *vyn_frontend_get_current_profile_path(void);
EXPORT void vyn_frontend_set_current_profile(const char *profile);
EXPORT void vyn_frontend_create_profile(const char *name);
EXPORT void vyn_frontend_duplicate_profile(const char *name);
EXPORT void vyn_frontend_delete_profile(const char *profile);

/* Outputs. */
EXPORT void vyn_frontend_streaming_start(void);
EXPORT void vyn_frontend_streaming_stop(void);
EXPORT bool vyn_frontend_streaming_active(void);
EXPORT void vyn_frontend_recording_start(void);
EXPORT void vyn_frontend_recording_stop(void);
EXPORT bool vyn_frontend_recording_active(void);
EXPORT void vyn_frontend_recording_pause(bool pause);
EXPORT bool vyn_frontend_recording_paused(void);
EXPORT bool vyn_frontend_recording_split_file(void);
EXPORT void vyn_frontend_replay_buffer_start(void);
EXPORT void vyn_frontend_replay_buffer_save(void);
EXPORT void vyn_frontend_replay_buffer_stop(void);
EXPORT bool vyn_frontend_replay_buffer_active(void);

/* Tools menu and docks; the pointers are QAction, QDockWidget and QWidget. */
EXPORT void *vyn_frontend_add_tools_menu_qaction(const char *name);
EXPORT void vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data);
EXPORT void *vyn_frontend_add_dock(void *dock);
EXPORT bool vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget);
EXPORT void vyn_frontend_remove_dock(const char *id);
EXPORT bool vyn_frontend_add_custom_qdock(const char *id, void *dock);

EXPORT void vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data);
EXPORT void vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback, void *private_data);

EXPORT vyn_output_t *vyn_frontend_get_streaming_output(void);
EXPORT vyn_output_t *vyn_frontend_get_recording_output(void);
EXPORT vyn_output_t *vyn_frontend_get_replay_buffer_output(void);

/* Lent configurations: the caller must not close them. */
EXPORT config_t *vyn_frontend_get_profile_config(void);
EXPORT config_t *vyn_frontend_get_global_config(void);

EXPORT void vyn_frontend_open_projector(const char *type, int monitor, const char *geometry, const char *name);

EXPORT void vyn_frontend_save(void);
EXPORT void vyn_frontend_defer_save_begin(void);
EXPORT void vyn_frontend_defer_save_end(void);
EXPORT void vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data);
EXPORT void vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data);
EXPORT void vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data);
EXPORT void vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback, void *private_data);

EXPORT void vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate);
EXPORT void vyn_frontend_pop_ui_translation(void);

/* The service is lent, not a new reference. */
EXPORT vyn_service_t *vyn_frontend_get_streaming_service(void);
EXPORT void vyn_frontend_set_streaming_service(vyn_service_t *service);
EXPORT void vyn_frontend_save_streaming_service(void);

/* Studio mode and the preview. */
EXPORT bool vyn_frontend_preview_program_mode_active(void);
EXPORT void vyn_frontend_set_preview_program_mode(bool enable);
EXPORT void vyn_frontend_preview_program_trigger_transition(void);
EXPORT bool vyn_frontend_preview_enabled(void);
EXPORT void vyn_frontend_set_preview_enabled(bool enable);
EXPORT vyn_source_t *vyn_frontend_get_current_preview_scene(void);
EXPORT void vyn_frontend_set_current_preview_scene(vyn_source_t *scene);

EXPORT void vyn_frontend_take_screenshot(void);
EXPORT void vyn_frontend_take_source_screenshot(vyn_source_t *source);

EXPORT vyn_output_t *vyn_frontend_get_virtualcam_output(void);
EXPORT void vyn_frontend_start_virtualcam(void);
EXPORT void vyn_frontend_stop_virtualcam(void);
EXPORT bool vyn_frontend_virtualcam_active(void);

EXPORT int vyn_frontend_reset_video(void);

EXPORT void vyn_frontend_open_source_properties(vyn_source_t *source);
EXPORT void vyn_frontend_open_source_filters(vyn_source_t *source);
EXPORT void vyn_frontend_open_source_interaction(vyn_source_t *source);
EXPORT void vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item);

EXPORT char *vyn_frontend_get_current_record_output_path(void);
/* The locale's text (lent), or the very key pointer when the locale has none. */
EXPORT const char *vyn_frontend_get_locale_string(const char *key);
EXPORT bool vyn_frontend_is_theme_dark(void);
EXPORT char *vyn_frontend_get_last_recording(void);
EXPORT char *vyn_frontend_get_last_screenshot(void);
EXPORT char *vyn_frontend_get_last_replay(void);

EXPORT void vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
					      const vyn_frontend_undo_redo_cb redo, const char *undo_data,
					      const char *redo_data, bool repeatable);

VYN_EXTERN_C_END
