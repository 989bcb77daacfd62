#include "capture-test-support.hpp"
#include "harness/log-capture.hpp"

#include <standin-control.h>
#include <vyn.h>
#include <vyn-properties.h>

#include <gtest/gtest.h>

#include <QDir>

#include <string>

namespace {

struct CaptureTypes : ::testing::Test {
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }
};

} // namespace

TEST_F(CaptureTypes, WithoutCamerasTheDeviceListSaysSoAndOffersNothingToPick)
{
	// A real camera would take the place of the single "No devices found" entry, so the test needs
	// a machine without video device nodes.
	if (!QDir("/dev").entryList({"video*"}, QDir::System).isEmpty())
		GTEST_SKIP() << "this machine has video devices";
	vyn_properties_t *props = vyn_get_source_properties("av_capture_input_v2");
	vyn_property_t *list = vyn_properties_get(props, "device");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(vyn_property_list_item_count(list), 1u);
	EXPECT_STREQ(vyn_property_list_item_name(list, 0), "No devices found");
	EXPECT_TRUE(vyn_property_list_item_disabled(list, 0));
	EXPECT_EQ(vyn_properties_get(props, "resolution"), nullptr) << "no format lists without a device";
	vyn_properties_destroy(props);
}

TEST_F(CaptureTypes, GameCaptureIsNotOfferedHereButSavedOnesStillLoad)
{
	EXPECT_TRUE(vyn_get_source_output_flags("game_capture") & VYN_SOURCE_CAP_DISABLED);
	for (const char *id : {"display_capture", "window_capture", "coreaudio_input_capture",
			       "coreaudio_output_capture", "av_capture_input_v2"})
		EXPECT_FALSE(vyn_get_source_output_flags(id) & VYN_SOURCE_CAP_DISABLED) << id;
	// Despite the disabled flag, creation has to return a source that keeps its id.
	vyn_source_t *game = vyn_source_create("game_capture", "Game", nullptr, nullptr);
	ASSERT_NE(game, nullptr);
	EXPECT_STREQ(vyn_source_get_id(game), "game_capture");
	vyn_source_release(game);
}

TEST_F(CaptureTypes, TestListsStandInForTheRealDevices)
{
	const standin_list_item displays[] = {{"Left", "left-uuid"}, {"Right", "right-uuid"}};
	standin_set_displays(displays, 2);
	vyn_properties_t *props = vyn_get_source_properties("display_capture");
	vyn_property_t *list = vyn_properties_get(props, "display_uuid");
	ASSERT_EQ(vyn_property_list_item_count(list), 2u);
	EXPECT_STREQ(vyn_property_list_item_string(list, 1), "right-uuid");
	vyn_properties_destroy(props);
}

TEST_F(CaptureTypes, ACaptureWithoutAPictureHasNoSizeAndLeavesWhatIsBelowIt)
{
	vyn_video_info ovi{};
	// Canvas and output share one size, so a point read from the program picture is also a canvas
	// position.
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 320;
	ovi.base_height = ovi.output_height = 180;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_data_t *settings = vyn_data_create_from_json(R"({"color": 4282425376, "width": 320, "height": 180})");
	vyn_source_t *colour = vyn_source_create("color_source", "Colour", settings, nullptr);
	vyn_data_release(settings);
	vyn_scene_add(scene, colour);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	constexpr uint32_t colourRgb = 0x20a040; // 0xFF40A020 in the source's ABGR
	ASSERT_TRUE(near(programPicture().at(160, 90), colourRgb));

	struct Case {
		const char *id;
		const char *settings;
		const char *logged; // once the capture has tried
	} cases[] = {
	    {"av_capture_input_v2", R"({"device": ""})", "[video capture device]"},
	    {"av_capture_input_v2", R"({"device": "/nonexistent/video7"})", "[video capture device]"},
	    {"window_capture", R"({"window": 4194301, "window_title": "gone", "priority": 0})", "[window capture]"},
	    {"display_capture", R"({"display_uuid": "no-such-screen"})", "[display capture]"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.id) + " " + c.settings);
		// Made anew for each case: the first two wait for the same tag, and a line from the first
		// must not satisfy the second.
		LogCapture log;
		settings = vyn_data_create_from_json(c.settings);
		vyn_source_t *capture = vyn_source_create(c.id, "Capture", settings, nullptr);
		vyn_data_release(settings);
		vyn_sceneitem_t *item = vyn_scene_add(scene, capture);
		// A size of zero and an untouched background also hold before the capture has tried
		// anything, so the checks wait for its log line.
		ASSERT_EVENTUALLY(log.contains(c.logged), 20000);
		EXPECT_EQ(vyn_source_get_width(capture), 0u);
		EXPECT_EQ(vyn_source_get_height(capture), 0u);
		const Picture program = programPicture();
		// Two opposite corners and the centre of the 320x180 canvas.
		for (auto [x, y] : {std::pair{2, 2}, {160, 90}, {317, 177}})
			EXPECT_TRUE(near(program.at(x, y), colourRgb))
			    << x << "," << y << ": " << std::hex << program.at(x, y);
		// Leaves just the colour source in the scene for the next case.
		vyn_sceneitem_remove(item);
		vyn_source_release(capture);
	}
	vyn_set_output_source(0, nullptr);
	vyn_source_release(colour);
	vyn_scene_release(scene);
}
