/*
 * Checks the filters that change or key out colours, by the pixels of the rendered program. A test
 * puts a picture over the magenta background, attaches a filter with JSON settings, renders a
 * frame and compares single pixels; where the picture turns transparent, the magenta shows
 * through. Filters attached to one source form a chain, so the tests that loop over cases remove
 * each filter before the next case, and one test checks the order of the chain.
 */
#include "video-filter-fixture.hpp"

#include <set>

namespace {

using VideoFilterColour = VideoFilterTest;

// Asks for index 0, 1, 2 and so on until the engine returns false. The ids are copied into
// strings, and a repeated id would collapse into one.
std::set<std::string> filterTypes()
{
	std::set<std::string> ids;
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_filter_types(i, &id); i++)
		ids.insert(id);
	return ids;
}

} // namespace

TEST_F(VideoFilterColour, EveryProgramRunListsTheStudioFiltersAndNoTestOnes)
{
	standin_reset();
	const std::set<std::string> ids = filterTypes();
	for (const char *id : {"color_filter_v2", "chroma_key_filter_v2", "color_key_filter_v2", "luma_key_filter_v2",
			       "crop_filter", "scroll_filter", "sharpness_filter_v2", "mask_filter_v2", "clut_filter",
			       "scale_filter", "gpu_delay", "async_delay_filter"}) {
		EXPECT_TRUE(ids.count(id)) << id;
		EXPECT_TRUE(vyn_is_source_configurable(id)) << id;
	}
	// rfind with start 0 can match only at the very beginning, so it gives 0 for an id with this
	// prefix and npos for others.
	for (const std::string &id : ids)
		EXPECT_NE(id.rfind("standin_", 0), 0u) << id << " is a test type";
	EXPECT_STREQ(vyn_source_get_display_name("chroma_key_filter_v2"), "Chroma Key");
	EXPECT_EQ(vyn_get_source_output_flags("async_delay_filter"), uint32_t(VYN_SOURCE_VIDEO | VYN_SOURCE_ASYNC));

	// Collections naming a type without its version get the current one.
	vyn_source_t *old = vyn_source_create("color_filter", "Warm", nullptr, nullptr);
	ASSERT_NE(old, nullptr);
	EXPECT_STREQ(vyn_source_get_id(old), "color_filter_v2");
	vyn_source_release(old);
}

TEST_F(VideoFilterColour, EachFilterChangesTheQuadrantsAsItsSettingsSay)
{
	const uint32_t white = 0xFFFFFFFF;
	// Expected colours follow from the settings. Saturation -1 leaves the luma: green gives 0.7152
	// x 255 = 182, or 0xB6. Contrast -1 halves the distance to the middle, so 0 becomes 0x40 and
	// 255 becomes 0xBF. Opacity 50 mixes evenly with magenta, which turns green into 0x808080. In
	// the last case red's luma of 0.21 lies 0.56 of the way up the ramp from 0.1 to 0.3, so 0.44
	// of the background's blue shows, about 0x70.
	struct Case {
		const char *type;
		// Colours in the JSON are decimal with red in the lowest byte: 4278190335 is 0xFF0000FF,
		// opaque red, and 4278190208 is 0xFF000080, red at 128.
		const char *settings;
		uint32_t tl, tr, bl, br; // green, red, blue, grey before
		int tolerance;
	} cases[] = {
	    {"color_filter", "{}", green, red, blue, grey, 1},
	    {"color_filter", R"({"brightness": 1.0})", white, white, white, white, 1},
	    {"color_filter", R"({"saturation": -1.0})", 0xB6B6B6FF, 0x363636FF, 0x121212FF, grey, 2},
	    {"color_filter", R"({"color_multiply": 4278190335})", 0x000000FF, red, 0x000000FF, 0x800000FF, 1},
	    {"color_filter", R"({"color_add": 4278190208})", 0x80FF00FF, 0xFF0000FF, 0x8000FFFF, 0xFF8080FF, 1},
	    {"color_filter", R"({"hue_shift": 120.0})", blue, green, red, grey, 2},
	    {"color_filter", R"({"gamma": 1.0})", green, red, blue, 0xB5B5B5FF, 2},
	    {"color_filter", R"({"contrast": -1.0})", 0x40BF40FF, 0xBF4040FF, 0x4040BFFF, grey, 2},
	    {"color_filter", R"({"gamma": 1.0, "saturation": -1.0})", 0xB6B6B6FF, 0x363636FF, 0x121212FF, 0xB5B5B5FF,
	     2},
	    {"color_filter", R"({"opacity": 50})", 0x808080FF, 0xFF0080FF, 0x8000FFFF, 0xC040C0FF, 2},
	    {"chroma_key_filter", "{}", background, red, blue, grey, 1},
	    {"chroma_key_filter", R"({"key_color_type": "blue"})", green, red, background, grey, 1},
	    {"chroma_key_filter", R"({"key_color_type": "custom", "key_color": 4278190335})", green, background, blue,
	     grey, 1},
	    {"chroma_key_filter", R"({"opacity": 50})", background, 0xFF0080FF, 0x8000FFFF, 0xC040C0FF, 2},
	    {"color_key_filter", "{}", background, red, blue, grey, 1},
	    {"color_key_filter", R"({"key_color_type": "red"})", green, background, blue, grey, 1},
	    {"luma_key_filter", R"({"luma_min": 0.3})", green, background, background, grey, 1},
	    {"luma_key_filter", R"({"luma_max": 0.6})", background, red, blue, grey, 1},
	    {"luma_key_filter", R"({"luma_min": 0.3, "luma_min_smooth": 0.2})", green, 0xFF0070FF, background, grey, 3},
	};
	vyn_source_t *source = picture();
	// The unfiltered picture must be right first, or the cases below would prove nothing about the
	// filters.
	ASSERT_EQ(frame().rgba(25, 25), green);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.type) + " " + c.settings);
		vyn_source_t *f = filter(source, c.type, c.settings);
		const Frame out = frame();
		EXPECT_TRUE(Near(out.rgba(25, 25), c.tl, c.tolerance));
		EXPECT_TRUE(Near(out.rgba(75, 25), c.tr, c.tolerance));
		EXPECT_TRUE(Near(out.rgba(25, 75), c.bl, c.tolerance));
		EXPECT_TRUE(Near(out.rgba(75, 75), c.br, c.tolerance));
		EXPECT_EQ(out.rgba(150, 150), background) << "the rest of the scene stays";
		vyn_source_filter_remove(source, f);
	}
}

TEST_F(VideoFilterColour, HalfTransparentPixelsAreChangedInTheirOwnColourAndKeepTheirAlpha)
{
	// Straight (200, 100, 50) at half opacity over the magenta background.
	struct Case {
		const char *settings;
		// The filtered colour times 128/255 plus the background times the rest. Unchanged, red is
		// 200 x 0.502 + 255 x 0.498 = 227, or 0xE3. At opacity 50 the alpha halves to 0.251 and
		// red becomes 50 + 191 = 241, or 0xF1.
		uint32_t expected;
	} cases[] = {
	    {"{}", 0xE33298FF},
	    {R"({"saturation": -1.0})", 0xBA3BBAFF},
	    {R"({"opacity": 50})", 0xF119CBFF},
	    {R"({"color_add": 4278190208})", 0xFF3298FF},
	};
	vyn_source_t *source = picture([](int, int) { return QColor(200, 100, 50, 128); });
	for (const Case &c : cases) {
		SCOPED_TRACE(c.settings);
		vyn_source_t *f = filter(source, "color_filter", c.settings);
		EXPECT_TRUE(Near(frame().rgba(50, 50), c.expected, 3));
		vyn_source_filter_remove(source, f);
	}
}

TEST_F(VideoFilterColour, ChromaKeySpillReductionTakesTheKeysTintOffColoursNearIt)
{
	vyn_source_t *source = picture([](int, int) { return QColor(140, 180, 140); });
	vyn_source_t *key = filter(source, "chroma_key_filter", R"({"smoothness": 1, "spill": 1})");
	const uint32_t kept = frame().rgba(50, 50);
	EXPECT_TRUE(Near(kept, 0x8CB48CFF)) << "outside the similarity and the spill the colour stays";

	update(key, R"({"spill": 1000})");
	const uint32_t p = frame().rgba(50, 50);
	const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
	EXPECT_EQ(p & 0xFF, 0xFFu) << "spill takes colour, not opacity";
	// Green starts 40 above red and blue, so a gap below 10 means that most of the tint is gone.
	EXPECT_LT(g - r, 10);
	EXPECT_LT(g - b, 10);
	// Merely cutting green down to the other channels would leave red at 140 and fail here; red
	// has to rise.
	EXPECT_GT(r, 140) << "the green's brightness stays";
}

TEST_F(VideoFilterColour, DisabledFiltersAndTheirOrderAreRespected)
{
	vyn_source_t *source = picture();
	// Filters run in the order they were added, so the key sees the picture's own green.
	vyn_source_t *key = filter(source, "chroma_key_filter");
	// Hue first turns blue into red, which the key below does not take.
	vyn_source_t *hue = filter(source, "color_filter", R"({"hue_shift": 120.0})");
	Frame out = frame();
	EXPECT_EQ(out.rgba(25, 25), background) << "keyed before the hue turned it blue";
	EXPECT_TRUE(Near(out.rgba(75, 25), green));

	// Moving up puts the hue shift ahead of the key, which now sees the shifted colours.
	vyn_source_filter_set_order(source, hue, VYN_ORDER_MOVE_UP);
	out = frame();
	EXPECT_TRUE(Near(out.rgba(25, 25), blue)) << "green became blue before the key";
	EXPECT_EQ(out.rgba(75, 25), background) << "red became green and was keyed";

	// Both filters stay attached; disabled, they must pass the picture through unchanged.
	vyn_source_set_enabled(key, false);
	vyn_source_set_enabled(hue, false);
	EXPECT_EQ(frame().rgba(25, 25), green);
}
