#include "preview-editor-fixture.hpp"
#include "preview/multiview.hpp"
#include "preview/vyn-projector.hpp"

#include <standin/graphics-control.h>

#include <algorithm>
#include <vector>

namespace {

struct MultiviewTest : PreviewEditorFixture {
	// Holds a reference to each added scene so that it lives until TearDown, and keeps them in the
	// order they were added, which may differ from the frontend's list order.
	std::vector<VYNScene> extra;

	void AddScenes(std::initializer_list<const char *> names)
	{
		for (const char *name : names) {
			VYNScene s = Adopt(vyn_scene_create(name));
			main->AddScene(VYNSource(vyn_scene_get_source(s)));
			extra.push_back(s);
		}
	}
	void TearDown() override
	{
		// Lets go of the added scenes before the base fixture tears down what they were added to.
		extra.clear();
		PreviewEditorFixture::TearDown();
	}
	static std::vector<VYNSource> ListOrder()
	{
		vyn_frontend_source_list list = {};
		vyn_frontend_get_scenes(&list);
		// The sources are copied into the vector before the list is freed, so the result does not
		// depend on the list's array.
		std::vector<VYNSource> out(list.array, list.array + list.num);
		vyn_frontend_source_list_free(&list);
		return out;
	}
	static VYNSource SourceOf(const VYNScene &s) { return VYNSource(vyn_scene_get_source(s)); }
};

} // namespace

TEST_F(MultiviewTest, ListsShownScenesInOrderAndMovesTheirShowingMarks)
{
	AddScenes({"Two", "Three", "Four"});
	// These settings belong to the scene's source, so changing them here affects what the next
	// Rebuild lists. The scene \"Two\" is hidden now and shown again further down.
	VYNData priv = Adopt(vyn_source_get_private_settings(SourceOf(extra[0])));
	vyn_data_set_bool(priv, "show_in_multiview", false);

	// Held by pointer so that the test can destroy it early and check that the showing marks go
	// with it.
	auto multiview = std::make_unique<Multiview>();
	multiview->Rebuild(0, true, true);
	EXPECT_EQ(multiview->MaxScenes(), 8u);
	const std::vector<VYNSource> order = ListOrder();
	ASSERT_EQ(order.size(), 4u);
	std::vector<VYNSource> shown;
	for (const VYNSource &s : order)
		if (s != SourceOf(extra[0]))
			shown.push_back(s);
	ASSERT_EQ(multiview->ListedScenes(), 3u);
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(multiview->ListedScene(i), shown[i]) << i;
		EXPECT_TRUE(vyn_source_showing(shown[i]));
	}

	// Labels: preview, program, then one per listed scene, padded and sized by the canvas.
	VYNData label = Adopt(vyn_source_get_settings(multiview->Label(3)));
	EXPECT_EQ(std::string(vyn_data_get_string(label, "text")),
		  " " + std::string(vyn_source_get_name(shown[1])) + " ");
	EXPECT_FALSE(vyn_data_get_bool(label, "outline"));
	VYNData font = Adopt(vyn_data_get_obj(label, "font"));
	// Scene labels are sized from a third of the canvas height, 1080 / 3 = 360, which gives 36.
	// The preview label uses half of it, 540, which gives 55.
	EXPECT_EQ(vyn_data_get_int(font, "size"), int(360 / 9.81));
	VYNData preview = Adopt(vyn_source_get_settings(multiview->Label(0)));
	VYNData previewFont = Adopt(vyn_data_get_obj(preview, "font"));
	EXPECT_EQ(vyn_data_get_int(previewFont, "size"), int(540 / 9.81));

	// Fewer cells than scenes: the first ones shown, in list order.
	multiview->Rebuild(6, false, false);
	EXPECT_EQ(multiview->MaxScenes(), 4u);
	vyn_data_set_bool(priv, "show_in_multiview", true);
	AddScenes({"Five"});
	multiview->Rebuild(6, false, false);
	const std::vector<VYNSource> five = ListOrder();
	ASSERT_EQ(five.size(), 5u);
	EXPECT_EQ(multiview->ListedScenes(), 4u);
	for (size_t i = 0; i < 4; i++)
		EXPECT_EQ(multiview->ListedScene(i), five[i]) << i;
	// Five scenes compete for four cells, so the last in list order is left out and must not be
	// marked as showing.
	EXPECT_FALSE(vyn_source_showing(five[4]));

	multiview.reset();
	EXPECT_FALSE(vyn_source_showing(five[3]));
}

TEST_F(MultiviewTest, CellsPerLayout)
{
	AddScenes({"Two", "Three", "Four", "Five", "Six", "Seven", "Eight"});
	Multiview multiview;
	// One grid is rebuilt for each case, so nothing may linger from the layout before. In layout 0
	// the scenes fill the bottom half, four cells of 480 x 270 to a row: index 5 is the second
	// cell of the second row, at 480, 270 + 540 = 810. The unknown layout 42 gives the same cells
	// as layout 0.
	struct Case {
		uint8_t layout;
		size_t index;
		float x, y;
	} cases[] = {
	    {0, 0, 0, 540},   {0, 5, 480, 810}, {1, 2, 960, 0},    {1, 6, 960, 270}, {2, 3, 1440, 270},
	    {3, 3, 480, 270}, {4, 7, 320, 540}, {5, 6, 0, 720},    {6, 3, 960, 540}, {7, 4, 640, 360},
	    {8, 5, 480, 270}, {9, 6, 384, 216}, {42, 1, 480, 540},
	};
	for (const Case &c : cases) {
		multiview.Rebuild(c.layout, true, true);
		const vec2 origin = multiview.CellOrigin(c.index);
		EXPECT_FLOAT_EQ(origin.x, c.x) << int(c.layout) << " " << c.index;
		EXPECT_FLOAT_EQ(origin.y, c.y) << int(c.layout) << " " << c.index;
	}
}

TEST_F(MultiviewTest, ClicksMapToCellsInPillarAndLetterboxWindows)
{
	AddScenes({"Two", "Three"});
	Multiview multiview;
	multiview.Rebuild(0, true, true);
	// A click is moved by the bar's width or height and scaled up to the canvas before its cell is
	// found. At 640 x 360 the scale is 3, so 170, 200 becomes 510, 600, in the second cell. In the
	// 1000 wide window, 350 becomes (350 - 180) * 3 = 510, the same cell. Bars, big cells and
	// empty cells give -1.
	struct Case {
		int x, y, w, h, index;
	} cases[] = {
	    {10, 200, 640, 360, 0},
	    {170, 200, 640, 360, 1},
	    {330, 200, 640, 360, 2},  // bottom half, top row
	    {490, 200, 640, 360, -1}, // empty cell
	    {100, 100, 640, 360, -1}, // the big cells
	    // Pillarbox: a 1000 x 360 window shows the canvas 640 wide from x 180.
	    {100, 200, 1000, 360, -1},
	    {200, 200, 1000, 360, 0},
	    {350, 200, 1000, 360, 1},
	    // Letterbox: a 640 x 560 window shows the canvas 360 high from y 100.
	    {10, 520, 640, 560, -1},
	    {10, 300, 640, 560, 0},
	    {200, 300, 640, 560, 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(multiview.SceneIndexAt(c.x, c.y, c.w, c.h), c.index)
		    << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

TEST_F(MultiviewTest, LabelsWiderThanTheirCellStayInsideIt)
{
	Multiview multiview;
	multiview.Rebuild(0, true, true);
	// Layout 0 draws labels at half size, so a 200 wide label takes 100 and starts 50 left of the
	// cell's middle. Layout 9 draws them at a fifth, so the same label starts 20 left of it.
	EXPECT_FLOAT_EQ(multiview.LabelOffset(200.0f, 480.0f), 240.0f - 50.0f);
	// Wider than twice the cell: starts at the cell's edge instead of wrapping far away.
	EXPECT_FLOAT_EQ(multiview.LabelOffset(2000.0f, 480.0f), 0.0f);
	multiview.Rebuild(9, true, true);
	EXPECT_FLOAT_EQ(multiview.LabelOffset(200.0f, 384.0f), 192.0f - 20.0f);
}

TEST_F(MultiviewTest, ProjectorDrawsHighlightsAndAClickSwitchesTheScene)
{
	AddScenes({"Two", "Three"});
	main->SetCurrentScene(scene.Get(), true);

	auto *projector = new VYNProjector(nullptr, nullptr, -1, 4);
	projector->resize(640, 360);
	projector->show();
	// The window has to be exposed before its display is asked for.
	ASSERT_TRUE(QTest::qWaitForWindowExposed(projector));
	vyn_display_t *display = projector->GetDisplay();
	ASSERT_NE(display, nullptr);
	ASSERT_EQ(standin_display_draw_callback_count(display), 1u);
	ASSERT_EQ(projector->GetMultiview()->ListedScenes(), 3u);

	standin_render_frame(display, 640, 360);
	std::vector<uint8_t> pixels(640 * 360 * 4);
	uint32_t cx = 0, cy = 0;
	ASSERT_TRUE(standin_display_frame(display, pixels.data(), 640 * 4, &cx, &cy));
	auto red = [&](int x, int y) { return pixels[(size_t(y) * 640 + size_t(x)) * 4]; };
	auto green = [&](int x, int y) { return pixels[(size_t(y) * 640 + size_t(x)) * 4 + 1]; };
	const std::vector<VYNSource> order = ListOrder();
	ASSERT_EQ(order.size(), 3u);
	// The place of the program scene is looked up, as the list order need not match the order of
	// adding. The other index is then a listed scene that is not on program.
	const int program = int(std::find(order.begin(), order.end(), SourceOf(scene)) - order.begin());
	const int other = program == 0 ? 1 : 0;
	// Frames at the top-left corner of each cell (canvas 1920 x 1080 at a third).
	EXPECT_EQ(red(160 * program, 180), 0xD0); // the scene on program
	EXPECT_EQ(green(160 * program, 180), 0x00);
	EXPECT_EQ(red(160 * other, 180), 0xD0); // an ordinary scene: light grey
	EXPECT_EQ(green(160 * other, 180), 0xD0);
	// With three scenes listed, the fourth cell, from x 3 * 160 = 480, is empty but still gets a
	// frame.
	EXPECT_EQ(green(480, 180), 0xD0); // an empty cell
	EXPECT_EQ(red(170, 200), 0x00);   // inside a cell: black
	EXPECT_EQ(green(170, 200), 0x00);

	// Outside studio mode a click puts the scene under the pointer on program.
	projector->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(projector));
	QTest::mouseClick(projector, Qt::LeftButton, {}, QPoint(160 * other + 10, 200));
	EXPECT_EQ(main->GetCurrentSceneSource(), order[size_t(other)]);
	// A click in the empty fourth cell finds no scene, so the one on program stays.
	QTest::mouseClick(projector, Qt::LeftButton, {}, QPoint(500, 200));
	EXPECT_EQ(main->GetCurrentSceneSource(), order[size_t(other)]);

	delete projector;
	// The three indexes add up to 3, so this picks the scene that was neither on program nor
	// clicked. Only the projector had it showing, so the mark must go when the projector does.
	EXPECT_FALSE(vyn_source_showing(order[size_t(3 - program - other)]));
}

TEST_F(MultiviewTest, AWindowOfAnotherShapeShowsBlackBarsBesideTheGrid)
{
	AddScenes({"Two"});
	struct Case {
		int cx, cy;
		QPoint bar, grid; // a point in a bar, and the grid's top-left frame pixel
	};
	// A maximised window wider than the canvas, and one taller.
	for (const Case &c : {Case{1600, 870, {10, 400}, {27, 0}}, Case{640, 560, {300, 50}, {0, 100}}}) {
		SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
		auto *projector = new VYNProjector(nullptr, nullptr, -1, 4);
		projector->resize(c.cx, c.cy);
		projector->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(projector));
		vyn_display_t *display = projector->GetDisplay();
		ASSERT_NE(display, nullptr);
		standin_render_frame(display, uint32_t(c.cx), uint32_t(c.cy));
		std::vector<uint8_t> pixels(size_t(c.cx) * size_t(c.cy) * 4);
		uint32_t cx = 0, cy = 0;
		ASSERT_TRUE(standin_display_frame(display, pixels.data(), uint32_t(c.cx) * 4, &cx, &cy));
		auto rgba = [&](QPoint p) {
			const uint8_t *px = pixels.data() + (size_t(p.y()) * size_t(c.cx) + size_t(p.x())) * 4;
			return std::vector<int>{px[0], px[1], px[2], px[3]};
		};
		// Alpha is checked too: the bars must be painted opaque black, not just left empty.
		EXPECT_EQ(rgba(c.bar), (std::vector<int>{0, 0, 0, 255}));
		EXPECT_EQ(rgba(c.grid), (std::vector<int>{0xD0, 0xD0, 0xD0, 255}));
		delete projector;
	}
}
