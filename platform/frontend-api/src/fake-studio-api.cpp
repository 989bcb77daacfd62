/*
 * Implements the front-end callback interface with no real front end behind it. A plugin call
 * enters through the public C functions, is forwarded to the registered FakeStudioAPI object, and
 * is logged there by Record with a slot number, the method name and its arguments as text. Getters
 * then answer from fields of the object, while most setters and commands leave those fields as
 * they are. Registered callbacks are kept in lists which on_load, on_preload, on_save and on_event
 * run. Register must be called before the public functions can reach the object, and the
 * destructor withdraws it. The call log and the event log share one mutex.
 */
#include "standin/fake-studio-api.hpp"
#include "engine-refs.hpp"
#include "frontend-registry.hpp"

#include <util/bmem.h>

#include <cstdio>

namespace {

// Flags are logged as words, so a recorded argument reads "true" where std::to_string would give
// "1".
std::string Bool(bool value)
{
	return value ? "true" : "false";
}

// An unset optional becomes null, while a set but empty one becomes an allocated empty string, so
// the two stay distinct for the caller. The copy comes from bstrdup, so the caller owns it and
// frees it with bfree.
char *Copy(const std::optional<std::string> &text)
{
	return text ? bstrdup(text->c_str()) : nullptr;
}

// Grows like the front end does: double the capacity (or the new count), copy, free the old array.
void Append(struct vyn_frontend_source_list *list, vyn_source_t *source)
{
	// Grows only when the list is full. Starting from an empty list the capacity goes 1, 2, 4, 8,
	// so adding five sources allocates four times.
	if (list->num + 1 > list->capacity) {
		size_t capacity = list->capacity ? list->capacity * 2 : list->num + 1;
		// Takes effect only if the list arrives with num above its capacity: num 4 and capacity 1
		// would double to 2, which is raised to 5 so that the copy loop and the new entry fit.
		if (capacity < list->num + 1)
			capacity = list->num + 1;
		auto **array = static_cast<vyn_source_t **>(bmalloc(capacity * sizeof(vyn_source_t *)));
		for (size_t i = 0; i < list->num; i++)
			array[i] = list->array[i];
		// Only the pointers were copied, and the references they stand for moved along with them.
		// The old array is therefore freed without releasing any source.
		bfree(list->array);
		list->array = array;
		list->capacity = capacity;
	}
	list->array[list->num++] = source;
}

// Adds behind whatever the list already holds. Every entry carries a reference of its own, which
// vyn_frontend_source_list_free later drops. A source whose reference cannot be taken is left out,
// so the list may end up shorter than the vector but gains no null entries.
void AppendAll(struct vyn_frontend_source_list *list, const std::vector<vyn_source_t *> &sources)
{
	if (!list)
		return;
	for (vyn_source_t *source : sources)
		if (vyn_source_t *ref = frontend_engine::SourceRef(source))
			Append(list, ref);
}

} // namespace

// Keeps the global registration from pointing at a destroyed object. If another object has been
// registered in the meantime, that one stays in place.
FakeStudioAPI::~FakeStudioAPI()
{
	frontend_registry::UnregisterIf(this);
}

// Replaces whatever was registered before, since the store behind this call is unconditional. The
// object must stay alive for as long as it is registered.
void FakeStudioAPI::Register()
{
	vyn_frontend_set_callbacks_internal(this);
}

// Null gets a fixed spelling because the text that %p prints for null differs between C libraries.
// Other addresses are useful for comparing with Arg of the same pointer, not as fixed text.
std::string FakeStudioAPI::Arg(const void *pointer)
{
	if (!pointer)
		return "(null)";
	// A 64-bit address printed as "0x" and 16 digits needs 19 bytes with the terminator, so 32
	// leaves room, and snprintf cuts longer text instead of running over.
	char text[32];
	snprintf(text, sizeof(text), "%p", pointer);
	return text;
}

// The overload is picked by static type: a const char * is logged by its content, other object
// pointers by their address. A null text and the literal text "(null)" look the same in the log.
std::string FakeStudioAPI::Arg(const char *text)
{
	return text ? std::string(text) : std::string("(null)");
}

// Takes the mutex only while appending and gives it up on return. The methods below call it first,
// before they run callbacks or take the mutex themselves. Slot numbers rise by one in the order in
// which the methods are defined here, from 2 to 94.
void FakeStudioAPI::Record(int slot, const char *name, std::vector<std::string> args)
{
	std::lock_guard lock(mutex);
	calls.push_back({slot, name, std::move(args)});
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording. Later calls do not show up in it.
std::vector<FakeStudioAPI::Call> FakeStudioAPI::Calls() const
{
	std::lock_guard lock(mutex);
	return calls;
}

// Slots come back in the order of the calls, with one entry per call, so repeated calls repeat
// their slot.
std::vector<int> FakeStudioAPI::CallSlots() const
{
	std::lock_guard lock(mutex);
	std::vector<int> slots;
	for (const Call &call : calls)
		slots.push_back(call.slot);
	return slots;
}

// The whole name must match, and each match adds true as 1. After a save, an on_event and another
// save, CallCount("vyn_frontend_save") gives 2, and a name that was not called gives 0.
size_t FakeStudioAPI::CallCount(const std::string &name) const
{
	std::lock_guard lock(mutex);
	size_t count = 0;
	for (const Call &call : calls)
		count += call.name == name;
	return count;
}

// Empties the call log alone. The event log, the stored callbacks, the menu items and the undo
// actions are kept.
void FakeStudioAPI::ClearCalls()
{
	std::lock_guard lock(mutex);
	calls.clear();
}

// Lists the events passed to on_event in order, including those it held back from the callbacks.
// Returned as a copy, like the call log.
std::vector<int> FakeStudioAPI::Events() const
{
	std::lock_guard lock(mutex);
	return events;
}

// Hands out the pointer held in the field as it is. Nothing is created and no ownership passes to
// the caller.
void *FakeStudioAPI::vyn_frontend_get_main_window()
{
	Record(2, "vyn_frontend_get_main_window");
	return mainWindow;
}

void *FakeStudioAPI::vyn_frontend_get_main_window_handle()
{
	Record(3, "vyn_frontend_get_main_window_handle");
	return mainWindowHandle;
}

void *FakeStudioAPI::vyn_frontend_get_system_tray()
{
	Record(4, "vyn_frontend_get_system_tray");
	return systemTray;
}

// The list's address is logged, not its content. Logging comes first, so a direct call with a null
// list still leaves a record, although AppendAll then does nothing.
void FakeStudioAPI::vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources)
{
	Record(5, "vyn_frontend_get_scenes", {Arg(sources)});
	AppendAll(sources, scenes);
}

// The caller receives a reference of its own and has to release it; the field keeps the source it
// had.
vyn_source_t *FakeStudioAPI::vyn_frontend_get_current_scene()
{
	Record(6, "vyn_frontend_get_current_scene");
	return frontend_engine::SourceRef(currentScene);
}

// Logs the request and changes nothing: currentScene keeps its value, so the next get still
// returns the earlier scene. The other setters that only call Record behave the same way.
void FakeStudioAPI::vyn_frontend_set_current_scene(vyn_source_t *scene)
{
	Record(7, "vyn_frontend_set_current_scene", {Arg(scene)});
}

void FakeStudioAPI::vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources)
{
	Record(8, "vyn_frontend_get_transitions", {Arg(sources)});
	AppendAll(sources, transitions);
}

vyn_source_t *FakeStudioAPI::vyn_frontend_get_current_transition()
{
	Record(9, "vyn_frontend_get_current_transition");
	return frontend_engine::SourceRef(currentTransition);
}

void FakeStudioAPI::vyn_frontend_set_current_transition(vyn_source_t *transition)
{
	Record(10, "vyn_frontend_set_current_transition", {Arg(transition)});
}

int FakeStudioAPI::vyn_frontend_get_transition_duration()
{
	Record(11, "vyn_frontend_get_transition_duration");
	return transitionDuration;
}

// Logged as decimal text, so 300 is recorded as "300". transitionDuration is not updated, and no
// range check is made.
void FakeStudioAPI::vyn_frontend_set_transition_duration(int duration)
{
	Record(12, "vyn_frontend_set_transition_duration", {std::to_string(duration)});
}

void FakeStudioAPI::vyn_frontend_release_tbar()
{
	Record(13, "vyn_frontend_release_tbar");
}

int FakeStudioAPI::vyn_frontend_get_tbar_position()
{
	Record(14, "vyn_frontend_get_tbar_position");
	return tbarPosition;
}

void FakeStudioAPI::vyn_frontend_set_tbar_position(int position)
{
	Record(15, "vyn_frontend_set_tbar_position", {std::to_string(position)});
}

// Appends to the vector, so names the caller already put there stay in front. The vector is not
// logged as an argument, unlike the source lists.
void FakeStudioAPI::vyn_frontend_get_scene_collections(std::vector<std::string> &names)
{
	Record(16, "vyn_frontend_get_scene_collections");
	names.insert(names.end(), sceneCollections.begin(), sceneCollections.end());
}

char *FakeStudioAPI::vyn_frontend_get_current_scene_collection()
{
	Record(17, "vyn_frontend_get_current_scene_collection");
	return Copy(currentSceneCollection);
}

void FakeStudioAPI::vyn_frontend_set_current_scene_collection(const char *collection)
{
	Record(18, "vyn_frontend_set_current_scene_collection", {Arg(collection)});
}

// The answer is whatever addSceneCollectionResult holds, regardless of the name. The name is not
// added to sceneCollections, so a later listing does not contain it.
bool FakeStudioAPI::vyn_frontend_add_scene_collection(const char *name)
{
	Record(19, "vyn_frontend_add_scene_collection", {Arg(name)});
	return addSceneCollectionResult;
}

void FakeStudioAPI::vyn_frontend_get_profiles(std::vector<std::string> &names)
{
	Record(20, "vyn_frontend_get_profiles");
	names.insert(names.end(), profiles.begin(), profiles.end());
}

char *FakeStudioAPI::vyn_frontend_get_current_profile()
{
	Record(21, "vyn_frontend_get_current_profile");
	return Copy(currentProfile);
}

char *FakeStudioAPI::vyn_frontend_get_current_profile_path()
{
	Record(22, "vyn_frontend_get_current_profile_path");
	return Copy(currentProfilePath);
}

void FakeStudioAPI::vyn_frontend_set_current_profile(const char *profile)
{
	Record(23, "vyn_frontend_set_current_profile", {Arg(profile)});
}

// Creating, duplicating and deleting are logged only; the profiles vector that
// vyn_frontend_get_profiles reads stays the same.
void FakeStudioAPI::vyn_frontend_create_profile(const char *name)
{
	Record(24, "vyn_frontend_create_profile", {Arg(name)});
}

void FakeStudioAPI::vyn_frontend_duplicate_profile(const char *name)
{
	Record(25, "vyn_frontend_duplicate_profile", {Arg(name)});
}

void FakeStudioAPI::vyn_frontend_delete_profile(const char *profile)
{
	Record(26, "vyn_frontend_delete_profile", {Arg(profile)});
}

// Starting or stopping does not flip streamingActive and raises no event. A caller that needs
// those effects has to change the field and call on_event itself. Recording, replay buffer and
// virtual camera commands work alike.
void FakeStudioAPI::vyn_frontend_streaming_start()
{
	Record(27, "vyn_frontend_streaming_start");
}

void FakeStudioAPI::vyn_frontend_streaming_stop()
{
	Record(28, "vyn_frontend_streaming_stop");
}

bool FakeStudioAPI::vyn_frontend_streaming_active()
{
	Record(29, "vyn_frontend_streaming_active");
	return streamingActive;
}

void FakeStudioAPI::vyn_frontend_recording_start()
{
	Record(30, "vyn_frontend_recording_start");
}

void FakeStudioAPI::vyn_frontend_recording_stop()
{
	Record(31, "vyn_frontend_recording_stop");
}

bool FakeStudioAPI::vyn_frontend_recording_active()
{
	Record(32, "vyn_frontend_recording_active");
	return recordingActive;
}

// Pausing and resuming share one slot and differ only in the logged argument, "true" or "false".
// recordingPaused is left alone.
void FakeStudioAPI::vyn_frontend_recording_pause(bool pause)
{
	Record(33, "vyn_frontend_recording_pause", {Bool(pause)});
}

bool FakeStudioAPI::vyn_frontend_recording_paused()
{
	Record(34, "vyn_frontend_recording_paused");
	return recordingPaused;
}

bool FakeStudioAPI::vyn_frontend_recording_split_file()
{
	Record(35, "vyn_frontend_recording_split_file");
	return splitFileResult;
}

void FakeStudioAPI::vyn_frontend_replay_buffer_start()
{
	Record(36, "vyn_frontend_replay_buffer_start");
}

void FakeStudioAPI::vyn_frontend_replay_buffer_save()
{
	Record(37, "vyn_frontend_replay_buffer_save");
}

void FakeStudioAPI::vyn_frontend_replay_buffer_stop()
{
	Record(38, "vyn_frontend_replay_buffer_stop");
}

bool FakeStudioAPI::vyn_frontend_replay_buffer_active()
{
	Record(39, "vyn_frontend_replay_buffer_active");
	return replayBufferActive;
}

// Every call returns the same toolsMenuAction pointer, whatever the name, so two menu entries
// cannot be told apart by their result.
void *FakeStudioAPI::vyn_frontend_add_tools_menu_qaction(const char *name)
{
	Record(40, "vyn_frontend_add_tools_menu_qaction", {Arg(name)});
	return toolsMenuAction;
}

// Besides the log entry, the item is stored with its callback and data so that it can be invoked
// later. A null name is logged as "(null)" but stored as an empty string, because a std::string
// must not be built from null.
void FakeStudioAPI::vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data)
{
	Record(41, "vyn_frontend_add_tools_menu_item",
	       {Arg(name), Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	toolsMenuItems.push_back({name ? name : "", callback, private_data});
}

void *FakeStudioAPI::vyn_frontend_add_dock(void *dock)
{
	Record(42, "vyn_frontend_add_dock", {Arg(dock)});
	return dockAction;
}

// Success is decided by addDockByIdResult alone. Neither the id nor the widget is stored, so using
// the same id twice is not noticed here.
bool FakeStudioAPI::vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget)
{
	Record(43, "vyn_frontend_add_dock_by_id", {Arg(id), Arg(title), Arg(widget)});
	return addDockByIdResult;
}

void FakeStudioAPI::vyn_frontend_remove_dock(const char *id)
{
	Record(44, "vyn_frontend_remove_dock", {Arg(id)});
}

bool FakeStudioAPI::vyn_frontend_add_custom_qdock(const char *id, void *dock)
{
	Record(45, "vyn_frontend_add_custom_qdock", {Arg(id), Arg(dock)});
	return addCustomDockResult;
}

// A function pointer does not convert to const void * implicitly, hence the cast before logging.
// The pair itself goes into eventCallbacks, which on_event delivers to.
void FakeStudioAPI::vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data)
{
	Record(46, "vyn_frontend_add_event_callback",
	       {Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	eventCallbacks.Add(callback, private_data);
}

// Passes on the callback together with its data, the same pair that was given when adding. The
// call is logged whether or not the list holds such a pair.
void FakeStudioAPI::vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback, void *private_data)
{
	Record(47, "vyn_frontend_remove_event_callback",
	       {Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	eventCallbacks.Remove(callback, private_data);
}

// A null output stays null. When the engine offers vyn_output_get_ref the caller gets the result
// of that call, otherwise the bare pointer from the field.
vyn_output_t *FakeStudioAPI::vyn_frontend_get_streaming_output()
{
	Record(48, "vyn_frontend_get_streaming_output");
	return frontend_engine::OutputRef(streamingOutput);
}

vyn_output_t *FakeStudioAPI::vyn_frontend_get_recording_output()
{
	Record(49, "vyn_frontend_get_recording_output");
	return frontend_engine::OutputRef(recordingOutput);
}

vyn_output_t *FakeStudioAPI::vyn_frontend_get_replay_buffer_output()
{
	Record(50, "vyn_frontend_get_replay_buffer_output");
	return frontend_engine::OutputRef(replayBufferOutput);
}

// The config pointer is lent out: no reference or copy is made, so it must not outlive the config
// behind the field.
config_t *FakeStudioAPI::vyn_frontend_get_profile_config()
{
	Record(51, "vyn_frontend_get_profile_config");
	return profileConfig;
}

config_t *FakeStudioAPI::vyn_frontend_get_global_config()
{
	Record(52, "vyn_frontend_get_global_config");
	return globalConfig;
}

// Arguments are logged in parameter order, with the monitor turned into decimal text because the
// log holds strings only. Null texts appear as "(null)".
void FakeStudioAPI::vyn_frontend_open_projector(const char *type, int monitor, const char *geometry, const char *name)
{
	Record(53, "vyn_frontend_open_projector", {Arg(type), std::to_string(monitor), Arg(geometry), Arg(name)});
}

// Does not run the save callbacks; on_save does that.
void FakeStudioAPI::vyn_frontend_save()
{
	Record(54, "vyn_frontend_save");
}

// Logged only. saveHoldCount, which on_event consults, is not changed by this call or by its
// counterpart below.
void FakeStudioAPI::vyn_frontend_defer_save_begin()
{
	Record(55, "vyn_frontend_defer_save_begin");
}

void FakeStudioAPI::vyn_frontend_defer_save_end()
{
	Record(56, "vyn_frontend_defer_save_end");
}

// This one list serves both directions: on_save and on_load deliver to it, and the callback tells
// them apart by its bool argument.
void FakeStudioAPI::vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data)
{
	Record(57, "vyn_frontend_add_save_callback",
	       {Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	saveCallbacks.Add(callback, private_data);
}

void FakeStudioAPI::vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data)
{
	Record(58, "vyn_frontend_remove_save_callback",
	       {Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	saveCallbacks.Remove(callback, private_data);
}

// Kept apart from the save callbacks although the callback type is the same, so that on_preload
// reaches only the callbacks added here.
void FakeStudioAPI::vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data)
{
	Record(59, "vyn_frontend_add_preload_callback",
	       {Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	preloadCallbacks.Add(callback, private_data);
}

void FakeStudioAPI::vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback, void *private_data)
{
	Record(60, "vyn_frontend_remove_preload_callback",
	       {Arg(reinterpret_cast<const void *>(callback)), Arg(private_data)});
	preloadCallbacks.Remove(callback, private_data);
}

// The newest translation sits at the front, which makes the container a stack together with the
// pop below.
void FakeStudioAPI::vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate)
{
	Record(61, "vyn_frontend_push_ui_translation", {Arg(reinterpret_cast<const void *>(translate))});
	translations.push_front(translate);
}

// Drops the most recently pushed translation. A pop on an empty stack is logged and otherwise
// ignored, so unmatched pops do no harm to the container.
void FakeStudioAPI::vyn_frontend_pop_ui_translation()
{
	Record(62, "vyn_frontend_pop_ui_translation");
	if (!translations.empty())
		translations.pop_front();
}

// No reference is taken here, in contrast to the scene, transition and output getters.
vyn_service_t *FakeStudioAPI::vyn_frontend_get_streaming_service()
{
	Record(63, "vyn_frontend_get_streaming_service");
	return streamingService;
}

void FakeStudioAPI::vyn_frontend_set_streaming_service(vyn_service_t *service)
{
	Record(64, "vyn_frontend_set_streaming_service", {Arg(service)});
}

void FakeStudioAPI::vyn_frontend_save_streaming_service()
{
	Record(65, "vyn_frontend_save_streaming_service");
}

bool FakeStudioAPI::vyn_frontend_preview_program_mode_active()
{
	Record(66, "vyn_frontend_preview_program_mode_active");
	return previewProgramMode;
}

void FakeStudioAPI::vyn_frontend_set_preview_program_mode(bool enable)
{
	Record(67, "vyn_frontend_set_preview_program_mode", {Bool(enable)});
}

void FakeStudioAPI::vyn_frontend_preview_program_trigger_transition()
{
	Record(68, "vyn_frontend_preview_program_trigger_transition");
}

bool FakeStudioAPI::vyn_frontend_preview_enabled()
{
	Record(69, "vyn_frontend_preview_enabled");
	return previewEnabled;
}

void FakeStudioAPI::vyn_frontend_set_preview_enabled(bool enable)
{
	Record(70, "vyn_frontend_set_preview_enabled", {Bool(enable)});
}

vyn_source_t *FakeStudioAPI::vyn_frontend_get_current_preview_scene()
{
	Record(71, "vyn_frontend_get_current_preview_scene");
	return frontend_engine::SourceRef(currentPreviewScene);
}

void FakeStudioAPI::vyn_frontend_set_current_preview_scene(vyn_source_t *scene)
{
	Record(72, "vyn_frontend_set_current_preview_scene", {Arg(scene)});
}

// Runs the save callbacks with false as the second argument, meaning that settings are being
// loaded and not written. The settings pointer is passed through unchanged to each callback.
void FakeStudioAPI::on_load(vyn_data_t *settings)
{
	Record(73, "on_load", {Arg(settings)});
	saveCallbacks.Deliver([settings](const auto &entry) { entry.callback(settings, false, entry.data); });
}

// Also passes false, since this is a loading step, but uses the list of preload callbacks.
void FakeStudioAPI::on_preload(vyn_data_t *settings)
{
	Record(74, "on_preload", {Arg(settings)});
	preloadCallbacks.Deliver([settings](const auto &entry) { entry.callback(settings, false, entry.data); });
}

// Runs the same list as on_load with true, so a callback knows it should write its state into
// settings.
void FakeStudioAPI::on_save(vyn_data_t *settings)
{
	Record(75, "on_save", {Arg(settings)});
	saveCallbacks.Deliver([settings](const auto &entry) { entry.callback(settings, true, entry.data); });
}

// An event is logged twice, as a call and in events, before it is decided whether callbacks see
// it. With saveHoldCount at 1, an ordinary event appears in Events() but reaches no callback,
// while the exit event appears there and is delivered too.
void FakeStudioAPI::on_event(enum vyn_frontend_event event)
{
	Record(76, "on_event", {std::to_string(event)});
	{
		// The lock covers just this block. Callbacks run further down may call the front-end
		// functions again, and those take the same mutex in Record, so holding it during delivery
		// could deadlock.
		std::lock_guard lock(mutex);
		events.push_back(event);
	}
	// While saving is held only exit and collection clean-up get through; the rest is dropped.
	if (saveHoldCount != 0 && event != VYN_FRONTEND_EVENT_EXIT &&
	    event != VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP)
		return;
	eventCallbacks.Deliver([event](const auto &entry) { entry.callback(event, entry.data); });
}

void FakeStudioAPI::vyn_frontend_take_screenshot()
{
	Record(77, "vyn_frontend_take_screenshot");
}

void FakeStudioAPI::vyn_frontend_take_source_screenshot(vyn_source_t *source)
{
	Record(78, "vyn_frontend_take_source_screenshot", {Arg(source)});
}

vyn_output_t *FakeStudioAPI::vyn_frontend_get_virtualcam_output()
{
	Record(79, "vyn_frontend_get_virtualcam_output");
	return frontend_engine::OutputRef(virtualcamOutput);
}

void FakeStudioAPI::vyn_frontend_start_virtualcam()
{
	Record(80, "vyn_frontend_start_virtualcam");
}

void FakeStudioAPI::vyn_frontend_stop_virtualcam()
{
	Record(81, "vyn_frontend_stop_virtualcam");
}

bool FakeStudioAPI::vyn_frontend_virtualcam_active()
{
	Record(82, "vyn_frontend_virtualcam_active");
	return virtualcamActive;
}

// Returns the value set in resetVideoResult; no video is reset.
int FakeStudioAPI::vyn_frontend_reset_video()
{
	Record(83, "vyn_frontend_reset_video");
	return resetVideoResult;
}

void FakeStudioAPI::vyn_frontend_open_source_properties(vyn_source_t *source)
{
	Record(84, "vyn_frontend_open_source_properties", {Arg(source)});
}

void FakeStudioAPI::vyn_frontend_open_source_filters(vyn_source_t *source)
{
	Record(85, "vyn_frontend_open_source_filters", {Arg(source)});
}

void FakeStudioAPI::vyn_frontend_open_source_interaction(vyn_source_t *source)
{
	Record(86, "vyn_frontend_open_source_interaction", {Arg(source)});
}

void FakeStudioAPI::vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item)
{
	Record(87, "vyn_frontend_open_sceneitem_edit_transform", {Arg(item)});
}

char *FakeStudioAPI::vyn_frontend_get_current_record_output_path()
{
	Record(88, "vyn_frontend_get_current_record_output_path");
	return Copy(recordOutputPath);
}

// The result is borrowed and must not be freed. It is either the key pointer itself or text inside
// localeStrings, which stays valid only until that entry is changed or removed.
const char *FakeStudioAPI::vyn_frontend_get_locale_string(const char *key)
{
	Record(89, "vyn_frontend_get_locale_string", {Arg(key)});
	// A null key goes straight back, since the lookup below needs a real string.
	if (!key)
		return key;
	// An unknown key is returned as its own translation, so a caller with a non-null key always
	// has text to show.
	auto found = localeStrings.find(key);
	return found == localeStrings.end() ? key : found->second.c_str();
}

bool FakeStudioAPI::vyn_frontend_is_theme_dark()
{
	Record(90, "vyn_frontend_is_theme_dark");
	return themeDark;
}

// Unlike the getters that go through Copy, this field is a plain string with no unset state, so
// there is no null branch. The caller frees the copy; the screenshot and replay getters follow the
// same rule.
char *FakeStudioAPI::vyn_frontend_get_last_recording()
{
	Record(91, "vyn_frontend_get_last_recording");
	return bstrdup(lastRecording.c_str());
}

char *FakeStudioAPI::vyn_frontend_get_last_screenshot()
{
	Record(92, "vyn_frontend_get_last_screenshot");
	return bstrdup(lastScreenshot.c_str());
}

char *FakeStudioAPI::vyn_frontend_get_last_replay()
{
	Record(93, "vyn_frontend_get_last_replay");
	return bstrdup(lastReplay.c_str());
}

// Stores the action without running undo or redo.
void FakeStudioAPI::vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
						      const vyn_frontend_undo_redo_cb redo, const char *undo_data,
						      const char *redo_data, bool repeatable)
{
	Record(94, "vyn_frontend_add_undo_redo_action",
	       {Arg(name), Arg(reinterpret_cast<const void *>(undo)), Arg(reinterpret_cast<const void *>(redo)),
		Arg(undo_data), Arg(redo_data), Bool(repeatable)});
	// The texts are copied into the entry, so the caller's buffers may go away after the call.
	// Null texts are stored as empty strings, though the log still shows them as "(null)".
	undoRedoActions.push_back(
	    {name ? name : "", undo, redo, undo_data ? undo_data : "", redo_data ? redo_data : "", repeatable});
}
