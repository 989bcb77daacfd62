/*
 * Provides the C functions that plugins call and forwards each to the front-end object currently
 * registered. One atomic pointer is the only state: vyn_frontend_set_callbacks_internal sets it,
 * UnregisterIf clears it, and the forwarding functions read it through Callbacks. Without a
 * registered object they do nothing or return a neutral value such as null, false or 0. Where the
 * object speaks C++, as with vectors of names, the result is repacked here into a single block
 * that C code can free in one step.
 */
#include "vyn-frontend-internal.hpp"
#include "engine-refs.hpp"
#include "frontend-registry.hpp"
#include "standin/frontend-control.h"

#include <util/bmem.h>

#include <atomic>
#include <cstring>

namespace {

// Not owned: nothing here deletes the object or keeps it alive. Whoever registers it must keep it
// valid until it is unregistered and calls already under way have returned.
std::atomic<vyn_frontend_callbacks *> registered{nullptr};

// The acquire load pairs with the release store at registration, so a thread that sees the pointer
// also sees the object as it was set up before registering.
inline vyn_frontend_callbacks *Callbacks()
{
	return registered.load(std::memory_order_acquire);
}

// Pointers first, then the texts, so that one bfree releases everything.
char **PackNames(const std::vector<std::string> &names)
{
	// One extra pointer slot is for the closing null, and each name needs one byte for its
	// terminator. For "A" and "BC" with 8-byte pointers that is 3 * 8 + 2 + 3 = 29 bytes.
	size_t size = (names.size() + 1) * sizeof(char *);
	for (const std::string &name : names)
		size += name.size() + 1;

	char **array = static_cast<char **>(bmalloc(size));
	// The text area begins right behind the closing null pointer; in the example of "A" and "BC"
	// that is byte 24. Chars need no alignment, so no padding is needed in between.
	char *text = reinterpret_cast<char *>(array + names.size() + 1);
	for (size_t i = 0; i < names.size(); i++) {
		array[i] = text;
		// Copies the terminator as well, and the step below must advance by the same length, or
		// the next name would overwrite it.
		memcpy(text, names[i].c_str(), names[i].size() + 1);
		text += names[i].size() + 1;
	}
	// The array carries no count, so callers walk it up to this null. With no names the block
	// holds just this one entry.
	array[names.size()] = nullptr;
	return array;
}

} // namespace

// Compares and clears in one atomic step. A separate check followed by a store could wipe out an
// object that another thread registered in between.
void frontend_registry::UnregisterIf(vyn_frontend_callbacks *callbacks)
{
	// On a mismatch the exchange writes the current pointer into the parameter, which is only a
	// local copy, and the registration stays as it was.
	registered.compare_exchange_strong(callbacks, nullptr, std::memory_order_acq_rel);
}

extern "C" {

// Lets a caller tell a missing front end from one that really answers null, false or 0. The answer
// is a snapshot and may be outdated as soon as it is returned.
bool standin_frontend_registered(void)
{
	return Callbacks() != nullptr;
}

// The last registration wins, with no check for an earlier one, and null switches forwarding off.
// Finish setting up the object first, because other threads may call into it as soon as the store
// is visible.
void vyn_frontend_set_callbacks_internal(struct vyn_frontend_callbacks *callbacks)
{
	registered.store(callbacks, std::memory_order_release);
}

// Drops the reference held by each entry, then the array. The struct itself is not freed, so it
// may live on the stack, as in vyn_frontend_get_scene_names.
void vyn_frontend_source_list_free(struct vyn_frontend_source_list *list)
{
	if (!list)
		return;
	for (size_t i = 0; i < list->num; i++)
		frontend_engine::SourceRelease(list->array[i]);
	bfree(list->array);
	// Clearing the fields leaves a valid empty list that can be filled again, and keeps a second
	// call from releasing the same sources twice.
	list->array = nullptr;
	list->num = 0;
	list->capacity = 0;
}

// The pointer is loaded once and that copy is used for both the check and the call. Calling
// Callbacks twice could pass the check and then get null if the object is unregistered in between.
// The functions below keep to this.
void *vyn_frontend_get_main_window(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_main_window() : nullptr;
}

void *vyn_frontend_get_main_window_handle(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_main_window_handle() : nullptr;
}

void *vyn_frontend_get_system_tray(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_system_tray() : nullptr;
}

// Null means that no front end is registered; a front end without scenes gives an array with only
// the closing null. The caller frees the result with one bfree and must not free the names one by
// one.
char **vyn_frontend_get_scene_names(void)
{
	auto *c = Callbacks();
	if (!c)
		return nullptr;

	// Must start zeroed, because the front end appends to the list and relies on its array, count
	// and capacity.
	struct vyn_frontend_source_list list = {};
	c->vyn_frontend_get_scenes(&list);
	std::vector<std::string> names;
	names.reserve(list.num);
	// Names are copied into strings while the list still holds its references, as the engine's
	// text may vanish with the source. A source without a name gives an empty string and keeps its
	// position.
	for (size_t i = 0; i < list.num; i++)
		names.emplace_back(frontend_engine::SourceName(list.array[i]));
	// Gives back the references taken while the list was filled; leaving this out would keep every
	// scene alive.
	vyn_frontend_source_list_free(&list);
	return PackNames(names);
}

// Appends to the caller's list, which has to be initialised beforehand and released afterwards
// with vyn_frontend_source_list_free. A null list is stopped here and does not reach the front
// end.
void vyn_frontend_get_scenes(struct vyn_frontend_source_list *sources)
{
	auto *c = Callbacks();
	if (c && sources)
		c->vyn_frontend_get_scenes(sources);
}

// The pointer passes through untouched, along with any reference the front end took for it.
// FakeStudioAPI takes one, so the caller has to release it.
vyn_source_t *vyn_frontend_get_current_scene(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_scene() : nullptr;
}

// Without a front end the request is dropped; it is not saved up for one that registers later.
void vyn_frontend_set_current_scene(vyn_source_t *scene)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_current_scene(scene);
}

void vyn_frontend_get_transitions(struct vyn_frontend_source_list *sources)
{
	auto *c = Callbacks();
	if (c && sources)
		c->vyn_frontend_get_transitions(sources);
}

vyn_source_t *vyn_frontend_get_current_transition(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_transition() : nullptr;
}

void vyn_frontend_set_current_transition(vyn_source_t *transition)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_current_transition(transition);
}

// A 0 may come from the front end or from there being none; standin_frontend_registered tells
// which.
int vyn_frontend_get_transition_duration(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_transition_duration() : 0;
}

void vyn_frontend_set_transition_duration(int duration)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_transition_duration(duration);
}

void vyn_frontend_release_tbar(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_release_tbar();
}

int vyn_frontend_get_tbar_position(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_tbar_position() : 0;
}

// The position is handed on without clamping, so any limits are up to the front end.
void vyn_frontend_set_tbar_position(int position)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_tbar_position(position);
}

// The front end fills a vector, and PackNames turns it into a C array, so no C++ type crosses the
// C interface. The result is null without a front end and is otherwise freed with a single bfree.
char **vyn_frontend_get_scene_collections(void)
{
	auto *c = Callbacks();
	if (!c)
		return nullptr;
	std::vector<std::string> names;
	c->vyn_frontend_get_scene_collections(names);
	return PackNames(names);
}

// The text is passed on without another copy, so the caller takes over what the front end
// allocated. FakeStudioAPI uses bstrdup, which calls for bfree.
char *vyn_frontend_get_current_scene_collection(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_scene_collection() : nullptr;
}

void vyn_frontend_set_current_scene_collection(const char *collection)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_current_scene_collection(collection);
}

// False covers both a front end that reports failure and the lack of one.
bool vyn_frontend_add_scene_collection(const char *name)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_add_scene_collection(name) : false;
}

// Same packing and ownership as for the scene collections: one block, closed by null.
char **vyn_frontend_get_profiles(void)
{
	auto *c = Callbacks();
	if (!c)
		return nullptr;
	std::vector<std::string> names;
	c->vyn_frontend_get_profiles(names);
	return PackNames(names);
}

char *vyn_frontend_get_current_profile(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_profile() : nullptr;
}

// Null can also come from a registered front end, as FakeStudioAPI returns it when no path is set.
char *vyn_frontend_get_current_profile_path(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_profile_path() : nullptr;
}

void vyn_frontend_set_current_profile(const char *profile)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_current_profile(profile);
}

void vyn_frontend_create_profile(const char *name)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_create_profile(name);
}

void vyn_frontend_duplicate_profile(const char *name)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_duplicate_profile(name);
}

void vyn_frontend_delete_profile(const char *profile)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_delete_profile(profile);
}

void vyn_frontend_streaming_start(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_streaming_start();
}

void vyn_frontend_streaming_stop(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_streaming_stop();
}

bool vyn_frontend_streaming_active(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_streaming_active() : false;
}

void vyn_frontend_recording_start(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_recording_start();
}

void vyn_frontend_recording_stop(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_recording_stop();
}

bool vyn_frontend_recording_active(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_recording_active() : false;
}

// One function both pauses and resumes, depending on the flag; whether a recording is running is
// not checked here.
void vyn_frontend_recording_pause(bool pause)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_recording_pause(pause);
}

bool vyn_frontend_recording_paused(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_recording_paused() : false;
}

bool vyn_frontend_recording_split_file(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_recording_split_file() : false;
}

void vyn_frontend_replay_buffer_start(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_replay_buffer_start();
}

void vyn_frontend_replay_buffer_save(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_replay_buffer_save();
}

void vyn_frontend_replay_buffer_stop(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_replay_buffer_stop();
}

bool vyn_frontend_replay_buffer_active(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_replay_buffer_active() : false;
}

// The returned pointer is untyped so that this C interface needs no user interface toolkit types.
void *vyn_frontend_add_tools_menu_qaction(const char *name)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_add_tools_menu_qaction(name) : nullptr;
}

// The callback and its data are passed on as they are. The data must stay valid for as long as the
// front end may call back.
void vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_add_tools_menu_item(name, callback, private_data);
}

void *vyn_frontend_add_dock(void *dock)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_add_dock(dock) : nullptr;
}

// The arguments are not checked for null here; that is left to the front end.
bool vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_add_dock_by_id(id, title, widget) : false;
}

void vyn_frontend_remove_dock(const char *id)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_remove_dock(id);
}

bool vyn_frontend_add_custom_qdock(const char *id, void *dock)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_add_custom_qdock(id, dock) : false;
}

// Callbacks live in the registered object, not in this layer. One added before a front end exists
// is lost, and one added to an object does not move to its successor.
void vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_add_event_callback(callback, private_data);
}

// Acts on the object registered now, which need not be the one the callback was added to. Pass the
// same callback and data as when adding.
void vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_remove_event_callback(callback, private_data);
}

// Whether the caller gets a counted reference depends on the front end. FakeStudioAPI takes one
// only if the engine offers vyn_output_get_ref.
vyn_output_t *vyn_frontend_get_streaming_output(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_streaming_output() : nullptr;
}

vyn_output_t *vyn_frontend_get_recording_output(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_recording_output() : nullptr;
}

vyn_output_t *vyn_frontend_get_replay_buffer_output(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_replay_buffer_output() : nullptr;
}

// FakeStudioAPI lends its own pointer here, so a caller must not close or free the config.
config_t *vyn_frontend_get_profile_config(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_profile_config() : nullptr;
}

config_t *vyn_frontend_get_global_config(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_global_config() : nullptr;
}

void vyn_frontend_open_projector(const char *type, int monitor, const char *geometry, const char *name)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_open_projector(type, monitor, geometry, name);
}

void vyn_frontend_save(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_save();
}

// Calls are not counted or paired in this layer, so each begin needs its own end from the caller.
void vyn_frontend_defer_save_begin(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_defer_save_begin();
}

void vyn_frontend_defer_save_end(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_defer_save_end();
}

// The callback serves both saving and loading, told apart by its bool argument, so it has to
// handle both cases.
void vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_add_save_callback(callback, private_data);
}

void vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_remove_save_callback(callback, private_data);
}

// To take part in preloading, a callback has to be added before the front end delivers that step.
void vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_add_preload_callback(callback, private_data);
}

void vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback, void *private_data)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_remove_preload_callback(callback, private_data);
}

void vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_push_ui_translation(translate);
}

// Names no translation to remove: in FakeStudioAPI the latest one pushed goes first, so pushes and
// pops have to be nested.
void vyn_frontend_pop_ui_translation(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_pop_ui_translation();
}

vyn_service_t *vyn_frontend_get_streaming_service(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_streaming_service() : nullptr;
}

void vyn_frontend_set_streaming_service(vyn_service_t *service)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_streaming_service(service);
}

void vyn_frontend_save_streaming_service(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_save_streaming_service();
}

bool vyn_frontend_preview_program_mode_active(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_preview_program_mode_active() : false;
}

void vyn_frontend_set_preview_program_mode(bool enable)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_preview_program_mode(enable);
}

void vyn_frontend_preview_program_trigger_transition(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_preview_program_trigger_transition();
}

bool vyn_frontend_preview_enabled(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_preview_enabled() : false;
}

void vyn_frontend_set_preview_enabled(bool enable)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_preview_enabled(enable);
}

// Null is a normal result, at the least whenever no front end is registered, so check it before
// use.
vyn_source_t *vyn_frontend_get_current_preview_scene(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_preview_scene() : nullptr;
}

void vyn_frontend_set_current_preview_scene(vyn_source_t *scene)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_set_current_preview_scene(scene);
}

void vyn_frontend_take_screenshot(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_take_screenshot();
}

void vyn_frontend_take_source_screenshot(vyn_source_t *source)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_take_source_screenshot(source);
}

vyn_output_t *vyn_frontend_get_virtualcam_output(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_virtualcam_output() : nullptr;
}

void vyn_frontend_start_virtualcam(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_start_virtualcam();
}

void vyn_frontend_stop_virtualcam(void)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_stop_virtualcam();
}

bool vyn_frontend_virtualcam_active(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_virtualcam_active() : false;
}

int vyn_frontend_reset_video(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_reset_video() : 0;
}

void vyn_frontend_open_source_properties(vyn_source_t *source)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_open_source_properties(source);
}

void vyn_frontend_open_source_filters(vyn_source_t *source)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_open_source_filters(source);
}

void vyn_frontend_open_source_interaction(vyn_source_t *source)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_open_source_interaction(source);
}

void vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_open_sceneitem_edit_transform(item);
}

char *vyn_frontend_get_current_record_output_path(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_current_record_output_path() : nullptr;
}

// Falls back to the key itself and not to null, so a caller still has text to show without a front
// end. The result is not the caller's to free, and in this case it lives only as long as the key.
const char *vyn_frontend_get_locale_string(const char *key)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_locale_string(key) : key;
}

bool vyn_frontend_is_theme_dark(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_is_theme_dark() : false;
}

// Null without a front end. Otherwise the caller owns the text, which may be empty, so check for
// both before using it as a path.
char *vyn_frontend_get_last_recording(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_last_recording() : nullptr;
}

char *vyn_frontend_get_last_screenshot(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_last_screenshot() : nullptr;
}

char *vyn_frontend_get_last_replay(void)
{
	auto *c = Callbacks();
	return c ? c->vyn_frontend_get_last_replay() : nullptr;
}

// Everything goes on unchanged, including null texts. Without a front end the action is dropped
// and neither callback is run.
void vyn_frontend_add_undo_redo_action(const char *name, const vyn_frontend_undo_redo_cb undo,
				       const vyn_frontend_undo_redo_cb redo, const char *undo_data,
				       const char *redo_data, bool repeatable)
{
	if (auto *c = Callbacks())
		c->vyn_frontend_add_undo_redo_action(name, undo, redo, undo_data, redo_data, repeatable);
}

} // extern "C"
