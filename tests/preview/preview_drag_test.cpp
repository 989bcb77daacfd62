/*
 * Drives item editing in the preview with mouse events and then reads the items' position, scale,
 * bounds, crop and rotation back from the scene. Drag and Click take scene points and turn them
 * into widget points, so the distances below rest on the fixed placement made in SetUp: one
 * logical pixel is two canvas pixels. The later tests also call the preview's zoom, pan and fit
 * code directly and compare its offsets with values worked out from the widget size.
 */
#include "preview-editor-fixture.hpp"

#include <QWheelEvent>

#include <cmath>

namespace {

using PreviewDrag = PreviewEditorFixture;

constexpr float Pi = 3.14159265f;

} // namespace

// The item is 200 wide at x 300 and is grabbed at its middle. For a target of 18 the pointer goes
// from 400 to 118, a shift of -282, which puts the left edge at 18 before any snapping.
TEST_F(PreviewDrag, MovesSnapToTheCanvasEdgeUnlessControlIsHeld)
{
	// Half a device pixel per canvas pixel: 10 device pixels of snap distance are 20 canvas pixels.
	struct Case {
		float left;
		Qt::KeyboardModifiers mods;
		float expected;
	} cases[] = {
	    {18.0f, Qt::NoModifier, 0.0f},       // 9 device pixels off: flush
	    {22.0f, Qt::NoModifier, 22.0f},      // 11: left alone
	    {18.0f, Qt::ControlModifier, 18.0f}, // never with Control
	};
	VYNSceneItem item = AddColor("Box", 200, 200, 300, 300);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.left);
		const vec2 start = {300, 300};
		// The cases share one item, so each must put it back where the drag's arithmetic expects
		// it.
		vyn_sceneitem_set_pos(item, &start);
		SelectOnly({item});
		Drag({400, 400}, {400 - (300 - c.left), 400}, c.mods);
		EXPECT_FLOAT_EQ(Pos(item).x, c.expected);
		EXPECT_FLOAT_EQ(Pos(item).y, 300.0f);
	}
}

// Snapping to a neighbour needs overlapping rows: Moved covers 300 to 500, Level 350 to 550 and
// Below 800 to 1000.
TEST_F(PreviewDrag, MovesMeetTheFacingEdgeOfAnOverlappingNeighbour)
{
	VYNSceneItem moved = AddColor("Moved", 200, 200, 300, 300);
	VYNSceneItem level = AddColor("Level", 200, 200, 700, 350);
	VYNSceneItem below = AddColor("Below", 200, 200, 1500, 800);
	SelectOnly({moved});

	// Right edge to 690: 10 short of the neighbour, which overlaps vertically.
	Drag({400, 400}, {590, 400});
	// The pointer moves 190, so the left edge would land at 490; the snap adds the missing 10.
	EXPECT_FLOAT_EQ(Pos(moved).x, 500.0f);
	// Right edge to 1490, next to an item that does not share the rows: no snap.
	Drag({600, 400}, {1390, 400});
	// The second drag adds its full 790 to 500. The right edge stays 10 short of Below, well
	// inside the snap distance.
	EXPECT_FLOAT_EQ(Pos(moved).x, 1290.0f);
	(void)level;
	(void)below;
}

// A drag sends a press, two moves and a release, yet a single undo must bring back the starting
// position and leave the stack empty.
TEST_F(PreviewDrag, ADragIsOneUndoStepThatPutsTheItemBack)
{
	VYNSceneItem item = AddColor("Box", 200, 200, 300, 300);
	SelectOnly({item});
	Drag({400, 400}, {600, 500});
	ASSERT_FLOAT_EQ(Pos(item).x, 500.0f);
	EXPECT_TRUE(main->ui->actionMainUndo->isEnabled());
	EXPECT_TRUE(main->ui->actionMainUndo->text().contains("Editing"));

	main->UndoStack().undo();
	EXPECT_FLOAT_EQ(Pos(item).x, 300.0f);
	EXPECT_FLOAT_EQ(Pos(item).y, 300.0f);
	EXPECT_FALSE(main->ui->actionMainUndo->isEnabled());

	// A click without movement records nothing.
	Click({400, 400});
	EXPECT_FALSE(main->ui->actionMainUndo->isEnabled());
}

// The dragged corner is at 500,300, so the pointer asks for a size of 600 x 250, which is 1.5 by
// 1.25 of the original. A scaled item keeps its aspect by default, taking the larger factor, and
// Shift frees it. For a bounds item Shift works the other way round: free by default, 600 x 300
// with Shift.
TEST_F(PreviewDrag, CornerResizeKeepsOrFreesTheAspect)
{
	struct Case {
		bool bounds;
		Qt::KeyboardModifiers mods;
		vec2 expected; // scale, or bounds for a bounds item
	} cases[] = {
	    {false, Qt::NoModifier, {1.5f, 1.5f}},
	    {false, Qt::ShiftModifier, {1.5f, 1.25f}},
	    {true, Qt::NoModifier, {600.0f, 250.0f}},
	    {true, Qt::ShiftModifier, {600.0f, 300.0f}},
	};
	for (const Case &c : cases) {
		// Modifier value plus the bounds flag gives each case its own number in a failure message.
		SCOPED_TRACE(int(c.mods) + c.bounds);
		VYNSceneItem item = AddColor(c.bounds ? "Bounded" : "Scaled", 400, 200, 100, 100);
		if (c.bounds) {
			vyn_sceneitem_set_bounds_type(item, VYN_BOUNDS_STRETCH);
			const vec2 bounds = {400, 200};
			vyn_sceneitem_set_bounds(item, &bounds);
		}
		SelectOnly({item});
		Drag({500, 300}, {700, 350}, c.mods);
		if (c.bounds) {
			vec2 bounds;
			vyn_sceneitem_get_bounds(item, &bounds);
			EXPECT_FLOAT_EQ(bounds.x, c.expected.x);
			EXPECT_FLOAT_EQ(bounds.y, c.expected.y);
		} else {
			EXPECT_FLOAT_EQ(Scale(item).x, c.expected.x);
			EXPECT_FLOAT_EQ(Scale(item).y, c.expected.y);
		}
		// The opposite corner stays.
		EXPECT_FLOAT_EQ(Pos(item).x, 100.0f);
		EXPECT_FLOAT_EQ(Pos(item).y, 100.0f);
		// The next case places its item at the same spot, so this one must not stay underneath.
		vyn_sceneitem_remove(item);
	}
}

TEST_F(PreviewDrag, AltCropsWithinTheSourceAndLeavesTwoPixels)
{
	VYNSceneItem item = AddColor("Box", 400, 200, 100, 100);
	const vyn_sceneitem_crop start = {20, 0, 0, 0};
	vyn_sceneitem_set_crop(item, &start);
	SelectOnly({item});

	// Left handle (the item shows 380 pixels) far out: the crop goes back to the source edge.
	Drag({100, 200}, {-200, 200}, Qt::AltModifier);
	vyn_sceneitem_crop crop;
	vyn_sceneitem_get_crop(item, &crop);
	// The pointer goes 300 pixels out, but only the 20 cropped pixels can come back. The left edge
	// moves from 100 to 80, which leaves the right edge at 480.
	EXPECT_EQ(crop.left, 0);
	EXPECT_FLOAT_EQ(Pos(item).x, 80.0f);

	// Right handle far past the left edge: two source pixels stay.
	Drag({480, 200}, {-500, 200}, Qt::AltModifier);
	vyn_sceneitem_get_crop(item, &crop);
	EXPECT_EQ(crop.left, 0);
	// 400 source pixels less the 2 that stay. The left edge is the fixed side here, so the
	// position does not change.
	EXPECT_EQ(crop.right, 398);
	EXPECT_FLOAT_EQ(Pos(item).x, 80.0f);
}

// Shift rounds to steps of 15 degrees: 21 becomes 15 and 52 becomes 45. Without a modifier only
// angles close to a snap angle are pulled in, so 3 and 49 snap while 20 stays. Control turns this
// off.
TEST_F(PreviewDrag, RotationSnapsByTheModifiers)
{
	struct Case {
		Qt::KeyboardModifiers mods;
		float pointer; // degrees from straight up
		float expected;
	} cases[] = {
	    {Qt::ShiftModifier, 21.0f, 15.0f}, {Qt::ShiftModifier, 52.0f, 45.0f}, {Qt::NoModifier, 3.0f, 0.0f},
	    {Qt::NoModifier, 49.0f, 45.0f},    {Qt::NoModifier, 20.0f, 20.0f},    {Qt::ControlModifier, 3.0f, 3.0f},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pointer);
		VYNSceneItem item = AddColor("Turn", 400, 200, 100, 100);
		SelectOnly({item});
		// The knob: 30 logical pixels (60 canvas pixels) above the top edge's middle.
		const vec2 pivot = {300, 200};
		const float a = c.pointer * Pi / 180.0f;
		// Scene y grows downwards, so the cosine is subtracted and positive angles run clockwise.
		const vec2 to = {pivot.x + 500 * std::sin(a), pivot.y - 500 * std::cos(a)};
		Drag({300, 40}, to, c.mods);
		EXPECT_NEAR(vyn_sceneitem_get_rot(item), c.expected, 0.2f);
		// It turns about the centre of its box.
		matrix4 box;
		vyn_sceneitem_get_box_transform(item, &box);
		// The box matrix holds the item's origin in t and its width and height as vectors in x and
		// y. Origin plus half of both is the centre, wherever the rotation has moved the origin.
		EXPECT_NEAR(box.t.x + box.x.x / 2 + box.y.x / 2, pivot.x, 0.1f);
		EXPECT_NEAR(box.t.y + box.x.y / 2 + box.y.y / 2, pivot.y, 0.1f);
		vyn_sceneitem_remove(item);
	}
}

TEST_F(PreviewDrag, AGroupChildMovesAlongTheGroupsAxes)
{
	VYNSceneItem group = vyn_scene_add_group(scene, "Group");
	VYNSceneItem child = AddColor("Child", 200, 200, 0, 0, vyn_sceneitem_group_get_scene(group));
	const vec2 at = {600, 300};
	vyn_sceneitem_set_pos(group, &at);
	vyn_sceneitem_set_rot(group, 90.0f);
	SelectOnly({child});

	// The child's box is relative to its group, so it has to be multiplied by the group's draw
	// transform to give a canvas position.
	auto sceneOrigin = [&] {
		matrix4 box, draw, combined;
		vyn_sceneitem_get_box_transform(child, &box);
		vyn_sceneitem_get_draw_transform(group, &draw);
		matrix4_mul(&combined, &box, &draw);
		return vec2{combined.t.x, combined.t.y};
	};
	const vec2 before = sceneOrigin();
	config_set_bool(global, "BasicWindow", "SnappingEnabled", false);
	// No press comes before the direct MoveSelection call, so the drag's starting state is set by
	// hand. With snapping off, the result is the plain offset.
	preview()->pressPoint = {0, 0};
	preview()->movedSoFar = {0, 0};
	// Undoing the group's 90 degrees turns the canvas offset 50,0 into 0,-50 for the child.
	preview()->MoveSelection({50, 0});
	// In the rotated group's axes the child went up; on the canvas it went right.
	const vec2 after = sceneOrigin();
	EXPECT_NEAR(after.x - before.x, 50.0f, 0.01f);
	EXPECT_NEAR(after.y - before.y, 0.0f, 0.01f);
}

TEST_F(PreviewDrag, SpacePansAndTheWheelZoomsOnlyWithAFixedZoom)
{
	VYNBasicPreview *p = preview();
	auto wheel = [p](int delta) {
		QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
				  Qt::NoModifier, Qt::NoScrollPhase, false);
		QCoreApplication::sendEvent(p, &event);
	};

	QTest::keyPress(p, Qt::Key_Space);
	EXPECT_FALSE(p->panMode);
	wheel(120);
	EXPECT_EQ(p->zoomLevel, 0);
	QTest::keyRelease(p, Qt::Key_Space);

	p->fixedZoom = true;
	QTest::keyPress(p, Qt::Key_Space);
	ASSERT_TRUE(p->panMode);
	for (int i = 0; i < 25; i++)
		wheel(120);
	// 25 steps up stop at the limit of 20, where the factor is about 10.
	EXPECT_EQ(p->zoomLevel, 20);
	EXPECT_FLOAT_EQ(p->zoomFactor, std::pow(1.1220185f, 20.0f));
	// Each event counts as one level whatever its size: 45 small ones are enough to cross the 40
	// levels down to -20, where the factor is about 0.1.
	for (int i = 0; i < 45; i++)
		wheel(-15);
	EXPECT_EQ(p->zoomLevel, -20);

	// At level 0 the canvas is larger than the widget: a pan moves it, up to its edges.
	p->SetScalingLevel(0);
	p->ResetScrollingOffset();
	Press(QPointF(100, 100));
	Move(QPointF(130, 110));
	EXPECT_FLOAT_EQ(p->scrollOffset.x, 30.0f * main->GetDevicePixelRatio());
	EXPECT_FLOAT_EQ(p->scrollOffset.y, 10.0f * main->GetDevicePixelRatio());
	Move(QPointF(5000, -5000));
	Release(QPointF(5000, -5000));
	// A centred canvas can move by half of what exceeds the widget before its edge meets the
	// widget's edge.
	const float limitX = (1920.0f - float(p->width())) / 2, limitY = (1080.0f - float(p->height())) / 2;
	EXPECT_FLOAT_EQ(p->scrollOffset.x, limitX);
	EXPECT_FLOAT_EQ(p->scrollOffset.y, -limitY);
	EXPECT_FALSE(p->buttonDown);
	QTest::keyRelease(p, Qt::Key_Space);
	EXPECT_FALSE(p->panMode);

	// Zoomed out, the canvas fits and cannot be panned at all.
	p->SetScalingLevel(-20);
	p->scrollOffset = {40, 40};
	p->ClampScrollingOffsets();
	EXPECT_EQ(p->scrollOffset.x, 0.0f);
	EXPECT_EQ(p->scrollOffset.y, 0.0f);
}

TEST_F(PreviewDrag, TheCanvasIsRefittedOnEveryResizeAndCentredAtAFixedZoom)
{
	auto expectFit = [this](const char *when) {
		SCOPED_TRACE(when);
		// The canvas is fitted into the widget less a margin of 10 pixels on each side, and the
		// tighter axis sets the scale. The offsets may differ by one because of integer rounding.
		const int w = preview()->width() - 20, h = preview()->height() - 20;
		const float scale = std::min(float(w) / 1920.0f, float(h) / 1080.0f);
		EXPECT_NEAR(main->PreviewPixelScale(), scale, 1e-5f);
		const int cx = int(1920 * main->PreviewPixelScale()), cy = int(1080 * main->PreviewPixelScale());
		EXPECT_NEAR(main->PreviewOffsetX(), 10 + (w - cx) / 2, 1);
		EXPECT_NEAR(main->PreviewOffsetY(), 10 + (h - cy) / 2, 1);
	};
	// SetUp has forced a scale and an offset, so the fit has to be triggered once before it can be
	// checked.
	emit preview()->DisplayResized();
	expectFit("start");
	const QSize before = preview()->size();
	main->resize(1600, 1000);
	QCoreApplication::processEvents();
	// Without a real size change the next check would only see the earlier fit again.
	ASSERT_NE(preview()->size(), before);
	expectFit("grown");
	main->resize(900, 600);
	QCoreApplication::processEvents();
	expectFit("shrunk");

	preview()->fixedZoom = true;
	preview()->SetScalingLevel(-20);
	preview()->scrollOffset = {0, 0};
	emit preview()->DisplayResized();
	EXPECT_FLOAT_EQ(main->PreviewPixelScale(), preview()->zoomFactor);
	// The space left over is split evenly after the margin. A widget 812 wide leaves about 600
	// beside a canvas of 192, giving an offset of about 310.
	EXPECT_EQ(main->PreviewOffsetX(), 10 + int((preview()->width() - 20 - 1920 * preview()->zoomFactor) * 0.5f));
}

TEST_F(PreviewDrag, PreviewSlotsDoNothingInStudioMode)
{
	main->SetPreviewProgramMode(true);
	ASSERT_TRUE(main->IsPreviewProgramMode());
	QMetaObject::invokeMethod(main.get(), "DisablePreview");
	// In studio mode the slot leaves the display on; the same call takes effect below, once that
	// mode has ended.
	EXPECT_TRUE(main->PreviewDisplayOn());
	QMetaObject::invokeMethod(main.get(), "DisablePreviewProgram");
	EXPECT_FALSE(main->IsPreviewProgramMode());

	QMetaObject::invokeMethod(main.get(), "DisablePreview");
	EXPECT_FALSE(main->PreviewDisplayOn());
	EXPECT_TRUE(main->ui->previewDisabledWidget->isVisibleTo(main.get()));
	EXPECT_FALSE(preview()->isVisibleTo(main.get()));
	QMetaObject::invokeMethod(main.get(), "EnablePreview");
	EXPECT_TRUE(main->PreviewDisplayOn());
	EXPECT_TRUE(preview()->isVisibleTo(main.get()));
	QMetaObject::invokeMethod(main.get(), "EnablePreviewProgram");
	EXPECT_TRUE(main->IsPreviewProgramMode());
	main->SetPreviewProgramMode(false);
}

TEST_F(PreviewDrag, ClicksAndHandlesUseThePictureACropFilterLeaves)
{
	// 400 x 400, cropped by its filter to the top-left 100 x 100.
	VYNSceneItem item = AddColor("Cropped", 400, 400, 100, 100);
	VYNSource source = VYNSource(vyn_sceneitem_get_source(item));
	// Cutting 300 from the right and bottom leaves the picture covering 100 to 200 on both axes,
	// while the unfiltered item would reach 500.
	VYNData settings = Adopt(vyn_data_create_from_json(R"({"right": 300, "bottom": 300})"));
	VYNSource crop = Adopt(vyn_source_create("crop_filter", "Crop/Pad", settings, nullptr));
	vyn_source_filter_add(source, crop);

	Click({350, 350});
	EXPECT_FALSE(vyn_sceneitem_selected(item)) << "outside the picture, inside the unfiltered size";
	Click({150, 150});
	ASSERT_TRUE(vyn_sceneitem_selected(item));

	// The bottom-right handle is at the picture's corner: dragging it doubles the item.
	Drag({200, 200}, {300, 300});
	EXPECT_FLOAT_EQ(Scale(item).x, 2.0f);
	EXPECT_FLOAT_EQ(Scale(item).y, 2.0f);
	EXPECT_FLOAT_EQ(Pos(item).x, 100.0f);
	EXPECT_FLOAT_EQ(Pos(item).y, 100.0f);
}
