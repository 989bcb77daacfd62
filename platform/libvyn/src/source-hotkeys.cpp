// Hotkeys every audio source gets: mute and unmute, push-to-mute and push-to-talk; and the show
// and hide pair of every scene item.
#include "runtime-internal.hpp"
#include "scene-internal.hpp"

#include "standin/hotkey-control.h"

#include <string>

using namespace scenegraph;

namespace {

// Acts on the press; the release of the key changes nothing. The change goes through the public
// setter, so muting a source that is already muted sends no signal.
bool Mute(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	if (pressed)
		vyn_source_set_muted(static_cast<vyn_source_t *>(data), true);
	return true;
}

bool Unmute(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	if (pressed)
		vyn_source_set_muted(static_cast<vyn_source_t *>(data), false);
	return true;
}

bool PushToMute(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	// Unlike the mute keys, both edges count: the press sets the flag and the release clears it.
	// The muted setting itself is not touched.
	static_cast<vyn_source_t *>(data)->pushToMuteHeld = pressed;
	return true;
}

bool PushToTalk(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	static_cast<vyn_source_t *>(data)->pushToTalkHeld = pressed;
	return true;
}

bool ShowItem(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	if (pressed)
		vyn_sceneitem_set_visible(static_cast<vyn_sceneitem_t *>(data), true);
	return true;
}

bool HideItem(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	if (pressed)
		vyn_sceneitem_set_visible(static_cast<vyn_sceneitem_t *>(data), false);
	return true;
}

void registerItemPair(vyn_sceneitem_t *item)
{
	vyn_source_t *scene = nullptr;
	std::string suffix, name;
	{
		Guard guard(graphLock());
		// The item may have been detached between queueing and now, or may already have a pair;
		// either way there is nothing to register.
		if (!item->parent || item->hotkeyPair != VYN_INVALID_HOTKEY_PAIR_ID)
			return;
		scene = item->parent->source;
		suffix = std::to_string(item->id);
		// Names are copied under the lock so that the texts below can be built and registered
		// without it.
		name = item->source->name;
	}
	const char *const *texts = nullptr;
	standin_object_hotkey_texts(&texts);
	// The item's id makes the names unique: item 7 gets "libvyn.show_scene_item.7" and
	// "libvyn.hide_scene_item.7". The source's name appears only in the descriptions.
	const std::string names[2] = {"libvyn.show_scene_item." + suffix, "libvyn.hide_scene_item." + suffix};
	const std::string descriptions[2] = {std::string(texts[4]) + " '" + name + "'",
					     std::string(texts[5]) + " '" + name + "'"};
	const char *const namePtrs[2] = {names[0].c_str(), names[1].c_str()};
	const char *const descriptionPtrs[2] = {descriptions[0].c_str(), descriptions[1].c_str()};
	const vyn_hotkey_active_func funcs[2] = {ShowItem, HideItem};
	const vyn_hotkey_pair_id pair =
	    standin::registerStoredPair(item, scene, namePtrs, descriptionPtrs, funcs, item);
	bool gone;
	{
		Guard guard(graphLock());
		// The lock was free during registration, so the item's parent is looked at again. The id
		// is stored only if the item is still attached; otherwise the keys just registered are
		// taken back below.
		gone = item->parent == nullptr;
		item->hotkeyPair = gone ? VYN_INVALID_HOTKEY_PAIR_ID : pair;
	}
	// Removed while its keys were being registered.
	if (gone)
		standin::unregisterObjectHotkeys(item);
}

} // namespace

namespace scenegraph {

void registerItemHotkeys(vyn_sceneitem_t *item, After &after)
{
	// The queued job uses the item later, so it needs a reference that lasts until it has run.
	vyn_sceneitem_addref(item);
	after([item] {
		registerItemPair(item);
		vyn_sceneitem_release(item);
	});
}

void unregisterItemHotkeys(vyn_sceneitem_t *item, After &after)
{
	Guard guard(graphLock());
	// Also the case when registration is still on its way: no id is stored yet, and
	// registerItemPair undoes its own work once it sees the missing parent.
	if (item->hotkeyPair == VYN_INVALID_HOTKEY_PAIR_ID)
		return;
	// Cleared at once rather than in the queued job, so a second call returns early and does not
	// queue the removal twice.
	item->hotkeyPair = VYN_INVALID_HOTKEY_PAIR_ID;
	// The item outlives this: detaching releases it later in the same queue.
	after([item] { standin::unregisterObjectHotkeys(item); });
}

void registerAudioHotkeys(vyn_source_t *source)
{
	// Sources without the audio flag get no such keys.
	if (!source || !(vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO))
		return;
	const char *const *texts = nullptr;
	standin_object_hotkey_texts(&texts);

	const char *const muteNames[2] = {"libvyn.mute", "libvyn.unmute"};
	const char *const muteTexts[2] = {texts[0], texts[1]};
	const vyn_hotkey_active_func muteFuncs[2] = {Mute, Unmute};
	standin::registerSourcePair(source, muteNames, muteTexts, muteFuncs);

	// These two keys do not undo each other as mute and unmute do; they merely share one
	// registration, and each sets a flag of its own.
	const char *const pushNames[2] = {"libvyn.push-to-mute", "libvyn.push-to-talk"};
	const char *const pushTexts[2] = {texts[2], texts[3]};
	const vyn_hotkey_active_func pushFuncs[2] = {PushToMute, PushToTalk};
	standin::registerSourcePair(source, pushNames, pushTexts, pushFuncs);
}

} // namespace scenegraph

bool standin_push_to_mute_held(vyn_source_t *source)
{
	return source && source->pushToMuteHeld;
}

bool standin_push_to_talk_held(vyn_source_t *source)
{
	return source && source->pushToTalkHeld;
}
