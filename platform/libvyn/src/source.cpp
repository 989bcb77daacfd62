/*
 * Builds sources, lists them in the graph, applies their settings, reports their size and state
 * through the C interface, and tears them down. A source is made in two steps: createSource fills
 * in an object nobody can look up yet, then publishSource adds it to the live list and announces
 * it. Settings changes end in runUpdateHook, which passes them on to media, stinger, type and
 * audio code. Dropping the last reference unlists the source, emits its destroy signal and queues
 * the deletion. The live list, names and media sizes are handled under the graph lock, which is
 * released before signals are emitted here.
 */
#include "runtime-internal.hpp"
#include "data-internal.hpp"
#include "scene-internal.hpp"
#include "source-kind.hpp"
#include "media-frames.hpp"
#include "standin-internal.hpp"
#include "transition-internal.hpp"

#include "util/base.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace scenegraph;

namespace {

// Each source gets the whole list whatever its kind, so scene item and transition signals can be
// connected on an ordinary input too.
const char *const sourceSignals[] = {
    "void destroy(ptr source)",
    "void remove(ptr source)",
    "void rename(ptr source, string new_name, string prev_name)",
    "void activate(ptr source)",
    "void deactivate(ptr source)",
    "void enable(ptr source, bool enabled)",
    "void update_properties(ptr source)",
    "void volume(ptr source, in out float volume)",
    "void mute(ptr source, bool muted)",
    "void update_flags(ptr source, int flags)",
    "void audio_balance(ptr source, in out float balance)",
    "void audio_sync(ptr source, int offset)",
    "void audio_monitoring(ptr source, int type)",
    "void audio_mixers(ptr source, in out int mixers)",
    "void push_to_mute_changed(ptr source, bool enabled)",
    "void push_to_mute_delay(ptr source, int delay)",
    "void push_to_talk_changed(ptr source, bool enabled)",
    "void push_to_talk_delay(ptr source, int delay)",
    "void filter_add(ptr source, ptr filter)",
    "void filter_remove(ptr source, ptr filter)",
    "void reorder_filters(ptr source)",
    "void media_play(ptr source)",
    "void media_pause(ptr source)",
    "void media_restart(ptr source)",
    "void media_stopped(ptr source)",
    "void media_started(ptr source)",
    "void media_ended(ptr source)",
    "void media_next(ptr source)",
    "void media_previous(ptr source)",
    "void item_add(ptr scene, ptr item)",
    "void item_remove(ptr scene, ptr item)",
    "void item_select(ptr scene, ptr item)",
    "void item_deselect(ptr scene, ptr item)",
    "void item_visible(ptr scene, ptr item, bool visible)",
    "void item_locked(ptr scene, ptr item, bool locked)",
    "void item_transform(ptr scene, ptr item)",
    "void reorder(ptr scene)",
    "void refresh(ptr scene)",
    "void transition_start(ptr source)",
    "void transition_video_stop(ptr source)",
    "void transition_stop(ptr source)",
};

const char *const globalSignals[] = {
    "void source_create(ptr source)",
    "void source_remove(ptr source)",
    "void source_rename(ptr source, string new_name, string prev_name)",
    "void source_activate(ptr source)",
    "void source_deactivate(ptr source)",
    "void source_audio_activate(ptr source)",
    "void source_audio_deactivate(ptr source)",
    "void channel_change(int channel, in out ptr source, ptr prev_source)",
};

void declareGlobalSignals()
{
	// Runs on the first emitGlobal call; later calls, from whichever thread, find the declarations
	// already made.
	static std::once_flag once;
	std::call_once(once, [] {
		for (const char *decl : globalSignals)
			signal_handler_add(vyn_get_signal_handler(), decl);
	});
}

uint64_t nextSerial()
{
	// The increment comes before the return, so the first source gets 1 and 0 is not handed out.
	static std::atomic<uint64_t> serial{0};
	return ++serial;
}

// The lock is gone when this returns, so the answer is only a snapshot. publishSource uses it for
// a log warning and never to refuse a name.
bool nameInUse(const std::string &name)
{
	Guard guard(graphLock());
	return liveSources().byName(name) != nullptr;
}

} // namespace

vyn_source::vyn_source() : vyn_object(ObjectKind::Source, new vyn_weak_source) {}

// Runs from the queue filled by lastReleased, after the destroy signal. It gives back the
// references held through filters, scene items, pending items and data objects.
vyn_source::~vyn_source()
{
	for (auto *filter : filters) {
		// A filter may outlive this source when someone else still holds it, so its pointer back
		// is cleared before the reference goes.
		filter->filterParent = nullptr;
		vyn_source_release(filter);
	}
	if (scene) {
		for (auto *item : scene->items) {
			// Cleared for the same reason as a filter's parent: the item can still be held
			// elsewhere once the scene is deleted.
			item->parent = nullptr;
			if (item->hotkeyPair != VYN_INVALID_HOTKEY_PAIR_ID)
				standin::unregisterObjectHotkeys(item);
			vyn_sceneitem_release(item);
		}
		// Each pending entry holds a data reference as its second value, which deleting the scene
		// would not visibly give back.
		for (auto &pending : scene->pendingItems)
			vyn_data_release(pending.second);
		delete scene;
	}
	if (transition)
		destroyTransitionState(transition);
	vyn_data_release(hotkeys);
	vyn_data_release(settings);
	vyn_data_release(audioSettings);
	vyn_data_release(privateSettings);
	signal_handler_destroy(signals);
	proc_handler_destroy(procs);
}

// The order matters: the source is unlisted first so that lookups stop finding it, then destroy is
// emitted while the object is still whole, and only then is the deletion queued. The lock covers
// just the removal, so destroy handlers run without it.
void vyn_source::lastReleased()
{
	{
		Guard guard(graphLock());
		liveSources().remove(this);
	}
	// Its decoder ends on a thread of its own.
	if (type && type->def.media)
		standin::graphics::mediaWanted(this, false);
	emitSource(this, "destroy");
	queueDestroy([this] { delete this; });
}

namespace scenegraph {

// The declaration strings are added to the shared handler on the first call only; the static
// initialiser makes that safe against concurrent first calls.
void declareSourceSignals(signal_handler_t *handler)
{
	// Declared once on a handler of their own; each source's handler copies them from there.
	static signal_handler_t *declared = [] {
		signal_handler_t *sh = signal_handler_create();
		for (const char *decl : sourceSignals)
			signal_handler_add(sh, decl);
		return sh;
	}();
	standin::copySignalDeclarations(declared, handler);
}

// Does nothing for a null source or one without a handler yet. The source parameter is set before
// fill runs, so fill only has to add what is particular to the signal.
void emitSource(vyn_source_t *source, const char *name, const std::function<void(calldata_t *)> &fill)
{
	if (!source || !source->signals)
		return;
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_data(&cd, "source", source);
	if (fill)
		fill(&cd);
	signal_handler_signal(source->signals, name, &cd);
	calldata_free(&cd);
}

// Unlike emitSource, this adds no parameters of its own: fill must set the source as well.
void emitGlobal(const char *name, const std::function<void(calldata_t *)> &fill)
{
	declareGlobalSignals();
	calldata_t cd;
	calldata_init(&cd);
	if (fill)
		fill(&cd);
	signal_handler_signal(vyn_get_signal_handler(), name, &cd);
	calldata_free(&cd);
}

// Returns null only for a null or empty id; an unknown id still gives a source, marked invalid.
// The result is not in the live list, so callers follow up with publishSource.
vyn_source_t *createSource(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkeyData,
			   bool isPrivate, const char *uuid)
{
	if (!id || !*id)
		return nullptr;
	auto type = findType(id);
	auto *source = new vyn_source;
	source->type = type;
	if (type) {
		source->typeId = type->id;
		source->unversionedId = type->unversionedId;
		source->sourceKind = type->def.kind;
		source->outputFlags = type->def.output_flags;
		// Filters and scenes skip this lookup and keep the default kind.
		if (source->sourceKind == VYN_SOURCE_TYPE_INPUT || source->sourceKind == VYN_SOURCE_TYPE_TRANSITION)
			source->kind = findSourceKind(source->unversionedId);
	} else {
		// Unknown type (plug-in missing): a placeholder that keeps its settings.
		source->typeId = id;
		source->unversionedId = id;
		source->invalid = true;
	}
	// Filters are private whatever the caller asked, so publishSource neither checks their names
	// nor announces them.
	source->isPrivate = isPrivate || source->sourceKind == VYN_SOURCE_TYPE_FILTER;
	source->name = name ? name : "";
	// A null or empty uuid gets a fresh one; a given one is kept unchanged and not checked for
	// duplicates here.
	source->uuid = uuid && *uuid ? uuid : newUuid();
	source->serial = nextSerial();
	// Audio plays from the start; a source turns it off itself (a stopped media file).
	source->audioActive = (source->outputFlags & VYN_SOURCE_AUDIO) != 0;
	if (source->outputFlags & VYN_SOURCE_MONITOR_BY_DEFAULT)
		source->monitoring = VYN_MONITORING_TYPE_MONITOR_ONLY;

	// Defaults go in before the caller's settings are applied further down, so that the caller's
	// values have the last word.
	source->settings = vyn_data_create();
	if (type && type->def.get_defaults)
		type->def.get_defaults(source->settings);
	source->privateSettings = vyn_data_create();
	if (hotkeyData) {
		// The source shares the caller's object and takes its own reference, which the destructor
		// releases.
		vyn_data_addref(hotkeyData);
		source->hotkeys = hotkeyData;
	}
	// The handler has to exist before settings are loaded and hooks run, because emitSource
	// silently drops signals of a source without one.
	source->signals = signal_handler_create();
	declareSourceSignals(source->signals);
	source->procs = proc_handler_create();

	// Decided by the id alone, so it also works when no type was found. The kind is forced to
	// scene for both: "group" gives a scene with isGroup set, "scene" one without.
	if (source->typeId == "scene" || source->typeId == "group") {
		source->scene = new vyn_scene;
		source->scene->source = source;
		source->scene->isGroup = source->typeId == "group";
		source->sourceKind = VYN_SOURCE_TYPE_SCENE;
	}
	// Tested after the scene branch, which may have changed the kind.
	if (source->sourceKind == VYN_SOURCE_TYPE_TRANSITION)
		source->transition = createTransitionState();
	if (settings) {
		// A scene's settings are read into its scene object; other sources merge them into their
		// settings data.
		if (source->scene) {
			After after;
			loadSceneSettings(source->scene, settings, after);
		} else {
			vyn_data_apply(source->settings, settings);
		}
	}
	// The type sees a complete source here, with settings, handlers and scene or transition state
	// in place. The update hook follows, so created runs before the first update.
	if (type && type->def.created)
		type->def.created(type->def.type_data, source);
	runUpdateHook(source);
	return source;
}

void publishSource(vyn_source_t *source)
{
	// Looked up before the source is listed, as it would otherwise find itself and warn every
	// time.
	bool duplicateName = false;
	if (!source->isPrivate)
		duplicateName = nameInUse(source->name);
	{
		Guard guard(graphLock());
		liveSources().add(source);
	}
	// Private sources are in the live list too; they only miss the name check and the
	// announcement.
	if (source->isPrivate)
		return;
	if (duplicateName)
		blog(LOG_WARNING, "[standin] source name '%s' is already in use", source->name.c_str());
	emitGlobal("source_create", [source](calldata_t *cd) { calldata_set_data(cd, "source", source); });
}

// Runs after creation and after each update or reset, even when no setting changed. The type's
// update function gets the live settings object, not a copy.
void runUpdateHook(vyn_source_t *source)
{
	mediaSettingsUpdated(source);
	stingerSettingsUpdated(source);
	if (source->type && source->type->def.update)
		source->type->def.update(source->type->def.type_data, source, source->settings);
	// Audio filters also get a separate snapshot, read through audioSettingsOf, so that readers do
	// not touch settings while they are being edited.
	if (source->sourceKind == VYN_SOURCE_TYPE_FILTER && (source->outputFlags & VYN_SOURCE_AUDIO)) {
		vyn_data_t *copy = vyndata::snapshot(source->settings);
		{
			std::lock_guard lock(source->audioSettingsMutex);
			// After the swap, copy holds the previous snapshot, which is released once the mutex
			// is free to keep the locked part short.
			std::swap(copy, source->audioSettings);
		}
		vyn_data_release(copy);
	}
	source->drawGeneration++;
}

// The caller owns the returned reference and must release it. It is taken under the mutex because
// runUpdateHook could otherwise swap out and free the snapshot between reading the pointer and
// counting the reference.
vyn_data_t *audioSettingsOf(vyn_source_t *filter)
{
	std::lock_guard lock(filter->audioSettingsMutex);
	vyn_data_addref(filter->audioSettings);
	return filter->audioSettings;
}

// The first matching rule wins: override, transition, scene or group, media file, then the type's
// own size. Filters are not counted here; the width and height getters add them.
void sourceSize(vyn_source_t *source, uint32_t &cx, uint32_t &cy)
{
	cx = cy = 0;
	// A negative width means no override. Zero is a valid override and gives an empty width.
	if (source->sizeOverrideW >= 0) {
		cx = uint32_t(source->sizeOverrideW);
		cy = uint32_t(source->sizeOverrideH);
		return;
	}
	// A transition shows whole scenes: it is as large as the canvas, whatever it holds.
	if (source->transition) {
		canvasSize(cx, cy);
		return;
	}
	if (source->scene) {
		if (source->scene->isGroup)
			groupSize(source->scene, cx, cy);
		else
			canvasSize(cx, cy);
		return;
	}
	const auto &type = source->type;
	// Placeholders of unknown types and sources without video stay at 0 by 0.
	if (!type || !(source->outputFlags & VYN_SOURCE_VIDEO))
		return;
	if (type->def.media) {
		// A media source is as large as its file's video.
		Guard guard(graphLock());
		cx = uint32_t(source->mediaWidth);
		cy = uint32_t(source->mediaHeight);
		// Until both dimensions are known, the type's size below is used instead.
		if (cx && cy)
			return;
	}
	if (type->def.get_size) {
		type->def.get_size(type->def.type_data, source->settings, &cx, &cy);
	} else if (type->def.size_from_settings) {
		// Negative settings are clamped before the cast: -1 would otherwise become 4294967295,
		// while here it gives 0.
		cx = uint32_t(std::max<int64_t>(0, vyn_data_get_int(source->settings, "width")));
		cy = uint32_t(std::max<int64_t>(0, vyn_data_get_int(source->settings, "height")));
	} else {
		cx = type->def.width;
		cy = type->def.height;
	}
}

} // namespace scenegraph

extern "C" {

// Hotkeys are registered after publishing. A private source gets neither them nor the global
// create signal.
vyn_source_t *vyn_source_create(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkey_data)
{
	vyn_source_t *source = createSource(id, name, settings, hotkey_data, false, nullptr);
	if (source) {
		publishSource(source);
		registerAudioHotkeys(source);
	}
	return source;
}

vyn_source_t *vyn_source_create_private(const char *id, const char *name, vyn_data_t *settings)
{
	vyn_source_t *source = createSource(id, name, settings, nullptr, true, nullptr);
	if (source)
		publishSource(source);
	return source;
}

// The atomic exchange lets only the first call emit, even when two threads remove the source at
// once. This marks and announces the removal but drops no reference, so the source stays listed
// until lastReleased.
void vyn_source_remove(vyn_source_t *source)
{
	if (!source || source->removed.exchange(true))
		return;
	emitSource(source, "remove");
	if (!source->isPrivate)
		emitGlobal("source_remove", [source](calldata_t *cd) { calldata_set_data(cd, "source", source); });
}

bool vyn_source_removed(const vyn_source_t *source)
{
	return source && source->removed;
}

// Points into the source's own string, so a rename or the deletion of the source invalidates it;
// copy the name to keep it.
const char *vyn_source_get_name(const vyn_source_t *source)
{
	return source ? source->name.c_str() : nullptr;
}

void vyn_source_set_name(vyn_source_t *source, const char *name)
{
	if (!source || !name)
		return;
	std::string prev;
	{
		Guard guard(graphLock());
		// Setting the current name again changes nothing and emits nothing.
		if (source->name == name)
			return;
		prev = source->name;
		source->name = name;
		// The list needs the previous name to find the old entry, and runs under the same lock so
		// that lookups never see name and entry disagree.
		liveSources().renamed(source, prev);
	}
	// Both names are local copies, so the global signal still carries this rename's values if a
	// handler of the first one renames the source again.
	const std::string next = name;
	auto fill = [&](calldata_t *cd) {
		calldata_set_data(cd, "source", source);
		calldata_set_string(cd, "new_name", next.c_str());
		calldata_set_string(cd, "prev_name", prev.c_str());
	};
	emitSource(source, "rename", fill);
	if (!source->isPrivate)
		emitGlobal("source_rename", fill);
}

const char *vyn_source_get_uuid(const vyn_source_t *source)
{
	return source ? source->uuid.c_str() : nullptr;
}

const char *vyn_source_get_id(const vyn_source_t *source)
{
	return source ? source->typeId.c_str() : nullptr;
}

const char *vyn_source_get_unversioned_id(const vyn_source_t *source)
{
	return source ? source->unversionedId.c_str() : nullptr;
}

// A null source reports the input type, so the result alone does not prove that a source exists.
enum vyn_source_type vyn_source_get_type(const vyn_source_t *source)
{
	return source ? vyn_source_type(source->sourceKind) : VYN_SOURCE_TYPE_INPUT;
}

bool vyn_source_is_group(const vyn_source_t *source)
{
	return source && source->scene && source->scene->isGroup;
}

bool vyn_source_is_scene(const vyn_source_t *source)
{
	return source && source->scene && !source->scene->isGroup;
}

uint32_t vyn_source_get_output_flags(const vyn_source_t *source)
{
	return source ? source->outputFlags : 0;
}

bool vyn_source_configurable(const vyn_source_t *source)
{
	return source && source->type && source->type->def.get_properties;
}

bool vyn_source_is_hidden(vyn_source_t *source)
{
	return source && source->hidden;
}

// Hands out the live object with a reference the caller must release. Edits to it reach the
// source's hooks only at the next vyn_source_update.
vyn_data_t *vyn_source_get_settings(const vyn_source_t *source)
{
	if (!source)
		return nullptr;
	vyn_data_addref(source->settings);
	return source->settings;
}

vyn_data_t *vyn_source_get_private_settings(vyn_source_t *source)
{
	if (!source)
		return nullptr;
	vyn_data_addref(source->privateSettings);
	return source->privateSettings;
}

void vyn_source_update(vyn_source_t *source, vyn_data_t *settings)
{
	if (!source)
		return;
	// A caller that edited the live settings may pass them back, or pass null: nothing is merged,
	// but the update hook still runs.
	if (settings && settings != source->settings) {
		if (source->scene) {
			After after;
			loadSceneSettings(source->scene, settings, after);
		} else {
			vyn_data_apply(source->settings, settings);
		}
	}
	runUpdateHook(source);
}

void vyn_source_reset_settings(vyn_source_t *source, vyn_data_t *settings)
{
	if (!source)
		return;
	// When given its own settings object, clearing would wipe the very values to apply, so both
	// steps are skipped. Null clears without applying anything.
	if (settings != source->settings) {
		vyn_data_clear(source->settings);
		if (settings)
			vyn_data_apply(source->settings, settings);
	}
	runUpdateHook(source);
}

void vyn_source_update_properties(vyn_source_t *source)
{
	emitSource(source, "update_properties");
}

signal_handler_t *vyn_source_get_signal_handler(const vyn_source_t *source)
{
	return source ? source->signals : nullptr;
}

proc_handler_t *vyn_source_get_proc_handler(const vyn_source_t *source)
{
	return source ? source->procs : nullptr;
}

bool vyn_source_enabled(const vyn_source_t *source)
{
	return source && source->enabled;
}

void vyn_source_set_enabled(vyn_source_t *source, bool enabled)
{
	// Setting the current state again emits no signal.
	if (!source || source->enabled == enabled)
		return;
	source->enabled = enabled;
	emitSource(source, "enable", [enabled](calldata_t *cd) { calldata_set_bool(cd, "enabled", enabled); });
}

bool vyn_source_active(const vyn_source_t *source)
{
	return source && source->activeCount > 0;
}

bool vyn_source_audio_active(const vyn_source_t *source)
{
	return source && source->audioActive;
}

bool vyn_source_showing(const vyn_source_t *source)
{
	return source && source->showingCount > 0;
}

void vyn_source_inc_showing(vyn_source_t *source)
{
	// Only the step from 0 to 1 notifies the media code; further showings just count.
	if (source && source->showingCount++ == 0)
		mediaShownChanged(source);
}

void vyn_source_dec_showing(vyn_source_t *source)
{
	if (!source)
		return;
	// Lowers the count without letting it pass below zero. A failed exchange reloads count and
	// tries again, so afterwards it holds the value before the decrement: 1 means the last showing
	// ended and media is told, 2 means one is left, 0 means nothing was changed.
	int count = source->showingCount.load();
	while (count > 0 && !source->showingCount.compare_exchange_weak(count, count - 1)) {
	}
	if (count == 1)
		mediaShownChanged(source);
}

// What the source shows: its own size as its filters change it.
uint32_t vyn_source_get_width(vyn_source_t *source)
{
	// Both dimensions are computed even though one is returned, because the filters work on the
	// pair.
	uint32_t cx = 0, cy = 0;
	if (source) {
		sourceSize(source, cx, cy);
		standin::graphics::filteredSize(source, cx, cy);
	}
	return cx;
}

uint32_t vyn_source_get_height(vyn_source_t *source)
{
	uint32_t cx = 0, cy = 0;
	if (source) {
		sourceSize(source, cx, cy);
		standin::graphics::filteredSize(source, cx, cy);
	}
	return cy;
}

// The size before filters; vyn_source_get_width gives it after them.
uint32_t vyn_source_get_base_width(vyn_source_t *source)
{
	uint32_t cx = 0, cy = 0;
	if (source)
		sourceSize(source, cx, cy);
	return cx;
}

uint32_t vyn_source_get_base_height(vyn_source_t *source)
{
	uint32_t cx = 0, cy = 0;
	if (source)
		sourceSize(source, cx, cy);
	return cy;
}

int vyn_source_get_deinterlace_mode(const vyn_source_t *source)
{
	return source ? source->deinterlaceMode : 0;
}

void vyn_source_set_deinterlace_mode(vyn_source_t *source, int mode)
{
	// Modes outside 0 to 8 are ignored and the current one stays.
	if (source && mode >= 0 && mode <= 8)
		source->deinterlaceMode = mode;
}

int vyn_source_get_deinterlace_field_order(const vyn_source_t *source)
{
	return source ? source->deinterlaceFieldOrder : 0;
}

void vyn_source_set_deinterlace_field_order(vyn_source_t *source, int order)
{
	if (source && (order == 0 || order == 1))
		source->deinterlaceFieldOrder = order;
}
}

namespace scenegraph {

// An explicit colour is returned as it is, alpha included. Otherwise the uuid's bytes are hashed
// with 32-bit wraparound and the top byte is replaced by full alpha: a hash of 0x12345678 gives
// 0xFF345678. The source must not be null.
uint32_t testColor(const vyn_source_t *source)
{
	if (source->color)
		return *source->color;
	// Opaque, stable per UUID.
	uint32_t hash = 2166136261u;
	for (char c : source->uuid)
		hash = (hash ^ uint8_t(c)) * 16777619u;
	return 0xFF000000u | (hash & 0xFFFFFFu);
}

} // namespace scenegraph
