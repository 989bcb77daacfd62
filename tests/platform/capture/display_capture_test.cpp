/*
 * Runs the display capture source against a test X screen of 640x360 and compares pixels of the
 * program picture with known colours. The tests open a plain coloured xterm, move the pointer or
 * define an extra monitor, then poll until the picture shows the change, because capturing runs
 * alongside the test. One test also records the program and checks that the file holds the same
 * picture.
 */
#include "capture-test-support.hpp"

#include "harness/log-capture.hpp"

#include <vyn-properties.h>

namespace {

using DisplayCapture = XCaptureTest;

// The same red that the tests pass to openTerminal as "#e02020".
constexpr uint32_t termColor = 0xe02020;

// Returns a new settings object that the caller has to release.
vyn_data_t *displaySettings(bool cursor)
{
	vyn_data_t *s = vyn_data_create();
	vyn_data_set_bool(s, "show_cursor", cursor);
	return s;
}

// Whether any pixel of the square around (cx, cy) differs from the root colour.
bool marked(const Picture &p, int cx, int cy, int radius)
{
	// The square is clamped to the picture and leaves out its right and bottom edge: around (500,
	// 300) with radius 12 it covers x 488 to 511 and y 288 to 311.
	for (int y = std::max(0, cy - radius); y < std::min(p.cy, cy + radius); y++)
		for (int x = std::max(0, cx - radius); x < std::min(p.cx, cx + radius); x++)
			if (!near(p.at(x, y), 0x3060c0, 24))
				return true;
	return false;
}

} // namespace

TEST_F(DisplayCapture, TheDisplayListNamesTheServersScreens)
{
	vyn_properties_t *props = vyn_get_source_properties("display_capture");
	vyn_property_t *list = vyn_properties_get(props, "display_uuid");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(vyn_property_list_item_count(list), 1u);
	const std::string name = vyn_property_list_item_name(list, 0);
	EXPECT_NE(name.find("640x360 @ 0,0"), std::string::npos) << name;
	EXPECT_STRNE(vyn_property_list_item_string(list, 0), "");
	vyn_properties_destroy(props);
}

TEST_F(DisplayCapture, ARecordingShowsTheRootColourAndTheTerminalWhereTheyAre)
{
	const unsigned long term = openTerminal("vyn-display-term", "#e02020", 100, 60);
	ASSERT_NE(term, 0u) << "the xterm did not open";
	const QRect where = x.geometry(term);
	ASSERT_FALSE(where.isEmpty());

	vyn_data_t *settings = displaySettings(false);
	vyn_source_t *capture = show("display_capture", settings);
	vyn_data_release(settings);

	const QPoint inside = where.center();
	const QPoint outside(where.right() + 40, where.bottom() + 40);
	// Waits for the first captured picture to arrive; the checks after it then all read one
	// snapshot.
	ASSERT_EVENTUALLY(near(programPicture().at(inside.x(), inside.y()), termColor), 20000);
	const Picture live = programPicture();
	EXPECT_EQ(vyn_source_get_width(capture), uint32_t(screenWidth));
	EXPECT_EQ(vyn_source_get_height(capture), uint32_t(screenHeight));
	EXPECT_TRUE(near(live.at(outside.x(), outside.y()), rootColor));
	EXPECT_TRUE(near(live.at(where.left() + 2, where.top() + 2), termColor)) << "top-left corner of the xterm";
	EXPECT_TRUE(near(live.at(where.left() - 3, where.top() - 3), rootColor)) << "just outside it";

	const std::string path = dir.filePath("display.mkv").toStdString();
	std::string error;
	ASSERT_TRUE(recordProgram(path, std::chrono::milliseconds(1000), &error)) << error;
	const Picture recorded = lastRecordedPicture(path);
	ASSERT_EQ(recorded.cx, screenWidth);
	ASSERT_EQ(recorded.cy, screenHeight);
	// Encoding shifts colours a little, so recorded pixels are compared with an explicit tolerance
	// of 30.
	EXPECT_TRUE(near(recorded.at(inside.x(), inside.y()), termColor, 30));
	EXPECT_TRUE(near(recorded.at(outside.x(), outside.y()), rootColor, 30));
	// Left of the xterm and near the bottom edge, which shows that the rest of the screen was
	// recorded too.
	EXPECT_TRUE(near(recorded.at(20, 340), rootColor, 30));
}

TEST_F(DisplayCapture, CursorAndCropFollowTheSettings)
{
	bool ok = false;
	// Puts the pointer at the centre of the square that marked() searches below.
	x.run("xdotool", {"mousemove", "500", "300"}, &ok);
	ASSERT_TRUE(ok);
	vyn_data_t *settings = displaySettings(true);
	vyn_source_t *capture = show("display_capture", settings);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(marked(programPicture(), 500, 300, 12), 20000) << "the pointer is drawn";

	settings = displaySettings(false);
	vyn_source_update(capture, settings);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(!marked(programPicture(), 500, 300, 12), 20000) << "and gone once switched off";

	// Cropped, the source is smaller and its picture starts at the crop's corner.
	const unsigned long term = openTerminal("vyn-crop-term", "#e02020", 300, 200);
	ASSERT_NE(term, 0u);
	settings = vyn_data_create();
	// The width becomes 640 - 300 - 40 = 300 and, with no bottom crop, the height 360 - 200 = 160.
	// Point (5, 5) of the source is then (305, 205) on the screen, inside the xterm opened at
	// 300,200.
	vyn_data_set_int(settings, "crop_left", 300);
	vyn_data_set_int(settings, "crop_top", 200);
	vyn_data_set_int(settings, "crop_right", 40);
	vyn_source_update(capture, settings);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(vyn_source_get_width(capture) == 300u && vyn_source_get_height(capture) == 160u, 20000);
	ASSERT_EVENTUALLY(near(programPicture().at(5, 5), termColor), 20000);
	EXPECT_TRUE(near(programPicture().at(5, 5), termColor));
}

TEST_F(DisplayCapture, AMissingDisplayIsBlackUntilItIsBack)
{
	bool ok = false;
	// The geometry reads width/mm x height/mm + x + y: 320x180 pixels at 320,180, the bottom right
	// quarter of the screen. "none" ties the monitor to no output, so it can be removed and added
	// freely.
	x.run("xrandr", {"--setmonitor", "VYNTEST", "320/80x180/45+320+180", "none"}, &ok);
	ASSERT_TRUE(ok) << "xrandr could not add a monitor";
	LogCapture log;
	vyn_data_t *settings = displaySettings(false);
	vyn_data_set_string(settings, "display_uuid", "VYNTEST");
	vyn_source_t *capture = show("display_capture", settings);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(near(programPicture().at(10, 10), rootColor), 20000);
	EXPECT_EQ(vyn_source_get_width(capture), 320u);

	x.run("xrandr", {"--delmonitor", "VYNTEST"}, &ok);
	ASSERT_TRUE(ok);
	// The root colour is not black, so black here can't be the screen showing through.
	ASSERT_EVENTUALLY(near(programPicture().at(10, 10), 0x000000), 20000) << "black while it is gone";
	EXPECT_EQ(vyn_source_get_width(capture), 320u) << "at the size it had";

	x.run("xrandr", {"--setmonitor", "VYNTEST", "320/80x180/45+320+180", "none"}, &ok);
	ASSERT_TRUE(ok);
	ASSERT_EVENTUALLY(near(programPicture().at(10, 10), rootColor), 20000) << "and back with it";
	// Counted after the display has returned, so a message repeated during the gap would raise the
	// count above one.
	EXPECT_EQ(log.count("display 'VYNTEST' is gone"), 1u) << "said once while it was gone";
	EXPECT_EQ(log.count("display 'VYNTEST' is back"), 1u);
}
