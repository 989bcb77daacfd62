/*
 * Lets a test play the front end without any windows. The test fills the public answer fields and
 * registers the object; plug-in code then calls the C API, which arrives at the overrides below.
 * Afterwards the test reads back the recorded calls, the event codes and whatever the plug-in
 * registered. The answer fields and registration lists are plain public members without a lock of
 * their own, so a test that uses several threads must order its access to them itself.
 */
#pragma once

/* A callbacks object for tests: it records every call with its arguments, answers from fields the
 * test sets, and keeps the three plug-in callback lists with the front end's delivery rules. */
#include "vyn-frontend-internal.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// An ordered list of registrations, oldest first in storage. A registration is identified by
// callback and data together, so one function added with two different data pointers makes two
// entries and each must be removed with its own pointer.
template <typename Callback> class FakeCallbackList {
public:
	struct Entry {
		Callback callback;
		void *data;
	};

	// Adding an existing (callback, data) pair changes nothing.
	void Add(Callback callback, void *data)
	{
		for (const Entry &entry : entries)
			if (entry.callback == callback && entry.data == data)
				return;
		entries.push_back({callback, data});
	}

	// Removes the first equal pair; an absent pair is ignored.
	void Remove(Callback callback, void *data)
	{
		for (size_t i = 0; i < entries.size(); i++) {
			if (entries[i].callback == callback && entries[i].data == data) {
				// Erasing keeps the order of the remaining entries, which Deliver depends on;
				// swapping in the last entry would change who is called first.
				entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
				return;
			}
		}
	}

	// Newest first. The count is taken once and the storage is read again before each call, so a
	// callback may add (seen from the next delivery on) or remove itself while it runs.
	template <typename Call> void Deliver(Call &&call)
	{
		// Counts from the size down to 1 and reads index i - 1, so the unsigned counter never goes
		// below zero. With A, B and C stored, C runs first at i = 3. If C removes itself, B is
		// still at index 1 and runs next at i = 2.
		for (size_t i = entries.size(); i > 0; i--) {
			// Reached when a callback shrank the list by more than its own entry: if the newest of
			// three clears it, i = 2 and i = 1 are both skipped instead of reading past the end.
			if (i > entries.size())
				continue;
			// A copy, not a reference: the callback may add an entry, which can move the vector's
			// storage, or erase this very one.
			const Entry entry = entries[i - 1];
			call(entry);
		}
	}

	size_t Size() const { return entries.size(); }
	// A view of the live list; iterators and element references taken from it may become invalid
	// with the next Add or Remove.
	const std::vector<Entry> &Entries() const { return entries; }

private:
	std::vector<Entry> entries;
};

// Every override answers the base operation of the same name, and its position in the interface
// comes from the base class, so the order of declarations here is free. The override keyword turns
// a changed signature in the base into a compile error.
class FakeStudioAPI : public vyn_frontend_callbacks {
public:
	// Holds its own copies of the texts, so a record stays readable after the caller's arguments
	// are gone.
	struct Call {
		int slot;
		std::string name;
		std::vector<std::string> args;
	};

	// The name is copied, but data stays the plug-in's pointer and must outlive any use of the
	// callback. A test plays a click by calling callback(data).
	struct ToolsMenuItem {
		std::string name;
		vyn_frontend_cb callback;
		void *data;
	};

	// Each function has its own text: undo is meant to receive undoData and redo to receive
	// redoData. Both texts are copies, so the plug-in may free its own.
	struct UndoRedoAction {
		std::string name;
		vyn_frontend_undo_redo_cb undo;
		vyn_frontend_undo_redo_cb redo;
		std::string undoData;
		std::string redoData;
		bool repeatable;
	};

	FakeStudioAPI() = default;
	// Unregisters itself when it is still the registered object.
	~FakeStudioAPI() override;

	// Until an object is registered, the C API gives its empty default answers. The library never
	// deletes the object, so ownership stays with the test.
	void Register();

	// Calls in the order they arrived; thread-safe.
	std::vector<Call> Calls() const;
	// Returned by value, as are Calls() and Events(): a result already taken does not change when
	// more calls arrive.
	std::vector<int> CallSlots() const;
	size_t CallCount(const std::string &name) const;
	void ClearCalls();
	// Codes given to on_event, whether delivered or dropped by the hold.
	std::vector<int> Events() const;

	// Text of a pointer or text argument as the call records show it.
	static std::string Arg(const void *pointer);
	// Overload resolution prefers this one for char pointers, while other object pointers go to
	// the const void * version. A bare nullptr fits both equally and must be given a type first.
	static std::string Arg(const char *text);

	/* Answers. Sources and outputs are handed out with a new reference where the call promises one. */
	void *mainWindow = nullptr;
	void *mainWindowHandle = nullptr;
	void *systemTray = nullptr;
	// Raw pointers that hold no reference by themselves; the test keeps the sources alive while
	// they are listed. The same goes for the other source, output and service fields.
	std::vector<vyn_source_t *> scenes;
	vyn_source_t *currentScene = nullptr;
	std::vector<vyn_source_t *> transitions;
	vyn_source_t *currentTransition = nullptr;
	int transitionDuration = 300;
	int tbarPosition = 0;
	std::vector<std::string> sceneCollections;
	// Optional, so that having no collection differs from having one with an empty name. Plain
	// strings such as lastRecording cannot express that difference.
	std::optional<std::string> currentSceneCollection;
	bool addSceneCollectionResult = true;
	std::vector<std::string> profiles;
	std::optional<std::string> currentProfile;
	std::optional<std::string> currentProfilePath;
	bool streamingActive = false;
	bool recordingActive = false;
	bool recordingPaused = false;
	bool splitFileResult = false;
	bool replayBufferActive = false;
	bool virtualcamActive = false;
	void *toolsMenuAction = nullptr;
	void *dockAction = nullptr;
	bool addDockByIdResult = true;
	bool addCustomDockResult = true;
	vyn_output_t *streamingOutput = nullptr;
	vyn_output_t *recordingOutput = nullptr;
	vyn_output_t *replayBufferOutput = nullptr;
	vyn_output_t *virtualcamOutput = nullptr;
	// Lent to plug-ins, which must not close them; the test opens and closes both configurations.
	config_t *profileConfig = nullptr;
	config_t *globalConfig = nullptr;
	vyn_service_t *streamingService = nullptr;
	bool previewProgramMode = false;
	bool previewEnabled = true;
	vyn_source_t *currentPreviewScene = nullptr;
	int resetVideoResult = 0;
	std::optional<std::string> recordOutputPath;
	// Keys the locale knows; any other key comes back as the very pointer passed in.
	std::map<std::string, std::string> localeStrings;
	bool themeDark = false;
	std::string lastRecording;
	std::string lastScreenshot;
	std::string lastReplay;

	/* What plug-ins registered. */
	int saveHoldCount = 0;
	FakeCallbackList<vyn_frontend_event_cb> eventCallbacks;
	FakeCallbackList<vyn_frontend_save_cb> saveCallbacks;
	// Has the same callback type as saveCallbacks, so the compiler will not notice the two lists
	// being mixed up. One pair may be in both at once.
	FakeCallbackList<vyn_frontend_save_cb> preloadCallbacks;
	std::deque<vyn_frontend_translate_ui_cb> translations; // front = newest
	std::vector<ToolsMenuItem> toolsMenuItems;
	std::vector<UndoRedoAction> undoRedoActions;

	void *vyn_frontend_get_main_window() override;
	void *vyn_frontend_get_main_window_handle() override;
	void *vyn_frontend_get_system_tray() override;
	// The caller owns what it receives: it releases the entries and the array with
	// vyn_frontend_source_list_free.
	void vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources) override;
	vyn_source_t *vyn_frontend_get_current_scene() override;
	void vyn_frontend_set_current_scene(vyn_source_t *scene) override;
	void vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources) override;
	vyn_source_t *vyn_frontend_get_current_transition() override;
	void vyn_frontend_set_current_transition(vyn_source_t *transition) override;
	int vyn_frontend_get_transition_duration() override;
	void vyn_frontend_set_transition_duration(int duration) override;
	void vyn_frontend_release_tbar() override;
	int vyn_frontend_get_tbar_position() override;
	void vyn_frontend_set_tbar_position(int position) override;
	void vyn_frontend_get_scene_collections(std::vector<std::string> &names) override;
	// The text becomes the caller's, to be freed with bfree, so it cannot point into the answer
	// field.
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
	bool vyn_frontend_streaming_active() override;
	void vyn_frontend_recording_start() override;
	void vyn_frontend_recording_stop() override;
	bool vyn_frontend_recording_active() override;
	void vyn_frontend_recording_pause(bool pause) override;
	bool vyn_frontend_recording_paused() override;
	bool vyn_frontend_recording_split_file() override;
	void vyn_frontend_replay_buffer_start() override;
	void vyn_frontend_replay_buffer_save() override;
	void vyn_frontend_replay_buffer_stop() override;
	bool vyn_frontend_replay_buffer_active() override;
	void *vyn_frontend_add_tools_menu_qaction(const char *name) override;
	void vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data) override;
	void *vyn_frontend_add_dock(void *dock) override;
	bool vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget) override;
	void vyn_frontend_remove_dock(const char *id) override;
	bool vyn_frontend_add_custom_qdock(const char *id, void *dock) override;
	void vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data) override;
	void vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback, void *private_data) override;
	vyn_output_t *vyn_frontend_get_streaming_output() override;
	vyn_output_t *vyn_frontend_get_recording_output() override;
	vyn_output_t *vyn_frontend_get_replay_buffer_output() override;
	config_t *vyn_frontend_get_profile_config() override;
	config_t *vyn_frontend_get_global_config() override;
	void vyn_frontend_open_projector(const char *type, int monitor, const char *geometry,
					 const char *name) override;
	void vyn_frontend_save() override;
	void vyn_frontend_defer_save_begin() override;
	void vyn_frontend_defer_save_end() override;
	void vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback, void *private_data) override;
	void vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate) override;
	// Takes no argument, so the newest translation is the one to go; plug-ins have to pop in the
	// reverse order of their pushes.
	void vyn_frontend_pop_ui_translation() override;
	vyn_service_t *vyn_frontend_get_streaming_service() override;
	void vyn_frontend_set_streaming_service(vyn_service_t *service) override;
	void vyn_frontend_save_streaming_service() override;
	bool vyn_frontend_preview_program_mode_active() override;
	void vyn_frontend_set_preview_program_mode(bool enable) override;
	void vyn_frontend_preview_program_trigger_transition() override;
	bool vyn_frontend_preview_enabled() override;
	void vyn_frontend_set_preview_enabled(bool enable) override;
	vyn_source_t *vyn_frontend_get_current_preview_scene() override;
	void vyn_frontend_set_current_preview_scene(vyn_source_t *scene) override;
	// The C API has no function for the four on_ operations; a test calls them on this object
	// directly, in the front end's role.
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
	int vyn_frontend_reset_video() override;
	void vyn_frontend_open_source_properties(vyn_source_t *source) override;
	void vyn_frontend_open_source_filters(vyn_source_t *source) override;
	void vyn_frontend_open_source_interaction(vyn_source_t *source) override;
	void vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item) override;
	char *vyn_frontend_get_current_record_output_path() override;
	// Lent text, unlike the char * getters, so the caller must not free it. Since an unknown key
	// comes back as the same pointer, comparing pointers reveals a miss.
	const char *vyn_frontend_get_locale_string(const char *key) override;
	bool vyn_frontend_is_theme_dark() override;
	char *vyn_frontend_get_last_recording() override;
	char *vyn_frontend_get_last_screenshot() override;
	char *vyn_frontend_get_last_replay() override;
	void vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
					       const vyn_frontend_undo_redo_cb redo, const char *undo_data,
					       const char *redo_data, bool repeatable) override;

private:
	void Record(int slot, const char *name, std::vector<std::string> args = {});

	// Mutable so that const readers such as Calls() can lock it.
	mutable std::mutex mutex;
	std::vector<Call> calls;
	std::vector<int> events;
};
