/*
 * Tests the two passes that finish an imported collection, both of which change the JSON in place.
 * TranslateSourceIdsForPlatform replaces Windows and Linux source ids with their macOS
 * counterparts and brings any input into the shape of an object with a "sources" array.
 * ResolveRelativePaths walks the values and turns "./" strings into absolute paths, with
 * ResolvePathInDirectory deciding for a single string whether the result may be used. Most tests
 * are tables of input and expected JSON, compared as parsed values, so key order and spacing do
 * not matter.
 */
#include "importers/import-passes.hpp"

#include <standin-control.h>

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;

namespace {

// The id pass asks the engine for versioned ids, so engine state is reset on both sides of each
// test and cannot carry over into the next.
struct PassTest : ::testing::Test {
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }
};

// Takes a copy and returns it, so that the in-place pass can be used inside an expectation and the
// input stays intact.
json Translated(json collection)
{
	TranslateSourceIdsForPlatform(collection);
	return collection;
}

// parse() throws on malformed text, so a typing mistake in a table row fails the test instead of
// being compared as a value.
json OneSource(const char *source)
{
	return json{{"sources", json::array({json::parse(source)})}};
}

} // namespace

TEST_F(PassTest, EachRowOfTheTableRewritesIdVersionAndSettings)
{
	// A matching row replaces the id, sets "versioned_id" where the engine knows one, and in most
	// cases empties the settings, since a device or window id from another platform names nothing
	// here. For example, wasapi_input_capture loses its device_id but keeps its volume, which lies
	// outside the settings. The text source and xshm_input keep their settings. Sources that match
	// no row still get an empty settings object if theirs is missing or is not an object.
	struct Case {
		const char *in;
		const char *out;
	} cases[] = {
	    // Windows
	    {R"({"id":"text_gdiplus","name":"T","settings":{"text":"Hi"}})",
	     R"({"id":"text_ft2_source","versioned_id":"text_ft2_source_v2","name":"T","settings":{"text":"Hi"}})"},
	    // The engine has no versioned id for this one: what was there stays, absent or not.
	    {R"({"id":"game_capture","settings":{"window":"x"}})", R"({"id":"syphon-input","settings":{}})"},
	    {R"({"id":"game_capture","versioned_id":"game_capture","settings":{}})",
	     R"({"id":"syphon-input","versioned_id":"game_capture","settings":{}})"},
	    {R"({"id":"wasapi_input_capture","settings":{"device_id":"{a}"},"volume":0.25})",
	     R"({"id":"coreaudio_input_capture","versioned_id":"coreaudio_input_capture","settings":{},"volume":0.25})"},
	    {R"({"id":"wasapi_output_capture","settings":{"device_id":"d"}})",
	     R"({"id":"coreaudio_output_capture","versioned_id":"coreaudio_output_capture","settings":{}})"},
	    {R"({"id":"dshow_input","settings":{"video_device_id":"cam"}})",
	     R"({"id":"av_capture_input","versioned_id":"av_capture_input_v2","settings":{}})"},
	    // Linux
	    {R"({"id":"pulse_input_capture","settings":{"device_id":"d"}})",
	     R"({"id":"coreaudio_input_capture","versioned_id":"coreaudio_input_capture","settings":{}})"},
	    {R"({"id":"pulse_output_capture","settings":{"device_id":"d"}})",
	     R"({"id":"coreaudio_output_capture","versioned_id":"coreaudio_output_capture","settings":{}})"},
	    {R"({"id":"jack_output_capture","settings":{"channels":2}})",
	     R"({"id":"coreaudio_output_capture","versioned_id":"coreaudio_output_capture","settings":{}})"},
	    {R"({"id":"alsa_input_capture","settings":{"device_id":"hw:1"}})",
	     R"({"id":"coreaudio_input_capture","versioned_id":"coreaudio_input_capture","settings":{}})"},
	    {R"({"id":"v4l2_input","settings":{"device_id":"/dev/video0"}})",
	     R"({"id":"av_capture_input","versioned_id":"av_capture_input_v2","settings":{}})"},
	    {R"({"id":"xcomposite_input","settings":{"capture_window":"0x1"}})",
	     R"({"id":"window_capture","versioned_id":"window_capture","settings":{}})"},
	    // Becomes a display capture, but the cursor rule is for what was one before the pass.
	    {R"({"id":"xshm_input","settings":{"screen":1,"capture_cursor":true}})",
	     R"({"id":"monitor_capture","versioned_id":"monitor_capture","settings":{"screen":1,"capture_cursor":true}})"},
	    // Matched whole and case-sensitively; everything else stays.
	    {R"({"id":"DShow_Input","settings":{"a":1}})", R"({"id":"DShow_Input","settings":{"a":1}})"},
	    {R"({"id":"dshow_input_v2","settings":{"a":1}})", R"({"id":"dshow_input_v2","settings":{"a":1}})"},
	    {R"({"id":"image_source","settings":{"file":"C:/a.png"}})",
	     R"({"id":"image_source","settings":{"file":"C:/a.png"}})"},
	    {R"({"id":"scene","name":"S"})", R"({"id":"scene","name":"S","settings":{}})"},
	    {R"({"id":5,"settings":"text"})", R"({"id":5,"settings":{}})"},
	    {R"({"name":"no id"})", R"({"name":"no id","settings":{}})"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Translated(OneSource(c.in)), OneSource(c.out)) << c.in;
}

TEST_F(PassTest, DisplayCaptureGainsShowCursorOnlyWhereItHasNone)
{
	// "show_cursor" is derived from "capture_cursor" as a boolean, so the string "yes" gives
	// false. A null counts as absent on both sides: a null show_cursor is filled in, and a null
	// capture_cursor adds nothing. A show_cursor that is already false is kept even though
	// capture_cursor is true.
	struct Case {
		const char *settings;
		const char *expected;
	} cases[] = {
	    {R"({"capture_cursor":true})", R"({"capture_cursor":true,"show_cursor":true})"},
	    {R"({"capture_cursor":false})", R"({"capture_cursor":false,"show_cursor":false})"},
	    {R"({"capture_cursor":"yes"})", R"({"capture_cursor":"yes","show_cursor":false})"},
	    {R"({"capture_cursor":true,"show_cursor":null})", R"({"capture_cursor":true,"show_cursor":true})"},
	    {R"({"capture_cursor":true,"show_cursor":false})", R"({"capture_cursor":true,"show_cursor":false})"},
	    {R"({"capture_cursor":null})", R"({"capture_cursor":null})"},
	    {R"({"monitor":2})", R"({"monitor":2})"},
	};
	for (const Case &c : cases) {
		json source = {{"id", "monitor_capture"}, {"settings", json::parse(c.settings)}};
		json expected = {{"id", "monitor_capture"}, {"settings", json::parse(c.expected)}};
		EXPECT_EQ(Translated(json{{"sources", {source}}}), json({{"sources", {expected}}})) << c.settings;
	}
}

TEST_F(PassTest, AnyValueComesOutAsAnObjectWithSourceObjects)
{
	// A root that is not an object is replaced, while an object keeps its other members and gains
	// the array. Entries that are not objects are turned into empty sources instead of being
	// removed, so [5,null,{}] still has three entries and positions do not shift.
	struct Case {
		const char *in;
		const char *out;
	} cases[] = {
	    {"null", R"({"sources":[]})"},
	    {"[1,2]", R"({"sources":[]})"},
	    {R"("text")", R"({"sources":[]})"},
	    {R"({"name":"N"})", R"({"name":"N","sources":[]})"},
	    {R"({"sources":{"id":"scene"}})", R"({"sources":[]})"},
	    {R"({"sources":[5,null,{}]})", R"({"sources":[{"settings":{}},{"settings":{}},{"settings":{}}]})"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Translated(json::parse(c.in)), json::parse(c.out)) << c.in;
}

TEST_F(PassTest, GroupsGetTheSameIdTranslationAndNothingElse)
{
	// Groups are treated more sparingly than sources. An entry whose id is in no row gains no
	// settings, as "G" shows, and the plain string stays where it is. The last entry does gain
	// empty settings, because its id was translated.
	const json in = json::parse(R"({"sources":[],"groups":[
		{"id":"group","name":"G"},
		{"id":"wasapi_input_capture","name":"W","settings":{"device_id":"d"}},
		{"id":"monitor_capture","settings":{"capture_cursor":true}},
		"not a source",
		{"id":"text_gdiplus"}]})");
	const json out = json::parse(R"({"sources":[],"groups":[
		{"id":"group","name":"G"},
		{"id":"coreaudio_input_capture","versioned_id":"coreaudio_input_capture","name":"W","settings":{}},
		{"id":"monitor_capture","settings":{"capture_cursor":true,"show_cursor":true}},
		"not a source",
		{"id":"text_ft2_source","versioned_id":"text_ft2_source_v2","settings":{}}]})");
	EXPECT_EQ(Translated(in), out);
}

TEST(ResolvePathInDirectory, ResolvesOnlyToPathsInsideTheFolder)
{
	// 602 characters in all, which is more than the function resolves, so the path comes back as
	// written.
	const std::string tooLong = "./" + std::string(600, 'a');
	// A path is resolved only if it starts with "./" and ends up below the folder; otherwise it is
	// returned unchanged. The check is made on the final path: "./x/../../b/clip.mp4" in "/a/b"
	// climbs to "/a" and comes back into "/a/b", so it is accepted. "./" and "./." lead to the
	// folder itself, which is not inside it, and with an empty folder there is nothing to resolve
	// against.
	struct Case {
		std::string path;
		std::string folder;
		std::string expected;
	} cases[] = {
	    {"./media/clip.mp4", "/a/b", "/a/b/media/clip.mp4"},
	    {"./media//./clip.mp4", "/a/b/", "/a/b/media/clip.mp4"},
	    {"./x/../../b/clip.mp4", "/a/b", "/a/b/clip.mp4"},
	    // The stand-in resolves without looking at the disk: a missing file resolves too.
	    {"./missing.png", "/no/such/folder", "/no/such/folder/missing.png"},
	    {"../clip.mp4", "/a/b", "../clip.mp4"},
	    {"./../clip.mp4", "/a/b", "./../clip.mp4"},
	    {"./../bc/clip.mp4", "/a/b", "./../bc/clip.mp4"}, // "/a/bc" is not inside "/a/b"
	    {"./", "/a/b", "./"},
	    {"./.", "/a/b", "./."},
	    {tooLong, "/a/b", tooLong},
	    {"./clip.mp4", "", "./clip.mp4"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ResolvePathInDirectory(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

TEST(ResolveRelativePaths, ResolvesDotSlashStringsAtAnyDepthAndNothingElse)
{
	// Only the start of a string counts, so "./" in the middle of a URL or an absolute path is
	// ignored. Keys are never rewritten, and array elements are handled like object members at any
	// depth.
	json value = json::parse(R"({
		"file": "./logo.png",
		"url": "https://example.com/./x",
		"parent": "../up.png",
		"absolute": "/abs/./x.png",
		"./key": "kept as a key",
		"list": [{"value": "./clips/a.mp4"}, ["./b.mp4", 3, null], "./c.mp4", ".//d.mp4"],
		"number": 4})");
	ResolveRelativePaths(value, "/a/b");
	EXPECT_EQ(value, json::parse(R"({
		"file": "/a/b/logo.png",
		"url": "https://example.com/./x",
		"parent": "../up.png",
		"absolute": "/abs/./x.png",
		"./key": "kept as a key",
		"list": [{"value": "/a/b/clips/a.mp4"}, ["/a/b/b.mp4", 3, null], "/a/b/c.mp4", "/a/b/d.mp4"],
		"number": 4})"));

	// Only values held by an object or array are resolved. A string that is itself the root stays
	// as it is.
	json bare = "./top.png";
	ResolveRelativePaths(bare, "/a/b");
	EXPECT_EQ(bare, "./top.png");
}

TEST(ImportFileFolder, IsTheFilesFolderWithoutATrailingSlash)
{
	EXPECT_EQ(ImportFileFolder("/a/b/collection.json"), "/a/b");
	// ".." is folded by text alone, without the folders having to exist: "/a/b/../c" becomes
	// "/a/c".
	EXPECT_EQ(ImportFileFolder("/a/b/../c/collection.json"), "/a/c");
}
