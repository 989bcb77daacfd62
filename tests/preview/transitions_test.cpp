#include "frontend-api/vyn-studio-api.hpp"
#include "harness/log-capture.hpp"
#include "main-window/vyn-basic.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<int> events;

void RecordEvent(enum vyn_frontend_event event, void *)
{
	events.push_back(int(event));
}

std::string Json(vyn_data_array_t *array)
{
	VYNData wrap = Adopt(vyn_data_create());
	vyn_data_set_array(wrap, "a", array);
	// The text is copied into the returned string before wrap is released, so the caller does not
	// depend on the wrapper's lifetime.
	return vyn_data_get_json(wrap);
}

VYNDataArray ArrayFromJson(const char *json)
{
	VYNData wrap = Adopt(vyn_data_create_from_json(json));
	// The array is adopted with a reference of its own and so stays valid after wrap is gone.
	return Adopt(vyn_data_get_array(wrap, "a"));
}

struct TransitionsTest : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		events.clear();
		vyn_frontend_add_event_callback(RecordEvent, nullptr);
	}
	void TearDown() override
	{
		windows.clear();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	VYNBasic &NewWindow()
	{
		windows.push_back(std::make_unique<VYNBasic>());
		VYNBasic &window = *windows.back();
		window.SetSaveHoldCount(0);
		// Every window registers itself; plug-in events follow the newest one.
		vyn_frontend_add_event_callback(RecordEvent, nullptr);
		window.InitDefaultTransitions();
		return window;
	}

	static QStringList ComboNames(VYNBasic &window)
	{
		QStringList names;
		for (int i = 0; i < window.ui->transitions->count(); i++)
			names << window.ui->transitions->itemText(i);
		return names;
	}

	// Held by pointer so that the references NewWindow returned stay valid when a later window
	// makes the vector grow.
	std::vector<std::unique_ptr<VYNBasic>> windows;
};

} // namespace

TEST_F(TransitionsTest, DefaultsAreTheTypesWithoutSettingsAndTheCurrentOneFeedsTheProgram)
{
	VYNBasic &window = NewWindow();
	const QStringList names = ComboNames(window);
	EXPECT_TRUE(names.contains("Fade"));
	EXPECT_TRUE(names.contains("Cut"));
	EXPECT_FALSE(names.contains("Swipe")) << "configurable types are made by the user";
	for (int i = 0; i < window.ui->transitions->count(); i++) {
		VYNSource transition = window.ui->transitions->itemData(i).value<VYNSource>();
		EXPECT_FALSE(vyn_source_configurable(transition));
	}

	// The pointer is borrowed from the window and is not adopted; wrapping it in a VYNSource below
	// takes a separate reference.
	vyn_source_t *cut = window.FindTransition("Cut");
	ASSERT_NE(cut, nullptr);
	EXPECT_STREQ(vyn_source_get_id(cut), "cut_transition");
	EXPECT_EQ(window.FindTransition("No such"), nullptr);

	// Drops whatever building the window recorded, because the comparison below expects the exact
	// list of events.
	events.clear();
	window.SetTransition(VYNSource(cut));
	VYNSource program = Adopt(vyn_get_output_source(0));
	EXPECT_EQ(program.Get(), cut);
	EXPECT_EQ(window.ui->transitions->currentText(), "Cut");
	EXPECT_EQ(window.GetCurrentTransition().Get(), cut);
	EXPECT_TRUE(window.ui->transitionDuration->isHidden()) << "a cut has no duration";
	// SetTransition also moves the combo box selection, and that must not come back as a second
	// change event.
	EXPECT_EQ(events, (std::vector<int>{VYN_FRONTEND_EVENT_TRANSITION_CHANGED}));

	// Choosing in the combo box makes the choice current too.
	window.ui->transitions->setCurrentText("Fade");
	program = Adopt(vyn_get_output_source(0));
	EXPECT_STREQ(vyn_source_get_name(program), "Fade");
	EXPECT_FALSE(window.ui->transitionDuration->isHidden());
}

TEST_F(TransitionsTest, ACollectionsTransitionsAndCurrentTransitionRoundTrip)
{
	VYNBasic &first = NewWindow();
	VYNDataArray saved = ArrayFromJson(
	    R"({"a":[{"name":"My Swipe","id":"standin_swipe_transition","settings":{"direction":"up"}}]})");
	std::vector<std::string> collected;
	// The lambda captures nothing, so it can be passed as a plain function pointer; the vector
	// reaches it through the data argument.
	auto collect = [](void *data, vyn_source_t *source) {
		static_cast<std::vector<std::string> *>(data)->push_back(vyn_source_get_name(source));
	};
	first.LoadTransitions(saved, collect, &collected);
	EXPECT_EQ(collected, (std::vector<std::string>{"My Swipe"}));
	first.SetTransition(VYNSource(first.FindTransition("My Swipe")));

	VYNDataArray written = Adopt(first.SaveTransitions());
	// The current transition is carried over by name, since the second window makes its own source
	// object for it.
	const std::string currentName = vyn_source_get_name(first.GetCurrentTransition());
	EXPECT_EQ(vyn_data_array_count(written), 1u) << "built-in transitions are not written";

	VYNBasic &second = NewWindow();
	// The callback may be null; the list is still rebuilt.
	second.LoadTransitions(written, nullptr, nullptr);
	vyn_source_t *restored = second.FindTransition(currentName.c_str());
	ASSERT_NE(restored, nullptr);
	second.SetTransition(VYNSource(restored));
	EXPECT_EQ(second.ui->transitions->currentText(), "My Swipe");
	VYNData settings = Adopt(vyn_source_get_settings(restored));
	EXPECT_STREQ(vyn_data_get_string(settings, "direction"), "up");

	VYNDataArray again = Adopt(second.SaveTransitions());
	// Comparing the text covers the name, type and settings at once and shows that a load followed
	// by a save loses and adds nothing.
	EXPECT_EQ(Json(again), Json(written));
}

TEST_F(TransitionsTest, QuickTransitionsRoundTripWithTheirHotkeys)
{
	VYNBasic &first = NewWindow();
	first.CreateDefaultQuickTransitions();
	VYNDataArray defaults = Adopt(first.SaveQuickTransitions());
	ASSERT_EQ(vyn_data_array_count(defaults), 3u);
	// Fade is listed twice, as ids 2 and 3, and only fade_to_black tells the two entries apart.
	const struct {
		const char *name;
		int id;
		bool black;
	} expected[] = {{"Cut", 1, false}, {"Fade", 2, false}, {"Fade", 3, true}};
	for (size_t i = 0; i < 3; i++) {
		VYNData entry = Adopt(vyn_data_array_item(defaults, i));
		EXPECT_STREQ(vyn_data_get_string(entry, "name"), expected[i].name);
		EXPECT_EQ(vyn_data_get_int(entry, "id"), expected[i].id);
		EXPECT_EQ(vyn_data_get_bool(entry, "fade_to_black"), expected[i].black);
		EXPECT_EQ(vyn_data_get_int(entry, "duration"), 300);
	}

	for (int id = 1; id <= 3; id++)
		EXPECT_EQ(first.GetQuickTransition(id)->hotkey, VYN_INVALID_HOTKEY_ID)
		    << "a new collection's defaults get hotkeys at its next load";

	// The entries are a valid id 7 with a hotkey, an id 0, a name that no transition has, and a
	// valid id 4. The smaller id comes after the larger one on purpose: the counter must become 7
	// + 1 = 8, neither 5 from the last entry nor 10 from the dropped id 9.
	VYNDataArray stored =
	    ArrayFromJson(R"({"a":[)"
			  R"({"name":"Fade","duration":700,"id":7,"fade_to_black":true,)"
			  R"("hotkeys":[{"key":"VYN_KEY_F5","shift":true}]},)"
			  R"({"name":"Cut","duration":300,"id":0,"fade_to_black":false,"hotkeys":[]},)"
			  R"({"name":"Gone","duration":300,"id":9,"fade_to_black":false,"hotkeys":[]},)"
			  R"({"name":"Cut","duration":300,"id":4,"fade_to_black":false,"hotkeys":[]}]})");
	VYNBasic &second = NewWindow();
	second.LoadQuickTransitions(stored);
	VYNDataArray written = Adopt(second.SaveQuickTransitions());
	// The comparison is on text and so also fixes the order of the keys: hotkeys is written before
	// id, although the input has it last.
	EXPECT_EQ(Json(written), R"({"a":[{"name":"Fade","duration":700,"hotkeys":[{"key":"VYN_KEY_F5","shift":true}],)"
				 R"("id":7,"fade_to_black":true},)"
				 R"({"name":"Cut","duration":300,"hotkeys":[],"id":4,"fade_to_black":false}]})")
	    << "id 0 and a transition that is not listed are dropped";
	EXPECT_EQ(second.QuickTransitionIdCounter(), 8) << "the counter goes past the largest kept id";
	ASSERT_NE(second.GetQuickTransition(7), nullptr);
	// Loading gives the entry a valid hotkey id, unlike CreateDefaultQuickTransitions, which
	// leaves it invalid.
	EXPECT_NE(second.GetQuickTransition(7)->hotkey, VYN_INVALID_HOTKEY_ID);

	// Clearing keeps the counter: ids handed out later stay unique.
	second.ClearQuickTransitions();
	VYNDataArray empty = Adopt(second.SaveQuickTransitions());
	EXPECT_EQ(vyn_data_array_count(empty), 0u);
	EXPECT_EQ(second.QuickTransitionIdCounter(), 8);
}

TEST_F(TransitionsTest, ScenesGoToProgramDirectlyOrThroughTheCurrentTransition)
{
	VYNBasic &window = NewWindow();
	vyn_source_t *fade = window.FindTransition("Fade");
	window.SetTransition(VYNSource(fade));
	window.ui->transitionDuration->setValue(850);
	VYNScene a = Adopt(vyn_scene_create("A"));
	VYNScene b = Adopt(vyn_scene_create("B"));

	// The first call sets scene A at once. The second starts a transition to B with the 850 from
	// the duration box. The third passes its own 120, which wins over the box, and asks for black,
	// so the recorded source is null although A was given.
	window.TransitionToScene(VYNSource(vyn_scene_get_source(a)), true);
	window.TransitionToScene(VYNSource(vyn_scene_get_source(b)));
	window.TransitionToScene(VYNSource(vyn_scene_get_source(a)), false, true, 120, true);

	// The exact count also shows that making Fade current and changing the duration are not
	// recorded as calls on it.
	ASSERT_EQ(standin_transition_call_count(fade), 3u);
	standin_transition_call call;
	ASSERT_TRUE(standin_transition_call_get(fade, 0, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_SET);
	EXPECT_EQ(call.source, vyn_scene_get_source(a));
	ASSERT_TRUE(standin_transition_call_get(fade, 1, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_START);
	EXPECT_EQ(call.source, vyn_scene_get_source(b));
	EXPECT_EQ(call.duration_ms, 850u);
	ASSERT_TRUE(standin_transition_call_get(fade, 2, &call));
	EXPECT_EQ(call.source, nullptr) << "to black";
	EXPECT_EQ(call.duration_ms, 120u);

	LogCapture log;
	// Makes only the next start fail, so the refusal falls on the transition to B below and must
	// be reported with that scene's name.
	standin_transition_refuse_next_start();
	window.TransitionToScene(VYNSource(vyn_scene_get_source(b)));
	EXPECT_TRUE(log.contains("Transition to scene 'B' was refused"));
}
