/*
 * Pins the behaviour of the vyn_data C interface, mostly by comparing the JSON text an object
 * writes with an exact expected string and then reading single values by key. Objects are held
 * through Data, which gives back one reference when its scope ends, while arrays and items are
 * released by hand. Text goes in through roundTrip or the parse call, and nested builds input of a
 * chosen depth. The file tests run on a temporary home and compare the main, backup and temporary
 * files after good, damaged and failed saves.
 */
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Owns one reference of a data object for the length of a test.
struct Data {
	// Takes over the reference it is given without adding one, so the result of a create, parse or
	// get call can be passed straight in. A null from a failed parse may be held too, as releasing
	// null does nothing.
	explicit Data(vyn_data_t *d = vyn_data_create()) : ptr(d) {}
	~Data() { vyn_data_release(ptr); }
	// A copy would release the same reference a second time.
	Data(const Data &) = delete;
	Data &operator=(const Data &) = delete;
	// Lends the pointer to the C calls; no reference is added, so it must not outlive this wrapper
	// unless vyn_data_addref is called.
	operator vyn_data_t *() const { return ptr; }
	// Copies the text, so the result stays usable after the object changes. The pointer must not
	// be null: vyn_data_get_json then gives null, from which no std::string can be built.
	std::string json() const { return vyn_data_get_json(ptr); }
	vyn_data_t *ptr;
};

std::string roundTrip(const char *text)
{
	Data d(vyn_data_create_from_json(text));
	// Turns a null result into a marker text, so refused input can sit in the same table as good
	// input.
	if (!d.ptr)
		return "<parse error>";
	return d.json();
}

} // namespace

TEST(DataTest, JsonRoundTripKeepsOrderAndNumberForm)
{
	struct Case {
		const char *in;
		const char *out;
	};
	// Whole numbers keep their form up to the signed 64-bit limits. 18446744073709551615 is beyond
	// them and is read as a double, whose nearest value is 18446744073709551616, hence the written
	// ".0". A double such as 2.0 keeps its ".0" so that it reads back as a double.
	const Case cases[] = {
	    {R"({"z":1,"a":2,"m":{"y":true,"b":null}})", R"({"z":1,"a":2,"m":{"y":true,"b":null}})"},
	    {R"({"big":9223372036854775807,"neg":-9223372036854775808})",
	     R"({"big":9223372036854775807,"neg":-9223372036854775808})"},
	    {R"({"d":0.1,"w":2.0,"e":1e300,"n":-0.0})", R"({"d":0.1,"w":2.0,"e":1e+300,"n":-0.0})"},
	    {R"({"s":"q\"uote\\ \n\t\u0001 é 日本"})", R"({"s":"q\"uote\\ \n\t\u0001 é 日本"})"},
	    {R"({"list":[{"a":1},2,"x",[3]],"empty":{},"none":[]})",
	     R"({"list":[{"a":1},2,"x",[3]],"empty":{},"none":[]})"},
	    {R"( { "spaced" : [ 1 , 2 ] } )", R"({"spaced":[1,2]})"},
	    {"[1,2]", "<parse error>"},
	    {"\"text\"", "<parse error>"},
	    {R"({"a":)", "<parse error>"},
	    {"", "<parse error>"},
	    {R"({"a":1} {"b":2})", "<parse error>"},
	    {R"({"a":1} x)", "<parse error>"},
	    {R"({"u":18446744073709551615})", R"({"u":18446744073709551616.0})"},
	    // A repeated key keeps its first place and takes the last value.
	    {R"({"a":1,"b":2,"a":{"c":3}})", R"({"a":{"c":3},"b":2})"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(roundTrip(c.in), c.out) << c.in;
	// Null text is a failure like unreadable text, not a crash.
	EXPECT_EQ(vyn_data_create_from_json(nullptr), nullptr);
}

TEST(DataTest, RepeatedKeysOfLargeObjectsKeepTheirFirstPlace)
{
	std::string in = "{", out = "{";
	// The input holds k0 to k39 and then k3 again. Each pair ends in a comma, since the repeated
	// pair comes after the loop and closes the object.
	for (int i = 0; i < 40; i++) {
		const std::string pair = "\"k" + std::to_string(i) + "\":" + std::to_string(i);
		in += pair + ",";
		// The late value is expected at index 3, where k3 first stood, and nothing follows k39 but
		// the closing brace.
		out += (i == 3 ? std::string("\"k3\":\"last\"") : pair) + (i < 39 ? "," : "}");
	}
	in += "\"k3\":\"last\"}";
	EXPECT_EQ(roundTrip(in.c_str()), out);
}

// Keys of one length that agree at their first, middle and last places share their look-up
// hash: they must still be told apart, and removing one must leave the other findable.
TEST(DataTest, KeysSharingALookUpHashStayApart)
{
	Data d;
	// All three have five characters with 'a' first, 'b' in the middle and 'd' last; only the
	// second character differs.
	const char *keys[] = {"axbcd", "aybcd", "azbcd"};
	for (int i = 0; i < 3; i++)
		vyn_data_set_int(d, keys[i], i + 1);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(vyn_data_get_int(d, keys[i]), i + 1) << keys[i];

	// Takes out the second key set, so that finding "azbcd" afterwards shows the look-up survives
	// a gap among keys of equal hash.
	vyn_data_erase(d, "aybcd");
	EXPECT_FALSE(vyn_data_has_user_value(d, "aybcd"));
	EXPECT_EQ(vyn_data_get_int(d, "azbcd"), 3);
	// An erased key that is set again goes to the end, while overwriting "axbcd" leaves it in
	// place: the order becomes axbcd, azbcd, aybcd.
	vyn_data_set_int(d, "aybcd", 7);
	vyn_data_set_int(d, "axbcd", 9);
	EXPECT_EQ(d.json(), R"({"axbcd":9,"azbcd":3,"aybcd":7})");

	// The parser has to tell such keys apart as well: the second "axbcd" must replace the first
	// one's value and not touch "aybcd".
	Data parsed(vyn_data_create_from_json(R"({"axbcd":1,"aybcd":2,"axbcd":3})"));
	ASSERT_NE(parsed.ptr, nullptr);
	EXPECT_EQ(parsed.json(), R"({"axbcd":3,"aybcd":2})");
}

// A long array is freed on the destroy thread: what else holds one of its objects keeps it.
TEST(DataTest, ObjectsOfAFreedLongArrayHeldElsewhereLiveOn)
{
	// Builds 1000 objects; number 500 reads {"name":"source 500","settings":{"w":500}}.
	std::string text = R"({"sources":[)";
	for (int i = 0; i < 1000; i++)
		text += (i ? "," : "") + std::string(R"({"name":"source )") + std::to_string(i) +
			R"(","settings":{"w":)" + std::to_string(i) + "}}";
	text += "]}";
	Data root(vyn_data_create_from_json(text.c_str()));
	ASSERT_NE(root.ptr, nullptr);
	vyn_data_array_t *sources = vyn_data_get_array(root, "sources");
	ASSERT_EQ(vyn_data_array_count(sources), 1000u);
	// Both wrappers own references of their own, one to an item and one to an object inside it, so
	// each has to outlast the array.
	Data kept(vyn_data_array_item(sources, 500));
	Data keptSettings(vyn_data_get_obj(kept, "settings"));
	// The array goes only when both holders let go: this reference and the one under the key in
	// root.
	vyn_data_array_release(sources);
	vyn_data_erase(root, "sources");
	// Without this wait the checks below could pass merely because the freeing had not run yet.
	vyn_wait_for_destroy_queue();

	EXPECT_STREQ(vyn_data_get_string(kept, "name"), "source 500");
	EXPECT_EQ(vyn_data_get_int(keptSettings, "w"), 500);
	EXPECT_EQ(root.json(), "{}");
}

TEST(DataTest, SettersKeepPlaceTypesReadBackAndNonFiniteBecomesNull)
{
	Data d;
	vyn_data_set_string(d, "name", "Scene");
	vyn_data_set_int(d, "id", 7);
	vyn_data_set_double(d, "ratio", 1.5);
	vyn_data_set_double(d, "whole", 3.0);
	vyn_data_set_bool(d, "on", true);
	// JSON has no form for infinity, so the text must hold null in its place.
	vyn_data_set_double(d, "bad", std::numeric_limits<double>::infinity());
	// Setting an existing key replaces the value where it stands, so "name" is still written
	// first.
	vyn_data_set_string(d, "name", "Renamed");
	// A null text is stored as an empty one, and the key exists.
	vyn_data_set_string(d, "nul", nullptr);
	EXPECT_EQ(d.json(), R"({"name":"Renamed","id":7,"ratio":1.5,"whole":3.0,"on":true,"bad":null,"nul":""})");

	// Reads from a parsed copy, so the checks also show that the types survive the text: "whole"
	// was written as 3.0 and comes back as a double.
	Data back(vyn_data_create_from_json(d.json().c_str()));
	EXPECT_STREQ(vyn_data_get_string(back, "name"), "Renamed");
	EXPECT_EQ(vyn_data_get_int(back, "id"), 7);
	EXPECT_EQ(vyn_data_get_double(back, "whole"), 3.0);
	EXPECT_EQ(vyn_data_get_double(back, "id"), 7.0);        // int read as double converts
	EXPECT_EQ(vyn_data_get_int(back, "ratio"), 1);          // double read as int truncates
	EXPECT_STREQ(vyn_data_get_string(back, "missing"), ""); // never null
	EXPECT_EQ(vyn_data_get_obj(back, "missing"), nullptr);
	EXPECT_EQ(vyn_data_get_array(back, "missing"), nullptr);
	EXPECT_TRUE(vyn_data_has_user_value(back, "bad")); // null is a value

	// A text stays valid while other keys are added.
	const char *kept = vyn_data_get_string(back, "name");
	// A hundred more keys make the object grow, which would expose a text that moves along with
	// its storage.
	for (int i = 0; i < 100; i++)
		vyn_data_set_int(back, ("k" + std::to_string(i)).c_str(), i);
	EXPECT_STREQ(kept, "Renamed");
}

// Each key can carry a user value, a default and an autoselect value. Plain getters use the user
// value, then the default; the JSON text holds user values alone.
TEST(DataTest, DefaultsAndAutoselectStayApartFromUserValues)
{
	Data d;
	vyn_data_set_default_string(d, "type", "rtmp_common");
	vyn_data_set_default_int(d, "transition_duration", 300);
	vyn_data_set_default_bool(d, "show_in_multiview", true);
	vyn_data_set_autoselect_int(d, "rate", 60);
	EXPECT_EQ(d.json(), "{}");
	EXPECT_STREQ(vyn_data_get_string(d, "type"), "rtmp_common");
	EXPECT_TRUE(vyn_data_get_bool(d, "show_in_multiview"));
	EXPECT_FALSE(vyn_data_has_user_value(d, "type"));
	// Autoselect values do not feed the plain getters: with no user value and no default, "rate"
	// reads as 0.
	EXPECT_EQ(vyn_data_get_int(d, "rate"), 0);
	EXPECT_TRUE(vyn_data_has_autoselect_value(d, "rate"));
	EXPECT_EQ(vyn_data_get_autoselect_int(d, "rate"), 60);

	// The duration is set before the type, yet the text lists the type first: a key's place dates
	// from when its default was set.
	vyn_data_set_int(d, "transition_duration", 500);
	vyn_data_set_string(d, "type", "rtmp_custom");
	EXPECT_EQ(d.json(), R"({"type":"rtmp_custom","transition_duration":500})");
	EXPECT_EQ(vyn_data_get_int(d, "transition_duration"), 500);

	// The defaults come back as a separate object in which they are ordinary values, so they show
	// up in its text.
	Data defaults(vyn_data_get_defaults(d));
	EXPECT_EQ(defaults.json(), R"({"type":"rtmp_common","transition_duration":300,"show_in_multiview":true})");

	// Clearing drops the user values only: the duration falls back from 500 to its default of 300,
	// and the autoselect value stays.
	vyn_data_clear(d);
	EXPECT_EQ(d.json(), "{}");
	EXPECT_EQ(vyn_data_get_int(d, "transition_duration"), 300);
	EXPECT_EQ(vyn_data_get_autoselect_int(d, "rate"), 60);

	vyn_data_set_int(d, "x", 1);
	vyn_data_set_int(d, "y", 2);
	vyn_data_erase(d, "x");
	EXPECT_EQ(d.json(), R"({"y":2})");
}

TEST(DataTest, NestedObjectsAreLiveAndShared)
{
	Data parent(vyn_data_create_from_json(R"({"settings":{"a":1},"items":[{"n":1}]})"));
	// This is the object inside parent, not a copy, so the key set on it next appears in parent's
	// text.
	Data settings(vyn_data_get_obj(parent, "settings"));
	vyn_data_set_int(settings, "b", 2);
	vyn_data_array_t *items = vyn_data_get_array(parent, "items");
	Data extra;
	vyn_data_set_int(extra, "n", 2);
	// Returns the index of the new item: one item was there, so the second gets 1. Index 2 is then
	// just past the end and gives null.
	EXPECT_EQ(vyn_data_array_push_back(items, extra), 1u);
	EXPECT_EQ(vyn_data_array_count(items), 2u);
	EXPECT_EQ(vyn_data_array_item(items, 2), nullptr);
	vyn_data_array_release(items);
	EXPECT_EQ(parent.json(), R"({"settings":{"a":1,"b":2},"items":[{"n":1},{"n":2}]})");

	// set_obj stores a reference; null removes the key.
	Data shared;
	vyn_data_set_obj(parent, "shared", shared);
	// Set after the object was stored, to show that parent sees later changes.
	vyn_data_set_int(shared, "late", 1);
	EXPECT_NE(parent.json().find(R"("shared":{"late":1})"), std::string::npos);
	vyn_data_set_obj(parent, "shared", nullptr);
	EXPECT_FALSE(vyn_data_has_user_value(parent, "shared"));
}

TEST(DataTest, ApplyReplacesTopLevelValuesWithoutAliasing)
{
	// "nested" exists on both sides. The source's object replaces it whole, so "a" and "b" vanish
	// rather than merge with "c".
	Data target(vyn_data_create_from_json(R"({"keep":1,"nested":{"a":1,"b":2}})"));
	Data source(vyn_data_create_from_json(R"({"nested":{"c":3},"new":"x"})"));
	// Applying copies user values only, so this key must not turn up in the target.
	vyn_data_set_default_int(source, "default_only", 9);
	vyn_data_apply(target, source);
	EXPECT_EQ(target.json(), R"({"keep":1,"nested":{"c":3},"new":"x"})");

	// Changing the applied object must leave the source alone, which would fail if both held the
	// same one.
	Data nested(vyn_data_get_obj(target, "nested"));
	vyn_data_set_int(nested, "d", 4);
	EXPECT_EQ(source.json(), R"({"nested":{"c":3},"new":"x"})");
}

TEST(DataTest, LastJsonIsTheSnapshotText)
{
	// There is no last text until vyn_data_get_json runs. Neither the later change to 2 nor the
	// pretty writer replaces it, so it still shows 1.
	Data d;
	EXPECT_EQ(vyn_data_get_last_json(d), nullptr);
	vyn_data_set_int(d, "a", 1);
	vyn_data_get_json(d);
	vyn_data_set_int(d, "a", 2);
	vyn_data_get_json_pretty(d);
	EXPECT_STREQ(vyn_data_get_last_json(d), R"({"a":1})");
}

// Long arrays are written in runs side by side: the text is the same as item after item, at
// either side of the length where that starts, for arrays inside long arrays too.
TEST(DataTest, LongArraysAreWrittenInItemOrder)
{
	// Both expected texts are put together by hand, item by item, so they do not depend on the
	// writer under test.
	for (int count : {255, 256, 257, 1000, 3001}) {
		std::string compact = R"({"outer":[{"list":[)",
			    pretty = "{\n    \"outer\": [\n        {\n            \"list\": [";
		for (int i = 0; i < count; i++) {
			const std::string n = std::to_string(i);
			// Every 500th item holds a long array of its own.
			std::string inner, innerPretty;
			// With i at 500 the inner array holds 500 to 799. Its 300 items make it longer than
			// the 255 to 257 tried for the outer list, so it is a long array too.
			if (i % 500 == 0) {
				inner = R"(,"deep":[)";
				innerPretty = ",\n                    \"deep\": [";
				for (int j = 0; j < 300; j++) {
					inner += (j ? "," : "") + std::to_string(i + j);
					innerPretty += std::string(j ? "," : "") + "\n                        " +
						       std::to_string(i + j);
				}
				inner += "]";
				innerPretty += "\n                    ]";
			}
			compact +=
			    (i ? "," : "") + std::string(R"({"i":)") + n + R"(,"s":"item )" + n + "\"" + inner + "}";
			// Items stand at 16 blanks, their keys at 20 and the numbers of an inner array at 24,
			// four for each container around them.
			pretty += std::string(i ? "," : "") + "\n                {\n                    \"i\": " + n +
				  ",\n                    \"s\": \"item " + n + "\"" + innerPretty +
				  "\n                }";
		}
		compact += "]}]}";
		// Closes the list at 12 blanks, its object at 8, "outer" at 4 and the root at none.
		pretty += "\n            ]\n        }\n    ]\n}";

		Data d(vyn_data_create_from_json(compact.c_str()));
		ASSERT_NE(d.ptr, nullptr) << count;
		EXPECT_EQ(d.json(), compact) << count;
		EXPECT_EQ(std::string(vyn_data_get_json_pretty(d)), pretty) << count;
	}
}

TEST(DataTest, PrettyJsonIndentsByFourBlanks)
{
	// Empty containers stay on one line as {} or [], and no line break follows the last brace.
	Data d(vyn_data_create_from_json(R"({"a":1,"b":{"c":[1,{}]},"e":[]})"));
	EXPECT_STREQ(vyn_data_get_json_pretty(d), "{\n"
						  "    \"a\": 1,\n"
						  "    \"b\": {\n"
						  "        \"c\": [\n"
						  "            1,\n"
						  "            {}\n"
						  "        ]\n"
						  "    },\n"
						  "    \"e\": []\n"
						  "}");
}

TEST(DataTest, CyclesAreRefused)
{
	// Has to exist before the first refused call, whose warning is looked for at the end.
	LogCapture log;
	Data a;
	Data b;
	vyn_data_set_obj(a, "b", b);
	// This would close the loop a, b, a, and the next call would put a into itself. Both are
	// dropped, leaving b empty.
	vyn_data_set_obj(b, "a", a);
	vyn_data_set_obj(a, "self", a);
	EXPECT_EQ(a.json(), R"({"b":{}})");
	// Deeper down, with the inner object held by its container alone.
	Data c;
	vyn_data_set_obj(b, "c", c);
	vyn_data_t *inner = vyn_data_get_obj(b, "c");
	// Closes a longer loop, a to b to c to a, so the check must follow more than one step.
	vyn_data_set_obj(inner, "a", a);
	vyn_data_release(inner);
	EXPECT_EQ(a.json(), R"({"b":{"c":{}}})");
	vyn_data_array_t *arr = vyn_data_array_create();
	Data holder;
	vyn_data_set_array(holder, "arr", arr);
	// The holder already contains the array, so adding it would form a loop through an array; the
	// count stays 0.
	vyn_data_array_push_back(arr, holder);
	EXPECT_EQ(vyn_data_array_count(arr), 0u);
	vyn_data_array_release(arr);
	EXPECT_TRUE(log.contains("[standin] vyn_data: refused", LOG_WARNING));
}

namespace {

// An object text whose containers nest exactly levels deep.
std::string nested(int levels, const char *open, const char *close)
{
	std::string text = "{\"a\":";
	// Starts at 1 because the outer object is the first level: three levels with "{\"b\":" give
	// {"a":{"b":{"b":1}}}.
	for (int i = 1; i < levels; ++i)
		text += open;
	text += "1";
	for (int i = 1; i < levels; ++i)
		text += close;
	return text + "}";
}

} // namespace

TEST(DataTest, DeepNestingIsAParseFailureNotACrash)
{
	struct Case {
		const char *label;
		std::string text;
		bool reads;
	};
	// 512 is the deepest text accepted and 513 the first refused. The last case puts 20,000
	// brackets, an escaped quote and a brace inside one string, so a depth count that ignores
	// strings or takes the escaped quote for the end would go wrong.
	const std::vector<Case> cases = {
	    {"512 levels of objects", nested(512, "{\"b\":", "}"), true},
	    {"513 levels of objects", nested(513, "{\"b\":", "}"), false},
	    {"20,000 levels of objects", nested(20000, "{\"b\":", "}"), false},
	    {"20,000 levels of arrays", nested(20000, "[", "]"), false},
	    {"brackets in strings do not count", "{\"a\":\"" + std::string(20000, '[') + "\\\"{\"}", true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.label);
		// A fresh capture for each case, so a warning from an earlier refusal cannot count for
		// this one.
		LogCapture log;
		Data d(vyn_data_create_from_json(c.text.c_str()));
		EXPECT_EQ(d.ptr != nullptr, c.reads);
		// The warning must come with a refusal and must be absent when the text is read.
		EXPECT_EQ(log.contains("nested deeper than 512 levels refused", LOG_WARNING), !c.reads);
	}
}

TEST(DataTest, DeepChainsBuiltInCodeAreWrittenWithABound)
{
	// A chain deeper than any file can hold ends in null rather than off the stack.
	Data top;
	vyn_data_t *at = top;
	// The loop releases the object it leaves in each round, so the first one needs a reference
	// besides the one top owns.
	vyn_data_addref(at);
	for (int i = 0; i < 600; ++i) {
		vyn_data_t *child = vyn_data_create();
		vyn_data_set_obj(at, "c", child);
		// The parent now holds child, and the loop keeps its own reference to child through at.
		// After 600 rounds the chain is 601 objects deep, beyond the 512 limit.
		vyn_data_release(at);
		at = child;
	}
	vyn_data_release(at);
	LogCapture log;
	const std::string text = top.json();
	EXPECT_TRUE(log.contains("nested deeper than 512 levels written as null"));
	// The shortened text has to stay within the depth the parser accepts.
	Data back(vyn_data_create_from_json(text.c_str()));
	EXPECT_NE(back.ptr, nullptr);
}

TEST(DataTest, FrameRateItems)
{
	Data d;
	// Setting null on an absent key creates nothing, so there is no item to find.
	vyn_data_set_obj(d, "fps", nullptr);
	EXPECT_EQ(vyn_data_item_byname(d, "fps"), nullptr);
	// An item handle needs an existing key; the value 0 is only there to be replaced.
	vyn_data_set_int(d, "fps", 0);
	vyn_data_item_t *item = vyn_data_item_byname(d, "fps");
	ASSERT_NE(item, nullptr);

	media_frames_per_second fps{0, 0};
	const char *option = "unset";
	// A plain number is not a frame rate: the call fails and still overwrites option with null.
	EXPECT_FALSE(vyn_data_item_get_frames_per_second(item, &fps, &option));
	EXPECT_EQ(option, nullptr);

	// Writing through the handle turns the number into an object under the same key.
	vyn_data_item_set_frames_per_second(item, {30000, 1001}, nullptr);
	EXPECT_EQ(d.json(), R"({"fps":{"numerator":30000,"denominator":1001}})");
	EXPECT_TRUE(vyn_data_item_get_frames_per_second(item, &fps, &option));
	EXPECT_EQ(fps.numerator, 30000u);
	EXPECT_EQ(fps.denominator, 1001u);
	EXPECT_EQ(option, nullptr);

	// An option replaces the numerator and denominator. The getter then returns false, as there is
	// no rate, but hands out the option text.
	vyn_data_item_set_frames_per_second(item, {}, "match");
	EXPECT_FALSE(vyn_data_item_get_frames_per_second(item, &fps, &option));
	EXPECT_STREQ(option, "match");

	// The autoselect rate lives beside the user value, so the text below still shows the option.
	// The option argument may be null when reading.
	vyn_data_item_set_autoselect_frames_per_second(item, {60, 1}, nullptr);
	EXPECT_TRUE(vyn_data_item_get_autoselect_frames_per_second(item, &fps, nullptr));
	EXPECT_EQ(fps.numerator, 60u);
	EXPECT_EQ(d.json(), R"({"fps":{"option":"match"}})");

	// Takes the address of the handle and sets it to null, which makes the second release below do
	// nothing.
	vyn_data_item_release(&item);
	EXPECT_EQ(item, nullptr);
	vyn_data_item_release(&item);
}

TEST(DataTest, NullHandlesAreHarmless)
{
	// Reads on a null handle give 0, an empty text or null, writes do nothing, and saving reports
	// failure.
	vyn_data_release(nullptr);
	vyn_data_addref(nullptr);
	vyn_data_set_int(nullptr, "a", 1);
	EXPECT_EQ(vyn_data_get_int(nullptr, "a"), 0);
	EXPECT_STREQ(vyn_data_get_string(nullptr, "a"), "");
	EXPECT_EQ(vyn_data_get_json(nullptr), nullptr);
	EXPECT_FALSE(vyn_data_save_json_safe(nullptr, "/tmp/x", "tmp", "bak"));
	EXPECT_EQ(vyn_data_array_count(nullptr), 0u);
	EXPECT_EQ(vyn_data_array_item(nullptr, 0), nullptr);
	vyn_data_array_release(nullptr);
	vyn_data_apply(nullptr, nullptr);
	// Here the address itself is null, unlike the release of an already cleared handle in the test
	// above.
	vyn_data_item_release(nullptr);
	EXPECT_FALSE(vyn_data_item_get_frames_per_second(nullptr, nullptr, nullptr));
}

class DataFileTest : public TempRootTest {
protected:
	void TearDown() override { standin_reset(); }
	std::string path(const char *name) const { return (root.home() + "/" + name).toStdString(); }
	static std::string read(const std::string &p)
	{
		return TempRoot::readFile(QString::fromStdString(p)).toStdString();
	}
};

TEST_F(DataFileTest, SafeSaveKeepsBackupAndSafeReadFallsBack)
{
	const std::string file = path("scenes.json");
	Data first(vyn_data_create_from_json(R"({"name":"first"})"));
	// The first save has no older file to keep, so no backup appears.
	ASSERT_TRUE(vyn_data_save_json_safe(first, file.c_str(), "tmp", "bak"));
	EXPECT_EQ(read(file), R"({"name":"first"})");
	EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".bak")));

	Data second(vyn_data_create_from_json(R"({"name":"second"})"));
	// The second save turns the previous file into the backup and leaves no temporary file behind.
	ASSERT_TRUE(vyn_data_save_json_safe(second, file.c_str(), "tmp", "bak"));
	EXPECT_EQ(read(file), R"({"name":"second"})");
	EXPECT_EQ(read(file + ".bak"), R"({"name":"first"})");
	EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".tmp")));

	// A damaged main file: the backup is read and a warning logged.
	TempRoot::writeFile(QString::fromStdString(file), "{\"name\":");
	// The plain read has no fallback: a damaged file gives null although a good backup exists.
	EXPECT_EQ(vyn_data_create_from_json_file(file.c_str()), nullptr);
	// Begins after the plain read, so the warning found below comes from the safe one.
	LogCapture log;
	Data back(vyn_data_create_from_json_file_safe(file.c_str(), "bak"));
	ASSERT_NE(back.ptr, nullptr);
	EXPECT_STREQ(vyn_data_get_string(back, "name"), "first");
	EXPECT_TRUE(log.contains("[standin] Failed to read", LOG_WARNING));

	// A missing main file falls back too; nothing readable gives null.
	QFile::remove(QString::fromStdString(file));
	Data fromBackup(vyn_data_create_from_json_file_safe(file.c_str(), "bak"));
	EXPECT_NE(fromBackup.ptr, nullptr);
	QFile::remove(QString::fromStdString(file + ".bak"));
	EXPECT_EQ(vyn_data_create_from_json_file_safe(file.c_str(), "bak"), nullptr);
}

TEST_F(DataFileTest, DeeplyNestedFileFallsBackToTheBackup)
{
	const std::string file = path("service.json");
	Data d(vyn_data_create_from_json(R"({"type":"rtmp_custom"})"));
	ASSERT_TRUE(vyn_data_save_json_safe(d, file.c_str(), "tmp", "bak"));
	// The second save is what creates the backup; the first only makes the main file.
	ASSERT_TRUE(vyn_data_save_json_safe(d, file.c_str(), "tmp", "bak"));
	ASSERT_TRUE(TempRoot::writeFile(QString::fromStdString(file),
					QByteArray::fromStdString(nested(20000, "{\"b\":", "}"))));

	Data back(vyn_data_create_from_json_file_safe(file.c_str(), "bak"));
	ASSERT_NE(back.ptr, nullptr);
	EXPECT_STREQ(vyn_data_get_string(back, "type"), "rtmp_custom");
}

TEST_F(DataFileTest, FailedSaveChangesNothing)
{
	const std::string file = path("service.json");
	Data d(vyn_data_create_from_json(R"({"type":"rtmp_common"})"));
	ASSERT_TRUE(vyn_data_save_json_safe(d, file.c_str(), "tmp", "bak"));
	// Saved twice so that both the main file and the backup exist and can be checked for change.
	ASSERT_TRUE(vyn_data_save_json_safe(d, file.c_str(), "tmp", "bak"));

	Data changed(vyn_data_create_from_json(R"({"type":"rtmp_custom"})"));
	standin_fail_writes_under(root.home().toStdString().c_str());
	EXPECT_FALSE(vyn_data_save_json_safe(changed, file.c_str(), "tmp", "bak"));
	standin_clear_write_failures();

	// A folder in the way of the target: the real write fails.
	const std::string blocked = path("blocked");
	// The folder takes the very name the temporary file would get, so that file cannot be written.
	QDir().mkpath(QString::fromStdString(blocked + ".tmp"));
	EXPECT_FALSE(vyn_data_save_json_safe(changed, blocked.c_str(), "tmp", "bak"));

	// After both failures the old text is still in the main file and the backup, and neither a
	// temporary file nor the blocked target has appeared.
	EXPECT_EQ(read(file), R"({"type":"rtmp_common"})");
	EXPECT_EQ(read(file + ".bak"), R"({"type":"rtmp_common"})");
	EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".tmp")));
	EXPECT_FALSE(QFile::exists(QString::fromStdString(blocked)));
}

TEST_F(DataFileTest, PrettySaveAndPlainFileRead)
{
	const std::string file = path("export.json");
	Data d(vyn_data_create_from_json(R"({"a":[1]})"));
	// A null backup extension is accepted.
	ASSERT_TRUE(vyn_data_save_json_pretty_safe(d, file.c_str(), "tmp", nullptr));
	EXPECT_EQ(read(file), "{\n    \"a\": [\n        1\n    ]\n}");
	Data back(vyn_data_create_from_json_file(file.c_str()));
	EXPECT_EQ(back.json(), R"({"a":[1]})");
	EXPECT_EQ(vyn_data_create_from_json_file(path("missing.json").c_str()), nullptr);
}
