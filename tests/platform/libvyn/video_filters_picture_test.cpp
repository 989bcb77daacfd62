/*
 * Checks the filters that move, resize, sharpen, mask, recolour by table or delay a picture, by
 * source sizes and by pixels of the rendered program. Tests write the masks and tables they need
 * into the fixture's temporary directory and name them in the filter's JSON settings. Scrolling
 * and delays run on a clock that the test sets and advances itself, so the amount of movement or
 * age is exact. For the delays the frames rendered on the way matter too, since they are what is
 * shown later.
 */
#include "video-filter-fixture.hpp"

#include <QFile>

namespace {

using VideoFilterPicture = VideoFilterTest;

// In nanoseconds, the unit of the test clock: second / 20 is 50 ms.
constexpr uint64_t second = 1000000000ull;

// Returns void because ASSERT_TRUE leaves the function with a plain return. That ends only this
// helper: the calling test goes on with the failure recorded. The file is closed when out goes out
// of scope, before a filter is given its path.
void writeText(const std::string &file, const char *text)
{
	QFile out(QString::fromStdString(file));
	ASSERT_TRUE(out.open(QIODevice::WriteOnly));
	out.write(text);
}

} // namespace

TEST_F(VideoFilterPicture, CropAndPadTakeOffAndAddEdgesAndChangeTheSourcesSize)
{
	struct Case {
		const char *settings;
		uint32_t cx, cy;
		// The pixel is in coordinates of the cropped result. With left 50, x = 10 is the source's
		// column 60, which is red; with left -20, x = 10 lies in the added edge and x = 30 is the
		// source's column 10. In absolute mode a cx of 0 takes what remains: 100 - 40 = 60.
		uint32_t x, y, expected; // one pixel of what is shown
		uint32_t outsideX;       // just right of the new size: the background
	} cases[] = {
	    {R"({"left": 50})", 50, 100, 10, 10, red, 60},
	    {R"({"top": 50, "right": 50})", 50, 50, 10, 10, blue, 60},
	    {R"({"left": -20})", 120, 100, 10, 10, background, 130},
	    {R"({"left": -20})", 120, 100, 30, 10, green, 130},
	    {R"({"relative": false, "left": 50, "top": 50, "cx": 25, "cy": 25})", 25, 25, 10, 10, grey, 30},
	    {R"({"relative": false, "left": 40, "cx": 0, "cy": 30})", 60, 30, 5, 5, green, 65},
	};
	vyn_source_t *source = picture();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.settings);
		vyn_source_t *crop = filter(source, "crop_filter", c.settings);
		// The new size is asked for before a frame is drawn, so it has to follow from the settings
		// alone.
		EXPECT_EQ(vyn_source_get_width(source), c.cx);
		EXPECT_EQ(vyn_source_get_height(source), c.cy);
		EXPECT_EQ(vyn_source_get_base_width(source), 100u) << "the source's own size stays";
		const Frame out = frame();
		EXPECT_EQ(out.rgba(c.x, c.y), c.expected);
		EXPECT_EQ(out.rgba(c.outsideX, 5), background);
		vyn_source_filter_remove(source, crop);
	}
	EXPECT_EQ(vyn_source_get_width(source), 100u);
}

TEST_F(VideoFilterPicture, ScrollMovesThePictureByItsSpeedAndLoops)
{
	standin_clock_set_ns(10 * second);
	vyn_source_t *source = picture();
	vyn_source_t *scroll = filter(source, "scroll_filter", R"({"speed_x": 100.0})");
	EXPECT_EQ(frame().rgba(10, 10), green);
	// At 100 px a second this is 50 px: x = 10 now shows column 60, and x = 60 shows column 110,
	// which wraps to 10.
	standin_clock_advance_ns(second / 2);
	Frame out = frame();
	EXPECT_EQ(out.rgba(10, 10), red) << "50 px to the left after half a second";
	EXPECT_EQ(out.rgba(60, 10), green) << "what left on the left comes back on the right";
	EXPECT_EQ(frame().rgba(10, 10), red) << "a second drawing at the same time does not move it";

	// The 50 px already scrolled sideways are kept, which is why x = 10 still shows the right half
	// below. Rows come from 25 px higher: y = 10 is row -15, wrapped to 85, and y = 30 is row 5.
	update(scroll, R"({"speed_x": 0.0, "speed_y": -100.0, "limit_cx": true, "cx": 30})");
	EXPECT_EQ(vyn_source_get_width(source), 30u);
	standin_clock_advance_ns(second / 4);
	out = frame();
	EXPECT_EQ(out.rgba(10, 10), grey) << "moved 25 px down: the bottom wraps round to the top";
	EXPECT_EQ(out.rgba(10, 30), red);
	EXPECT_EQ(out.rgba(40, 30), background) << "limited to 30 px";

	update(scroll, R"({"speed_y": 0.0, "speed_x": 100.0, "limit_cx": false, "loop": false})");
	// The picture moves on to the left, so x = 60 asks for a column past its right edge, where
	// only looping would bring back the left part.
	standin_clock_advance_ns(second / 2);
	out = frame();
	EXPECT_EQ(out.rgba(60, 10), background) << "without looping what left stays gone";
}

TEST_F(VideoFilterPicture, SharpenStrengthensEdgesAndLeavesFlatAreas)
{
	vyn_source_t *source =
	    picture([](int x, int) { return x < 50 ? QColor(100, 100, 100) : QColor(150, 150, 150); });
	filter(source, "sharpness_filter", R"({"sharpness": 0.5})");
	const Frame out = frame();
	EXPECT_TRUE(Near(out.rgba(20, 50), 0x646464FF, 1));
	EXPECT_TRUE(Near(out.rgba(80, 50), 0x969696FF, 1));
	// Next to the edge three neighbours are equal and one differs by 50, so the level moves by
	// half of that: 100 - 25 = 75, or 0x4B, and on the other side 150 + 25 = 175, or 0xAF.
	EXPECT_TRUE(Near(out.rgba(49, 50), 0x4B4B4BFF, 1)) << "the dark side of the edge darker";
	EXPECT_TRUE(Near(out.rgba(50, 50), 0xAFAFAFFF, 1)) << "the bright side brighter";
}

TEST_F(VideoFilterPicture, SharpenCountsEachPictureEdgeAsItsOwnNeighbour)
{
	// A line of 200 along one edge of a picture of 100: at sharpness 0.5 a level moves by half
	// its difference from the four around it, the pixel itself standing in beyond the edge.
	struct Case {
		const char *edge;
		// A plain function pointer, which the lambdas below convert to because they capture
		// nothing.
		bool (*onLine)(int x, int y);
		uint32_t x, y, insideX, insideY;
	} cases[] = {
	    {"left", [](int x, int) { return x == 0; }, 0, 50, 1, 50},
	    {"right", [](int x, int) { return x == 99; }, 99, 50, 98, 50},
	    {"top", [](int, int y) { return y == 0; }, 50, 0, 50, 1},
	    {"bottom", [](int, int y) { return y == 99; }, 50, 99, 50, 98},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.edge);
		vyn_source_t *source = picture(
		    [&c](int x, int y) {
			    const int v = c.onLine(x, y) ? 200 : 100;
			    return QColor(v, v, v);
		    },
		    (std::string(c.edge) + ".png").c_str());
		// The picture has a file name of its own for each edge, because a repeated name would be
		// drawn from the first file read. Earlier pictures stay in the scene, covered by the new
		// opaque one.
		filter(source, "sharpness_filter", R"({"sharpness": 0.5})");
		const Frame out = frame();
		EXPECT_EQ(out.rgba(c.x, c.y), 0xFAFAFAFFu) << "200 + (4 x 200 - 700) / 2";
		EXPECT_EQ(out.rgba(c.insideX, c.insideY), 0x323232FFu) << "100 + (4 x 100 - 500) / 2";
		// Ten pixels further inwards from the inner pixel, whichever edge it is: x = 11 for the
		// left edge and x = 88 for the right.
		EXPECT_EQ(out.rgba(c.insideX + (c.insideX - c.x) * 10, c.insideY + (c.insideY - c.y) * 10), 0x646464FFu)
		    << "flat inside";
	}
}

TEST_F(VideoFilterPicture, ImageMaskCutsOrBlendsByTheMaskFile)
{
	// White throughout what is visible, so only the alpha tells the halves apart; the next mask is
	// opaque and differs only in brightness.
	const std::string halfAlpha = writeImage(
	    "alpha.png", 100, 100, [](int x, int) { return x < 50 ? QColor(255, 255, 255) : QColor(0, 0, 0, 0); });
	const std::string halfDark = writeImage(
	    "dark.png", 100, 100, [](int x, int) { return x < 50 ? QColor(255, 255, 255) : QColor(0, 0, 0); });
	// Smaller than the picture on purpose: the pixel at (75, 75) changes only if the mask is
	// stretched over the whole picture.
	const std::string midGrey = writeImage("grey.png", 20, 20, [](int, int) { return QColor(128, 128, 128); });
	struct Case {
		std::string type, file;
		// Multiplying by 128/255 turns 255 into 0x80 and 128 into 0x40. Adding 128 turns 0 into
		// 0x80 and stops at 255, so grey becomes white. A mask file that does not exist leaves the
		// picture as it was.
		uint32_t tl, tr, br;
	} cases[] = {
	    {"mask_alpha", halfAlpha, green, background, background},
	    {"mask_color", halfDark, green, background, background},
	    {"blend_multiply", midGrey, 0x008000FF, 0x800000FF, 0x404040FF},
	    {"blend_add", midGrey, 0x80FF80FF, 0xFF8080FF, 0xFFFFFFFF},
	    {"mask_alpha", path("missing.png"), green, red, grey},
	};
	vyn_source_t *source = picture();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type + " " + c.file);
		const std::string json = R"({"type": ")" + c.type + R"(", "image_path": ")" + c.file + R"("})";
		vyn_source_t *mask = filter(source, "mask_filter", json.c_str());
		const Frame out = frame();
		EXPECT_TRUE(Near(out.rgba(25, 25), c.tl));
		EXPECT_TRUE(Near(out.rgba(75, 25), c.tr));
		EXPECT_TRUE(Near(out.rgba(75, 75), c.br));
		vyn_source_filter_remove(source, mask);
	}
}

TEST_F(VideoFilterPicture, ApplyLutMapsColoursAsItsFileSays)
{
	// Red and blue swapped, green kept.
	const std::string swap = path("swap.cube");
	// In a .cube file red changes fastest, so the second entry is the output for pure red: 0 0 1,
	// which is blue.
	writeText(swap, "# swaps red and blue\nTITLE \"swap\"\nLUT_3D_SIZE 2\n"
			"0 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n");
	const std::string invert = path("invert.cube");
	writeText(invert, "LUT_1D_SIZE 2\n1.0 1.0 1.0\n0.0 0.0 0.0\n");
	const std::string broken = path("broken.cube");
	// Size 2 calls for 2 x 2 x 2 = 8 entries and only two follow; the case below expects the
	// picture unchanged.
	writeText(broken, "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n");
	// 16 levels in 4 x 4 tiles, each level inverted.
	const std::string png = writeImage("invert.png", 64, 64, [](int x, int y) {
		// Red runs along x and green along y inside a tile, and blue is the tile's number: pixel
		// (17, 0) is red 1, green 0, blue 1. A step of 17 spreads the levels 0 to 15 over 0 to
		// 255.
		const int r = x % 16, g = y % 16, b = (y / 16) * 4 + x / 16;
		auto level = [](int v) { return 255 - v * 17; };
		return QColor(level(r), level(g), level(b));
	});
	struct Case {
		std::string file;
		// The share of the table's colour in the result. At 0.5, red and its image blue meet
		// halfway at 0x800080.
		double amount;
		uint32_t tl, tr, bl;
	} cases[] = {
	    {swap, 1.0, green, blue, red},
	    {swap, 0.5, green, 0x800080FF, 0x800080FF},
	    {invert, 1.0, 0xFF00FFFF, 0x00FFFFFF, 0xFFFF00FF},
	    {png, 1.0, 0xFF00FFFF, 0x00FFFFFF, 0xFFFF00FF},
	    {broken, 1.0, green, red, blue},
	};
	vyn_source_t *source = picture();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file + " " + std::to_string(c.amount));
		const std::string json =
		    R"({"image_path": ")" + c.file + R"(", "clut_amount": )" + std::to_string(c.amount) + "}";
		vyn_source_t *lut = filter(source, "clut_filter", json.c_str());
		const Frame out = frame();
		EXPECT_TRUE(Near(out.rgba(25, 25), c.tl));
		EXPECT_TRUE(Near(out.rgba(75, 25), c.tr));
		EXPECT_TRUE(Near(out.rgba(25, 75), c.bl));
		EXPECT_TRUE(Near(out.rgba(75, 75), grey)) << "mid grey maps to mid grey in every table here";
		vyn_source_filter_remove(source, lut);
	}
}

TEST_F(VideoFilterPicture, ApplyLutInterpolatesBetweenTheEntriesOfALargerTable)
{
	// Nine entries an axis, each output a straight line of the inputs (red from green, green from
	// blue, blue from inverted red), so that the value between entries is known exactly.
	std::string cube = "LUT_3D_SIZE 9\n";
	// Blue is the outer loop and red the inner one to match the file's order. Eighths need three
	// decimals, so the six that to_string writes hold them exactly.
	for (int b = 0; b < 9; b++)
		for (int g = 0; g < 9; g++)
			for (int r = 0; r < 9; r++)
				cube += std::to_string(g / 8.0) + ' ' + std::to_string(b / 8.0) + ' ' +
					std::to_string(1.0 - r / 8.0) + '\n';
	const std::string file = path("rotate.cube");
	writeText(file, cube.c_str());
	vyn_source_t *source = picture([](int x, int y) {
		if (y < 50)
			return x < 50 ? QColor(40, 200, 90) : QColor(250, 10, 130);
		return x < 50 ? QColor(77, 77, 160) : QColor(200, 100, 50, 128);
	});
	filter(source, "clut_filter", (R"({"image_path": ")" + file + R"("})").c_str());
	const Frame out = frame();
	// (40, 200, 90) becomes (200, 90, 255 - 40 = 215). An input of 200 falls at 200 / 255 x 8 =
	// 6.27, between two entries, so taking the nearest one would miss the tolerance of 1.
	EXPECT_TRUE(Near(out.rgba(25, 25), 0xC85AD7FF, 1));
	EXPECT_TRUE(Near(out.rgba(75, 25), 0x0A8205FF, 1));
	EXPECT_TRUE(Near(out.rgba(25, 75), 0x4DA0B2FF, 1));
	EXPECT_TRUE(Near(out.rgba(75, 75), 0xB1199BFF, 3)) << "(100, 50, 55) at half opacity over magenta";
}

TEST_F(VideoFilterPicture, ScalingSetsTheSizeOrTheAspectRatio)
{
	vyn_source_t *source = picture();
	// Point sampling takes single source pixels without mixing, so the colours can be compared
	// exactly: (40, 10) shows the source's (80, 20), which is red.
	vyn_source_t *scale = filter(source, "scale_filter", R"({"sampling": "point", "resolution": "50x50"})");
	EXPECT_EQ(vyn_source_get_width(source), 50u);
	EXPECT_EQ(vyn_source_get_height(source), 50u);
	Frame out = frame();
	EXPECT_EQ(out.rgba(10, 10), green);
	EXPECT_EQ(out.rgba(40, 10), red);
	EXPECT_EQ(out.rgba(40, 40), grey);
	EXPECT_EQ(out.rgba(60, 10), background);

	// A ratio instead of a size widens the picture from 100 to 200, so x = 150 shows column 75.
	update(scale, R"({"sampling": "bicubic", "resolution": "2:1"})");
	EXPECT_EQ(vyn_source_get_width(source), 200u);
	out = frame();
	EXPECT_TRUE(Near(out.rgba(50, 25), green));
	EXPECT_TRUE(Near(out.rgba(150, 25), red));

	update(scale, R"({"resolution": "None"})");
	EXPECT_EQ(vyn_source_get_width(source), 100u);
}

TEST_F(VideoFilterPicture, DelaysShowThePictureFromTheirMillisecondsBefore)
{
	standin_clock_set_ns(10 * second);
	vyn_source_t *red100 = colour(0xFF0000FF);
	filter(red100, "gpu_delay", R"({"delay_ms": 100})");
	EXPECT_EQ(frame().rgba(50, 50), background) << "nothing that old yet";

	standin_clock_advance_ns(second / 20);
	update(red100, R"({"color": 4294901760})"); // blue
	// Still nothing 100 ms old, but this frame has to be drawn: it is the blue one that comes out
	// at 150 ms.
	EXPECT_EQ(frame().rgba(50, 50), background);
	standin_clock_advance_ns(second / 20);
	EXPECT_EQ(frame().rgba(50, 50), red) << "100 ms after the red frame";
	standin_clock_advance_ns(second / 20);
	EXPECT_EQ(frame().rgba(50, 50), blue) << "100 ms after the first blue frame";
}

TEST_F(VideoFilterPicture, VideoDelayActsOnAsynchronousSourcesOnly)
{
	standin_clock_set_ns(10 * second);
	vyn_source_t *camera = add(vyn_source_create("av_capture_input_v2", "Camera", nullptr, nullptr));
	// The same number means red here and blue in the colour source below, because the two calls
	// take their channels in opposite order.
	standin_source_set_color(camera, 0xFFFF0000);
	filter(camera, "async_delay_filter", R"({"delay_ms": 200})");
	vyn_source_t *plain = colour(0xFFFF0000);
	vyn_sceneitem_t *item = vyn_scene_sceneitem_from_source(scene, plain);
	// Moved clear of the camera, which is also drawn at the origin and would otherwise be covered.
	const vec2 pos{300.0f, 0.0f};
	vyn_sceneitem_set_pos(item, &pos);
	vyn_sceneitem_release(item);
	filter(plain, "async_delay_filter", R"({"delay_ms": 200})");

	Frame out = frame();
	EXPECT_EQ(out.rgba(10, 10), background);
	EXPECT_EQ(out.rgba(310, 10), blue) << "a source without asynchronous video is left alone";
	standin_clock_advance_ns(second / 10);
	standin_source_set_color(camera, 0xFF00FF00);
	// Drawn only so that the delay takes in the green picture at 100 ms. It comes out at 300 ms,
	// after the red one from the start has come out at 200 ms.
	frame();
	standin_clock_advance_ns(second / 10);
	EXPECT_EQ(frame().rgba(10, 10), red);
	standin_clock_advance_ns(second / 10);
	EXPECT_EQ(frame().rgba(10, 10), green);
}
