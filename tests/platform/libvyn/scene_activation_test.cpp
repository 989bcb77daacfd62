/*
 * Checks when sources become active as scenes, items, filters and transitions change, and how the
 * hotkeys of scene items live and are saved with their scene. The fixture puts scene A into a
 * fade, and a test makes it the program by setting the fade on channel 0; activity then spreads
 * down the tree. Tests compare the current state with the number of global activate and deactivate
 * signals, which tells a change of count from a real change of state.
 */
#include "scene-test-support.hpp"

#include <standin/hotkey-control.h>

#include <map>
#include <string>

namespace {

// The program: a fade on channel 0 playing scene A.
class SceneActivationTest : public SceneTest {
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		fade = vyn_source_create_private("fade_transition", "Fade", nullptr);
		a = vyn_scene_create("A");
		b = vyn_scene_create("B");
		// The fade holds A from the start but is not on a channel yet, so each test decides when A
		// becomes active.
		vyn_transition_set(fade, vyn_scene_get_source(a));
		rec.watchAll(vyn_get_signal_handler(), {"source_activate", "source_deactivate"});
	}
	void TearDown() override
	{
		// The program lets go of the fade before the fixture gives up its own references.
		vyn_set_output_source(0, nullptr);
		vyn_source_release(fade);
		vyn_scene_release(a);
		vyn_scene_release(b);
		SceneTest::TearDown();
	}

	// Times the source went active and inactive, by global signal.
	std::pair<size_t, size_t> edges(vyn_source_t *source) const
	{
		size_t on = 0, off = 0;
		// Each comparison adds 0 or 1. A source switched on once and still active gives {1, 0},
		// one that also went off again {1, 1}.
		for (const auto &e : rec.events()) {
			on += e.source == source && e.name == "source_activate";
			off += e.source == source && e.name == "source_deactivate";
		}
		return {on, off};
	}

	vyn_source_t *fade = nullptr;
	vyn_scene_t *a = nullptr;
	vyn_scene_t *b = nullptr;
	SignalRecorder rec;
};

using Edges = std::pair<size_t, size_t>;

// Finds the hotkeys registered by this scene, by name. They belong to the scene's source and not
// to the source shown by the item, so the registerer is compared with the scene.
std::map<std::string, vyn_hotkey_id> ItemHotkeys(vyn_scene_t *scene)
{
	struct Collect {
		vyn_source_t *scene;
		std::map<std::string, vyn_hotkey_id> found;
	} c{vyn_scene_get_source(scene), {}};
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id id, vyn_hotkey_t *key) {
		    auto *c = static_cast<Collect *>(data);
		    auto *weak = static_cast<vyn_weak_source_t *>(vyn_hotkey_get_registerer(key));
		    if (vyn_weak_source_references_source(weak, c->scene))
			    c->found[vyn_hotkey_get_name(key)] = id;
		    // Returning true goes on to the next hotkey.
		    return true;
	    },
	    &c);
	return c.found;
}

// Counts over all scenes, so it also shows keys left behind by a scene that no longer exists.
size_t AllItemHotkeys()
{
	size_t n = 0;
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id, vyn_hotkey_t *key) {
		    // rfind with position 0 matches only at the beginning, which makes it a test for the
		    // prefix.
		    const std::string name = vyn_hotkey_get_name(key);
		    *static_cast<size_t *>(data) +=
			name.rfind("libvyn.show_scene_item.", 0) == 0 || name.rfind("libvyn.hide_scene_item.", 0) == 0;
		    return true;
	    },
	    &n);
	return n;
}

} // namespace

TEST_F(SceneActivationTest, TheProgramActivatesItsTreeDownToNestedItemsAndFilters)
{
	vyn_source_t *mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Media", nullptr, nullptr);
	vyn_source_t *color = vyn_source_create("color_source_v3", "Colour", nullptr, nullptr);
	vyn_source_t *gain = vyn_source_create_private("standin_audio_filter", "Gain", nullptr);
	vyn_source_filter_add(mic, gain);
	vyn_scene_t *inner = vyn_scene_create("Inner");
	// Media sits two levels down, in Inner within A, and Colour in the group's own scene, so both
	// are reached only if activation passes through nested scenes and groups.
	vyn_scene_add(inner, media);
	vyn_scene_add(a, mic);
	vyn_scene_add(a, vyn_scene_get_source(inner));
	vyn_sceneitem_t *group = vyn_scene_add_group(a, "Group");
	vyn_scene_add(vyn_sceneitem_group_get_scene(group), color);

	// Nothing is active before the program carries the transition.
	for (vyn_source_t *s : {mic, media, color, gain})
		EXPECT_FALSE(vyn_source_active(s)) << vyn_source_get_name(s);

	// One call has to reach the whole tree, with a single activation for each source.
	vyn_set_output_source(0, fade);
	EXPECT_TRUE(vyn_source_active(gain));
	for (vyn_source_t *s : {vyn_scene_get_source(a), mic, vyn_scene_get_source(inner), media, color}) {
		EXPECT_TRUE(vyn_source_active(s)) << vyn_source_get_name(s);
		EXPECT_EQ(edges(s), Edges(1, 0)) << vyn_source_get_name(s);
	}
	EXPECT_TRUE(vyn_source_audio_active(mic));
	EXPECT_FALSE(vyn_source_active(vyn_scene_get_source(b)));
	// Private sources (the filter, the transition) tell only their own handler.
	EXPECT_EQ(edges(gain), Edges(0, 0));

	// Taking the fade off the channel has to undo all of it, again with one signal each.
	vyn_set_output_source(0, nullptr);
	for (vyn_source_t *s : {vyn_scene_get_source(a), mic, vyn_scene_get_source(inner), media, color}) {
		EXPECT_FALSE(vyn_source_active(s)) << vyn_source_get_name(s);
		EXPECT_EQ(edges(s), Edges(1, 1)) << vyn_source_get_name(s);
	}
	EXPECT_FALSE(vyn_source_active(gain));

	vyn_scene_release(inner);
	for (vyn_source_t *s : {mic, media, color, gain})
		vyn_source_release(s);
}

TEST_F(SceneActivationTest, ItemChangesMoveTheCountsAndOnlyEdgesAreAnnounced)
{
	vyn_set_output_source(0, fade);
	vyn_source_t *mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	vyn_sceneitem_t *first = vyn_scene_add(a, mic);
	EXPECT_TRUE(vyn_source_active(mic));
	// The same source twice: one edge each way.
	vyn_sceneitem_t *second = vyn_scene_add(a, mic);
	// Two visible items in an active scene count twice, though only the first one raised a signal.
	EXPECT_EQ(standin_source_active_count(mic), 2);
	// Hiding one item takes the count from 2 to 1: still active and no signal. Removing the other
	// below takes it to 0, which is the one deactivation.
	vyn_sceneitem_set_visible(first, false);
	EXPECT_TRUE(vyn_source_active(mic));
	vyn_sceneitem_remove(second);
	EXPECT_FALSE(vyn_source_active(mic));
	EXPECT_EQ(edges(mic), Edges(1, 1));
	// The remaining item goes from 0 to 1 and, when removed, back to 0, which makes the second
	// pair of edges.
	vyn_sceneitem_set_visible(first, true);
	EXPECT_TRUE(vyn_source_active(mic));
	vyn_sceneitem_remove(first);
	EXPECT_FALSE(vyn_source_active(mic));
	EXPECT_EQ(edges(mic), Edges(2, 2));

	// A hidden item restored from a saved list stays inactive; a filter added to an active
	// source becomes active; showing is counted on its own.
	vyn_data_t *saved = vyn_data_create_from_json(R"({"name": "Mic", "visible": false})");
	vyn_data_array_t *items = vyn_data_array_create();
	vyn_data_array_push_back(items, saved);
	// The saved entry refers to the source by its name; mic still holds that source, so its state
	// can be checked right after.
	vyn_sceneitems_add(a, items);
	EXPECT_FALSE(vyn_source_active(mic));
	vyn_data_array_release(items);
	vyn_data_release(saved);

	vyn_source_t *color = vyn_source_create("color_source_v3", "Colour", nullptr, nullptr);
	vyn_scene_add(a, color);
	vyn_source_t *crop = vyn_source_create_private("standin_video_filter", "Crop", nullptr);
	vyn_source_filter_add(color, crop);
	EXPECT_TRUE(vyn_source_active(crop));
	vyn_source_filter_remove(color, crop);
	EXPECT_FALSE(vyn_source_active(crop));
	// Scene B is shown without being in the program, as in a preview: showing goes up and active
	// does not.
	vyn_source_inc_showing(vyn_scene_get_source(b));
	EXPECT_FALSE(vyn_source_active(vyn_scene_get_source(b)));
	EXPECT_TRUE(vyn_source_showing(vyn_scene_get_source(b)));
	vyn_source_dec_showing(vyn_scene_get_source(b));

	vyn_source_release(crop);
	vyn_source_release(color);
	vyn_source_release(mic);
}

TEST_F(SceneActivationTest, ATransitionKeepsBothScenesActiveWhileItRuns)
{
	vyn_source_t *left = vyn_source_create("color_source_v3", "Left", nullptr, nullptr);
	vyn_source_t *both = vyn_source_create("color_source_v3", "Both", nullptr, nullptr);
	vyn_source_t *right = vyn_source_create("color_source_v3", "Right", nullptr, nullptr);
	// Left is only in A, Right only in B and Both in each, so the three tell apart what leaves,
	// what arrives and what stays.
	vyn_scene_add(a, left);
	vyn_scene_add(a, both);
	vyn_scene_add(b, both);
	vyn_scene_add(b, right);
	vyn_set_output_source(0, fade);

	// The loop below looks at the state in the middle of the transition, with both scenes held by
	// the fade.
	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(b)));
	for (vyn_source_t *s : {left, both, right})
		EXPECT_TRUE(vyn_source_active(s)) << vyn_source_get_name(s);
	// Ends the transition without waiting for its 300 milliseconds; only B stays, so Left loses
	// its last use.
	vyn_transition_force_stop(fade);
	EXPECT_FALSE(vyn_source_active(left));
	EXPECT_TRUE(vyn_source_active(right));
	// Shown on both sides: never went off.
	EXPECT_EQ(edges(both), Edges(1, 0));
	EXPECT_EQ(edges(left), Edges(1, 1));

	// A cut by set, and a cleared transition.
	vyn_transition_set(fade, vyn_scene_get_source(a));
	// Setting a source replaces B at once, with no time in which both are active.
	EXPECT_TRUE(vyn_source_active(left));
	EXPECT_FALSE(vyn_source_active(right));
	vyn_transition_clear(fade);
	for (vyn_source_t *s : {left, both, right})
		EXPECT_FALSE(vyn_source_active(s)) << vyn_source_get_name(s);

	for (vyn_source_t *s : {left, both, right})
		vyn_source_release(s);
}

TEST_F(SceneActivationTest, EveryItemHasShowAndHideKeysSavedWithTheScene)
{
	vyn_hotkeys_set_sceneitem_hotkeys_translations("Show", "Hide");
	vyn_source_t *text = vyn_source_create("text_ft2_source_v2", "Title", nullptr, nullptr);
	vyn_sceneitem_t *item = vyn_scene_add(a, text);
	// The item's id is part of its hotkey names, so the same names can be looked up again after
	// loading.
	const std::string id = std::to_string(vyn_sceneitem_get_id(item));
	auto keys = ItemHotkeys(a);
	ASSERT_EQ(keys.size(), 2u);
	const vyn_hotkey_id show = keys.at("libvyn.show_scene_item." + id);
	const vyn_hotkey_id hide = keys.at("libvyn.hide_scene_item." + id);
	std::map<vyn_hotkey_id, std::string> descriptions;
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id hid, vyn_hotkey_t *key) {
		    (*static_cast<std::map<vyn_hotkey_id, std::string> *>(data))[hid] = vyn_hotkey_get_description(key);
		    return true;
	    },
	    &descriptions);
	// The descriptions join the translated word set above with the name of the item's source.
	EXPECT_EQ(descriptions[show], "Show 'Title'");
	EXPECT_EQ(descriptions[hide], "Hide 'Title'");

	standin_press_hotkey(hide, true, STANDIN_CALLER);
	EXPECT_FALSE(vyn_sceneitem_visible(item));
	standin_press_hotkey(show, true, STANDIN_CALLER);
	EXPECT_TRUE(vyn_sceneitem_visible(item));

	// Bound now, saved with the scene, loaded back with it.
	vyn_key_combination_t combo{VYN_MOD_SHIFT, uint32_t(VYN_KEY_H)};
	vyn_hotkey_load_bindings(hide, &combo, 1);
	// Saved while the item and its binding still exist; the next line removes both.
	vyn_data_t *saved = vyn_save_source(vyn_scene_get_source(a));
	vyn_sceneitem_remove(item);
	EXPECT_EQ(AllItemHotkeys(), 0u);
	// The fade, the source list and the fixture each let go of A, and the destroy queue is
	// emptied, so the scene loaded below is a new one and not the old one found again.
	vyn_transition_clear(fade);
	vyn_source_remove(vyn_scene_get_source(a));
	vyn_scene_release(a);
	// Keeps TearDown from releasing the scene a second time if the load below fails.
	a = nullptr;
	vyn_wait_for_destroy_queue();

	vyn_source_t *loaded = vyn_load_source(saved);
	vyn_data_release(saved);
	ASSERT_NE(loaded, nullptr);
	// The reference returned by the load now belongs to the fixture's member and is given back
	// through vyn_scene_release.
	a = vyn_scene_from_source(loaded);
	keys = ItemHotkeys(a);
	// The item kept its id through saving and loading, otherwise this name would not be found.
	ASSERT_EQ(keys.count("libvyn.hide_scene_item." + id), 1u);
	vyn_data_array_t *bindings = vyn_hotkey_save(keys["libvyn.hide_scene_item." + id]);
	ASSERT_EQ(vyn_data_array_count(bindings), 1u);
	vyn_data_t *binding = vyn_data_array_item(bindings, 0);
	EXPECT_STREQ(vyn_data_get_string(binding, "key"), "VYN_KEY_H");
	EXPECT_TRUE(vyn_data_get_bool(binding, "shift"));
	vyn_data_release(binding);
	vyn_data_array_release(bindings);

	// The keys go with the scene.
	EXPECT_EQ(AllItemHotkeys(), 2u);
	// This was the last use of the loaded scene; its keys are gone once the destroy queue has been
	// worked off.
	vyn_scene_release(a);
	a = nullptr;
	vyn_wait_for_destroy_queue();
	EXPECT_EQ(AllItemHotkeys(), 0u);
	vyn_source_release(text);
}
