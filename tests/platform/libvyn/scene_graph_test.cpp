/*
 * Exercises the item list of a scene: adding, removing, ordering, grouping, pruning, duplicating,
 * saving and restoring items, and the signals these steps send. The fixture makes a fresh scene
 * and three image sources per test, and subscribes its recorder to the scene's signal handler
 * before an item exists, so the first add is already recorded. Tests then act on the scene and
 * compare both the list from itemNames and the recorded signal names, clearing the recorder first
 * when just the next step matters. Signals about sources go through the global handler instead, so
 * tests that count those attach a second recorder there.
 */
#include "scene-test-support.hpp"

#include <string>
#include <vector>

namespace {

// Lists the names from bottom to top, so an item moved to the top comes last. A group appears as
// one name; its children are listed by passing the group's own scene. The callback captures
// nothing because it is handed over as a plain function pointer, which is why the vector travels
// through the data argument.
std::vector<std::string> itemNames(vyn_scene_t *scene)
{
	std::vector<std::string> names;
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *item, void *data) {
		    static_cast<std::vector<std::string> *>(data)->push_back(
			vyn_source_get_name(vyn_sceneitem_get_source(item)));
		    // Returning true keeps the enumeration going to the next item.
		    return true;
	    },
	    &names);
	return names;
}

// Holds the creation reference of the scene and of each source until TearDown. Item pointers from
// add are borrowed: a test that uses one after removing the item must take its own reference
// first.
class SceneGraphTest : public SceneTest {
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		scene = vyn_scene_create("Scene");
		for (const char *name : {"A", "B", "C"})
			sources.push_back(vyn_source_create("image_source", name, nullptr, nullptr));
		// Only these eight signals reach the recorder. Moving an item with item_transform, for
		// example, leaves names() unchanged, so the exact list comparisons below say nothing about
		// transforms.
		recorder.watchAll(vyn_source_get_signal_handler(vyn_scene_get_source(scene)),
				  {"item_add", "item_remove", "item_select", "item_deselect", "item_visible",
				   "item_locked", "reorder", "refresh"});
	}
	void TearDown() override
	{
		for (auto *s : sources)
			vyn_source_release(s);
		vyn_scene_release(scene);
		SceneTest::TearDown();
	}
	// The index must be 0, 1 or 2, for A, B or C.
	vyn_sceneitem_t *add(int i) { return vyn_scene_add(scene, sources[size_t(i)]); }

	vyn_scene_t *scene = nullptr;
	std::vector<vyn_source_t *> sources;
	SignalRecorder recorder;
};

} // namespace

TEST_F(SceneGraphTest, SceneCreationIsAnnouncedAndFindable)
{
	SignalRecorder global;
	// The watch has to start before the scene is created, or its source_create would be missed.
	global.watch(vyn_get_signal_handler(), "source_create");
	vyn_scene_t *other = vyn_scene_create("Other");
	// Asserted rather than expected, because the next line reads the first event.
	ASSERT_EQ(global.count("source_create"), 1u);
	EXPECT_EQ(global.events()[0].source, vyn_scene_get_source(other));
	EXPECT_EQ(vyn_source_get_type(vyn_scene_get_source(other)), VYN_SOURCE_TYPE_SCENE);
	EXPECT_EQ(vyn_scene_from_source(vyn_scene_get_source(other)), other);
	EXPECT_EQ(vyn_group_from_source(vyn_scene_get_source(other)), nullptr);
	vyn_scene_release(other);
}

TEST_F(SceneGraphTest, ItemsAddRemoveAndStateSignalsCarrySceneAndItem)
{
	vyn_sceneitem_t *a = add(0);
	vyn_sceneitem_t *b = add(1);
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"A", "B"}));
	EXPECT_NE(vyn_sceneitem_get_id(a), vyn_sceneitem_get_id(b));
	EXPECT_EQ(vyn_scene_find_source(scene, "B"), b);
	EXPECT_EQ(vyn_scene_find_sceneitem_by_id(scene, vyn_sceneitem_get_id(a)), a);
	EXPECT_TRUE(vyn_sceneitem_visible(a));
	EXPECT_FALSE(vyn_sceneitem_locked(a));

	vyn_sceneitem_select(a, true);
	// Repeats a selection that already holds. The expected list below has a single item_select, so
	// setting the same state twice must not signal twice.
	vyn_sceneitem_select(a, true);
	vyn_sceneitem_set_visible(a, false);
	vyn_sceneitem_set_locked(a, true);
	vyn_sceneitem_select(a, false);
	EXPECT_EQ(recorder.names(), (std::vector<std::string>{"item_add", "item_add", "item_select", "item_visible",
							      "item_locked", "item_deselect"}));
	for (const auto &e : recorder.events()) {
		EXPECT_EQ(e.scene, scene) << e.name;
		EXPECT_NE(e.item, nullptr) << e.name;
	}

	recorder.clear();
	// This extra reference keeps the item alive past its removal, so the pointer in the signal and
	// the source name can still be checked.
	vyn_sceneitem_addref(a);
	vyn_sceneitem_remove(a);
	ASSERT_EQ(recorder.names(), std::vector<std::string>{"item_remove"});
	EXPECT_EQ(recorder.events()[0].item, a);
	// A removed item stays usable while referenced.
	EXPECT_STREQ(vyn_source_get_name(vyn_sceneitem_get_source(a)), "A");
	vyn_sceneitem_release(a);
	EXPECT_EQ(itemNames(scene), std::vector<std::string>{"B"});
}

TEST_F(SceneGraphTest, CyclesAreRefusedWithAWarning)
{
	vyn_scene_t *inner = vyn_scene_create("Inner");
	// Nesting Inner in the scene is allowed. Adding the scene to Inner would then close a loop of
	// two, and adding the scene to itself a loop of one.
	ASSERT_NE(vyn_scene_add(scene, vyn_scene_get_source(inner)), nullptr);
	// Capture begins after the permitted add, so the two lines counted below are one warning for
	// each refused add.
	standin_log_capture_begin(LOG_WARNING);
	EXPECT_EQ(vyn_scene_add(inner, vyn_scene_get_source(scene)), nullptr);
	EXPECT_EQ(vyn_scene_add(scene, vyn_scene_get_source(scene)), nullptr);
	const standin_log_line *lines;
	EXPECT_EQ(standin_log_lines(&lines), 2u);
	standin_log_capture_end();
	vyn_scene_release(inner);
}

TEST_F(SceneGraphTest, OrderMovesAndFullReorderAcrossGroups)
{
	vyn_sceneitem_t *a = add(0);
	vyn_sceneitem_t *b = add(1);
	vyn_sceneitem_t *c = add(2);
	vyn_sceneitem_set_order(a, VYN_ORDER_MOVE_TOP);
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"B", "C", "A"}));
	vyn_sceneitem_set_order(a, VYN_ORDER_MOVE_UP); // already on top: no signal
	// B is at the bottom of B, C, A, and one step up swaps it with C.
	vyn_sceneitem_set_order(b, VYN_ORDER_MOVE_UP);
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"C", "B", "A"}));
	// Three order calls were made, but the one on the topmost item changed nothing and sent
	// nothing.
	EXPECT_EQ(recorder.count("reorder"), 2u);

	recorder.clear();
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	// Adding an empty group sends no item_add on the scene, unlike vyn_scene_insert_group, which a
	// later test expects to send one.
	EXPECT_EQ(recorder.count("item_add"), 0u);
	SignalRecorder groupRec;
	groupRec.watch(vyn_source_get_signal_handler(vyn_sceneitem_get_source(group)), "reorder");
	// Bottom-most first: A into the group, then C, the group, B on top.
	vyn_sceneitem_order_info order[] = {{nullptr, c}, {nullptr, group}, {group, a}, {nullptr, b}};
	// Each entry pairs a group with an item, and a null group means the scene itself. The list has
	// four entries because the scene has A, B, C and G, and the group needs an entry of its own.
	ASSERT_TRUE(vyn_scene_reorder_items2(scene, order, 4));
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"C", "G", "B"}));
	EXPECT_EQ(vyn_sceneitem_get_group(scene, a), group);
	// The item pointer survives the move into the group, but its scene is now the group's inner
	// one.
	EXPECT_EQ(vyn_sceneitem_get_scene(a), vyn_sceneitem_group_get_scene(group));
	EXPECT_EQ(recorder.count("reorder"), 1u);
	EXPECT_EQ(groupRec.count("reorder"), 1u);

	// An incomplete order is refused and changes nothing.
	vyn_sceneitem_order_info partial[] = {{nullptr, c}, {nullptr, group}};
	EXPECT_FALSE(vyn_scene_reorder_items2(scene, partial, 2));
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"C", "G", "B"}));
}

TEST_F(SceneGraphTest, InsertGroupAnnouncesTheGroupOnlyAndUngroupRefreshes)
{
	vyn_sceneitem_t *a = add(0);
	vyn_sceneitem_t *b = add(1);
	add(2);
	recorder.clear();
	SignalRecorder global;
	global.watchAll(vyn_get_signal_handler(), {"source_create", "source_remove"});

	vyn_sceneitem_t *items[] = {a, b};
	vyn_sceneitem_t *group = vyn_scene_insert_group(scene, "G", items, 2);
	ASSERT_TRUE(vyn_sceneitem_is_group(group));
	EXPECT_EQ(recorder.names(), std::vector<std::string>{"item_add"});
	EXPECT_EQ(recorder.events()[0].item, group);
	// The group takes the place of its children at the bottom, below C. They move without
	// item_remove signals.
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"G", "C"}));
	EXPECT_EQ(itemNames(vyn_sceneitem_group_get_scene(group)), (std::vector<std::string>{"A", "B"}));
	EXPECT_EQ(vyn_scene_get_group(scene, "G"), group);
	EXPECT_TRUE(vyn_source_is_group(vyn_sceneitem_get_source(group)));
	EXPECT_EQ(global.count("source_create"), 1u);

	recorder.clear();
	vyn_sceneitem_group_ungroup(group);
	// The children return to the group's place in their old order. One refresh stands for the
	// whole change, with no item_add or item_remove.
	EXPECT_EQ(recorder.names(), std::vector<std::string>{"refresh"});
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"A", "B", "C"}));
	EXPECT_EQ(global.count("source_remove"), 1u);
}

TEST_F(SceneGraphTest, PruneRemovesItemsOfRemovedSources)
{
	add(0);
	add(1);
	recorder.clear();
	vyn_source_remove(sources[0]);
	// Removing a source leaves its item in the scene until the prune; the fixture's reference
	// keeps the source itself alive.
	EXPECT_EQ(itemNames(scene), (std::vector<std::string>{"A", "B"}));
	vyn_scene_prune_sources(scene);
	EXPECT_EQ(itemNames(scene), std::vector<std::string>{"B"});
	EXPECT_EQ(recorder.names(), std::vector<std::string>{"item_remove"});
}

TEST_F(SceneGraphTest, DuplicatesShareOrCopySources)
{
	vyn_sceneitem_t *a = add(0);
	const vec2 pos{12, 34};
	// A position and a hidden state that differ from the defaults show whether the duplicate
	// really took over the item's state.
	vyn_sceneitem_set_pos(a, &pos);
	vyn_sceneitem_set_visible(a, false);

	struct Case {
		vyn_scene_duplicate_type type;
		bool isPrivate;
		bool sameSource;
	} cases[] = {
	    {VYN_SCENE_DUP_REFS, false, true},
	    {VYN_SCENE_DUP_COPY, false, false},
	    {VYN_SCENE_DUP_PRIVATE_REFS, true, true},
	    {VYN_SCENE_DUP_PRIVATE_COPY, true, false},
	};
	for (const auto &c : cases) {
		SignalRecorder global;
		global.watch(vyn_get_signal_handler(), "source_create");
		vyn_scene_t *dup = vyn_scene_duplicate(scene, "Dup", c.type);
		ASSERT_NE(dup, nullptr);
		EXPECT_EQ(vyn_obj_is_private(vyn_scene_get_source(dup)), c.isPrivate);
		vyn_sceneitem_t *copy = vyn_scene_find_source(dup, "A");
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(vyn_sceneitem_get_source(copy) == sources[0], c.sameSource);
		// A source is private only where it was copied for a private duplicate. With PRIVATE_REFS
		// the scene is private, but the item still shows the public original.
		EXPECT_EQ(vyn_obj_is_private(vyn_sceneitem_get_source(copy)), c.isPrivate && !c.sameSource);
		vec2 got;
		vyn_sceneitem_get_pos(copy, &got);
		EXPECT_FLOAT_EQ(got.x, 12.0f);
		EXPECT_FALSE(vyn_sceneitem_visible(copy));
		// Public results announce the scene (and public copies of its sources).
		EXPECT_EQ(global.count("source_create"), c.isPrivate ? 0u : (c.sameSource ? 1u : 2u));
		// With a shared source this would remove sources[0], which the remaining cases still
		// duplicate.
		if (!c.sameSource)
			vyn_source_remove(vyn_sceneitem_get_source(copy));
		vyn_source_remove(vyn_scene_get_source(dup));
		vyn_scene_release(dup);
	}
}

TEST_F(SceneGraphTest, SavedItemsComeBackWithTheirIdsAndAtomicUpdateRunsAtOnce)
{
	vyn_sceneitem_t *a = add(0);
	add(1);
	const int64_t id = vyn_sceneitem_get_id(a);
	vyn_data_t *saved = vyn_save_source(vyn_scene_get_source(scene));
	vyn_data_t *settings = vyn_data_get_obj(saved, "settings");
	vyn_data_array_t *items = vyn_data_get_array(settings, "items");
	vyn_data_array_t *first = vyn_data_array_create();
	// Index 0 is the bottom item, A. Leaving B out of the new array keeps the add below from
	// making a second B.
	vyn_data_t *firstItem = vyn_data_array_item(items, 0);
	vyn_data_array_push_back(first, firstItem);

	vyn_sceneitem_remove(a);
	recorder.clear();
	vyn_sceneitems_add(scene, first);
	EXPECT_EQ(recorder.names(), std::vector<std::string>{"item_add"});
	vyn_sceneitem_t *back = vyn_scene_find_source(scene, "A");
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(vyn_sceneitem_get_id(back), id);

	bool ran = false;
	vyn_scene_atomic_update(
	    scene, [](void *data, vyn_scene_t *) { *static_cast<bool *>(data) = true; }, &ran);
	// Read straight after the call, so the callback must have run before the update returned.
	EXPECT_TRUE(ran);

	vyn_data_release(firstItem);
	vyn_data_array_release(first);
	vyn_data_array_release(items);
	vyn_data_release(settings);
	vyn_data_release(saved);
}

TEST_F(SceneGraphTest, TransformStatesRestoreSelectedItems)
{
	vyn_sceneitem_t *a = add(0);
	vyn_sceneitem_t *b = add(1);
	vyn_sceneitem_select(a, true);
	const vec2 start{1, 2};
	vyn_sceneitem_set_pos(a, &start);
	vyn_sceneitem_set_pos(b, &start);
	// With false, the record holds just the selected item a.
	vyn_data_t *state = vyn_scene_save_transform_states(scene, false);
	const std::string json = vyn_data_get_json(state);
	// Loading takes only the text and no scene pointer, so the record has to name its scene by
	// uuid.
	EXPECT_STREQ(vyn_data_get_string(state, "scene_uuid"), vyn_source_get_uuid(vyn_scene_get_source(scene)));

	const vec2 moved{50, 60};
	vyn_sceneitem_set_pos(a, &moved);
	vyn_sceneitem_set_pos(b, &moved);
	// Created after both moves, so it counts just the transforms made by the load.
	SignalRecorder rec;
	rec.watch(vyn_source_get_signal_handler(vyn_scene_get_source(scene)), "item_transform");
	vyn_scene_load_transform_states(json.c_str());
	vec2 pos;
	vyn_sceneitem_get_pos(a, &pos);
	EXPECT_FLOAT_EQ(pos.x, 1.0f);
	vyn_sceneitem_get_pos(b, &pos);
	EXPECT_FLOAT_EQ(pos.x, 50.0f); // not selected: not in the record
	EXPECT_EQ(rec.count("item_transform"), 1u);
	vyn_data_release(state);
}
