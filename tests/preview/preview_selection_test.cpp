#include "preview-editor-fixture.hpp"

#include <vector>

namespace {

using PreviewSelection = PreviewEditorFixture;

std::vector<bool> Selected(std::initializer_list<vyn_sceneitem_t *> items)
{
	std::vector<bool> out;
	for (vyn_sceneitem_t *item : items)
		out.push_back(vyn_sceneitem_selected(item));
	return out;
}

} // namespace

TEST_F(PreviewSelection, ClicksCycleDownTheStackAndControlTogglesAtBothPixelRatios)
{
	VYNSceneItem bottom = AddColor("Bottom", 400, 400, 100, 100);
	VYNSceneItem middle = AddColor("Middle", 400, 400, 150, 150);
	VYNSceneItem top = AddColor("Top", 400, 400, 200, 200);
	VYNSceneItem aside = AddColor("Aside", 200, 200, 1200, 100);
	const vec2 stack = {300, 300};

	for (float ratio : {1.0f, 2.0f}) {
		SCOPED_TRACE(ratio);
		Place(ratio);
		SelectOnly({top});

		Click(stack);
		EXPECT_EQ(Selected({bottom, middle, top}), (std::vector<bool>{false, true, false}));
		Click(stack);
		EXPECT_EQ(Selected({bottom, middle, top}), (std::vector<bool>{true, false, false}));
		Click(stack);
		EXPECT_EQ(Selected({bottom, middle, top}), (std::vector<bool>{false, false, true}));

		// Control adds and removes; on empty canvas it changes nothing.
		Click({1300, 200}, Qt::ControlModifier);
		EXPECT_EQ(Selected({top, aside}), (std::vector<bool>{true, true}));
		Click({1300, 200}, Qt::ControlModifier);
		EXPECT_EQ(Selected({top, aside}), (std::vector<bool>{true, false}));
		Click({1800, 1000}, Qt::ControlModifier);
		EXPECT_TRUE(vyn_sceneitem_selected(top));
	}
}

TEST_F(PreviewSelection, EmptyCanvasClickDeselectsGroupChildrenAndLockedItemsAreNotPicked)
{
	VYNSceneItem red = AddColor("Red", 200, 200, 100, 100);
	VYNSceneItem locked = AddColor("Locked", 200, 200, 100, 100);
	vyn_sceneitem_set_locked(locked, true);
	VYNSceneItem group = vyn_scene_add_group(scene, "Group");
	VYNSceneItem child = AddColor("Child", 100, 100, 0, 0, vyn_sceneitem_group_get_scene(group));
	vyn_sceneitem_select(child, true);
	vyn_sceneitem_select(red, true);

	Click({1800, 1000});
	EXPECT_EQ(Selected({red, child, locked}), (std::vector<bool>{false, false, false}));

	// The locked item lies on top, yet the click reaches the one below it.
	Click({150, 150});
	EXPECT_EQ(Selected({red, locked}), (std::vector<bool>{true, false}));
}

TEST_F(PreviewSelection, PressOnAnUnselectedItemAndDragSelectsItAloneAndMovesIt)
{
	VYNSceneItem a = AddColor("A", 200, 200, 400, 400);
	VYNSceneItem b = AddColor("B", 200, 200, 900, 400);
	SelectOnly({b});

	// With Control the item joins the selection, and both move.
	Drag({500, 500}, {550, 530}, Qt::ControlModifier);
	EXPECT_EQ(Selected({a, b}), (std::vector<bool>{true, true}));
	EXPECT_FLOAT_EQ(Pos(b).x, 950.0f);
	SelectOnly({b});
	Drag({550, 530}, {600, 560});
	EXPECT_EQ(Selected({a, b}), (std::vector<bool>{true, false}));
	EXPECT_FLOAT_EQ(Pos(a).x, 500.0f);
	EXPECT_FLOAT_EQ(Pos(a).y, 460.0f);
	EXPECT_FLOAT_EQ(Pos(b).x, 950.0f);
}

TEST_F(PreviewSelection, RubberBandFollowsTheModifiers)
{
	VYNSceneItem kept = AddColor("Kept", 100, 100, 1500, 800);
	VYNSceneItem one = AddColor("One", 100, 100, 300, 300);
	VYNSceneItem two = AddColor("Two", 100, 100, 600, 300);
	VYNSceneItem hidden = AddColor("Hidden", 100, 100, 450, 300);
	vyn_sceneitem_set_visible(hidden, false);

	struct Case {
		Qt::KeyboardModifiers mods;
		std::vector<bool> kept_one_two;
	} cases[] = {
	    {Qt::NoModifier, {false, true, true}},
	    {Qt::ShiftModifier, {true, true, true}},
	    {Qt::ControlModifier, {true, true, false}},
	    {Qt::AltModifier, {true, false, false}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mods));
		SelectOnly({kept, two});
		// From empty canvas across One and Two, the band ending over Two.
		Drag({250, 250}, {650, 350}, c.mods);
		EXPECT_EQ(Selected({kept, one, two}), c.kept_one_two);
		EXPECT_FALSE(vyn_sceneitem_selected(hidden));
	}
}

TEST_F(PreviewSelection, BandMeetsEdgesCornersCentresAndThePointerButNotABoundingBox)
{
	VYNSceneItem wide = AddColor("Wide", 800, 100, 200, 200);
	VYNSceneItem big = AddColor("Big", 600, 600, 1100, 100);
	VYNSceneItem turned = AddColor("Turned", 400, 400, 600, 600);
	vyn_sceneitem_set_rot(turned, 45.0f);

	// Crosses the wide item's top edge only: no corner or centre inside.
	preview()->UpdateBoxSelection({550, 230}, {500, 150});
	EXPECT_TRUE(preview()->IsHovered(wide));
	// Wholly inside the big item: the pointer decides.
	preview()->UpdateBoxSelection({1300, 300}, {1350, 350});
	EXPECT_TRUE(preview()->IsHovered(big));
	// Inside the rotated item's bounding box, next to its left corner, touching none of it.
	preview()->UpdateBoxSelection({330, 610}, {360, 640});
	EXPECT_FALSE(preview()->IsHovered(turned));

	EXPECT_TRUE(VYNBasicPreview::SegmentsCross({0, 0}, {2, 2}, {0, 2}, {2, 0}));
	EXPECT_FALSE(VYNBasicPreview::SegmentsCross({0, 0}, {1, 1}, {1, 1}, {2, 0}));
	EXPECT_FALSE(VYNBasicPreview::SegmentsCross({0, 0}, {2, 0}, {1, 0}, {3, 0}));
}

TEST_F(PreviewSelection, HandlesAreFoundSixLogicalPixelsOutAndTheUpperItemWins)
{
	VYNSceneItem lower = AddColor("Lower", 400, 400, 100, 100);
	VYNSceneItem upper = AddColor("Upper", 400, 400, 504, 100);
	SelectOnly({lower, upper});

	for (float ratio : {1.0f, 2.0f}) {
		SCOPED_TRACE(ratio);
		Place(ratio);
		auto widgetRelative = [&](float x, float y) {
			const QPointF w = ToWidget(x, y);
			const float r = main->GetDevicePixelRatio();
			return vec2{float(w.x()) - main->PreviewOffsetX() / r,
				    float(w.y()) - main->PreviewOffsetY() / r};
		};
		// The lower item's top-right corner is nearer, the upper item's top-left is in reach.
		preview()->CaptureHandleAt(widgetRelative(501, 100), true);
		EXPECT_EQ(preview()->handleItem, upper);
		EXPECT_EQ(preview()->activeHandle, HandleCode::TopLeft);

		// 5 logical pixels off is in reach, 7 is not, at any ratio: a logical pixel is 2 * ratio
		// canvas pixels here.
		preview()->CaptureHandleAt(widgetRelative(300, 500 + 10 * ratio), true);
		EXPECT_EQ(preview()->activeHandle, HandleCode::Bottom);
		preview()->CaptureHandleAt(widgetRelative(300, 500 + 14 * ratio), true);
		EXPECT_EQ(preview()->activeHandle, HandleCode::None);

		// The rotation knob: 30 logical pixels above the top edge.
		preview()->CaptureHandleAt(widgetRelative(300, 100 - 60 * ratio), true);
		EXPECT_EQ(preview()->activeHandle, HandleCode::Rotate);
		EXPECT_EQ(preview()->handleItem, lower);
	}
	preview()->handleItem = nullptr;
}

TEST_F(PreviewSelection, HoverListFollowsThePointerTheSourceListAndOutlivesRemovedItems)
{
	VYNSceneItem red = AddColor("Red", 200, 200, 100, 100);
	Move(ToWidget(150, 150), {}, Qt::NoButton);
	EXPECT_TRUE(preview()->IsHovered(red));
	QEvent leave(QEvent::Leave);
	QCoreApplication::sendEvent(preview(), &leave);
	EXPECT_FALSE(preview()->IsHovered(red));

	// A source-list row marks its item; removing the item meanwhile leaves a valid entry.
	VYNSceneItem blue = AddColor("Blue", 200, 200, 500, 100);
	preview()->SetHoveredItem(blue);
	vyn_sceneitem_t *raw = blue;
	vyn_sceneitem_remove(blue);
	blue = VYNSceneItem();
	vyn_wait_for_destroy_queue();
	EXPECT_TRUE(preview()->IsHovered(raw));
	EXPECT_FALSE(vyn_sceneitem_selected(raw));
	preview()->ClearHoveredItems();
	EXPECT_FALSE(preview()->IsHovered(raw));
}

TEST_F(PreviewSelection, HiddenItemsTakeNeitherTheHoverNorTheClicks)
{
	VYNSceneItem below = AddColor("Below", 400, 400, 100, 100);
	// A hidden clip over the whole canvas, on top and already selected.
	VYNSceneItem hidden = AddColor("Hidden", 1920, 1080, 0, 0);
	vyn_sceneitem_set_visible(hidden, false);
	SelectOnly({hidden});

	Move(ToWidget(300, 300), {}, Qt::NoButton);
	EXPECT_TRUE(preview()->IsHovered(below));
	EXPECT_FALSE(preview()->IsHovered(hidden));

	Click({300, 300});
	EXPECT_EQ(Selected({below, hidden}), (std::vector<bool>{true, false}));

	// A press where only the hidden one lies selects nothing; dragging there, even with it
	// selected, does not move it.
	Click({1500, 900});
	EXPECT_EQ(Selected({below, hidden}), (std::vector<bool>{false, false}));
	SelectOnly({hidden});
	vec2 before;
	vyn_sceneitem_get_pos(hidden, &before);
	Drag({1500, 900}, {1600, 950});
	vec2 after;
	vyn_sceneitem_get_pos(hidden, &after);
	EXPECT_EQ(after.x, before.x);
	EXPECT_EQ(after.y, before.y);
}
