/*
 * Checks that sources, scenes and items survive being saved to JSON and loaded again, and that
 * loading copes with a changed order, uuids in use, unknown source types and extra keys. The
 * larger tests build a small collection, turn it into text, destroy it completely and load the
 * text back, so what they find afterwards can only come from the saved data. The smaller ones work
 * on a single source, scene or item and save and load it directly. References matter throughout:
 * the fixture keeps those of the built collection, while loaded sources belong to the test that
 * loaded them.
 */
#include "scene-test-support.hpp"

#include <string>

namespace {

// The helpers are meant to run in the order build, saveAll, removeAll, loadAll. A test that calls
// build must also call removeAll, since nothing else here drops the references in held.
class SceneSaveTest : public SceneTest {
protected:
	// A small collection: a colour source with a filter, a text, a scene holding both (one in a
	// group), with transforms, crop, hidden and locked items and a show transition.
	void build()
	{
		vyn_data_t *colourSettings = vyn_data_create_from_json("{\"color\": 4278190335, \"width\": 64}");
		vyn_source_t *colour = vyn_source_create("color_source", "Colour", colourSettings, nullptr);
		vyn_data_release(colourSettings);
		vyn_source_t *filter = vyn_source_create_private("standin_video_filter", "Dim", nullptr);
		vyn_source_filter_add(colour, filter);
		// The source keeps the filter once it is added, so the test's own reference can go.
		vyn_source_release(filter);
		vyn_source_set_volume(colour, 0.25f);
		vyn_source_set_monitoring_type(colour, VYN_MONITORING_TYPE_MONITOR_ONLY);

		vyn_data_t *textSettings = vyn_data_create_from_json("{\"text\": \"Hello\"}");
		vyn_source_t *text = vyn_source_create("text_ft2_source", "Title", textSettings, nullptr);
		vyn_data_release(textSettings);

		vyn_scene_t *scene = vyn_scene_create("Main");
		vyn_sceneitem_t *c = vyn_scene_add(scene, colour);
		vyn_sceneitem_t *t = vyn_scene_add(scene, text);
		// Zeroed first, then filled with values unlike the defaults, so a field lost in saving
		// would show. Numbers such as 10.5, 20.25 and -1.5 are exact in binary.
		vyn_transform_info info{};
		info.pos = {10.5f, 20.25f};
		info.rot = 30.0f;
		info.scale = {-1.5f, 2.0f};
		info.alignment = VYN_ALIGN_CENTER;
		info.bounds_type = VYN_BOUNDS_SCALE_INNER;
		info.bounds_alignment = VYN_ALIGN_RIGHT;
		info.bounds = {300, 200};
		vyn_sceneitem_set_info(c, &info);
		const vyn_sceneitem_crop crop{1, 2, 3, 4};
		vyn_sceneitem_set_crop(c, &crop);
		vyn_sceneitem_set_visible(c, false);
		vyn_sceneitem_set_locked(t, true);
		vyn_sceneitem_set_blending_mode(t, VYN_BLEND_SCREEN);
		vyn_data_t *priv = vyn_sceneitem_get_private_settings(t);
		vyn_data_set_string(priv, "color", "#ff0000");
		vyn_data_release(priv);
		vyn_source_t *fade = vyn_source_create_private("fade_transition", "Show", nullptr);
		vyn_sceneitem_set_transition(t, true, fade);
		vyn_sceneitem_set_transition_duration(t, true, 500);
		vyn_source_release(fade);
		vyn_sceneitem_t *items[] = {t};
		// Grouping comes last, so the text item enters the group with its lock, blending and
		// transition already set. Main then lists Colour and Group, and Title is found only in the
		// group's scene.
		vyn_scene_insert_group(scene, "Group", items, 1);

		// The collection holds its sources, as the main window does.
		held = {colour, text, vyn_scene_get_source(scene)};
	}

	std::string saveAll()
	{
		vyn_data_array_t *all = vyn_save_sources();
		vyn_data_t *wrapper = vyn_data_create();
		vyn_data_set_array(wrapper, "sources", all);
		// The text is copied into the string before the wrapper is released.
		std::string json = vyn_data_get_json(wrapper);
		vyn_data_release(wrapper);
		vyn_data_array_release(all);
		return json;
	}

	// Empties the library in a fixed order: collect a reference to each source, take the items out
	// of scenes, remove the sources, drop the collected and the held references, then wait for the
	// destruction. With held already empty, the last release loop does nothing.
	void removeAll()
	{
		std::vector<vyn_source_t *> all;
		vyn_enum_all_sources(
		    [](void *data, vyn_source_t *s) {
			    // The reference keeps each pointer in the list valid while the loop below removes
			    // sources that may have been holding one another.
			    static_cast<std::vector<vyn_source_t *> *>(data)->push_back(vyn_source_get_ref(s));
			    return true;
		    },
		    &all);
		for (auto *s : all) {
			// Null for a source that is not a scene; such a source is just removed.
			if (vyn_scene_t *scene = vyn_scene_from_source(s))
				vyn_scene_enum_items(
				    scene,
				    [](vyn_scene_t *, vyn_sceneitem_t *item, void *) {
					    vyn_sceneitem_remove(item);
					    return true;
				    },
				    nullptr);
			vyn_source_remove(s);
		}
		for (auto *s : all)
			vyn_source_release(s);
		for (auto *s : held)
			vyn_source_release(s);
		held.clear();
		// Repeats until nothing is left waiting, so the old sources are gone before a test counts
		// or loads.
		while (vyn_wait_for_destroy_queue()) {
		}
	}

	// Returns one reference for each loaded source, which the caller must release. It does not
	// touch held.
	static std::vector<vyn_source_t *> loadAll(const std::string &json)
	{
		vyn_data_t *wrapper = vyn_data_create_from_json(json.c_str());
		vyn_data_array_t *array = vyn_data_get_array(wrapper, "sources");
		std::vector<vyn_source_t *> loaded;
		vyn_load_sources(
		    array,
		    [](void *data, vyn_source_t *s) {
			    // The vector outlives the load call, so it needs references of its own.
			    static_cast<std::vector<vyn_source_t *> *>(data)->push_back(vyn_source_get_ref(s));
		    },
		    &loaded);
		vyn_data_array_release(array);
		vyn_data_release(wrapper);
		return loaded;
	}

	std::vector<vyn_source_t *> held;
};

} // namespace

TEST_F(SceneSaveTest, SavedGraphLoadsBackIdenticallyAndSavesTheSameText)
{
	build();
	const std::string first = saveAll();
	removeAll();
	size_t live = 0;
	vyn_enum_all_sources(
	    [](void *data, vyn_source_t *) {
		    ++*static_cast<size_t *>(data);
		    return true;
	    },
	    &live);
	// A source left over here could be found by name later and hide a failed load.
	ASSERT_EQ(live, 0u);

	auto loaded = loadAll(first);
	// Colour, Title, Group and Main. The filter and the fade are private and come back inside
	// their owners, not as entries of the list.
	EXPECT_EQ(loaded.size(), 4u);
	// Comparing the whole text also covers order, uuids and settings that the checks below don't
	// look at.
	EXPECT_EQ(saveAll(), first);

	// The lookup by name returns a reference, released near the end, apart from those in loaded.
	vyn_source_t *mainSource = vyn_get_source_by_name("Main");
	ASSERT_NE(mainSource, nullptr);
	vyn_scene_t *scene = vyn_scene_from_source(mainSource);
	vyn_sceneitem_t *c = vyn_scene_find_source(scene, "Colour");
	ASSERT_NE(c, nullptr);
	vyn_transform_info info;
	vyn_sceneitem_get_info(c, &info);
	EXPECT_FLOAT_EQ(info.pos.y, 20.25f);
	EXPECT_FLOAT_EQ(info.scale.x, -1.5f);
	EXPECT_EQ(info.bounds_type, uint32_t(VYN_BOUNDS_SCALE_INNER));
	EXPECT_FALSE(vyn_sceneitem_visible(c));
	vyn_source_t *colour = vyn_sceneitem_get_source(c);
	EXPECT_EQ(vyn_source_filter_count(colour), 1u);
	EXPECT_FLOAT_EQ(vyn_source_get_volume(colour), 0.25f);
	vyn_sceneitem_t *group = vyn_scene_get_group(scene, "Group");
	ASSERT_NE(group, nullptr);
	vyn_sceneitem_t *t = vyn_scene_find_source(vyn_sceneitem_group_get_scene(group), "Title");
	ASSERT_NE(t, nullptr);
	EXPECT_TRUE(vyn_sceneitem_locked(t));
	EXPECT_STREQ(vyn_source_get_id(vyn_sceneitem_get_transition(t, true)), "fade_transition");
	EXPECT_EQ(vyn_sceneitem_get_transition_duration(t, true), 500u);
	vyn_source_release(mainSource);
	for (auto *s : loaded)
		vyn_source_release(s);
}

TEST_F(SceneSaveTest, ScenesResolveGroupsAndSourcesSavedAfterThem)
{
	build();
	vyn_data_array_t *all = vyn_save_sources();
	// Put the scene first, before the group and the sources its items show.
	vyn_data_array_t *reordered = vyn_data_array_create();
	const size_t count = vyn_data_array_count(all);
	// The first pass takes the scenes and the second the rest. Saved as Colour, Title, Group,
	// Main, the array would become Main, Colour, Title, Group.
	for (size_t pass = 0; pass < 2; pass++)
		for (size_t i = 0; i < count; i++) {
			vyn_data_t *s = vyn_data_array_item(all, i);
			const bool isScene = std::string(vyn_data_get_string(s, "id")) == "scene";
			if (isScene == (pass == 0))
				vyn_data_array_push_back(reordered, s);
			// Released on each pass, whether or not the entry was added; the new array keeps its
			// own hold on it.
			vyn_data_release(s);
		}
	vyn_data_array_release(all);
	removeAll();

	vyn_data_t *wrapper = vyn_data_create();
	vyn_data_set_array(wrapper, "sources", reordered);
	auto loaded = loadAll(vyn_data_get_json(wrapper));
	vyn_data_release(wrapper);
	vyn_data_array_release(reordered);

	vyn_source_t *mainSource = vyn_get_source_by_name("Main");
	vyn_scene_t *scene = vyn_scene_from_source(mainSource);
	std::vector<std::string> names;
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *item, void *data) {
		    static_cast<std::vector<std::string> *>(data)->push_back(
			vyn_source_get_name(vyn_sceneitem_get_source(item)));
		    return true;
	    },
	    &names);
	// Title is missing here because it sits inside Group.
	EXPECT_EQ(names, (std::vector<std::string>{"Colour", "Group"}));
	vyn_source_release(mainSource);
	for (auto *s : loaded)
		vyn_source_release(s);
}

TEST_F(SceneSaveTest, LoadKeepsUuidsUnlessTakenAndIgnoresExtraKeys)
{
	vyn_source_t *image = vyn_source_create("image_source", "Image", nullptr, nullptr);
	vyn_data_t *saved = vyn_save_source(image);
	// A key that loading does not know; the loads below must work in spite of it.
	vyn_data_set_string(saved, "undo_uuid", "whatever");
	const std::string uuid = vyn_source_get_uuid(image);

	standin_log_capture_begin(LOG_WARNING);
	vyn_source_t *clash = vyn_load_source(saved);
	// The first source is still alive and owns the uuid, so the loaded one must get another.
	EXPECT_NE(vyn_source_get_uuid(clash), uuid);
	const standin_log_line *lines;
	const size_t count = standin_log_lines(&lines);
	// Only matching lines are counted, since the load may log other warnings too. Each comparison
	// adds 0 or 1.
	size_t uuidWarnings = 0;
	for (size_t i = 0; i < count; i++)
		uuidWarnings +=
		    std::string(lines[i].text).find("is already in use, giving it a new one") != std::string::npos;
	EXPECT_EQ(uuidWarnings, 1u);
	standin_log_capture_end();

	// Removal alone frees the uuid: the test still holds its reference to the first source, yet
	// the next load gets the saved uuid back.
	vyn_source_remove(image);
	vyn_source_t *again = vyn_load_source(saved);
	EXPECT_EQ(vyn_source_get_uuid(again), uuid);
	EXPECT_STREQ(vyn_source_get_name(again), "Image");

	// Has an unknown type and no uuid. It must still load, marked invalid, with a new uuid of 36
	// characters (32 digits and 4 hyphens) and its settings kept for the next save.
	vyn_data_t *bare = vyn_data_create_from_json("{\"id\": \"unknown_plugin\", \"name\": \"Lost\", "
						     "\"settings\": {\"x\": 1}}");
	vyn_source_t *lost = vyn_load_source(bare);
	EXPECT_TRUE(vyn_obj_invalid(lost));
	EXPECT_EQ(std::string(vyn_source_get_uuid(lost)).size(), 36u);
	vyn_data_t *lostSaved = vyn_save_source(lost);
	vyn_data_t *lostSettings = vyn_data_get_obj(lostSaved, "settings");
	EXPECT_EQ(vyn_data_get_int(lostSettings, "x"), 1);
	vyn_data_release(lostSettings);
	vyn_data_release(lostSaved);

	for (auto *s : {image, clash, again, lost})
		vyn_source_release(s);
	vyn_data_release(bare);
	vyn_data_release(saved);
}

TEST_F(SceneSaveTest, UpdatingASceneWithItemsReplacesThemWithOneRefresh)
{
	vyn_scene_t *scene = vyn_scene_create("S");
	vyn_source_t *a = vyn_source_create("image_source", "A", nullptr, nullptr);
	vyn_source_t *b = vyn_source_create("image_source", "B", nullptr, nullptr);
	vyn_scene_add(scene, a);
	// Saved while the scene holds just A. Applying these settings after B is added must therefore
	// drop B and keep A.
	vyn_data_t *before = vyn_save_source(vyn_scene_get_source(scene));
	vyn_scene_add(scene, b);

	SignalRecorder rec;
	rec.watchAll(vyn_source_get_signal_handler(vyn_scene_get_source(scene)),
		     {"item_add", "item_remove", "refresh"});
	vyn_data_t *settings = vyn_data_get_obj(before, "settings");
	vyn_source_update(vyn_scene_get_source(scene), settings);
	// Neither the removal of B nor the return of A is signalled by itself.
	EXPECT_EQ(rec.names(), std::vector<std::string>{"refresh"});
	EXPECT_EQ(vyn_scene_find_source(scene, "B"), nullptr);
	EXPECT_NE(vyn_scene_find_source(scene, "A"), nullptr);

	vyn_data_release(settings);
	vyn_data_release(before);
	vyn_source_release(a);
	vyn_source_release(b);
	vyn_scene_release(scene);
}

TEST_F(SceneSaveTest, ItemTransitionFormIsStable)
{
	vyn_scene_t *scene = vyn_scene_create("S");
	vyn_source_t *a = vyn_source_create("image_source", "A", nullptr, nullptr);
	vyn_sceneitem_t *item = vyn_scene_add(scene, a);
	// The form of an item without a transition. Loading it and saving again must give the same
	// text.
	vyn_data_t *none = vyn_sceneitem_transition_save(item, false);
	const std::string empty = vyn_data_get_json(none);
	vyn_sceneitem_transition_load(item, none, false);
	vyn_data_t *noneAgain = vyn_sceneitem_transition_save(item, false);
	EXPECT_EQ(vyn_data_get_json(noneAgain), empty);

	vyn_data_t *form = vyn_data_create_from_json(
	    "{\"id\": \"standin_swipe_transition\", \"name\": \"Swipe\", \"settings\": {\"direction\": \"right\"}, "
	    "\"duration\": 700}");
	vyn_sceneitem_transition_load(item, form, false);
	// Borrowed from the item, so it is not among the releases at the end.
	vyn_source_t *tr = vyn_sceneitem_get_transition(item, false);
	ASSERT_NE(tr, nullptr);
	EXPECT_TRUE(vyn_obj_is_private(tr));
	EXPECT_EQ(vyn_sceneitem_get_transition_duration(item, false), 700u);
	vyn_data_t *saved = vyn_sceneitem_transition_save(item, false);
	EXPECT_NE(vyn_data_get_json(saved), empty);
	// The form was loaded with the type under id, and the saved one carries it under versioned_id
	// as well.
	EXPECT_STREQ(vyn_data_get_string(saved, "versioned_id"), "standin_swipe_transition");

	for (auto *d : {none, noneAgain, form, saved})
		vyn_data_release(d);
	vyn_source_release(a);
	vyn_scene_release(scene);
}
