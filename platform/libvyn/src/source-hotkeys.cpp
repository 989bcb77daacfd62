// Hotkeys every audio source gets: mute and unmute, push-to-mute and push-to-talk.
#include "runtime-internal.hpp"
#include "scene-internal.hpp"

#include "standin/hotkey-control.h"

using namespace scenegraph;

namespace {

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
	static_cast<vyn_source_t *>(data)->pushToMuteHeld = pressed;
	return true;
}

bool PushToTalk(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	static_cast<vyn_source_t *>(data)->pushToTalkHeld = pressed;
	return true;
}

} // namespace

namespace scenegraph {

void registerAudioHotkeys(vyn_source_t *source)
{
	if (!source || !(vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO))
		return;
	const char *const *texts = nullptr;
	standin_object_hotkey_texts(&texts);

	const char *const muteNames[2] = {"libvyn.mute", "libvyn.unmute"};
	const char *const muteTexts[2] = {texts[0], texts[1]};
	const vyn_hotkey_active_func muteFuncs[2] = {Mute, Unmute};
	standin::registerSourcePair(source, muteNames, muteTexts, muteFuncs);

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
