/*
 * Tests the conversion of another program's scene collection, given as JSON, together with its
 * helpers for key names, hotkey names and hotkey lists. Small JSON inputs go through Convert, and
 * the tests compare the fields that come out. Sources and scenes end up in one list, sources
 * first, and share one set of unique names. Much of the input is broken on purpose: members that
 * are absent or of the wrong type must give empty or zero values and not stop the conversion.
 */
#include "importers/sl-conversion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Starts from a new null value each time, so nothing from an earlier call can show up in the
// result.
json Convert(const json &root, const std::string &name = "Test")
{
	json out;
	ConvertSLCollection(root, name, out);
	return out;
}

// Builds the smallest input with the expected layout, each list under an items member. Both
// arguments have to be JSON arrays; without scenes the output has sources alone.
json Root(json sources, json scenes = json::array())
{
	return {{"nodeType", "RootNode"}, {"sources", {{"items", sources}}}, {"scenes", {{"items", scenes}}}};
}

// Names in output order, with the scenes after the sources.
std::vector<std::string> Names(const json &collection)
{
	std::vector<std::string> names;
	for (const json &source : collection["sources"])
		names.push_back(source["name"].get<std::string>());
	return names;
}

} // namespace

TEST(SLKeyName, FollowsTheKeyRulesInOrder)
{
	// The rows mark where each prefix rule ends. Key takes any rest, even none (KeyWord, Key).
	// Numpad takes one character (NumpadX) and longer names only if they are known (NumpadAdd, not
	// NumpadEnter). F takes up to two more characters (F12, not F123). Case counts, so keym gives
	// an empty string like other unknown keys, while an empty key gives IGNORE.
	struct Case {
		const char *key;
		const char *name;
	} cases[] = {
	    {"", "IGNORE"},
	    {"KeyM", "VYN_KEY_M"},
	    {"Key", "VYN_KEY_"},
	    {"KeyWord", "VYN_KEY_Word"},
	    {"keym", ""},
	    {"Digit5", "VYN_KEY_5"},
	    {"Numpad3", "VYN_KEY_NUM3"},
	    {"NumpadX", "VYN_KEY_NUMX"},
	    {"Numpad", ""},
	    {"NumpadEnter", ""},
	    {"NumpadAdd", "VYN_KEY_NUMPLUS"},
	    {"NumpadMultiply", "VYN_KEY_NUMASTERISK"},
	    {"F", "VYN_KEY_F"},
	    {"F1", "VYN_KEY_F1"},
	    {"F12", "VYN_KEY_F12"},
	    {"F123", ""},
	    {"Backquote", "VYN_KEY_ASCIITILDE"},
	    {"Quote", "VYN_KEY_APOSTROPHE"},
	    {"Enter", "VYN_KEY_RETURN"},
	    {"ArrowLeft", "VYN_KEY_LEFT"},
	    {"BracketRight", "VYN_KEY_BRACKETRIGHT"},
	    {"MediaPlayPause", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(SLKeyName(c.key), c.name) << c.key;
}

TEST(SLHotkeyName, MapsTheWholeActionTable)
{
	// The suffix matters only to the show and hide actions, which put it after a dot even when it
	// is empty; TOGGLE_MUTE ignores Cam. An action that is unknown or in another case gives an
	// empty string.
	struct Case {
		const char *action;
		const char *suffix;
		const char *name;
	} cases[] = {
	    {"TOGGLE_SOURCE_VISIBILITY_SHOW", "Cam", "libvyn.show_scene_item.Cam"},
	    {"TOGGLE_SOURCE_VISIBILITY_HIDE", "Cam", "libvyn.hide_scene_item.Cam"},
	    {"TOGGLE_SOURCE_VISIBILITY_HIDE", "", "libvyn.hide_scene_item."},
	    {"TOGGLE_MUTE", "Cam", "libvyn.mute"},
	    {"TOGGLE_UNMUTE", "", "libvyn.unmute"},
	    {"PUSH_TO_MUTE", "", "libvyn.push-to-mute"},
	    {"PUSH_TO_TALK", "", "libvyn.push-to-talk"},
	    {"SWITCH_TO_SCENE", "", "VYNBasic.SelectScene"},
	    {"GAME_CAPTURE_HOTKEY_START", "", "hotkey_start"},
	    {"GAME_CAPTURE_HOTKEY_STOP", "", "hotkey_stop"},
	    {"toggle_mute", "", ""},
	    {"TOGGLE_STUDIO_MODE", "", ""},
	    {"", "", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(SLHotkeyName(c.action, c.suffix), c.name) << c.action;
}

TEST(ConvertSLHotkeys, ExtendsTheTargetAndLaterEntriesReplace)
{
	// Holds one binding from the start, to show that it survives useless input and is later
	// replaced by a hotkey of the same name.
	json target = {{"libvyn.mute", json::array({{{"key", "VYN_KEY_A"}}})}};
	const json before = target;
	ConvertSLHotkeys(target, json::array(), "");
	// A lone hotkey object is not an array of hotkeys, so even its known action is ignored.
	ConvertSLHotkeys(target, json::object({{"actionName", "TOGGLE_MUTE"}}), "");
	ConvertSLHotkeys(target, "not hotkeys", "");
	EXPECT_EQ(target, before) << "nothing to add leaves the target alone";

	const json hotkeys = json::parse(R"([
	  {"actionName": "TOGGLE_MUTE", "bindings": [{"key": "KeyQ", "modifiers": {"ctrl": 1}}]},
	  {"actionName": "WHATEVER", "bindings": [{"key": "KeyX"}]},
	  {"actionName": "ANOTHER", "bindings": [{"key": "KeyY"}, "not a binding", {"key": 7}]},
	  {"bindings": "not an array"},
	  "not an entry"
	])");
	ConvertSLHotkeys(target, hotkeys, "");
	// A converted binding carries these four modifiers, null where the input gives none; the
	// input's ctrl arrives as control.
	const json nulls = {{"control", nullptr}, {"shift", nullptr}, {"command", nullptr}, {"alt", nullptr}};
	json q = nulls;
	q["key"] = "VYN_KEY_Q";
	q["control"] = 1; // copied, not made a boolean
	// The new array takes the place of the one with VYN_KEY_A and is not appended to it.
	EXPECT_EQ(target["libvyn.mute"], json::array({q}));
	// Both unknown actions and the entry without one land on "", the last one winning.
	EXPECT_EQ(target[""], json::array());
	EXPECT_EQ(target.size(), 2u);
}

TEST(ConvertSLCollection, MakesNamesUnique)
{
	// A repeated name gets the first free number, and names already given out stay as they are. In
	// N, N(1), N the third finds N(1) taken and becomes N(2). Scenes are numbered on from the
	// sources, empty names count as equal, and n and N as different.
	struct Case {
		std::vector<std::string> sources;
		std::vector<std::string> scenes;
		std::vector<std::string> names;
	} cases[] = {
	    {{"N", "N"}, {"N"}, {"N", "N(1)", "N(2)"}},
	    {{"N", "N(1)", "N"}, {}, {"N", "N(1)", "N(2)"}},
	    {{"N(1)", "N", "N"}, {}, {"N(1)", "N", "N(2)"}},
	    {{"", ""}, {""}, {"", "(1)", "(2)"}},
	    {{"n", "N"}, {}, {"n", "N"}},
	};
	for (const Case &c : cases) {
		json sources = json::array(), scenes = json::array();
		for (const std::string &name : c.sources)
			sources.push_back({{"name", name}});
		for (const std::string &name : c.scenes)
			scenes.push_back({{"name", name}});
		EXPECT_EQ(Names(Convert(Root(sources, scenes))), c.names);
	}
}

TEST(ConvertSLCollection, ClampsSyncAndIntegers)
{
	// sync is sec times 1000000000 plus nsec, held to the range of int: 3 seconds would be
	// 3000000000, above 2147483647, and give INT_MAX, while 1 second with nsec -5 gives 999999995.
	// Fractions are cut toward zero, so -0.9 gives 0 and a monitoring type of 2.7 gives 2. A
	// string in place of a number, or a number in place of the offset object, counts as 0.
	struct Case {
		const char *source;
		int sync;
		int monitoring;
	} cases[] = {
	    {R"({"syncOffset": {"sec": 0, "nsec": 250}})", 250, 0},
	    {R"({"syncOffset": {"sec": 3, "nsec": 0}})", INT_MAX, 0},
	    {R"({"syncOffset": {"sec": -3, "nsec": 0}})", INT_MIN, 0},
	    {R"({"syncOffset": {"sec": 1, "nsec": -5}})", 999999995, 0},
	    {R"({"syncOffset": {"sec": 1e300, "nsec": 1e300}})", INT_MAX, 0},
	    {R"({"syncOffset": {"nsec": -0.9}})", 0, 0},
	    {R"({"syncOffset": {"sec": "2"}, "monitoringType": 2.7})", 0, 2},
	    {R"({"monitoringType": 18446744073709551615})", 0, INT_MAX},
	    {R"({"monitoringType": -9223372036854775807})", 0, INT_MIN},
	    {R"({"syncOffset": 5, "monitoringType": "1"})", 0, 0},
	    {"{}", 0, 0},
	};
	for (const Case &c : cases) {
		const json out = Convert(Root(json::array({json::parse(c.source)})));
		EXPECT_EQ(out["sources"][0]["sync"], c.sync) << c.source;
		EXPECT_EQ(out["sources"][0]["monitoring_type"], c.monitoring) << c.source;
	}
}

TEST(ConvertSLCollection, ReadsWhatTheFileLacksAsEmpty)
{
	const json root = json::parse(R"({
	  "nodeType": "RootNode",
	  "sources": {"items": [7, {"type": "screen_capture", "settings": {"capture_source_list": "monitor"}},
	                        {"filters": {"items": [3, {"type": 4}]}, "settings": [1]}]},
	  "scenes": {"items": [{"name": "Live", "sceneItems": {"items": [
	    {"sourceId": ""}, 5, {"sourceId": "gone", "crop": "all"}]}}]},
	  "transitions": {"transitions": [{"id": "a"}, 9], "defaultTransitionId": ""}
	})");
	const json out = Convert(root, "");
	EXPECT_EQ(out.size(), 6u);
	// An empty name argument is replaced by this fixed title.
	EXPECT_EQ(out["name"], "Streamlabs Import");
	// Entries of the wrong type are converted like empty objects and not dropped: three source
	// items, one of them the number 7, and one scene make four.
	ASSERT_EQ(out["sources"].size(), 4u);
	for (const json &source : {out["sources"][0], out["sources"][1], out["sources"][2]})
		EXPECT_EQ(source.size(), 10u);
	EXPECT_EQ(out["sources"][3].size(), 8u);
	// The three sources have no name, so they start out as equal empty strings and are numbered
	// like any other repeated name.
	EXPECT_EQ(Names(out), (std::vector<std::string>{"", "(1)", "(2)", "Live"}));
	EXPECT_EQ(out["sources"][1]["id"], "monitor_capture");
	EXPECT_EQ(out["sources"][1]["settings"]["monitor"], "");
	EXPECT_EQ(out["sources"][2]["settings"], json::object());
	// The bare 3 becomes a filter with an empty id and a null type. A type that is present is
	// copied as it is, even the number 4.
	EXPECT_EQ(out["sources"][2]["filters"], json::parse(R"([{"id": "", "type": null}, {"id": "", "type": 4}])"));

	// An item without a source id shows nothing, not the sources that lack an id.
	const json &items = out["sources"][3]["settings"]["items"];
	ASSERT_EQ(items.size(), 3u);
	// The three items have an empty id, no object at all, and an id that no source has; each gives
	// an empty name. A crop that is not an object leaves crop_top null, just as an absent one
	// does.
	for (const json &item : items) {
		EXPECT_EQ(item["name"], "");
		EXPECT_EQ(item.size(), 10u);
		EXPECT_TRUE(item["crop_top"].is_null());
	}
	// Items that show nothing are counted as well.
	EXPECT_EQ(out["sources"][3]["settings"]["id_counter"], 3);
	EXPECT_EQ(out["current_scene"], "Live");

	// An empty default id names no transition, even one without an id.
	EXPECT_EQ(out["current_transition"], "");
	EXPECT_EQ(out["transitions"], json::parse(R"([{"id": null, "settings": null, "name": "", "duration": 0},
		                  {"id": null, "settings": null, "name": "", "duration": 0}])"));

	// An array as the root has none of the members looked up by name, so it converts like an empty
	// object.
	EXPECT_EQ(Convert(json::array({1, 2})), Convert(json::object()));
}

// Per source and item the conversion looks names and ids up in hash maps: a collection of
// thousands of sources of one name, each shown in a scene, converts in time linear in its size.
// Ten times the sources must take well under the hundred times a quadratic lookup would take; each
// size's best of a few runs is compared, so a busy machine slows both alike.
TEST(ConvertSLCollection, ScalesToLargeCollections)
{
	// One name for all sources, and for the scene too, makes the search for a free number as long
	// as it can get. The ids differ, so each item still finds its own source.
	const auto collection = [](int count) {
		json sources = json::array(), items = json::array();
		for (int i = 0; i < count; i++) {
			sources.push_back({{"id", "s" + std::to_string(i)}, {"name", "Same"}});
			items.push_back({{"sourceId", "s" + std::to_string(i)}});
		}
		json scenes = json::array({{{"id", "scene"}, {"name", "Same"}, {"sceneItems", {{"items", items}}}}});
		return Root(sources, scenes);
	};
	// Keeps the shortest run, the one least disturbed by other work. The input is built before the
	// clock starts, and out holds the result of the last run.
	const auto bestOf = [](int runs, const json &root, json &out) {
		auto best = std::chrono::steady_clock::duration::max();
		for (int i = 0; i < runs; i++) {
			const auto start = std::chrono::steady_clock::now();
			out = Convert(root);
			best = std::min(best, std::chrono::steady_clock::now() - start);
		}
		return best;
	};
	constexpr int kCount = 10000;
	json out;
	const auto small = bestOf(5, collection(kCount / 10), out);
	// Runs second and overwrites out, so the checks below see the large collection.
	const auto large = bestOf(3, collection(kCount), out);
	// Linear work gives a ratio near 10 and quadratic work one near 100; 40 leaves room for noise
	// and still fails the latter.
	EXPECT_LT(large, small * 40) << "10x the sources took " << double(large.count()) / double(small.count())
				     << "x the time";
	ASSERT_EQ(out["sources"].size(), size_t(kCount + 1));
	// The first source keeps the plain name, so the source at index i gets number i: Same(9999)
	// for the last one. The scene follows at index 10000 as Same(10000), and scene items carry the
	// new names of their sources.
	EXPECT_EQ(out["sources"][kCount - 1]["name"], "Same(" + std::to_string(kCount - 1) + ")");
	EXPECT_EQ(out["sources"][kCount]["name"], "Same(" + std::to_string(kCount) + ")");
	EXPECT_EQ(out["sources"][kCount]["settings"]["items"][kCount - 1]["name"],
		  "Same(" + std::to_string(kCount - 1) + ")");
}
