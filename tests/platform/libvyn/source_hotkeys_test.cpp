/*
 * Covers the hotkeys an audio source brings with it: they are registered at creation, take
 * bindings from the data given to the create call, change the mute or push-to-talk state when
 * pressed, and are written out with the source. A helper narrows the hotkey enumeration to one
 * source, and the test presses, loads and saves by the ids it returns.
 */
#include "scene-test-support.hpp"

#include <standin/hotkey-control.h>

#include <map>
#include <string>

namespace {

using SourceHotkeysTest = SceneTest;

// The type test has to come first in the condition: only for a source registerer does the cast
// pointer really refer to a weak source. The result is keyed by name, so two hotkeys of one source
// sharing a name would count once.
std::map<std::string, vyn_hotkey_id> HotkeysOf(vyn_source_t *source)
{
	struct Collect {
		vyn_source_t *source;
		std::map<std::string, vyn_hotkey_id> found;
	} c{source, {}};
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id id, vyn_hotkey_t *key) {
		    auto *c = static_cast<Collect *>(data);
		    auto *weak = static_cast<vyn_weak_source_t *>(vyn_hotkey_get_registerer(key));
		    if (vyn_hotkey_get_registerer_type(key) == VYN_HOTKEY_REGISTERER_SOURCE &&
			vyn_weak_source_references_source(weak, c->source))
			    c->found[vyn_hotkey_get_name(key)] = id;
		    return true;
	    },
	    &c);
	return c.found;
}

} // namespace

TEST_F(SourceHotkeysTest, AudioSourcesGetMuteAndPushPairsSavedWithThem)
{
	vyn_hotkeys_set_audio_hotkeys_translations("Mute it", "Unmute it", "Hold to mute", "Hold to talk");
	vyn_data_t *hotkeys = vyn_data_create_from_json(R"({"libvyn.mute": [{"key": "VYN_KEY_M"}]})");
	vyn_source_t *mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, hotkeys);
	vyn_data_release(hotkeys);

	auto keys = HotkeysOf(mic);
	// Stops the test on a wrong count, because operator[] on a missing name would quietly insert a
	// value-initialised id instead of failing.
	ASSERT_EQ(keys.size(), 4u);
	for (const char *name : {"libvyn.mute", "libvyn.unmute", "libvyn.push-to-mute", "libvyn.push-to-talk"})
		EXPECT_TRUE(keys.count(name)) << name;

	// The saved binding came back and a press mutes.
	vyn_data_array_t *loaded = vyn_hotkey_save(keys["libvyn.mute"]);
	EXPECT_EQ(vyn_data_array_count(loaded), 1u);
	vyn_data_array_release(loaded);
	standin_press_hotkey(keys["libvyn.mute"], true, STANDIN_CALLER);
	EXPECT_TRUE(vyn_source_muted(mic));
	standin_press_hotkey(keys["libvyn.unmute"], true, STANDIN_CALLER);
	EXPECT_FALSE(vyn_source_muted(mic));

	// Push-to-talk follows the key's state, so press and release are both sent, while mute and
	// unmute each act on a press alone.
	standin_press_hotkey(keys["libvyn.push-to-talk"], true, STANDIN_CALLER);
	EXPECT_TRUE(standin_push_to_talk_held(mic));
	standin_press_hotkey(keys["libvyn.push-to-talk"], false, STANDIN_CALLER);
	EXPECT_FALSE(standin_push_to_talk_held(mic));

	// A binding made now is saved with the source.
	vyn_key_combination_t combo{0, uint32_t(VYN_KEY_P)};
	vyn_hotkey_load_bindings(keys["libvyn.push-to-talk"], &combo, 1);
	vyn_data_t *saved = vyn_save_source(mic);
	vyn_data_t *savedKeys = vyn_data_get_obj(saved, "hotkeys");
	vyn_data_array_t *ptt = vyn_data_get_array(savedKeys, "libvyn.push-to-talk");
	EXPECT_EQ(vyn_data_array_count(ptt), 1u);
	vyn_data_array_release(ptt);
	vyn_data_release(savedKeys);
	vyn_data_release(saved);

	// The mic and its four hotkeys are still alive here, so the empty result also shows that the
	// helper filters by source.
	vyn_source_t *swatch = vyn_source_create("color_source", "Swatch", nullptr, nullptr);
	EXPECT_TRUE(HotkeysOf(swatch).empty());
	vyn_source_release(swatch);
	vyn_source_release(mic);
}
