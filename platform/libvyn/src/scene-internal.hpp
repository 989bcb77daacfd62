#pragma once

// Shared inside the stand-in only: the object model and the scene graph's records.

#include "vyn-object.h"
#include "vyn-scene.h"
#include "vyn-hotkeys.h"
#include "vyn-transition.h"
#include "standin/scene-control.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Control block of every object: the strong count lives here so that weak references can
// tell a live object from a gone one. The object itself holds one weak count until freed.
struct vyn_weak_object {
	std::atomic<long> strong{1};
	std::atomic<long> weak{1};
	vyn_object *object = nullptr;
};
struct vyn_weak_source : vyn_weak_object {};

namespace scenegraph {
enum class ObjectKind { Source, Output, Encoder, Service };
struct SourceKind;
} // namespace scenegraph
namespace standin::graphics {
struct FilterState;
// The size the source's video filters make of its own size cx by cy.
void filteredSize(vyn_source *source, uint32_t &cx, uint32_t &cy);
} // namespace standin::graphics

struct vyn_object {
	vyn_object(scenegraph::ObjectKind kind, vyn_weak_object *control);
	virtual ~vyn_object();
	vyn_object(const vyn_object &) = delete;
	vyn_object &operator=(const vyn_object &) = delete;

	// Runs on the releasing thread once the strong count has reached zero.
	virtual void lastReleased() = 0;

	const scenegraph::ObjectKind kind;
	vyn_weak_object *const control;
	std::string typeId;
	bool invalid = false;
	bool isPrivate = false;
};

namespace scenegraph {

// --- object model (object.cpp) ---
bool tryGetRef(vyn_object *object);
// Wins a strong reference through the control block alone; false once the object is gone.
bool tryGetRef(vyn_weak_object *control);
void addRef(vyn_object *object);
void release(vyn_object *object);
// Runs work on the destroy thread, in order.
void queueDestroy(std::function<void()> work);
// A paused destroy thread runs nothing queued until it is resumed.
void pauseDestroyQueue(bool paused);
size_t destroyQueueLength();
std::string newUuid();

// Runs queued work (signals, releases) when it goes out of scope. Declared before a lock
// guard, so that no stand-in lock is held while callbacks run.
class After {
public:
	After() = default;
	After(const After &) = delete;
	After &operator=(const After &) = delete;
	~After();
	void operator()(std::function<void()> work) { pending.push_back(std::move(work)); }
	void release(vyn_source_t *source);
	void release(vyn_sceneitem_t *item);

private:
	std::vector<std::function<void()>> pending;
};

// The one lock of the scene graph's shared state. Recursive: internal helpers nest.
std::recursive_mutex &graphLock();
using Guard = std::lock_guard<std::recursive_mutex>;

// --- type registry (source-registry.cpp) ---
struct SourceType {
	standin_source_type def{};
	std::string id, unversionedId, displayName;
	std::string missingKey, missingCondition, missingListKey;
};
std::shared_ptr<const SourceType> findType(const char *id);
void clearTypes();
void resetRegistry();
void resetChannels();
// Moves every automatic transition run on by one clock step; ends those whose time is up.
void advanceTransitions(float seconds);
void resetMissingFileRecords();
// Missing files reported for a source besides its own, as (path, source name).
void setInjectedMissingFiles(vyn_source_t *source, std::vector<std::pair<std::string, std::string>> entries);
// The missing-file callbacks run, in order: the source and the new path each was given (valid
// until the next callback runs).
bool missingFileCallback(size_t index, vyn_source_t **source, const char **newPath);
size_t missingFileCallbackCount();
// The (name, value) list a test set with the capture-list controls ("window", "display" or a
// type id); false while none was set, so that the real devices are listed.
bool testCaptureList(const std::string &key, std::vector<std::pair<std::string, std::string>> &out);
// Every linked source (public and private) in creation order, with hash indexes by name
// (public sources only) and by UUID kept beside the list, so that a lookup made per source
// does not walk the whole collection. All members are used under graphLock().
class SourceList {
public:
	using Order = std::list<vyn_source_t *>;
	void add(vyn_source_t *source);
	void remove(vyn_source_t *source);
	// Call after source->name has changed from prev.
	void renamed(vyn_source_t *source, const std::string &prev);
	// Rebuilds the UUID index after UUIDs were changed in place.
	void reindexUuids();
	// Makes room for more sources at once, so that loading a collection rehashes nothing.
	void reserve(size_t more);
	// The first created public source of that name that is not removed.
	vyn_source_t *byName(const std::string &name) const;
	// The first created source of that UUID that is not removed and passes pred.
	vyn_source_t *byUuid(const std::string &uuid, bool (*pred)(const vyn_source_t *) = nullptr) const;
	Order::const_iterator begin() const { return order.begin(); }
	Order::const_iterator end() const { return order.end(); }
	size_t size() const { return order.size(); }

private:
	using Index = std::unordered_multimap<std::string, vyn_source_t *>;
	static void unindex(Index &index, const std::string &key, vyn_source_t *source);
	static vyn_source_t *first(const Index &index, const std::string &key, bool (*pred)(const vyn_source_t *));
	Order order;
	std::unordered_map<vyn_source_t *, Order::iterator> positions;
	Index names;
	Index uuids;
};
SourceList &liveSources();

// --- signals (source.cpp) ---
void declareSourceSignals(signal_handler_t *handler);
// Audio sources get their mute and push-to hotkey pairs.
void registerAudioHotkeys(vyn_source_t *source);
// A media source's settings changed: a new local file is opened and played.
void mediaSettingsUpdated(vyn_source_t *source);
// A media source's state, time and duration set at once, its time counted from now.
void setMediaPosition(vyn_source_t *source, vyn_media_state state, int64_t timeMs, int64_t durationMs);
// Moves the media sources' time on by ms, ahead of the clock they follow.
void skipMediaClock(int64_t ms);
// A media source's error, when its input did not open, as an info text under its properties.
void addMediaStatus(vyn_properties_t *props, const vyn_source_t *source);
// An audio filter's settings as of its last update, with a reference for the caller.
vyn_data_t *audioSettingsOf(vyn_source_t *filter);
// Emits name with {"source": s} plus fill's values on the source's handler.
void emitSource(vyn_source_t *source, const char *name, const std::function<void(calldata_t *)> &fill = {});
void emitGlobal(const char *name, const std::function<void(calldata_t *)> &fill);
// The colour a source draws when it has nothing of its own to draw: a test's, or one derived
// from its UUID.
uint32_t testColor(const vyn_source_t *source);

struct InteractionRecord {
	standin_interaction_call call;
	std::string text;
};

struct TransitionState;

// --- activation (activation.cpp, transition.cpp); all under graphLock() ---
void changeActive(vyn_source_t *source, bool on, After &after);
// Brings an item's (a filter's, a transition's) hold on its source(s) in line with whether
// its parent is active, the item is shown and (transitions) which scenes it plays.
void syncItemActive(vyn_sceneitem_t *item, After &after);
void syncFilterActive(vyn_source_t *filter, After &after);
void syncTransitionActive(vyn_source_t *transition, After &after);

// --- scene item hotkeys (source-hotkeys.cpp): the show and hide pair, bindings kept in the
// scene's hotkeys; registered once the item's id is settled (after the lock), gone with it ---
void registerItemHotkeys(vyn_sceneitem_t *item, After &after);
void unregisterItemHotkeys(vyn_sceneitem_t *item, After &after);
TransitionState *createTransitionState();
void destroyTransitionState(TransitionState *state);

} // namespace scenegraph

struct vyn_source : vyn_object {
	vyn_source();
	~vyn_source() override;
	void lastReleased() override;

	std::shared_ptr<const scenegraph::SourceType> type; // null for an unknown type
	const scenegraph::SourceKind *kind = nullptr;       // how it draws; null: its test colour
	std::string unversionedId;
	int sourceKind = VYN_SOURCE_TYPE_INPUT;
	uint32_t outputFlags = 0;
	uint64_t serial = 0;

	std::string name;
	std::string uuid;
	vyn_data_t *settings = nullptr;
	// Audio filters: a copy of settings taken at each update, for the audio thread.
	std::mutex audioSettingsMutex;
	vyn_data_t *audioSettings = nullptr;
	vyn_data_t *privateSettings = nullptr;
	vyn_data_t *hotkeys = nullptr;
	signal_handler_t *signals = nullptr;
	proc_handler_t *procs = nullptr;

	// Moves on after every update of the settings, once the source has taken them: a picture
	// drawn with an older number may show older settings.
	std::atomic<uint64_t> drawGeneration{0};
	std::atomic<bool> removed{false};
	std::atomic<bool> enabled{true}; // read by the render and audio threads
	bool hidden = false;
	std::atomic<int> activeCount{0}; // changed under graphLock()
	bool filterActiveHeld = false;   // filters: holds one activation of itself for its parent
	std::atomic<int> showingCount{0};
	std::atomic<bool> audioActive{false};
	int sizeOverrideW = -1;
	int sizeOverrideH = -1;
	std::optional<uint32_t> color;
	int speakerLayout = 2;

	float volume = 1.0f;
	float balance = 0.5f;
	bool muted = false;
	uint32_t flags = 0;
	uint32_t mixers = 0x3F;
	int64_t syncOffset = 0;
	int monitoring = VYN_MONITORING_TYPE_NONE;
	bool pushToMute = false;
	std::atomic<bool> pushToMuteHeld{false}; // set from the hotkey thread
	std::atomic<bool> pushToTalkHeld{false};
	bool pushToTalk = false;
	uint64_t pushToMuteDelay = 0;
	uint64_t pushToTalkDelay = 0;
	int deinterlaceMode = 0;
	int deinterlaceFieldOrder = 0;

	std::vector<vyn_source *> filters; // each holds a reference
	vyn_source *filterParent = nullptr;
	vyn_scene *scene = nullptr; // scenes and groups

	int mediaState = VYN_MEDIA_STATE_NONE;
	int64_t slideIndex = 0;
	int64_t mediaTime = 0;
	int64_t mediaDuration = 0;
	int64_t mediaAnchor = 0; // media clock when mediaTime was taken, while playing
	std::string mediaFile;   // the input read: a local file or a network address
	bool mediaLocal = true;
	int mediaReconnectDelay = 10;
	uint64_t mediaGeneration = 0; // moves on each time the input is set
	bool mediaOpenedOk = false;   // the input of this generation opened
	std::string mediaError;       // why it did not, once it failed
	int mediaWidth = 0;           // its video's size; 0: none
	int mediaHeight = 0;

	scenegraph::TransitionState *transition = nullptr;
	std::vector<std::pair<std::string, std::string>> injectedMissing;
	std::vector<scenegraph::InteractionRecord> interactions;
	// Video filters: what the filter keeps between frames (buffers, files, times).
	std::shared_ptr<standin::graphics::FilterState> renderState;
};

struct vyn_scene {
	vyn_source *source = nullptr; // owns the scene
	bool isGroup = false;
	std::vector<vyn_sceneitem *> items; // bottom-most first, each holds a reference
	int64_t idCounter = 0;
	vyn_sceneitem *groupItem = nullptr; // groups: the item that shows the group
	float groupWidth = 0.0f;            // groups: bounding size of the children's boxes
	float groupHeight = 0.0f;
	std::recursive_mutex atomicMutex;
	// Items of a restore whose sources were not there yet: saved position and saved form.
	std::vector<std::pair<int, vyn_data_t *>> pendingItems;
};

struct vyn_sceneitem {
	std::atomic<long> refs{1};
	vyn_scene *parent = nullptr;  // null once removed
	vyn_source *source = nullptr; // holds a reference
	int64_t id = 0;
	std::atomic<bool> visible{true}; // changed under graphLock(), read by the render thread
	bool locked = false;
	bool selected = false;
	vyn_transform_info info{};
	vyn_sceneitem_crop crop{};
	int scaleFilter = VYN_SCALE_DISABLE;
	int blendMethod = VYN_BLEND_METHOD_DEFAULT;
	int blendMode = VYN_BLEND_NORMAL;
	vyn_data_t *privateSettings = nullptr;
	vyn_source *showTransition = nullptr;
	vyn_source *hideTransition = nullptr;
	uint32_t showDuration = 0;
	uint32_t hideDuration = 0;
	int deferUpdate = 0;
	bool transformPending = false;
	int deferGroupResize = 0;
	int loadIndex = -1;
	bool activeHeld = false; // holds one activation of the source for its active parent
	vyn_hotkey_pair_id hotkeyPair = VYN_INVALID_HOTKEY_PAIR_ID;
};

namespace scenegraph {

// --- sources (source.cpp) ---
vyn_source_t *createSource(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkeys, bool isPrivate,
			   const char *uuid);
// Links a new source into the registry and announces it when public.
void publishSource(vyn_source_t *source);
// Live sources in creation order (new references), filtered by pred under the lock.
std::vector<vyn_source_t *> snapshotSources(const std::function<bool(vyn_source_t *)> &pred);
void runUpdateHook(vyn_source_t *source);
void sourceSize(vyn_source_t *source, uint32_t &cx, uint32_t &cy);

// --- scenes (scene.cpp, scene-item.cpp, scene-transform.cpp) ---
vyn_scene_t *createSceneSource(const char *name, bool isPrivate, bool isGroup, const char *uuid, bool announce);
vyn_sceneitem_t *addItem(vyn_scene_t *scene, vyn_source_t *source, int position, After &after, bool announce);
void detachItem(vyn_sceneitem_t *item, After &after, bool announce);
void setDefaultTransform(vyn_sceneitem_t *item);
void transformChanged(vyn_sceneitem_t *item, After &after);
void boxTransform(const vyn_sceneitem_t *item, matrix4 &m);
void drawTransform(const vyn_sceneitem_t *item, matrix4 &m);
// Parent-space matrix of a group child turned into canvas space (identity at top level).
void parentTransform(const vyn_sceneitem_t *item, matrix4 &m);
void updateGroupBounds(vyn_scene_t *group, After &after);
void groupSize(const vyn_scene_t *group, uint32_t &cx, uint32_t &cy);
// Sets a group's size from its children without moving anything (restored groups).
void measureGroup(vyn_scene_t *group);
vyn_data_t *copyData(vyn_data_t *data);
// Canvas-space pose of an item, and the same pose expressed below another group item (null:
// the top level), so that moves in and out of groups keep what is seen.
struct Pose {
	vec2 pos;
	float rot;
	vec2 scale;
};
Pose canvasPose(const vyn_sceneitem_t *item);
void applyPose(vyn_sceneitem_t *item, const Pose &pose, const vyn_sceneitem_t *groupItem);
bool sceneContains(vyn_scene_t *scene, vyn_source_t *source);

// --- save and load (save-load.cpp) ---
vyn_data_t *saveItem(vyn_sceneitem_t *item);
void loadItemState(vyn_sceneitem_t *item, vyn_data_t *data);
vyn_data_array_t *saveItems(vyn_scene_t *scene);
vyn_data_t *saveFilter(vyn_source_t *filter);
// Resolves an item's source by "source_uuid", else by "name" (new reference or null).
vyn_source_t *resolveItemSource(vyn_data_t *data);
// Replaces every item of the scene by the saved ones (no per-item signals).
void replaceItems(vyn_scene_t *scene, vyn_data_array_t *items, After &after);
void loadSceneSettings(vyn_scene_t *scene, vyn_data_t *settings, After &after);

// --- filters (filter.cpp) ---
void attachFilter(vyn_source_t *parent, vyn_source_t *filter, After &after);
vyn_source_t *duplicateFilter(vyn_source_t *filter, const char *name);

// --- built-in types (source-type-properties.cpp) ---
// Gives a default type its property builder, by id.
void attachProperties(standin_source_type &def);

// --- canvas: the video base size, 1920 x 1080 before a video reset ---
void canvasSize(uint32_t &cx, uint32_t &cy);

} // namespace scenegraph
