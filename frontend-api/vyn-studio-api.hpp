/*
 * Declares the object through which plug-ins reach the main window, together with the lists of
 * callbacks they register. InitializeFrontendAPI creates it around the window pointer and
 * registers it; library calls then arrive as the overrides, while on_event, on_save, on_load and
 * on_preload carry news the other way, to the plug-ins. Ownership depends on the return type:
 * non-const char pointers are copies to free with bfree, sources and outputs carry a reference the
 * caller must release, and the service and configurations are lent.
 */
#pragma once

#include <vyn-frontend-internal.hpp>

#include <cstddef>
#include <vector>

// A forward declaration is enough because only a pointer is stored; users of this header need not
// include the window's.
class VYNBasic;

// The front end's answer to every call of the front-end API library, and the three lists of
// plug-in callbacks that it serves.
class VYNStudioAPI : public vyn_frontend_callbacks {
public:
	// The window is not owned and must outlive the calls made through this object. Null is
	// accepted: the methods that use the window test for it.
	explicit VYNStudioAPI(VYNBasic *main) : main(main) {}

	// Converted to QMainWindow before it becomes a void pointer, so the receiver must cast back to
	// exactly that type.
	void *vyn_frontend_get_main_window() override;
	void *vyn_frontend_get_main_window_handle() override;
	void *vyn_frontend_get_system_tray() override;

	// Appends to the list and leaves earlier entries in place; each added source holds a new
	// reference.
	void vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources) override;
	// In studio mode this is the program scene; vyn_frontend_get_current_preview_scene gives the
	// one being edited.
	vyn_source_t *vyn_frontend_get_current_scene() override;
	// In studio mode this starts a transition to the scene, otherwise the scene is set directly.
	// Other threads wait for the slot either way.
	void vyn_frontend_set_current_scene(vyn_source_t *scene) override;
	void vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources) override;
	vyn_source_t *vyn_frontend_get_current_transition() override;
	// Does not wait when called off the UI thread, so a query from elsewhere may still see the old
	// transition.
	void vyn_frontend_set_current_transition(vyn_source_t *transition) override;
	// Gives 0 when there is no window.
	int vyn_frontend_get_transition_duration() override;
	void vyn_frontend_set_transition_duration(int duration) override;
	void vyn_frontend_release_tbar() override;
	int vyn_frontend_get_tbar_position() override;
	void vyn_frontend_set_tbar_position(int position) override;

	void vyn_frontend_get_scene_collections(std::vector<std::string> &names) override;
	char *vyn_frontend_get_current_scene_collection() override;
	void vyn_frontend_set_current_scene_collection(const char *collection) override;
	bool vyn_frontend_add_scene_collection(const char *name) override;
	void vyn_frontend_get_profiles(std::vector<std::string> &names) override;
	char *vyn_frontend_get_current_profile() override;
	char *vyn_frontend_get_current_profile_path() override;
	void vyn_frontend_set_current_profile(const char *profile) override;
	void vyn_frontend_create_profile(const char *name) override;
	void vyn_frontend_duplicate_profile(const char *name) override;
	void vyn_frontend_delete_profile(const char *profile) override;

	void vyn_frontend_streaming_start() override;
	void vyn_frontend_streaming_stop() override;
	// The active and paused queries read atomic flags, so they answer on any thread without
	// waiting for the UI thread.
	bool vyn_frontend_streaming_active() override;
	void vyn_frontend_recording_start() override;
	void vyn_frontend_recording_stop() override;
	bool vyn_frontend_recording_active() override;
	void vyn_frontend_recording_pause(bool pause) override;
	bool vyn_frontend_recording_paused() override;
	// False while no recording runs or while it is paused; otherwise the answer comes from the
	// output's split_file procedure.
	bool vyn_frontend_recording_split_file() override;
	void vyn_frontend_replay_buffer_start() override;
	void vyn_frontend_replay_buffer_save() override;
	void vyn_frontend_replay_buffer_stop() override;
	bool vyn_frontend_replay_buffer_active() override;

	void *vyn_frontend_add_tools_menu_qaction(const char *name) override;
	void vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data) override;
	// An empty or used object name is replaced here, whereas the two functions that take an id
	// refuse a used one and return false.
	void *vyn_frontend_add_dock(void *dock) override;
	bool vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget) override;
	void vyn_frontend_remove_dock(const char *id) override;
	bool vyn_frontend_add_custom_qdock(const char *id, void *dock) override;

	void vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data) override;
	// Pass the same function and the same data as when adding; the function alone does not
	// identify an entry.
	void vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback, void *private_data) override;

	vyn_output_t *vyn_frontend_get_streaming_output() override;
	vyn_output_t *vyn_frontend_get_recording_output() override;
	vyn_output_t *vyn_frontend_get_replay_buffer_output() override;

	// The window's own configuration, not a copy, so the caller must not close it.
	config_t *vyn_frontend_get_profile_config() override;
	config_t *vyn_frontend_get_global_config() override;

	void vyn_frontend_open_projector(const char *type, int monitor, const char *geometry,
					 const char *name) override;

	void vyn_frontend_save() override;
	void vyn_frontend_defer_save_begin() override;
	void vyn_frontend_defer_save_end() override;
	// These callbacks run on loading as well as on saving; their bool argument is true for a save.
	void vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback, void *private_data) override;

	void vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate) override;
	void vyn_frontend_pop_ui_translation() override;

	vyn_service_t *vyn_frontend_get_streaming_service() override;
	// Null is ignored, so the current service cannot be cleared this way.
	void vyn_frontend_set_streaming_service(vyn_service_t *service) override;
	void vyn_frontend_save_streaming_service() override;

	bool vyn_frontend_preview_program_mode_active() override;
	void vyn_frontend_set_preview_program_mode(bool enable) override;
	void vyn_frontend_preview_program_trigger_transition() override;
	bool vyn_frontend_preview_enabled() override;
	void vyn_frontend_set_preview_enabled(bool enable) override;
	// Null outside studio mode; the matching setter does nothing there.
	vyn_source_t *vyn_frontend_get_current_preview_scene() override;
	void vyn_frontend_set_current_preview_scene(vyn_source_t *scene) override;

	void on_load(vyn_data_t *settings) override;
	void on_preload(vyn_data_t *settings) override;
	void on_save(vyn_data_t *settings) override;
	void on_event(enum vyn_frontend_event event) override;

	void vyn_frontend_take_screenshot() override;
	void vyn_frontend_take_source_screenshot(vyn_source_t *source) override;

	vyn_output_t *vyn_frontend_get_virtualcam_output() override;
	void vyn_frontend_start_virtualcam() override;
	void vyn_frontend_stop_virtualcam() override;
	bool vyn_frontend_virtualcam_active() override;

	// Returns VYN_VIDEO_FAIL when there is no window.
	int vyn_frontend_reset_video() override;

	void vyn_frontend_open_source_properties(vyn_source_t *source) override;
	void vyn_frontend_open_source_filters(vyn_source_t *source) override;
	void vyn_frontend_open_source_interaction(vyn_source_t *source) override;
	void vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item) override;

	// Null when no path is known, unlike the last recording, screenshot and replay, which give an
	// empty string.
	char *vyn_frontend_get_current_record_output_path() override;
	// Not a copy made for the caller, so it must not be freed.
	const char *vyn_frontend_get_locale_string(const char *key) override;
	bool vyn_frontend_is_theme_dark() override;
	char *vyn_frontend_get_last_recording() override;
	char *vyn_frontend_get_last_screenshot() override;
	char *vyn_frontend_get_last_replay() override;

	// Both data strings are copied, but the functions are called later, on undo or redo, so they
	// must stay loaded. The entry is dropped if either function is null.
	void vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
					       const vyn_frontend_undo_redo_cb redo, const char *undo_data,
					       const char *redo_data, bool repeatable) override;

private:
	// A plug-in function with its private data; one function may come with several data.
	template <typename Callback> struct CallbackPair {
		Callback callback;
		// Handed back unchanged and not owned; it must stay valid until the pair is removed.
		void *privateData;
		// Compares both members; Add and Remove rely on it through std::find.
		bool operator==(const CallbackPair &) const = default;
	};

	// Insertion order is kept; delivery walks newest first and re-reads the storage before each
	// call, so a callback may add or remove pairs while it runs.
	template <typename Callback> class CallbackList {
	public:
		void Add(Callback callback, void *privateData);
		void Remove(Callback callback, void *privateData);
		// Const covers only the walk itself: a callback can still change the list through the API
		// object, which is why the size is tested again at each step.
		template <typename Call> void Deliver(Call call) const;

	private:
		std::vector<CallbackPair<Callback>> pairs;
	};

	// True while the window holds back saving; on_event then drops most events.
	bool EventsHeld() const;

	VYNBasic *main;
	CallbackList<vyn_frontend_event_cb> eventCallbacks;
	// Used by both on_save and on_load, in contrast to the preload list, which on_preload alone
	// delivers.
	CallbackList<vyn_frontend_save_cb> saveCallbacks;
	CallbackList<vyn_frontend_save_cb> preloadCallbacks;
};

// Creates the main window's front-end API object and registers it with the library. The object
// lives until the process ends.
VYNStudioAPI *InitializeFrontendAPI(VYNBasic *main);
