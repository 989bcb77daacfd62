/*
 * Tests the frontend library from both ends: the layout of the callback interface and the public
 * functions that forward to it. FakeStudioAPI stands in for the application; once registered, it
 * records the slot and the arguments of each call and answers from fields that the tests set. One
 * group of tests checks forwarding, ownership and reference counts with the fake in place, and
 * another checks what the same functions return with nothing registered. The registration is
 * global, so a test that sets it has to clear it or let the fake's destructor do so. Allocation
 * counts taken before and after show whether memory is left over.
 */
#include <standin/fake-studio-api.hpp>
#include <standin/frontend-control.h>
#include <util/bmem.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// Itanium C++ ABI: a pointer to a virtual member holds 1 + the byte offset of its vtable entry.
template <typename Member> long VtableIndex(Member member)
{
	// Mirrors the two words of a member function pointer. The second one is there to make the
	// sizes match and plays no part in the result.
	struct {
		long pointer;
		long adjust;
	} raw;
	// Stops the build where member pointers have another size, since the copy below would then
	// read the wrong bytes.
	static_assert(sizeof(raw) == sizeof(member));
	memcpy(&raw, &member, sizeof(raw));
	// With 8-byte pointers, a stored value of 17 means byte offset 16 and so entry 2, the first
	// one after the destructors.
	return (raw.pointer - 1) / static_cast<long>(sizeof(void *));
}

class FrontendApiTest : public ::testing::Test {
protected:
	// GoogleTest builds a new fixture for each test, so the fake starts with an empty record and
	// default answers.
	void SetUp() override { api.Register(); }
	// Runs before the fake is destroyed and leaves the library unregistered for the next test.
	void TearDown() override { vyn_frontend_set_callbacks_internal(nullptr); }

	FakeStudioAPI api;
};

// Pairs the index measured from the compiled interface with the number it is expected to have.
#define SLOT(name, n) std::pair<long, long>(VtableIndex(&vyn_frontend_callbacks::name), n)

// The library calls by position: the two destructor entries come first, then slot 2 onwards.
TEST(FrontendApiLayout, VirtualSlotsFollowTheTable)
{
	const std::pair<long, long> slots[] = {
	    SLOT(vyn_frontend_get_main_window, 2),
	    SLOT(vyn_frontend_get_main_window_handle, 3),
	    SLOT(vyn_frontend_get_system_tray, 4),
	    SLOT(vyn_frontend_get_scenes, 5),
	    SLOT(vyn_frontend_get_current_scene, 6),
	    SLOT(vyn_frontend_set_current_scene, 7),
	    SLOT(vyn_frontend_get_transitions, 8),
	    SLOT(vyn_frontend_get_current_transition, 9),
	    SLOT(vyn_frontend_set_current_transition, 10),
	    SLOT(vyn_frontend_get_transition_duration, 11),
	    SLOT(vyn_frontend_set_transition_duration, 12),
	    SLOT(vyn_frontend_release_tbar, 13),
	    SLOT(vyn_frontend_get_tbar_position, 14),
	    SLOT(vyn_frontend_set_tbar_position, 15),
	    SLOT(vyn_frontend_get_scene_collections, 16),
	    SLOT(vyn_frontend_get_current_scene_collection, 17),
	    SLOT(vyn_frontend_set_current_scene_collection, 18),
	    SLOT(vyn_frontend_add_scene_collection, 19),
	    SLOT(vyn_frontend_get_profiles, 20),
	    SLOT(vyn_frontend_get_current_profile, 21),
	    SLOT(vyn_frontend_get_current_profile_path, 22),
	    SLOT(vyn_frontend_set_current_profile, 23),
	    SLOT(vyn_frontend_create_profile, 24),
	    SLOT(vyn_frontend_duplicate_profile, 25),
	    SLOT(vyn_frontend_delete_profile, 26),
	    SLOT(vyn_frontend_streaming_start, 27),
	    SLOT(vyn_frontend_streaming_stop, 28),
	    SLOT(vyn_frontend_streaming_active, 29),
	    SLOT(vyn_frontend_recording_start, 30),
	    SLOT(vyn_frontend_recording_stop, 31),
	    SLOT(vyn_frontend_recording_active, 32),
	    SLOT(vyn_frontend_recording_pause, 33),
	    SLOT(vyn_frontend_recording_paused, 34),
	    SLOT(vyn_frontend_recording_split_file, 35),
	    SLOT(vyn_frontend_replay_buffer_start, 36),
	    SLOT(vyn_frontend_replay_buffer_save, 37),
	    SLOT(vyn_frontend_replay_buffer_stop, 38),
	    SLOT(vyn_frontend_replay_buffer_active, 39),
	    SLOT(vyn_frontend_add_tools_menu_qaction, 40),
	    SLOT(vyn_frontend_add_tools_menu_item, 41),
	    SLOT(vyn_frontend_add_dock, 42),
	    SLOT(vyn_frontend_add_dock_by_id, 43),
	    SLOT(vyn_frontend_remove_dock, 44),
	    SLOT(vyn_frontend_add_custom_qdock, 45),
	    SLOT(vyn_frontend_add_event_callback, 46),
	    SLOT(vyn_frontend_remove_event_callback, 47),
	    SLOT(vyn_frontend_get_streaming_output, 48),
	    SLOT(vyn_frontend_get_recording_output, 49),
	    SLOT(vyn_frontend_get_replay_buffer_output, 50),
	    SLOT(vyn_frontend_get_profile_config, 51),
	    SLOT(vyn_frontend_get_global_config, 52),
	    SLOT(vyn_frontend_open_projector, 53),
	    SLOT(vyn_frontend_save, 54),
	    SLOT(vyn_frontend_defer_save_begin, 55),
	    SLOT(vyn_frontend_defer_save_end, 56),
	    SLOT(vyn_frontend_add_save_callback, 57),
	    SLOT(vyn_frontend_remove_save_callback, 58),
	    SLOT(vyn_frontend_add_preload_callback, 59),
	    SLOT(vyn_frontend_remove_preload_callback, 60),
	    SLOT(vyn_frontend_push_ui_translation, 61),
	    SLOT(vyn_frontend_pop_ui_translation, 62),
	    SLOT(vyn_frontend_get_streaming_service, 63),
	    SLOT(vyn_frontend_set_streaming_service, 64),
	    SLOT(vyn_frontend_save_streaming_service, 65),
	    SLOT(vyn_frontend_preview_program_mode_active, 66),
	    SLOT(vyn_frontend_set_preview_program_mode, 67),
	    SLOT(vyn_frontend_preview_program_trigger_transition, 68),
	    SLOT(vyn_frontend_preview_enabled, 69),
	    SLOT(vyn_frontend_set_preview_enabled, 70),
	    SLOT(vyn_frontend_get_current_preview_scene, 71),
	    SLOT(vyn_frontend_set_current_preview_scene, 72),
	    SLOT(on_load, 73),
	    SLOT(on_preload, 74),
	    SLOT(on_save, 75),
	    SLOT(on_event, 76),
	    SLOT(vyn_frontend_take_screenshot, 77),
	    SLOT(vyn_frontend_take_source_screenshot, 78),
	    SLOT(vyn_frontend_get_virtualcam_output, 79),
	    SLOT(vyn_frontend_start_virtualcam, 80),
	    SLOT(vyn_frontend_stop_virtualcam, 81),
	    SLOT(vyn_frontend_virtualcam_active, 82),
	    SLOT(vyn_frontend_reset_video, 83),
	    SLOT(vyn_frontend_open_source_properties, 84),
	    SLOT(vyn_frontend_open_source_filters, 85),
	    SLOT(vyn_frontend_open_source_interaction, 86),
	    SLOT(vyn_frontend_open_sceneitem_edit_transform, 87),
	    SLOT(vyn_frontend_get_current_record_output_path, 88),
	    SLOT(vyn_frontend_get_locale_string, 89),
	    SLOT(vyn_frontend_is_theme_dark, 90),
	    SLOT(vyn_frontend_get_last_recording, 91),
	    SLOT(vyn_frontend_get_last_screenshot, 92),
	    SLOT(vyn_frontend_get_last_replay, 93),
	    SLOT(vyn_frontend_add_undo_redo_action, 94),
	};
	// Walks the expected numbers from 2 upwards, so a row that is left out or doubled in the table
	// is noticed as well as a moved function.
	long expected = 2;
	for (const auto &[index, slot] : slots) {
		// Checks the table itself. The macro evaluates its arguments once, so the counter goes up
		// by one for each row.
		EXPECT_EQ(slot, expected++);
		// Checks the interface: inserting, removing or reordering a virtual function shifts the
		// entries behind it and fails here with the slot number.
		EXPECT_EQ(index, slot) << "slot " << slot;
	}
	// The last slot is 94, so the counter ends one past it after 93 rows.
	EXPECT_EQ(expected, 95);
}

#undef SLOT

// These empty functions provide addresses of the right types; the forwarding test checks that the
// same addresses arrive.
void ToolsCallback(void *) {}
void EventCallback(enum vyn_frontend_event, void *) {}
void SaveCallback(vyn_data_t *, bool, void *) {}
bool Translate(const char *, const char **)
{
	return false;
}
void UndoRedo(const char *) {}

// Formats a pointer with the fake's own function, so expected and recorded texts have the same
// form.
std::string P(const void *pointer)
{
	return FakeStudioAPI::Arg(pointer);
}

// Function pointers do not convert to const void * implicitly, hence the cast. The template
// accepts the different callback types used below.
template <typename F> std::string Fn(F function)
{
	return FakeStudioAPI::Arg(reinterpret_cast<const void *>(function));
}

// Every public call reaches the registered object at its slot, in order, with its arguments.
TEST_F(FrontendApiTest, EveryPublicCallReachesTheObjectWithItsArguments)
{
	// Made-up addresses that differ from each other, so a swapped argument would show. No object
	// lives there, so nothing on the way may dereference them.
	auto *source = reinterpret_cast<vyn_source_t *>(0x1000);
	auto *item = reinterpret_cast<vyn_sceneitem_t *>(0x2000);
	auto *service = reinterpret_cast<vyn_service_t *>(0x3000);
	void *widget = reinterpret_cast<void *>(0x4000);
	int marker = 0;
	// Zeroed because the listing calls append to what the list already holds.
	struct vyn_frontend_source_list list = {};

	vyn_frontend_get_main_window();
	vyn_frontend_get_main_window_handle();
	vyn_frontend_get_system_tray();
	vyn_frontend_get_scenes(&list);
	vyn_frontend_get_current_scene();
	vyn_frontend_set_current_scene(source);
	vyn_frontend_get_transitions(&list);
	vyn_frontend_get_current_transition();
	vyn_frontend_set_current_transition(source);
	vyn_frontend_get_transition_duration();
	vyn_frontend_set_transition_duration(750);
	vyn_frontend_release_tbar();
	vyn_frontend_get_tbar_position();
	vyn_frontend_set_tbar_position(512);
	// The name getters hand their result over to the caller, so it is freed at once; only the
	// recorded call is of interest here.
	bfree(vyn_frontend_get_scene_collections());
	bfree(vyn_frontend_get_current_scene_collection());
	vyn_frontend_set_current_scene_collection("Live");
	vyn_frontend_add_scene_collection("New");
	bfree(vyn_frontend_get_profiles());
	bfree(vyn_frontend_get_current_profile());
	bfree(vyn_frontend_get_current_profile_path());
	vyn_frontend_set_current_profile("Gaming");
	vyn_frontend_create_profile("Fresh");
	vyn_frontend_duplicate_profile("Copy");
	vyn_frontend_delete_profile("Old");
	vyn_frontend_streaming_start();
	vyn_frontend_streaming_stop();
	vyn_frontend_streaming_active();
	vyn_frontend_recording_start();
	vyn_frontend_recording_stop();
	vyn_frontend_recording_active();
	vyn_frontend_recording_pause(true);
	vyn_frontend_recording_paused();
	vyn_frontend_recording_split_file();
	vyn_frontend_replay_buffer_start();
	vyn_frontend_replay_buffer_save();
	vyn_frontend_replay_buffer_stop();
	vyn_frontend_replay_buffer_active();
	vyn_frontend_add_tools_menu_qaction("Tool");
	vyn_frontend_add_tools_menu_item("Item", ToolsCallback, &marker);
	vyn_frontend_add_dock(widget);
	vyn_frontend_add_dock_by_id("dock-id", "Title", widget);
	vyn_frontend_remove_dock("dock-id");
	vyn_frontend_add_custom_qdock("custom", widget);
	// Each add is followed by its remove, so no list keeps the address of the local marker.
	vyn_frontend_add_event_callback(EventCallback, &marker);
	vyn_frontend_remove_event_callback(EventCallback, &marker);
	vyn_frontend_get_streaming_output();
	vyn_frontend_get_recording_output();
	vyn_frontend_get_replay_buffer_output();
	vyn_frontend_get_profile_config();
	vyn_frontend_get_global_config();
	// A negative number shows that the sign survives the forwarding.
	vyn_frontend_open_projector("Scene", -1, "Z2Vv", "Main");
	vyn_frontend_save();
	vyn_frontend_defer_save_begin();
	vyn_frontend_defer_save_end();
	vyn_frontend_add_save_callback(SaveCallback, &marker);
	vyn_frontend_remove_save_callback(SaveCallback, &marker);
	vyn_frontend_add_preload_callback(SaveCallback, &marker);
	vyn_frontend_remove_preload_callback(SaveCallback, &marker);
	vyn_frontend_push_ui_translation(Translate);
	vyn_frontend_pop_ui_translation();
	vyn_frontend_get_streaming_service();
	vyn_frontend_set_streaming_service(service);
	vyn_frontend_save_streaming_service();
	vyn_frontend_preview_program_mode_active();
	vyn_frontend_set_preview_program_mode(true);
	vyn_frontend_preview_program_trigger_transition();
	vyn_frontend_preview_enabled();
	// Uses false where the other boolean setters use true, so a value that is fixed on the way
	// would be noticed.
	vyn_frontend_set_preview_enabled(false);
	vyn_frontend_get_current_preview_scene();
	vyn_frontend_set_current_preview_scene(source);
	vyn_frontend_take_screenshot();
	vyn_frontend_take_source_screenshot(source);
	vyn_frontend_get_virtualcam_output();
	vyn_frontend_start_virtualcam();
	vyn_frontend_stop_virtualcam();
	vyn_frontend_virtualcam_active();
	vyn_frontend_reset_video();
	vyn_frontend_open_source_properties(source);
	vyn_frontend_open_source_filters(source);
	vyn_frontend_open_source_interaction(source);
	vyn_frontend_open_sceneitem_edit_transform(item);
	bfree(vyn_frontend_get_current_record_output_path());
	vyn_frontend_get_locale_string("Basic.Key");
	vyn_frontend_is_theme_dark();
	bfree(vyn_frontend_get_last_recording());
	bfree(vyn_frontend_get_last_screenshot());
	bfree(vyn_frontend_get_last_replay());
	vyn_frontend_add_undo_redo_action("Move", UndoRedo, UndoRedo, "u", "r", true);

	const std::string l = P(&list), m = P(&marker), w = P(widget), s = P(source);
	// One row per call above, in the same order: the slot and the arguments as text. The numbers
	// jump from 72 to 77 because slots 73 to 76 are on_load, on_preload, on_save and on_event,
	// which are not among the calls above. That leaves 89 rows.
	const std::vector<std::pair<int, std::vector<std::string>>> expected = {
	    {2, {}},
	    {3, {}},
	    {4, {}},
	    {5, {l}},
	    {6, {}},
	    {7, {s}},
	    {8, {l}},
	    {9, {}},
	    {10, {s}},
	    {11, {}},
	    {12, {"750"}},
	    {13, {}},
	    {14, {}},
	    {15, {"512"}},
	    {16, {}},
	    {17, {}},
	    {18, {"Live"}},
	    {19, {"New"}},
	    {20, {}},
	    {21, {}},
	    {22, {}},
	    {23, {"Gaming"}},
	    {24, {"Fresh"}},
	    {25, {"Copy"}},
	    {26, {"Old"}},
	    {27, {}},
	    {28, {}},
	    {29, {}},
	    {30, {}},
	    {31, {}},
	    {32, {}},
	    {33, {"true"}},
	    {34, {}},
	    {35, {}},
	    {36, {}},
	    {37, {}},
	    {38, {}},
	    {39, {}},
	    {40, {"Tool"}},
	    {41, {"Item", Fn(ToolsCallback), m}},
	    {42, {w}},
	    {43, {"dock-id", "Title", w}},
	    {44, {"dock-id"}},
	    {45, {"custom", w}},
	    {46, {Fn(EventCallback), m}},
	    {47, {Fn(EventCallback), m}},
	    {48, {}},
	    {49, {}},
	    {50, {}},
	    {51, {}},
	    {52, {}},
	    {53, {"Scene", "-1", "Z2Vv", "Main"}},
	    {54, {}},
	    {55, {}},
	    {56, {}},
	    {57, {Fn(SaveCallback), m}},
	    {58, {Fn(SaveCallback), m}},
	    {59, {Fn(SaveCallback), m}},
	    {60, {Fn(SaveCallback), m}},
	    {61, {Fn(Translate)}},
	    {62, {}},
	    {63, {}},
	    {64, {P(service)}},
	    {65, {}},
	    {66, {}},
	    {67, {"true"}},
	    {68, {}},
	    {69, {}},
	    {70, {"false"}},
	    {71, {}},
	    {72, {s}},
	    {77, {}},
	    {78, {s}},
	    {79, {}},
	    {80, {}},
	    {81, {}},
	    {82, {}},
	    {83, {}},
	    {84, {s}},
	    {85, {s}},
	    {86, {s}},
	    {87, {P(item)}},
	    {88, {}},
	    {89, {"Basic.Key"}},
	    {90, {}},
	    {91, {}},
	    {92, {}},
	    {93, {}},
	    {94, {"Move", Fn(UndoRedo), Fn(UndoRedo), "u", "r", "true"}},
	};

	const auto calls = api.Calls();
	// Stops the test on a different count, because the loop uses the same index for both lists.
	ASSERT_EQ(calls.size(), expected.size());
	for (size_t i = 0; i < calls.size(); i++) {
		// The recorded name is printed on failure, as a bare slot number says little about which
		// function went wrong.
		EXPECT_EQ(calls[i].slot, expected[i].first) << calls[i].name;
		EXPECT_EQ(calls[i].args, expected[i].second) << calls[i].name;
	}
	vyn_frontend_source_list_free(&list);
}

TEST_F(FrontendApiTest, AnswersComeBackFromTheObject)
{
	int window = 0;
	api.mainWindow = &window;
	api.transitionDuration = 1200;
	api.streamingActive = true;
	// A negative code, unlike the 0 that is returned when nothing is registered.
	api.resetVideoResult = -4;
	api.currentProfile = "Gaming";
	api.localeStrings["Basic.Key"] = "Text";
	api.lastRecording = "/rec/file.mkv";

	EXPECT_EQ(vyn_frontend_get_main_window(), &window);
	EXPECT_EQ(vyn_frontend_get_transition_duration(), 1200);
	EXPECT_TRUE(vyn_frontend_streaming_active());
	EXPECT_EQ(vyn_frontend_reset_video(), -4);
	// The text arrives as an allocation of its own that the caller must release with bfree.
	char *profile = vyn_frontend_get_current_profile();
	EXPECT_STREQ(profile, "Gaming");
	bfree(profile);
	// A current name that was not set comes back as null, unlike the last replay path below.
	EXPECT_EQ(vyn_frontend_get_current_scene_collection(), nullptr);
	EXPECT_STREQ(vyn_frontend_get_locale_string("Basic.Key"), "Text");
	const char *missing = "No.Such.Key";
	// Compares addresses, not text: for an unknown key the caller gets its own pointer back. Such
	// a result must not be freed or kept longer than the key.
	EXPECT_EQ(vyn_frontend_get_locale_string(missing), missing);
	char *recording = vyn_frontend_get_last_recording();
	EXPECT_STREQ(recording, "/rec/file.mkv");
	bfree(recording);
	char *replay = vyn_frontend_get_last_replay();
	// An unset path is an empty string and still an allocation, so it is freed like any other.
	EXPECT_STREQ(replay, "");
	bfree(replay);
}

// Differs from Translate so that the test can tell by address which of the two is in front.
bool TranslateA(const char *, const char **)
{
	return true;
}

// Expects data to point to an int, so it may only be registered together with one.
void CountCall(void *data)
{
	++*static_cast<int *>(data);
}

TEST_F(FrontendApiTest, PluginRegistrationsAreKept)
{
	vyn_frontend_push_ui_translation(Translate);
	vyn_frontend_push_ui_translation(TranslateA);
	// The size is asserted first because front() on an empty list is undefined.
	ASSERT_EQ(api.translations.size(), 2u);
	EXPECT_EQ(api.translations.front(), TranslateA); // newest first
	vyn_frontend_pop_ui_translation();
	// Popping takes the newest entry off and brings the earlier one back to the front.
	EXPECT_EQ(api.translations.front(), Translate);
	vyn_frontend_pop_ui_translation();
	vyn_frontend_pop_ui_translation(); // nothing left: no effect
	EXPECT_TRUE(api.translations.empty());

	int count = 0;
	vyn_frontend_add_tools_menu_item("Tool", CountCall, &count);
	ASSERT_EQ(api.toolsMenuItems.size(), 1u);
	EXPECT_EQ(api.toolsMenuItems[0].name, "Tool");
	// Calls the stored function with the stored data, which proves that the two were kept
	// together.
	api.toolsMenuItems[0].callback(api.toolsMenuItems[0].data);
	EXPECT_EQ(count, 1);

	vyn_frontend_add_undo_redo_action("Rename", UndoRedo, UndoRedo, "old", "new", false);
	ASSERT_EQ(api.undoRedoActions.size(), 1u);
	// The strings differ, so exchanged undo and redo data would fail here.
	EXPECT_EQ(api.undoRedoActions[0].undoData, "old");
	EXPECT_EQ(api.undoRedoActions[0].redoData, "new");
	EXPECT_FALSE(api.undoRedoActions[0].repeatable);
}

TEST_F(FrontendApiTest, NameListsAreOneAllocationInOrder)
{
	api.sceneCollections = {"Live", "", "Podcast"};
	// The counter is compared with this starting value, since other parts of the process may
	// already hold allocations.
	const long before = bnum_allocs();
	char **names = vyn_frontend_get_scene_collections();
	ASSERT_NE(names, nullptr);
	// The pointer table and the texts share one block: three names raise the count by 1, not by 4.
	// The caller therefore frees the list with a single bfree and must not free single names.
	EXPECT_EQ(bnum_allocs(), before + 1);
	EXPECT_STREQ(names[0], "Live");
	// An empty name remains an entry of its own. Only the null pointer at index 3 ends the list,
	// so a reader must not stop at an empty text.
	EXPECT_STREQ(names[1], "");
	EXPECT_STREQ(names[2], "Podcast");
	EXPECT_EQ(names[3], nullptr);
	bfree(names);
	EXPECT_EQ(bnum_allocs(), before);

	char **scenes = vyn_frontend_get_scene_names();
	ASSERT_NE(scenes, nullptr);
	// No scenes still gives an allocated list that holds just the end marker. A null result is
	// what callers get when nothing is registered.
	EXPECT_EQ(scenes[0], nullptr);
	bfree(scenes);
	EXPECT_EQ(bnum_allocs(), before);
	// Scene names have no slot of their own: the library asks for the scenes through slot 5 and
	// builds the list from their names. Slot 16 is the scene collection call above.
	EXPECT_EQ(api.CallSlots(), (std::vector<int>{16, 5}));
}

TEST_F(FrontendApiTest, SceneNamesAndListsHoldAndDropTheirReferences)
{
	vyn_scene_t *live = vyn_scene_create("Frontend Live");
	vyn_scene_t *brb = vyn_scene_create("Frontend BRB");
	// Used without a release of its own, so it is valid only as long as the scene is.
	vyn_source_t *liveSource = vyn_scene_get_source(live);
	// A weak reference does not keep the source alive, so it can be used at the end to ask whether
	// the source is gone.
	vyn_weak_source_t *weakLive = vyn_source_get_weak_source(liveSource);
	api.scenes = {liveSource, vyn_scene_get_source(brb)};
	api.currentScene = liveSource;

	// Reading the names must leave no reference behind; the check at the end of the test would
	// find one.
	char **names = vyn_frontend_get_scene_names();
	ASSERT_NE(names, nullptr);
	EXPECT_STREQ(names[0], "Frontend Live");
	EXPECT_STREQ(names[1], "Frontend BRB");
	EXPECT_EQ(names[2], nullptr);
	bfree(names);

	// Listing appends after what the list holds; every entry is a reference of its own.
	struct vyn_frontend_source_list list = {};
	vyn_frontend_get_scenes(&list);
	vyn_frontend_get_scenes(&list);
	// Two scenes listed twice give four entries. Index 2 is the first entry of the second call and
	// so the live scene again.
	ASSERT_EQ(list.num, 4u);
	EXPECT_GE(list.capacity, 4u);
	EXPECT_EQ(list.array[2], liveSource);
	vyn_source_t *current = vyn_frontend_get_current_scene();
	EXPECT_EQ(current, liveSource);
	// The getter returned a reference of its own, which has to be released once.
	vyn_source_release(current);
	// Releases the references of the entries as well as the array; otherwise the sources would
	// outlive their scenes below.
	vyn_frontend_source_list_free(&list);
	EXPECT_EQ(list.array, nullptr);

	// Once the scenes' own references go, nothing the library handed out keeps them alive.
	api.scenes.clear();
	// The fake's pointers are cleared before the scenes are released, so it cannot hand out a
	// source that no longer exists.
	api.currentScene = nullptr;
	vyn_scene_release(live);
	vyn_scene_release(brb);
	// Yields null once the last strong reference is gone. A reference leaked by any of the calls
	// above would make it return the source instead.
	vyn_source_t *after = vyn_weak_source_get_source(weakLive);
	EXPECT_EQ(after, nullptr);
	// Matters when the check above fails: the call would then have returned a new reference, and
	// the test goes on after EXPECT_EQ.
	vyn_source_release(after);
	vyn_weak_source_release(weakLive);
}

TEST(FrontendApiUnregistered, EveryCallGivesItsEmptyResult)
{
	// Clears the registration itself, so the result does not depend on the tests that ran earlier.
	vyn_frontend_set_callbacks_internal(nullptr);
	EXPECT_FALSE(standin_frontend_registered());
	struct vyn_frontend_source_list list = {};
	// Taken before the first call, so that a result allocated in spite of the missing object shows
	// up at the end.
	const long before = bnum_allocs();

	EXPECT_EQ(vyn_frontend_get_main_window(), nullptr);
	EXPECT_EQ(vyn_frontend_get_main_window_handle(), nullptr);
	EXPECT_EQ(vyn_frontend_get_system_tray(), nullptr);
	// Null here, not the empty list that a registered object without scenes gives.
	EXPECT_EQ(vyn_frontend_get_scene_names(), nullptr);
	EXPECT_EQ(vyn_frontend_get_scene_collections(), nullptr);
	EXPECT_EQ(vyn_frontend_get_profiles(), nullptr);
	vyn_frontend_get_scenes(&list);
	vyn_frontend_get_transitions(&list);
	// The list is left as it was, so a caller that zeroed it can loop over it or free it as usual.
	EXPECT_EQ(list.num, 0u);
	EXPECT_EQ(list.array, nullptr);
	EXPECT_EQ(vyn_frontend_get_current_scene(), nullptr);
	EXPECT_EQ(vyn_frontend_get_current_transition(), nullptr);
	EXPECT_EQ(vyn_frontend_get_transition_duration(), 0);
	EXPECT_EQ(vyn_frontend_get_tbar_position(), 0);
	EXPECT_EQ(vyn_frontend_get_current_scene_collection(), nullptr);
	EXPECT_FALSE(vyn_frontend_add_scene_collection("x"));
	EXPECT_EQ(vyn_frontend_get_current_profile(), nullptr);
	EXPECT_EQ(vyn_frontend_get_current_profile_path(), nullptr);
	EXPECT_FALSE(vyn_frontend_streaming_active());
	EXPECT_FALSE(vyn_frontend_recording_active());
	EXPECT_FALSE(vyn_frontend_recording_paused());
	EXPECT_FALSE(vyn_frontend_recording_split_file());
	EXPECT_FALSE(vyn_frontend_replay_buffer_active());
	EXPECT_EQ(vyn_frontend_add_tools_menu_qaction("x"), nullptr);
	EXPECT_EQ(vyn_frontend_add_dock(nullptr), nullptr);
	EXPECT_FALSE(vyn_frontend_add_dock_by_id("id", "t", nullptr));
	EXPECT_FALSE(vyn_frontend_add_custom_qdock("id", nullptr));
	EXPECT_EQ(vyn_frontend_get_streaming_output(), nullptr);
	EXPECT_EQ(vyn_frontend_get_recording_output(), nullptr);
	EXPECT_EQ(vyn_frontend_get_replay_buffer_output(), nullptr);
	EXPECT_EQ(vyn_frontend_get_virtualcam_output(), nullptr);
	EXPECT_EQ(vyn_frontend_get_profile_config(), nullptr);
	EXPECT_EQ(vyn_frontend_get_global_config(), nullptr);
	EXPECT_EQ(vyn_frontend_get_streaming_service(), nullptr);
	EXPECT_FALSE(vyn_frontend_preview_program_mode_active());
	EXPECT_FALSE(vyn_frontend_preview_enabled());
	EXPECT_EQ(vyn_frontend_get_current_preview_scene(), nullptr);
	EXPECT_FALSE(vyn_frontend_virtualcam_active());
	// The same 0 would come back from an object that answers 0, so the result alone does not tell
	// the two cases apart.
	EXPECT_EQ(vyn_frontend_reset_video(), 0);
	EXPECT_EQ(vyn_frontend_get_current_record_output_path(), nullptr);
	EXPECT_FALSE(vyn_frontend_is_theme_dark());
	EXPECT_EQ(vyn_frontend_get_last_recording(), nullptr);
	EXPECT_EQ(vyn_frontend_get_last_screenshot(), nullptr);
	EXPECT_EQ(vyn_frontend_get_last_replay(), nullptr);
	const char *key = "Some.Key";
	// The key itself comes back, as it does for an unknown key with an object present, so callers
	// have a text to show either way.
	EXPECT_EQ(vyn_frontend_get_locale_string(key), key);

	// Calls without a result are harmless.
	vyn_frontend_set_current_scene(nullptr);
	// A callback added now has no list to go to, so it is dropped. Code that wants events has to
	// register after the object is in place.
	vyn_frontend_add_event_callback(EventCallback, nullptr);
	vyn_frontend_add_tools_menu_item("x", ToolsCallback, nullptr);
	vyn_frontend_open_projector(nullptr, 0, nullptr, nullptr);
	vyn_frontend_pop_ui_translation();
	vyn_frontend_add_undo_redo_action(nullptr, nullptr, nullptr, nullptr, nullptr, false);
	// Covers the getters and the calls without a result alike: none of them may leave an
	// allocation.
	EXPECT_EQ(bnum_allocs(), before);
}

TEST(FrontendApiUnregistered, RegistrationIsVisibleAndEndsWithTheFake)
{
	{
		// The inner scope destroys the fake before the checks below.
		FakeStudioAPI api;
		api.Register();
		EXPECT_TRUE(standin_frontend_registered());
		api.streamingActive = true;
		EXPECT_TRUE(vyn_frontend_streaming_active());
	}
	// A destroyed fake never stays registered.
	EXPECT_FALSE(standin_frontend_registered());
	// The value was true while the fake lived, so false shows that the library no longer asks it.
	EXPECT_FALSE(vyn_frontend_streaming_active());

	// Declared outside the block, so it outlives the other fake.
	FakeStudioAPI second;
	{
		FakeStudioAPI first;
		// The second fake takes the registration while the first one, never registered, is about
		// to be destroyed.
		second.Register();
	}
	// A fake's destructor may end only its own registration. One that cleared it without looking
	// would remove the second fake here.
	EXPECT_TRUE(standin_frontend_registered());
	vyn_frontend_set_callbacks_internal(nullptr);
}

TEST(FrontendApiUnregistered, SourceListFreeEmptiesTheList)
{
	const long before = bnum_allocs();
	struct vyn_frontend_source_list list = {};
	// An array with room for four entries while num stays 0: freeing has to go by the array and
	// not by the number of entries, or this block would be left over.
	list.array = static_cast<vyn_source_t **>(bzalloc(4 * sizeof(vyn_source_t *)));
	list.capacity = 4;
	vyn_frontend_source_list_free(&list);
	EXPECT_EQ(list.array, nullptr);
	EXPECT_EQ(list.num, 0u);
	// Array, num and capacity all return to zero, so the list can be filled again like a new one.
	EXPECT_EQ(list.capacity, 0u);
	EXPECT_EQ(bnum_allocs(), before);
	// A null list is accepted and ignored.
	vyn_frontend_source_list_free(nullptr);
}

} // namespace
