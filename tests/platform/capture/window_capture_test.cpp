/*
 * Runs the window capture source against real xterms and tells them apart by colour: red for the
 * window to capture, green for another one of the same class. The tests move, cover, close and
 * reopen the windows and watch which colour the program shows at the canvas origin. They cover the
 * ways the "priority" setting matches a lost window: title and class together, class alone, and
 * the default that prefers the title but accepts the class. Each change is polled for, since the X
 * server and the capture both react with a delay.
 */
#include "capture-test-support.hpp"
#include "harness/log-capture.hpp"

#include <vyn-properties.h>

namespace {

using WindowCapture = XCaptureTest;

// Red marks the window being captured, green the other xterm.
constexpr uint32_t termColor = 0xe02020;
constexpr uint32_t coverColor = 0x20c040;

// Whether the program shows the captured window, and only it, at the canvas origin.
bool showsOnlyTheWindow(const Picture &p, const QSize &size)
{
	// For a 200x100 window this wants red at (3, 3) and (197, 97), and black at (205, 5) and (5,
	// 105), just past its right and bottom edges. Black there means that nothing around the window
	// was captured.
	return near(p.at(3, 3), termColor) && near(p.at(size.width() - 3, size.height() - 3), termColor) &&
	       near(p.at(size.width() + 5, 5), 0x000000) && near(p.at(5, size.height() + 5), 0x000000);
}

} // namespace

TEST_F(WindowCapture, TheWindowListNamesClientsByClassAndTitle)
{
	const unsigned long term = openTerminal("vyn-listed-term", "#e02020", 50, 50);
	ASSERT_NE(term, 0u);
	vyn_properties_t *props = vyn_get_source_properties("window_capture");
	vyn_property_t *list = vyn_properties_get(props, "window");
	ASSERT_NE(list, nullptr);
	bool found = false;
	for (size_t i = 0; i < vyn_property_list_item_count(list); i++)
		if (std::string(vyn_property_list_item_name(list, i)) == "[XTerm] vyn-listed-term") {
			// The value behind a list entry is the X window id, which is what the "window" setting
			// takes.
			EXPECT_EQ(vyn_property_list_item_int(list, i), int64_t(term));
			found = true;
		}
	EXPECT_TRUE(found) << "the xterm is listed";
	vyn_properties_destroy(props);
}

TEST_F(WindowCapture, ShowsOnlyTheWindowAlsoMovedAndCoveredAndFindsItAgainOnceReopened)
{
	const unsigned long term = openTerminal("vyn-captured-term", "#e02020", 100, 60);
	ASSERT_NE(term, 0u);
	const QSize size = x.geometry(term).size();
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "window", int64_t(term));
	vyn_data_set_bool(settings, "show_cursor", false);
	// Both must match: the other xterm below has the same class.
	vyn_data_set_int(settings, "priority", 0);
	vyn_source_t *capture = show("window_capture", settings);
	vyn_data_release(settings);
	// The test set just the window id, so the title found here was filled in by the source. The
	// settings come with a reference that has to be released.
	vyn_data_t *kept = vyn_source_get_settings(capture);
	EXPECT_STREQ(vyn_data_get_string(kept, "window_title"), "vyn-captured-term") << "kept for finding it again";
	vyn_data_release(kept);

	ASSERT_EVENTUALLY(showsOnlyTheWindow(programPicture(), size), 20000);
	EXPECT_EQ(vyn_source_get_width(capture), uint32_t(size.width()));
	EXPECT_EQ(vyn_source_get_height(capture), uint32_t(size.height()));

	bool ok = false;
	x.run("xdotool", {"windowmove", QString::number(term), "300", "200"}, &ok);
	ASSERT_TRUE(ok);
	// The picture looked the same before the move, so the test first waits until the window really
	// is at its new place.
	ASSERT_EVENTUALLY(x.geometry(term).topLeft() == QPoint(300, 200), 20000);
	EXPECT_EVENTUALLY(showsOnlyTheWindow(programPicture(), size), 20000) << "moved";

	// Another window on top of it: the capture still shows the xterm's own contents.
	x.spawn("xterm", {"-title", "vyn-cover-term", "-bg", "#20c040", "-fg", "#20c040", "-geometry", "40x12+250+150",
			  "-e", "sleep", "600"});
	ASSERT_NE(x.waitForWindow("vyn-cover-term"), 0u);
	// Captures taken while the cover is up.
	const uint32_t framesBefore = vyn_get_total_frames();
	// Ten more frames have to pass, otherwise the picture read next could date from before the
	// cover appeared and pass for the wrong reason.
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= framesBefore + 10, 20000);
	const Picture covered = programPicture();
	EXPECT_TRUE(showsOnlyTheWindow(covered, size)) << "covered";
	// The corner samples above would miss a cover lying over the middle, so the centre is checked
	// as well.
	EXPECT_FALSE(near(covered.at(size.width() / 2, size.height() / 2), coverColor));

	// Closed: black; a window of the same title and class brings it back.
	x.run("xdotool", {"windowkill", QString::number(term)}, &ok);
	// The green xterm is still open and has the same class, but priority 0 also requires the
	// title, so the result is black and not green.
	ASSERT_EVENTUALLY(near(programPicture().at(3, 3), 0x000000), 20000) << "black once closed";
	x.spawn("xterm", {"-title", "vyn-captured-term", "-bg", "#e02020", "-fg", "#e02020", "-geometry", "20x6+20+20",
			  "-e", "sleep", "600"});
	EXPECT_EVENTUALLY(near(programPicture().at(3, 3), termColor), 20000) << "found again by title and class";

	// Matching the class alone takes the other xterm once this one is gone.
	const unsigned long again = x.waitForWindow("vyn-captured-term");
	settings = vyn_data_create();
	vyn_data_set_int(settings, "priority", 2);
	// Switched while the red xterm is still open; closing it afterwards leaves the green one as
	// the only match by class.
	vyn_source_update(capture, settings);
	vyn_data_release(settings);
	x.run("xdotool", {"windowkill", QString::number(again)}, &ok);
	EXPECT_EVENTUALLY(near(programPicture().at(3, 3), coverColor), 20000) << "a window of the same class";
}

TEST_F(WindowCapture, StandingInByClassItGoesBackToTheChosenTitleOnceItOpensAndTheLogNamesWhatItCaptures)
{
	LogCapture log;
	const unsigned long chosen = openTerminal("vyn-chosen-term", "#e02020", 40, 40);
	ASSERT_NE(chosen, 0u);
	ASSERT_NE(openTerminal("vyn-other-term", "#20c040", 300, 200), 0u);
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "window", int64_t(chosen));
	vyn_data_set_bool(settings, "show_cursor", false);
	// The default: match the title, otherwise a window of the same class.
	vyn_source_t *capture = show("window_capture", settings);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(near(programPicture().at(3, 3), termColor), 20000);

	bool ok = false;
	x.run("xdotool", {"windowkill", QString::number(chosen)}, &ok);
	ASSERT_TRUE(ok);
	// Without a "priority" setting the class is enough once no window has the title, so green
	// replaces red.
	ASSERT_EVENTUALLY(near(programPicture().at(3, 3), coverColor), 20000) << "the other xterm stands in";
	EXPECT_EVENTUALLY(log.contains("capturing 'vyn-other-term' of the same class"), 20000);
	// Has to come before the xterm is reopened, because the message expected at the end of the
	// test contains this same text.
	EXPECT_FALSE(log.contains("capturing window 'vyn-chosen-term'")) << "the log names the window captured";

	x.spawn("xterm", {"-title", "vyn-chosen-term", "-bg", "#e02020", "-fg", "#e02020", "-geometry", "30x8+60+60",
			  "-e", "sleep", "600"});
	const unsigned long reopened = x.waitForWindow("vyn-chosen-term");
	ASSERT_NE(reopened, 0u);
	// Both xterms are open now, so red shows that a title match wins over the window standing in.
	EXPECT_EVENTUALLY(near(programPicture().at(3, 3), termColor), 20000) << "back to the chosen title";
	// The new xterm has its own size, and the source must take that over rather than keep the old
	// one.
	EXPECT_EVENTUALLY(vyn_source_get_width(capture) == uint32_t(x.geometry(reopened).width()), 20000);
	EXPECT_EVENTUALLY(log.contains("capturing window 'vyn-chosen-term' again"), 20000);
}
