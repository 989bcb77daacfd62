/*
 * Joins the C functions that plug-ins call to the front end that does the work. A C function
 * passes its arguments to the operation of the same name on the registered object, while the on_
 * operations are called by the front end to tell the object about loading, saving and events.
 * Ownership differs between operations: some results carry a reference or an allocation that the
 * caller must release, others are only lent, and the C header says which.
 */
#pragma once

#include "vyn-frontend-api.h"

#include <string>
#include <vector>

/* The object that answers the library's calls. The library calls the operations by position, so
 * their order below is part of the interface: never reorder, insert or remove one. */
struct vyn_frontend_callbacks {
	// Lets an owner delete the object through this type. The numbers count declarations, not table
	// offsets: under the Itanium C++ ABI, used on Linux, a virtual destructor alone fills two
	// entries.
	virtual ~vyn_frontend_callbacks() = default; /* 1 */

	// A void pointer keeps Qt out of this header but loses the type. The implementation should
	// convert to exactly QMainWindow * before returning, because the receiver casts back to that
	// type and a pointer to another base could have a different address.
	virtual void *vyn_frontend_get_main_window() = 0;        /* 2 */
	virtual void *vyn_frontend_get_main_window_handle() = 0; /* 3 */
	virtual void *vyn_frontend_get_system_tray() = 0;        /* 4 */

	// Fills the caller's list. The array must come from bmalloc and each entry must carry one
	// reference, since vyn_frontend_source_list_free gives back both.
	virtual void vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources) = 0;      /* 5 */
	// The implementation adds a reference before returning; otherwise the caller's release would
	// take away the front end's own.
	virtual vyn_source_t *vyn_frontend_get_current_scene() = 0;                              /* 6 */
	virtual void vyn_frontend_set_current_scene(vyn_source_t *scene) = 0;                    /* 7 */
	virtual void vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources) = 0; /* 8 */
	virtual vyn_source_t *vyn_frontend_get_current_transition() = 0;                         /* 9 */
	virtual void vyn_frontend_set_current_transition(vyn_source_t *transition) = 0;          /* 10 */
	virtual int vyn_frontend_get_transition_duration() = 0;                                  /* 11 */
	virtual void vyn_frontend_set_transition_duration(int duration) = 0;                     /* 12 */
	virtual void vyn_frontend_release_tbar() = 0;                                            /* 13 */
	virtual int vyn_frontend_get_tbar_position() = 0;                                        /* 14 */
	virtual void vyn_frontend_set_tbar_position(int position) = 0;                           /* 15 */

	// Passes C++ containers, whereas the C function returns a null-terminated array in a single
	// allocation. Library and implementation must therefore agree on the layout of std::string and
	// std::vector and share one allocator.
	virtual void vyn_frontend_get_scene_collections(std::vector<std::string> &names) = 0; /* 16 */
	// The caller frees the text with bfree, so it must be allocated to match and may not point
	// into a std::string.
	virtual char *vyn_frontend_get_current_scene_collection() = 0;                        /* 17 */
	virtual void vyn_frontend_set_current_scene_collection(const char *collection) = 0;   /* 18 */
	virtual bool vyn_frontend_add_scene_collection(const char *name) = 0;                 /* 19 */
	virtual void vyn_frontend_get_profiles(std::vector<std::string> &names) = 0;          /* 20 */
	virtual char *vyn_frontend_get_current_profile() = 0;                                 /* 21 */
	virtual char *vyn_frontend_get_current_profile_path() = 0;                            /* 22 */
	virtual void vyn_frontend_set_current_profile(const char *profile) = 0;               /* 23 */
	virtual void vyn_frontend_create_profile(const char *name) = 0;                       /* 24 */
	virtual void vyn_frontend_duplicate_profile(const char *name) = 0;                    /* 25 */
	virtual void vyn_frontend_delete_profile(const char *profile) = 0;                    /* 26 */

	virtual void vyn_frontend_streaming_start() = 0;           /* 27 */
	virtual void vyn_frontend_streaming_stop() = 0;            /* 28 */
	virtual bool vyn_frontend_streaming_active() = 0;          /* 29 */
	virtual void vyn_frontend_recording_start() = 0;           /* 30 */
	virtual void vyn_frontend_recording_stop() = 0;            /* 31 */
	virtual bool vyn_frontend_recording_active() = 0;          /* 32 */
	// One operation for both directions: true pauses and false resumes.
	virtual void vyn_frontend_recording_pause(bool pause) = 0; /* 33 */
	virtual bool vyn_frontend_recording_paused() = 0;          /* 34 */
	virtual bool vyn_frontend_recording_split_file() = 0;      /* 35 */
	virtual void vyn_frontend_replay_buffer_start() = 0;       /* 36 */
	virtual void vyn_frontend_replay_buffer_save() = 0;        /* 37 */
	virtual void vyn_frontend_replay_buffer_stop() = 0;        /* 38 */
	virtual bool vyn_frontend_replay_buffer_active() = 0;      /* 39 */

	virtual void *vyn_frontend_add_tools_menu_qaction(const char *name) = 0; /* 40 */
	virtual void vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback,
						      void *private_data) = 0;                         /* 41 */
	virtual void *vyn_frontend_add_dock(void *dock) = 0;                                           /* 42 */
	// The id is what vyn_frontend_remove_dock takes later; operation 42 is given none.
	virtual bool vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget) = 0; /* 43 */
	virtual void vyn_frontend_remove_dock(const char *id) = 0;                                     /* 44 */
	virtual bool vyn_frontend_add_custom_qdock(const char *id, void *dock) = 0;                    /* 45 */

	virtual void vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data) = 0; /* 46 */
	// Needs the same callback and private_data as the matching add, because one function may be
	// registered with several data pointers.
	virtual void vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback,
							void *private_data) = 0; /* 47 */

	virtual vyn_output_t *vyn_frontend_get_streaming_output() = 0;     /* 48 */
	virtual vyn_output_t *vyn_frontend_get_recording_output() = 0;     /* 49 */
	virtual vyn_output_t *vyn_frontend_get_replay_buffer_output() = 0; /* 50 */

	virtual config_t *vyn_frontend_get_profile_config() = 0; /* 51 */
	virtual config_t *vyn_frontend_get_global_config() = 0;  /* 52 */

	virtual void vyn_frontend_open_projector(const char *type, int monitor, const char *geometry,
						 const char *name) = 0; /* 53 */

	virtual void vyn_frontend_save() = 0;                                                                  /* 54 */
	// Must be balanced by vyn_frontend_defer_save_end.
	virtual void vyn_frontend_defer_save_begin() = 0;                                                      /* 55 */
	virtual void vyn_frontend_defer_save_end() = 0;                                                        /* 56 */
	virtual void vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data) = 0;    /* 57 */
	virtual void vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data) = 0; /* 58 */
	// Uses the save callback's type too; its saving argument tells a callback whether the data is
	// being written or read.
	virtual void vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data) = 0; /* 59 */
	virtual void vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback,
							  void *private_data) = 0; /* 60 */

	virtual void vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate) = 0; /* 61 */
	virtual void vyn_frontend_pop_ui_translation() = 0;                                        /* 62 */

	// Lent without a new reference, unlike the current scene at 6, so the caller must not release
	// it.
	virtual vyn_service_t *vyn_frontend_get_streaming_service() = 0;             /* 63 */
	virtual void vyn_frontend_set_streaming_service(vyn_service_t *service) = 0; /* 64 */
	virtual void vyn_frontend_save_streaming_service() = 0;                      /* 65 */

	virtual bool vyn_frontend_preview_program_mode_active() = 0;                  /* 66 */
	virtual void vyn_frontend_set_preview_program_mode(bool enable) = 0;          /* 67 */
	virtual void vyn_frontend_preview_program_trigger_transition() = 0;           /* 68 */
	virtual bool vyn_frontend_preview_enabled() = 0;                              /* 69 */
	virtual void vyn_frontend_set_preview_enabled(bool enable) = 0;               /* 70 */
	virtual vyn_source_t *vyn_frontend_get_current_preview_scene() = 0;           /* 71 */
	virtual void vyn_frontend_set_current_preview_scene(vyn_source_t *scene) = 0; /* 72 */

	/* Called by the front end itself, never by the library. */
	virtual void on_load(vyn_data_t *settings) = 0;           /* 73 */
	// The number is a place in the interface and says nothing about when the front end calls it.
	virtual void on_preload(vyn_data_t *settings) = 0;        /* 74 */
	virtual void on_save(vyn_data_t *settings) = 0;           /* 75 */
	// Event codes count up from 0 in the order of the enum, so STREAMING_STARTED is 1. A code
	// inserted in the middle would renumber those after it for plug-ins already built.
	virtual void on_event(enum vyn_frontend_event event) = 0; /* 76 */

	virtual void vyn_frontend_take_screenshot() = 0;                            /* 77 */
	virtual void vyn_frontend_take_source_screenshot(vyn_source_t *source) = 0; /* 78 */

	// Stays here, away from the outputs at 48 to 50. Moved to 51, it would push the profile
	// configuration to 52, and a library built earlier would reach this operation when asking for
	// the configuration.
	virtual vyn_output_t *vyn_frontend_get_virtualcam_output() = 0; /* 79 */
	virtual void vyn_frontend_start_virtualcam() = 0;               /* 80 */
	virtual void vyn_frontend_stop_virtualcam() = 0;                /* 81 */
	virtual bool vyn_frontend_virtualcam_active() = 0;              /* 82 */

	// The C function also answers 0 while no object is registered, so the number alone does not
	// tell those cases apart.
	virtual int vyn_frontend_reset_video() = 0; /* 83 */

	virtual void vyn_frontend_open_source_properties(vyn_source_t *source) = 0;         /* 84 */
	virtual void vyn_frontend_open_source_filters(vyn_source_t *source) = 0;            /* 85 */
	virtual void vyn_frontend_open_source_interaction(vyn_source_t *source) = 0;        /* 86 */
	// Takes a scene item, not a source as 84 to 86 do, because one source can appear in scenes
	// several times with different transforms.
	virtual void vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item) = 0; /* 87 */

	virtual char *vyn_frontend_get_current_record_output_path() = 0;         /* 88 */
	// The result is lent and may be the key pointer itself, so it is valid no longer than the key
	// in that case.
	virtual const char *vyn_frontend_get_locale_string(const char *key) = 0; /* 89 */
	virtual bool vyn_frontend_is_theme_dark() = 0;                           /* 90 */
	virtual char *vyn_frontend_get_last_recording() = 0;                     /* 91 */
	virtual char *vyn_frontend_get_last_screenshot() = 0;                    /* 92 */
	virtual char *vyn_frontend_get_last_replay() = 0;                        /* 93 */

	// The const on the two function pointers applies to the parameters themselves and is not part
	// of the signature, so an override matches with or without it.
	virtual void vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
						       const vyn_frontend_undo_redo_cb redo, const char *undo_data,
						       const char *redo_data, bool repeatable) = 0; /* 94 */
};
