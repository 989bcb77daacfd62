/* A plug-in written against the public C headers only: once loading has finished it walks every
 * group of the front-end API from a thread of its own, one step per awaited event, and logs each
 * answer and each event it hears ("api-walk: ..."), then "api-walk: done". The streaming steps
 * use the server named by API_WALK_SERVER (an RTMP URL); without it they are skipped. */
#include <util/bmem.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn-module.h>
#include <vyn.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Limits the wait for one event, not the walk as a whole. */
#define WAIT_SECONDS 20
/* Size of heard_count. An awaited event must have a number below this, because heard_so_far and
   await_event index the array without a check. */
#define EVENT_COUNT 41

/* Guards heard_count and quitting; `heard` is broadcast under it when either changes. */
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t heard = PTHREAD_COND_INITIALIZER;
static int heard_count[EVENT_COUNT];
static bool quitting;
/* Prevents a second walk and tells the unload whether there is a thread to join. */
static bool walker_started;
static pthread_t walker;
/* Its address alone matters: it identifies the registrations and is compared in on_tools_item. */
static int callback_data;

static const char *saved_key = "api-walk-note";
static const char *saved_value = "written by the api walk";

static void on_event(enum vyn_frontend_event event, void *data);

/* ---- Answers and events ---- */

static void log_text(const char *what, const char *text)
{
	blog(LOG_INFO, "api-walk: %s: %s", what, text ? text : "(null)");
}

static void log_bool(const char *what, bool value)
{
	log_text(what, value ? "true" : "false");
}

static void log_int(const char *what, long long value)
{
	blog(LOG_INFO, "api-walk: %s: %lld", what, value);
}

/* Logs and frees a text the API handed over. */
static void log_owned(const char *what, char *text)
{
	log_text(what, text);
	bfree(text);
}

/* Joins a null-terminated array of names into one line and takes ownership of it. A null array
   gives an empty line. The strings are not freed one by one: a single bfree gives the list back. */
static void log_names(const char *what, char **names)
{
	char line[1024] = "";
	size_t used = 0;
	for (char **name = names; name && *name; name++) {
		int written = snprintf(line + used, sizeof(line) - used, "%s%s", used ? ", " : "", *name);
		/* snprintf returns the length it wanted to write. With 24 bytes left and 32 needed it
		   stores 23 characters and a terminator, so the line ends in a cut name but stays a valid
		   string. Stopping here also keeps `used` below the buffer size, so the subtraction cannot
		   wrap. */
		if (written < 0 || (size_t)written >= sizeof(line) - used)
			break;
		used += (size_t)written;
	}
	log_text(what, line);
	bfree(names);
}

/* Works like log_names for a list of sources. It also frees the list, so the caller must be
   finished with the entries before passing it in. */
static void log_source_list(const char *what, struct vyn_frontend_source_list *list)
{
	char line[1024] = "";
	size_t used = 0;
	for (size_t i = 0; i < list->num; i++) {
		int written = snprintf(line + used, sizeof(line) - used, "%s%s", used ? ", " : "",
				       vyn_source_get_name(list->array[i]));
		if (written < 0 || (size_t)written >= sizeof(line) - used)
			break;
		used += (size_t)written;
	}
	log_text(what, line);
	vyn_frontend_source_list_free(list);
}

/* Logs the name of a source the API handed over with a new reference, and lets it go. */
static void log_source(const char *what, vyn_source_t *source)
{
	/* The name belongs to the source, so it is logged before the reference goes. */
	log_text(what, source ? vyn_source_get_name(source) : NULL);
	vyn_source_release(source);
}

static void log_output(const char *what, vyn_output_t *output)
{
	log_text(what, output ? vyn_output_get_name(output) : NULL);
	vyn_output_release(output);
}

static void on_event(enum vyn_frontend_event event, void *data)
{
	(void)data;
	blog(LOG_INFO, "api-walk: event %d", (int)event);
	/* The number indexes heard_count, so a value outside it is logged but not counted. */
	if ((int)event < 0 || (int)event >= EVENT_COUNT)
		return;
	pthread_mutex_lock(&mutex);
	/* A count and not a flag: an event heard before the waiting begins still shows as a
	   difference, and one left from an earlier step is not mistaken for the new one. */
	heard_count[event]++;
	pthread_cond_broadcast(&heard);
	pthread_mutex_unlock(&mutex);
}

/* Must be read before the call that causes the event; read afterwards, it might already include
   that event and the wait would run out. */
static int heard_so_far(enum vyn_frontend_event event)
{
	pthread_mutex_lock(&mutex);
	int count = heard_count[event];
	pthread_mutex_unlock(&mutex);
	return count;
}

/* Waits until the event has been heard more often than `before`; false when quitting or after
 * the time-out, which is logged. */
static bool await_event(enum vyn_frontend_event event, int before)
{
	/* pthread_cond_timedwait takes an absolute time, by default on the realtime clock. Set once
	   before the loop, it keeps unrelated events and spurious wake-ups from lengthening the wait. */
	struct timespec deadline;
	clock_gettime(CLOCK_REALTIME, &deadline);
	deadline.tv_sec += WAIT_SECONDS;
	bool ok = true;
	pthread_mutex_lock(&mutex);
	/* The condition is shared by all events, so a wake-up says nothing about this one and the
	   count is checked again. */
	while (heard_count[event] <= before && !quitting) {
		if (pthread_cond_timedwait(&heard, &mutex, &deadline) != 0) {
			ok = false;
			break;
		}
	}
	/* Quitting counts as failure even if the event has arrived, so the walk ends soon during an
	   unload. The warning below is logged in that case too. */
	ok = ok && !quitting;
	pthread_mutex_unlock(&mutex);
	if (!ok)
		blog(LOG_WARNING, "api-walk: stuck waiting for event %d", (int)event);
	return ok;
}

/* Runs the call and waits for the event it must cause. */
#define STEP(event, call)                                                                                              \
	do {                                                                                                           \
		int before_ = heard_so_far(event);                                                                     \
		call;                                                                                                  \
		if (!await_event(event, before_))                                                                      \
			return;                                                                                        \
	} while (0)

/* ---- Callbacks registered at load ---- */

static void on_save(vyn_data_t *data, bool saving, void *param)
{
	(void)param;
	/* One callback serves both directions: it stores the note when saving and reads it back when
	   loading, where the data may be null. */
	if (saving) {
		vyn_data_set_string(data, saved_key, saved_value);
		log_text("save callback", "saving");
		return;
	}
	log_text("load callback read", data ? vyn_data_get_string(data, saved_key) : "(no data)");
}

static void on_preload(vyn_data_t *data, bool saving, void *param)
{
	(void)saving;
	(void)param;
	log_text("preload callback read", data ? vyn_data_get_string(data, saved_key) : "(no data)");
}

static bool translate(const char *text, const char **out)
{
	/* False leaves `out` untouched and marks the text as not handled here. The translation is a
	   string literal, so it stays valid after the return and needs no freeing. */
	if (strcmp(text, "ApiWalk.Greeting") != 0)
		return false;
	*out = "Hello from the api walk";
	return true;
}

static void on_tools_item(void *data)
{
	/* Compares addresses, which shows that the pointer given at registration came back unchanged. */
	log_bool("tools menu item clicked with its data", data == &callback_data);
}

static void on_undo(const char *data)
{
	log_text("undo callback", data);
}

static void on_redo(const char *data)
{
	log_text("redo callback", data);
}

/* ---- The walk ---- */

/* On the UI thread, as it is called from the finished-loading event. */
static void walk_handles(void)
{
	log_bool("main window", vyn_frontend_get_main_window() != NULL);
	log_bool("main window handle", vyn_frontend_get_main_window_handle() != NULL);
	log_bool("system tray", vyn_frontend_get_system_tray() != NULL);
	config_t *profile = vyn_frontend_get_profile_config();
	config_t *global = vyn_frontend_get_global_config();
	/* Both configurations are borrowed, so nothing is released here. */
	log_text("profile General/Name", profile ? config_get_string(profile, "General", "Name") : NULL);
	log_text("global Basic/Profile", global ? config_get_string(global, "Basic", "Profile") : NULL);
	log_text("locale Basic.Main.Scenes", vyn_frontend_get_locale_string("Basic.Main.Scenes"));
	const char *unknown = "ApiWalk.NoSuchKey";
	/* Compares pointers and not texts: the very pointer passed in should come back for an unknown
	   key, which is why it is kept in a variable. */
	log_bool("unknown locale key is the same pointer", vyn_frontend_get_locale_string(unknown) == unknown);
	log_bool("dark theme", vyn_frontend_is_theme_dark());

	/* The replay buffer needs the profile's permission, and pausing a recording of its own quality;
	 * both apply once the profile is read again. */
	if (profile) {
		config_set_bool(profile, "SimpleOutput", "RecRB", true);
		config_set_string(profile, "SimpleOutput", "RecQuality", "Small");
		/* Saved to disk at once, because a later re-read of the profile takes its values from
		   there. */
		config_save_safe(profile, "tmp", NULL);
	}
}

static vyn_source_t *make_walk_scene(void)
{
	vyn_scene_t *scene = vyn_scene_create("API Walk Scene");
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "width", 320);
	vyn_data_set_int(settings, "height", 180);
	vyn_source_t *colour = vyn_source_create("color_source", "API Walk Colour", settings, NULL);
	vyn_data_release(settings);
	vyn_sceneitem_t *item = vyn_scene_add(scene, colour);
	(void)item;
	/* The scene holds the colour source by now, so the creating reference can go. */
	vyn_source_release(colour);
	/* No separate hold on the scene is kept: the caller lets it go by releasing this source. */
	return vyn_scene_get_source(scene);
}

static void walk_scenes(void)
{
	/* Holds a reference until the end of the walk through the scenes, so the original scene can be
	   put back into the preview later. */
	vyn_source_t *original = vyn_frontend_get_current_scene();
	vyn_source_t *walk_scene = make_walk_scene();

	struct vyn_frontend_source_list scenes = {0};
	vyn_frontend_get_scenes(&scenes);
	log_source_list("scenes", &scenes);
	struct vyn_frontend_source_list transitions = {0};
	vyn_frontend_get_transitions(&transitions);
	/* Cut ends its transitions at once, so no scene stays held by one. */
	for (size_t i = 0; i < transitions.num; i++) {
		if (strcmp(vyn_source_get_name(transitions.array[i]), "Cut") == 0)
			vyn_frontend_set_current_transition(transitions.array[i]);
	}
	/* Logged after the loop, because log_source_list frees the entries the loop reads. */
	log_source_list("transitions", &transitions);
	log_source("current transition", vyn_frontend_get_current_transition());
	log_names("scene names", vyn_frontend_get_scene_names());

	/* STEP reads the event count before making the call, so an event fired during the call is not
	   missed. If the event does not come, it returns from this function alone, and walk goes on
	   with its next part. */
	STEP(VYN_FRONTEND_EVENT_SCENE_CHANGED, vyn_frontend_set_current_scene(walk_scene));
	log_source("current scene", vyn_frontend_get_current_scene());

	STEP(VYN_FRONTEND_EVENT_TRANSITION_DURATION_CHANGED, vyn_frontend_set_transition_duration(10));
	log_int("transition duration", vyn_frontend_get_transition_duration());

	STEP(VYN_FRONTEND_EVENT_STUDIO_MODE_ENABLED, vyn_frontend_set_preview_program_mode(true));
	log_bool("studio mode", vyn_frontend_preview_program_mode_active());
	log_source("preview scene", vyn_frontend_get_current_preview_scene());
	/* Skipped when there was no scene at the start. The do-while form of STEP lets it stand as the
	   single statement of the if. */
	if (original)
		STEP(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED, vyn_frontend_set_current_preview_scene(original));
	log_source("preview scene after switch", vyn_frontend_get_current_preview_scene());
	/* The preview holds the original scene while the program still shows the walk scene, so this
	   transition really changes the scene and fires the event. */
	STEP(VYN_FRONTEND_EVENT_SCENE_CHANGED, vyn_frontend_preview_program_trigger_transition());
	log_source("program scene after the transition", vyn_frontend_get_current_scene());
	/* Half-way, then back and let go: the manual transition is cancelled. */
	vyn_frontend_set_tbar_position(512);
	log_int("t-bar position", vyn_frontend_get_tbar_position());
	vyn_frontend_set_tbar_position(0);
	vyn_frontend_release_tbar();
	log_int("t-bar position after release", vyn_frontend_get_tbar_position());
	STEP(VYN_FRONTEND_EVENT_STUDIO_MODE_DISABLED, vyn_frontend_set_preview_program_mode(false));
	log_bool("studio mode", vyn_frontend_preview_program_mode_active());

	vyn_frontend_set_preview_enabled(false);
	log_bool("preview after turning it off", vyn_frontend_preview_enabled());
	vyn_frontend_set_preview_enabled(true);
	log_bool("preview after turning it on", vyn_frontend_preview_enabled());

	vyn_source_release(walk_scene);
	vyn_source_release(original);
}

static void walk_collections(void)
{
	log_names("scene collections", vyn_frontend_get_scene_collections());
	log_names("profiles", vyn_frontend_get_profiles());
	/* Both names are kept as owned copies, because they are needed to switch back after the new
	   collection and profile have become current. */
	char *collection = vyn_frontend_get_current_scene_collection();
	char *profile = vyn_frontend_get_current_profile();
	log_text("current scene collection", collection);
	log_text("current profile", profile);
	log_owned("current profile path", vyn_frontend_get_current_profile_path());

	/* Done by hand and not through STEP, because the result of the call is logged before the wait. */
	int changed = heard_so_far(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED);
	log_bool("new scene collection", vyn_frontend_add_scene_collection("API Walk Collection"));
	if (!await_event(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED, changed))
		goto out;
	log_owned("current scene collection", vyn_frontend_get_current_scene_collection());
	/* Switches back by name, so the walk's later steps run in the collection it started with. */
	STEP(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED, vyn_frontend_set_current_scene_collection(collection));
	log_owned("current scene collection", vyn_frontend_get_current_scene_collection());

	STEP(VYN_FRONTEND_EVENT_PROFILE_CHANGED, vyn_frontend_create_profile("API Walk Profile"));
	log_owned("current profile", vyn_frontend_get_current_profile());
	/* Going back reads the first profile again, which puts the replay buffer and quality settings
	   written by walk_handles into force. walk_outputs depends on this and must come later. */
	STEP(VYN_FRONTEND_EVENT_PROFILE_CHANGED, vyn_frontend_set_current_profile(profile));
	log_owned("current profile", vyn_frontend_get_current_profile());

	/* Begin and end form a pair around the save; without the end, saving would stay deferred. */
	vyn_frontend_defer_save_begin();
	vyn_frontend_save();
	vyn_frontend_defer_save_end();
	log_text("deferred save", "bracket closed");
out:
	bfree(collection);
	bfree(profile);
}

static void walk_service(const char *server)
{
	/* This pointer is lent and not released, unlike the service created below. */
	vyn_service_t *lent = vyn_frontend_get_streaming_service();
	log_text("streaming service type", lent ? vyn_service_get_type(lent) : NULL);
	if (!server) {
		log_text("streaming", "skipped, no server");
		return;
	}
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "server", server);
	vyn_data_set_string(settings, "key", "apiwalk");
	vyn_service_t *custom = vyn_service_create("rtmp_custom", "api walk service", settings, NULL);
	vyn_data_release(settings);
	vyn_frontend_set_streaming_service(custom);
	vyn_frontend_save_streaming_service();
	/* The front end has taken the service over by now, so the walk's own reference is dropped. */
	vyn_service_release(custom);
	/* Asked for again, because the earlier pointer belongs to the service that has just been
	   replaced. */
	lent = vyn_frontend_get_streaming_service();
	log_text("streaming service url", lent ? vyn_service_get_url(lent) : NULL);

	STEP(VYN_FRONTEND_EVENT_STREAMING_STARTED, vyn_frontend_streaming_start());
	log_bool("streaming active", vyn_frontend_streaming_active());
	STEP(VYN_FRONTEND_EVENT_STREAMING_STOPPED, vyn_frontend_streaming_stop());
	log_bool("streaming active", vyn_frontend_streaming_active());
}

static void walk_outputs(void)
{
	log_output("streaming output", vyn_frontend_get_streaming_output());
	log_output("recording output", vyn_frontend_get_recording_output());
	log_output("replay buffer output", vyn_frontend_get_replay_buffer_output());
	log_output("virtual camera output", vyn_frontend_get_virtualcam_output());
	log_owned("record output path", vyn_frontend_get_current_record_output_path());

	/* The order matters: pausing needs a running recording, and the last recording is asked for
	   once the stop has been heard. */
	STEP(VYN_FRONTEND_EVENT_RECORDING_STARTED, vyn_frontend_recording_start());
	log_bool("recording active", vyn_frontend_recording_active());
	/* Logs the answer to the split request without waiting for an event, so the walk goes on
	   whether or not a split was possible. */
	log_bool("recording split", vyn_frontend_recording_split_file());
	STEP(VYN_FRONTEND_EVENT_RECORDING_PAUSED, vyn_frontend_recording_pause(true));
	log_bool("recording paused", vyn_frontend_recording_paused());
	STEP(VYN_FRONTEND_EVENT_RECORDING_UNPAUSED, vyn_frontend_recording_pause(false));
	log_bool("recording paused", vyn_frontend_recording_paused());
	STEP(VYN_FRONTEND_EVENT_RECORDING_STOPPED, vyn_frontend_recording_stop());
	log_bool("recording active", vyn_frontend_recording_active());
	char *last = vyn_frontend_get_last_recording();
	/* Null and empty both log as false. */
	log_bool("last recording named", last && *last);
	bfree(last);

	/* Starts only if the profile allows the replay buffer, which walk_handles has set and the
	   profile switch has applied. */
	STEP(VYN_FRONTEND_EVENT_REPLAY_BUFFER_STARTED, vyn_frontend_replay_buffer_start());
	log_bool("replay buffer active", vyn_frontend_replay_buffer_active());
	STEP(VYN_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED, vyn_frontend_replay_buffer_stop());
	log_bool("replay buffer active", vyn_frontend_replay_buffer_active());

	STEP(VYN_FRONTEND_EVENT_VIRTUALCAM_STARTED, vyn_frontend_start_virtualcam());
	log_bool("virtual camera active", vyn_frontend_virtualcam_active());
	STEP(VYN_FRONTEND_EVENT_VIRTUALCAM_STOPPED, vyn_frontend_stop_virtualcam());
	log_bool("virtual camera active", vyn_frontend_virtualcam_active());
}

static void walk_docks(void)
{
	log_bool("dock by a used id without a widget", vyn_frontend_add_dock_by_id("controlsDock", "Used", NULL));
	vyn_frontend_remove_dock("apiWalkNoSuchDock");
	/* A fixed text: it shows that the call before it came back, not what the call did. */
	log_text("unknown dock removed", "no effect");
	vyn_frontend_open_projector("Preview", -1, "", NULL);
	log_text("windowed preview projector", "opened");
	vyn_source_t *scene = vyn_frontend_get_current_scene();
	vyn_frontend_open_source_filters(scene);
	vyn_frontend_open_source_properties(scene);
	log_text("filters and properties of", scene ? vyn_source_get_name(scene) : NULL);
	/* Released after the last use of the name, which belongs to the scene. */
	vyn_source_release(scene);
}

static void walk_screenshot(void)
{
	STEP(VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN, vyn_frontend_take_screenshot());
	/* Asked for after the event, when the picture has been taken and its path is known. */
	char *path = vyn_frontend_get_last_screenshot();
	log_bool("last screenshot named", path && *path);
	bfree(path);
	vyn_frontend_add_undo_redo_action("API Walk Step", on_undo, on_redo, "undo data", "redo data", false);
	log_text("undo action", "added");
}

/* The steps block until their events arrive, so they run apart from the UI thread. A part that
   gets stuck ends early and the next still runs, so "done" means the walk came to its end, not
   that each step succeeded; the "stuck" warnings tell that. */
static void *walk(void *param)
{
	(void)param;
	const char *server = getenv("API_WALK_SERVER");
	walk_scenes();
	walk_collections();
	/* An empty variable counts like an unset one, and streaming is then skipped. */
	walk_service(server && *server ? server : NULL);
	walk_outputs();
	walk_docks();
	walk_screenshot();
	blog(LOG_INFO, "api-walk: done");
	return NULL;
}

static void on_finished_loading(enum vyn_frontend_event event, void *data)
{
	(void)data;
	if (event != VYN_FRONTEND_EVENT_FINISHED_LOADING || walker_started)
		return;
	/* Runs before the thread is created, so the profile settings are written before any step of
	   the walk. */
	walk_handles();
	/* If the thread cannot be created the flag stays false, and the unload does not join a thread
	   that was never there. */
	walker_started = pthread_create(&walker, NULL, walk, NULL) == 0;
	/* Takes itself off the list, as one run is enough. */
	vyn_frontend_remove_event_callback(on_finished_loading, NULL);
}

EXPORT bool vyn_module_load(void)
{
	/* The same pair twice: it is kept once. */
	vyn_frontend_add_event_callback(on_event, &callback_data);
	/* If the pair were kept twice, each event would be logged and counted twice. */
	vyn_frontend_add_event_callback(on_event, &callback_data);
	vyn_frontend_add_event_callback(on_finished_loading, NULL);
	vyn_frontend_add_save_callback(on_save, NULL);
	vyn_frontend_add_preload_callback(on_preload, NULL);
	vyn_frontend_push_ui_translation(translate);
	vyn_frontend_add_tools_menu_item("API Walk Item", on_tools_item, &callback_data);
	blog(LOG_INFO, "api-walk: load");
	return true;
}

/* Wakes the walk before joining it; otherwise the unload could sit through the rest of a 20 second
   wait. The mutex is released before the join, because the walking thread needs it to leave its
   wait. */
EXPORT void vyn_module_unload(void)
{
	pthread_mutex_lock(&mutex);
	quitting = true;
	pthread_cond_broadcast(&heard);
	pthread_mutex_unlock(&mutex);
	if (walker_started)
		pthread_join(walker, NULL);
	/* Removal names the same function and data pair as the registration, and comes after the join,
	   so events are still counted while the walk is ending. */
	vyn_frontend_remove_event_callback(on_event, &callback_data);
	vyn_frontend_remove_save_callback(on_save, NULL);
	vyn_frontend_remove_preload_callback(on_preload, NULL);
	vyn_frontend_pop_ui_translation();
}
