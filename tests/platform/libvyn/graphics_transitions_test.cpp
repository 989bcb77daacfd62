/*
 * Drives scene transitions through a rendered 1920 x 1080 program and reads single pixels back to
 * judge the blend. The fixture keeps two scenes and one transition; a test makes the transition
 * with use(), which also puts it on the output, then moves time on and samples the frame. Time
 * moves in two ways: by hand through at(), or by the clock with standin_tick(). Either way a frame
 * has to be rendered before its pixels are read. Tests that make several transitions in a loop
 * clear the output, release the transition and null the pointer before the next one.
 */
#include "harness/eventually.hpp"

#include "graphics-test-support.hpp"

#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

struct Rgb {
	int r, g, b;
};

// Red sits in the top byte of the frame's value and blue in the second lowest; the lowest byte is
// dropped.
Rgb rgbAt(const Frame &f, uint32_t x, uint32_t y)
{
	const uint32_t v = f.rgba(x, y);
	return {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF)};
}

::testing::AssertionResult near(const Rgb &got, const Rgb &want, int tolerance = 3)
{
	// The tolerance holds per channel, not for the sum, and defaults to 3 so that a half blend may
	// round to 127 or 128. Callers pass 0 where a picture has to be exact.
	if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
	    std::abs(got.b - want.b) <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "rgb(" << got.r << ", " << got.g << ", " << got.b << "), want rgb("
					     << want.r << ", " << want.g << ", " << want.b << ")";
}

const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, black{0, 0, 0};

// A red scene with a green marker in its top-left corner, and a blue scene, on the
// 1920 x 1080 canvas; the transition under test shows the red one on the program.
class GraphicsTransitions : public GraphicsTest {
protected:
	void SetUp() override
	{
		GraphicsTest::SetUp();
		redScene = vyn_scene_create("Red");
		blueScene = vyn_scene_create("Blue");
		// Colour values carry red in the lowest byte, unlike the frame's pixels: 0xFF0000FF is
		// opaque red and 0xFFFF0000 opaque blue.
		redFill = colorSource("Red fill", 0xFF0000FF, 1920, 1080);
		marker = colorSource("Marker", 0xFF00FF00, 100, 100);
		blueFill = colorSource("Blue fill", 0xFFFF0000, 1920, 1080);
		vyn_scene_add(redScene, redFill);
		// Added after the full-size fill so that it draws on top of it; the other way round the
		// fill would hide the marker.
		vyn_scene_add(redScene, marker);
		vyn_scene_add(blueScene, blueFill);
	}

	void TearDown() override
	{
		// The output lets go of its source before the fixture drops its own references. The
		// transition is null here in tests that never called use() or have already released
		// theirs.
		vyn_set_output_source(0, nullptr);
		vyn_source_release(transition);
		vyn_source_release(redFill);
		vyn_source_release(marker);
		vyn_source_release(blueFill);
		vyn_scene_release(redScene);
		vyn_scene_release(blueScene);
		GraphicsTest::TearDown();
	}

	// Leaves the transition on the output with the red scene as its starting picture, not yet
	// started. A null json creates the source without settings. The helper returns void because
	// ASSERT_NE needs that.
	void use(const char *type, const char *json = nullptr)
	{
		vyn_data_t *settings = json ? vyn_data_create_from_json(json) : nullptr;
		transition = vyn_source_create_private(type, "Transition", settings);
		vyn_data_release(settings);
		ASSERT_NE(transition, nullptr) << type;
		vyn_transition_set(transition, vyn_scene_get_source(redScene));
		vyn_set_output_source(0, transition);
	}

	// The program with the transition held at time t on its way to the blue scene.
	Frame at(float t)
	{
		// A transition that is not running reports a time of 1 or more, so the first call starts
		// it and later calls only move it. After at(1.0f) the next call would start a new run.
		if (vyn_transition_get_time(transition) >= 1.0f)
			vyn_transition_start(transition, VYN_TRANSITION_MODE_MANUAL, 1000,
					     vyn_scene_get_source(blueScene));
		vyn_transition_set_manual_time(transition, t);
		standin_render_main(0, 0);
		return mainFrame();
	}

	vyn_scene_t *redScene = nullptr, *blueScene = nullptr;
	vyn_source_t *redFill = nullptr, *marker = nullptr, *blueFill = nullptr, *transition = nullptr;
};

} // namespace

TEST_F(GraphicsTransitions, FadeOnTheClockMovesFromRedToBlueThroughTheBlend)
{
	use("fade_transition");
	ASSERT_TRUE(vyn_transition_start(transition, VYN_TRANSITION_MODE_AUTO, 1000, vyn_scene_get_source(blueScene)));
	// Outside the channel range on both sides, so the first step passes the strict comparisons
	// whatever its colour.
	int lastRed = 256, lastBlue = -1;
	for (int step = 0; step < 4; step++) {
		standin_tick(0.2f);
		standin_render_main(0, 0);
		const Rgb now = rgbAt(mainFrame(), 960, 540);
		EXPECT_LT(now.r, lastRed) << "step " << step;
		EXPECT_GT(now.b, lastBlue) << "step " << step;
		// Red and blue weights have to add up to one at each step; a fade through black would lose
		// brightness in the middle.
		EXPECT_NEAR(now.r + now.b, 255, 3) << "a cross-fade, not a dip";
		lastRed = now.r;
		lastBlue = now.b;
	}
	// Four ticks of 0.2 s are 0.8 of the 1000 ms: red keeps 255 * 0.2 = 51 and blue has 255 * 0.8
	// = 204.
	EXPECT_TRUE(near(rgbAt(mainFrame(), 960, 540), {51, 0, 204}));
	// Brings the clock to 1.05 s, past the end, so that the result does not hang on float sums
	// reaching exactly 1.
	standin_tick(0.25f);
	standin_render_main(0, 0);
	EXPECT_TRUE(near(rgbAt(mainFrame(), 960, 540), blue, 0)) << "the fade has ended on the blue scene";
	// The active source arrives with a reference that the test has to release; the scene's own
	// source is only compared.
	vyn_source_t *active = vyn_transition_get_active_source(transition);
	EXPECT_EQ(active, vyn_scene_get_source(blueScene));
	vyn_source_release(active);
}

TEST_F(GraphicsTransitions, EachTypeDrawsItsBlendAtTheTransitionTime)
{
	// Declared before the loop because the directory and the picture in it are deleted when this
	// goes out of scope.
	QTemporaryDir dir;
	// Dark on the left, light on the right: a wipe from left to right.
	QImage gradient(256, 1, QImage::Format_Grayscale8);
	// Each column's brightness is its own index. At time 0.5 the columns below about 128 have
	// switched: x = 400 falls in column 53 and is blue, x = 1500 in column 200 and still red.
	for (int x = 0; x < 256; x++)
		gradient.scanLine(0)[x] = uchar(x);
	const std::string luma = dir.filePath("wipe.png").toStdString();
	ASSERT_TRUE(gradient.save(QString::fromStdString(luma)));
	// Left without its closing brace so that a case can either close it or append another setting
	// first.
	const std::string lumaJson = R"({"luma_softness": 0.0, "luma_image": ")" + luma + "\"";

	struct Probe {
		uint32_t x, y;
		Rgb want;
	};
	struct Case {
		const char *type;
		std::string settings;
		float time;
		std::vector<Probe> probes;
	};
	// Probes sit two pixels on either side of the expected edge. At 0.25 a horizontal move has
	// covered 1920 / 4 = 480 pixels, so the edge is at 1440 when the new scene comes from the
	// right and at 480 when it comes from the left. Vertically it is 270 pixels, giving edges at
	// 810 and 270. The half slide downwards moves the marker by 540, from y = 50 to y = 590.
	// Colour 4294967295 is 0xFFFFFFFF, and at its switch point of 20 per cent the picture is
	// wholly that colour.
	const Case cases[] = {
	    {"fade_transition", "", 0.5f, {{960, 540, {127, 0, 128}}, {50, 50, {0, 127, 128}}}},
	    // The new scene swipes in over the old one, which stays where it is.
	    {"standin_swipe_transition", "", 0.25f, {{1438, 540, red}, {1442, 540, blue}, {50, 50, green}}},
	    {"standin_swipe_transition", R"({"direction": "right"})", 0.25f, {{478, 540, blue}, {482, 540, red}}},
	    {"standin_swipe_transition", R"({"direction": "up"})", 0.25f, {{960, 808, red}, {960, 812, blue}}},
	    {"standin_swipe_transition", R"({"direction": "down"})", 0.25f, {{960, 268, blue}, {960, 272, red}}},
	    // A slide pushes the old scene out: its marker has left the canvas.
	    {"standin_slide_transition", "", 0.25f, {{1438, 540, red}, {1442, 540, blue}, {50, 50, red}}},
	    {"standin_slide_transition",
	     R"({"direction": "down"})",
	     0.5f,
	     {{960, 538, blue}, {960, 542, red}, {50, 590, green}}},
	    // Half-way to the colour, then half-way from it.
	    {"standin_fade_to_color_transition", "", 0.25f, {{960, 540, {127, 0, 0}}}},
	    {"standin_fade_to_color_transition", "", 0.75f, {{960, 540, {0, 0, 128}}}},
	    {"standin_fade_to_color_transition",
	     R"({"color": 4294967295, "switch_point": 20})",
	     0.2f,
	     {{960, 540, {255, 255, 255}}}},
	    {"standin_luma_wipe_transition", lumaJson + "}", 0.5f, {{400, 540, blue}, {1500, 540, red}}},
	    {"standin_luma_wipe_transition",
	     lumaJson + R"(, "luma_invert": true})",
	     0.5f,
	     {{400, 540, red}, {1500, 540, blue}}},
	    // The bundle's own pictures, by name.
	    {"standin_luma_wipe_transition",
	     R"({"luma_softness": 0.0, "luma_wipe": "linear.png"})",
	     0.5f,
	     {{400, 540, blue}, {1500, 540, red}}},
	    {"standin_luma_wipe_transition",
	     R"({"luma_softness": 0.0, "luma_wipe": "radial.png"})",
	     0.3f,
	     {{960, 540, blue}, {1870, 1030, red}}},
	    {"standin_luma_wipe_transition",
	     R"({"luma_softness": 0.0, "luma_wipe": "clock.png"})",
	     0.2f,
	     {{1100, 100, blue}, {820, 100, red}}},
	    {"standin_luma_wipe_transition",
	     R"({"luma_softness": 0.0, "luma_wipe": "diamond.png"})",
	     0.3f,
	     {{960, 540, blue}, {50, 540, red}}},
	    {"standin_luma_wipe_transition",
	     R"({"luma_softness": 0.0, "luma_wipe": "blinds.png"})",
	     0.5f,
	     {{960, 10, blue}, {960, 125, red}, {960, 145, blue}}},
	    // A name that is none of them reaches no file: a cross-fade.
	    {"standin_luma_wipe_transition",
	     R"({"luma_wipe": "../../../etc/passwd"})",
	     0.5f,
	     {{960, 540, {127, 0, 128}}}},
	    // A cut shows the old scene until it ends.
	    {"cut_transition", "", 0.0f, {{960, 540, red}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.type) + " " + c.settings + " at " + std::to_string(c.time));
		use(c.type, c.settings.empty() ? nullptr : c.settings.c_str());
		const Frame f = at(c.time);
		// The probes are in canvas pixels, so a frame of another width ends the test before they
		// are read.
		ASSERT_EQ(f.cx, 1920u);
		for (const Probe &p : c.probes)
			EXPECT_TRUE(near(rgbAt(f, p.x, p.y), p.want)) << "at (" << p.x << ", " << p.y << ")";
		// Every type ends on the new scene.
		const Frame end = at(1.0f);
		EXPECT_TRUE(near(rgbAt(end, 960, 540), blue, 0));
		// Clearing the pointer keeps TearDown from releasing the same transition a second time
		// should this be the last case.
		vyn_set_output_source(0, nullptr);
		vyn_source_release(transition);
		transition = nullptr;
	}
}

TEST_F(GraphicsTransitions, ToNoSceneTheOldPictureLeaves)
{
	struct Case {
		const char *type;
		float time;
		uint32_t x;
		Rgb want;
	};
	// With nothing to go to, black takes the place of the new scene: a half fade leaves red at
	// 127, and the swipe's edge at 1440 has red before it and black after it.
	const Case cases[] = {
	    {"fade_transition", 0.5f, 960, {127, 0, 0}},
	    {"standin_swipe_transition", 0.25f, 1438, red},
	    {"standin_swipe_transition", 0.25f, 1442, black},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.x));
		use(c.type);
		// Started directly instead of through at(), which would head for the blue scene.
		vyn_transition_start(transition, VYN_TRANSITION_MODE_MANUAL, 1000, nullptr);
		vyn_transition_set_manual_time(transition, c.time);
		standin_render_main(0, 0);
		EXPECT_TRUE(near(rgbAt(mainFrame(), c.x, 540), c.want));
		vyn_transition_set_manual_time(transition, 1.0f);
		standin_render_main(0, 0);
		EXPECT_TRUE(near(rgbAt(mainFrame(), 960, 540), black, 0));
		vyn_set_output_source(0, nullptr);
		vyn_source_release(transition);
		transition = nullptr;
	}
}

TEST_F(GraphicsTransitions, StingerPlaysItsFileOverTheSwitchForTheFileLength)
{
	QTemporaryDir dir;
	const std::string clip = dir.filePath("stinger.mkv").toStdString();
	// One second of video, longer than the 300 ms given to the start below, so that the two
	// lengths can be told apart.
	ASSERT_TRUE(standin_make_media_file(clip.c_str(), "matroska", 1.0, STANDIN_MEDIA_VIDEO));
	use("vyn_stinger_transition", (R"({"transition_point": 500, "path": ")" + clip + "\"}").c_str());
	ASSERT_TRUE(vyn_transition_start(transition, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(blueScene)));
	// It holds at its start until its file's first frame is decoded.
	ASSERT_EVENTUALLY((standin_tick(0.001f), vyn_transition_get_time(transition) > 0.0f), 20000);

	// The file's grey picture covers the program while it plays, past the 300 ms asked for.
	for (int step = 0; step < 3; step++) {
		// The steps render at about 0.2, 0.4 and 0.6 s; the last two lie beyond the 300 ms.
		standin_tick(0.2f);
		standin_render_main(0, 0);
		const Rgb now = rgbAt(mainFrame(), 960, 540);
		SCOPED_TRACE(step);
		// Equal channels mean grey. Either scene alone would show one channel at 255 and the
		// others at 0.
		EXPECT_NEAR(now.r, now.g, 6);
		EXPECT_NEAR(now.b, now.g, 6);
		EXPECT_GT(vyn_transition_get_time(transition), 0.0f);
	}
	// Adds up to at least 1.05 s, just past the end of the one-second file.
	standin_tick(0.45f);
	standin_render_main(0, 0);
	EXPECT_TRUE(near(rgbAt(mainFrame(), 960, 540), blue, 0)) << "after the file the new scene shows";

	// Without a readable file it switches at its transition point in the time asked for.
	vyn_data_t *settings =
	    vyn_data_create_from_json(R"({"path": "/nonexistent/stinger.webm", "transition_point": 100})");
	vyn_source_update(transition, settings);
	vyn_data_release(settings);
	// The first run ended on blue. Without going back to red the blue checks below would hold even
	// if nothing had switched.
	vyn_transition_set(transition, vyn_scene_get_source(redScene));
	ASSERT_TRUE(vyn_transition_start(transition, VYN_TRANSITION_MODE_AUTO, 300, vyn_scene_get_source(blueScene)));
	ASSERT_EVENTUALLY((standin_tick(0.01f), vyn_transition_get_time(transition) > 0.0f), 20000);
	// About 0.15 s in, the transition is past its point at 100 ms but short of the 300 ms, so blue
	// shows while it is still running.
	standin_tick(0.15f);
	standin_render_main(0, 0);
	EXPECT_TRUE(near(rgbAt(mainFrame(), 960, 540), blue, 0));
	// Now past 300 ms in all, so the blue scene has to be the active source and not just the one
	// drawn.
	standin_tick(0.2f);
	vyn_source_t *active = vyn_transition_get_active_source(transition);
	EXPECT_EQ(active, vyn_scene_get_source(blueScene));
	vyn_source_release(active);
}

TEST_F(GraphicsTransitions, ShowAndHideTransitionsFadeTheItem)
{
	// The scene goes on the output directly; the transitions here belong to the item, and the
	// fixture's own stays null.
	vyn_set_output_source(0, vyn_scene_get_source(blueScene));
	vyn_sceneitem_t *item = vyn_scene_add(blueScene, marker);
	// Hidden before the hide transition is attached, so the show below is the first change that
	// has one to run.
	vyn_sceneitem_set_visible(item, false);
	vyn_source_t *show = vyn_source_create_private("fade_transition", "Show", nullptr);
	vyn_source_t *hide = vyn_source_create_private("standin_slide_transition", "Hide", nullptr);
	vyn_sceneitem_set_transition(item, true, show);
	vyn_sceneitem_set_transition_duration(item, true, 1000);
	vyn_sceneitem_set_transition(item, false, hide);
	vyn_sceneitem_set_transition_duration(item, false, 1000);

	vyn_sceneitem_set_visible(item, true);
	// Half of the 1000 ms: the marker's green and the blue beneath it each count for about 255 /
	// 2.
	standin_tick(0.5f);
	standin_render_main(0, 0);
	EXPECT_TRUE(near(rgbAt(mainFrame(), 50, 50), {0, 128, 127})) << "half faded in over the blue";
	standin_tick(0.6f);
	standin_render_main(0, 0);
	EXPECT_TRUE(near(rgbAt(mainFrame(), 50, 50), green, 0));

	// Hidden, it slides out to the left within its own rectangle and is then gone.
	vyn_sceneitem_set_visible(item, false);
	// A quarter of the slide moves the 100 pixel marker 25 pixels left. It then covers x = 0 to
	// 74, so x = 10 is green and x = 90 shows the blue scene.
	standin_tick(0.25f);
	standin_render_main(0, 0);
	Frame f = mainFrame();
	EXPECT_TRUE(near(rgbAt(f, 10, 50), green, 0));
	EXPECT_TRUE(near(rgbAt(f, 90, 50), blue, 0));
	// Reaches 1.05 s, past the hide duration, when even the marker's left part has to be gone.
	standin_tick(0.8f);
	standin_render_main(0, 0);
	EXPECT_TRUE(near(rgbAt(mainFrame(), 10, 50), blue, 0));

	vyn_source_release(show);
	vyn_source_release(hide);
}

TEST_F(GraphicsTransitions, NewTypesAreConfigurableAndListed)
{
	for (const char *type :
	     {"standin_fade_to_color_transition", "standin_slide_transition", "standin_luma_wipe_transition"}) {
		SCOPED_TRACE(type);
		EXPECT_TRUE(vyn_is_source_configurable(type));
		EXPECT_NE(vyn_source_get_display_name(type), nullptr);
	}
	vyn_properties_t *props = vyn_get_source_properties("standin_swipe_transition");
	vyn_property_t *direction = vyn_properties_get(props, "direction");
	ASSERT_NE(direction, nullptr);
	// One entry for each direction: the three that the swipe cases above name and the default they
	// leave unset.
	EXPECT_EQ(vyn_property_list_item_count(direction), 4u);
	vyn_properties_destroy(props);
}

TEST_F(GraphicsTransitions, LumaWipeListsTheBundlesPicturesAndKeepsAFileOfOldCollections)
{
	struct Case {
		const char *json;
		const char *wipe;
		bool fileRow;
	};
	// A new transition starts on a bundled picture. Settings with only a file path keep that file
	// and show its row; once a picture is named as well, the name wins and the row is hidden.
	const Case cases[] = {
	    {nullptr, "linear.png", false},
	    {R"({"luma_image": "/pictures/own.png"})", "", true},
	    {R"({"luma_image": "/pictures/own.png", "luma_wipe": "clock.png"})", "clock.png", false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.json ? c.json : "new");
		use("standin_luma_wipe_transition", c.json);
		vyn_data_t *settings = vyn_source_get_settings(transition);
		EXPECT_STREQ(vyn_data_get_string(settings, "luma_wipe"), c.wipe);
		vyn_properties_t *props = vyn_source_properties(transition);
		vyn_property_t *list = vyn_properties_get(props, "luma_wipe");
		ASSERT_NE(list, nullptr);
		std::vector<std::string> names;
		for (size_t i = 0; i < vyn_property_list_item_count(list); i++)
			names.push_back(std::string(vyn_property_list_item_name(list, i)) + "=" +
					vyn_property_list_item_string(list, i));
		// Compares names, values and order at once, so adding or moving a bundled picture has to
		// be matched here.
		EXPECT_EQ(names,
			  (std::vector<std::string>{"Linear=linear.png", "Radial=radial.png", "Clock=clock.png",
						    "Diamond=diamond.png", "Blinds=blinds.png", "Custom Image="}));
		// Runs the list's change handling against these settings, which decides whether the file
		// row is visible; the check below depends on it having run.
		vyn_property_modified(list, settings);
		EXPECT_EQ(vyn_property_visible(vyn_properties_get(props, "luma_image")), c.fileRow);
		vyn_properties_destroy(props);
		vyn_data_release(settings);
		vyn_set_output_source(0, nullptr);
		vyn_source_release(transition);
		transition = nullptr;
	}
}
