/*
 * Runs the main window's transform actions on scene items and checks the engine's values, the name
 * of the undo step and what undo gives back. The tests share one pattern: place the items, select
 * them, call the slot, then read the items again, because the slots take their targets from the
 * current selection. Locked items are passed over by rotating and fitting but not by pasting and
 * centring. The rendering menus at the end write engine values directly and leave no undo step.
 */
#include "canvas-fixture.hpp"

#include <QAction>
#include <QMenu>

using TransformActionsTest = CanvasFixture;

TEST_F(TransformActionsTest, RotationsWrapAndKeepTheBoxCornerEachOneUndoStep)
{
	struct Case {
		float start;
		void (VYNBasic::*action)();
		float expected;
	};
	// The results stay within one turn: 270 + 90 = 360 becomes 0, -270 - 90 = -360 becomes 0, and
	// 300 + 180 = 480 becomes 120. The last case needs no wrapping.
	const Case cases[] = {
	    {270.f, &VYNBasic::on_actionRotate90CW_triggered, 0.f},
	    {-270.f, &VYNBasic::on_actionRotate90CCW_triggered, 0.f},
	    {300.f, &VYNBasic::on_actionRotate180_triggered, 120.f},
	    {0.f, &VYNBasic::on_actionRotate90CW_triggered, 90.f},
	};
	vyn_sceneitem_t *item = AddItem(scene, "Box");
	vyn_sceneitem_t *locked = AddItem(scene, "Locked");
	// Selected together with the box in each round, to show that the rotation passes over it.
	vyn_sceneitem_set_locked(locked, true);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.start);
		const vec2 pos{300.f, 200.f};
		vyn_sceneitem_set_pos(item, &pos);
		vyn_sceneitem_set_rot(item, c.start);
		// Applies the new position and angle now, so that the corner measured below belongs to
		// them.
		vyn_sceneitem_force_update_transform(item);
		SelectOnly({item, locked});
		// An item turns about its position, which would move its box. A 200x100 item at (300, 200)
		// turned from 0 to 90 degrees would reach left to x = 200, so its position has to move to
		// x = 400 to keep the corner at 300.
		const QPointF corner = TopLeft(item);
		(main.get()->*c.action)();
		EXPECT_FLOAT_EQ(vyn_sceneitem_get_rot(item), c.expected);
		EXPECT_NEAR(TopLeft(item).x(), corner.x(), 1e-2);
		EXPECT_NEAR(TopLeft(item).y(), corner.y(), 1e-2);
		EXPECT_EQ(vyn_sceneitem_get_rot(locked), 0.f);
		EXPECT_EQ(UndoText(), "Undo Rotation in 'Main'");

		main->on_actionMainUndo_triggered();
		EXPECT_FLOAT_EQ(vyn_sceneitem_get_rot(item), c.start);
		// The action shifted the position as well as the angle, so undo has to restore both.
		EXPECT_EQ(Pos(item), QPointF(300, 200));
	}
}

TEST_F(TransformActionsTest, FlipsKeepTheCornerAndTwoFlipsGiveTheStartBack)
{
	vyn_sceneitem_t *item = AddItem(scene, "Box");
	const vec2 pos{100.f, 50.f};
	vyn_sceneitem_set_pos(item, &pos);
	// With an angle the box corner is no longer the position: for a 200x100 item at (100, 50)
	// turned by 30 degrees, the corner is at (50, 50).
	vyn_sceneitem_set_rot(item, 30.f);
	vyn_sceneitem_force_update_transform(item);
	SelectOnly({item});
	const QPointF corner = TopLeft(item);

	// Mirroring about the position swings the item to the other side, so the position moves by the
	// item's width along its turned edge: 200 at 30 degrees is (173.2, 100), from (100, 50) to
	// (273.2, 150).
	main->on_actionFlipHorizontal_triggered();
	EXPECT_EQ(Scale(item), QPointF(-1, 1));
	EXPECT_NEAR(TopLeft(item).x(), corner.x(), 1e-2);
	EXPECT_NEAR(TopLeft(item).y(), corner.y(), 1e-2);
	EXPECT_EQ(UndoText(), StepName("Undo.Transform.HFlip"));
	main->on_actionFlipHorizontal_triggered();
	EXPECT_EQ(Scale(item), QPointF(1, 1));
	// The way back is calculated anew with rounding, hence the tolerance.
	EXPECT_NEAR(Pos(item).x(), 100.0, 1e-2);
	EXPECT_NEAR(Pos(item).y(), 50.0, 1e-2);

	main->on_actionFlipVertical_triggered();
	EXPECT_EQ(Scale(item), QPointF(1, -1));
	EXPECT_EQ(UndoText(), StepName("Undo.Transform.VFlip"));
	EXPECT_NEAR(TopLeft(item).y(), corner.y(), 1e-2);
}

TEST_F(TransformActionsTest, FitStretchAndResetReachGroupsAndTheirSelectedMembersButNotLockedItems)
{
	vyn_sceneitem_t *free = AddItem(scene, "Free");
	vyn_sceneitem_t *locked = AddItem(scene, "Locked");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	vyn_sceneitem_t *member = AddItem(vyn_sceneitem_group_get_scene(group), "Member");
	vyn_sceneitem_set_locked(locked, true);
	// Four different sides, so that a mixed-up side would show.
	const vyn_sceneitem_crop crop{1, 2, 3, 4};
	for (vyn_sceneitem_t *item : {free, locked, member}) {
		const vec2 pos{10.f, 20.f};
		vyn_sceneitem_set_pos(item, &pos);
		vyn_sceneitem_set_crop(item, &crop);
	}
	// The group and its member are both selected, and each is expected to be changed in its own
	// right.
	SelectOnly({free, locked, group, member});

	struct Case {
		void (VYNBasic::*action)();
		uint32_t boundsType;
		const char *undoKey;
	};
	for (const Case &c :
	     {Case{&VYNBasic::on_actionFitToScreen_triggered, VYN_BOUNDS_SCALE_INNER, "Undo.Transform.FitToScreen"},
	      Case{&VYNBasic::on_actionStretchToScreen_triggered, VYN_BOUNDS_STRETCH,
		   "Undo.Transform.StretchToScreen"}}) {
		// Nothing is put back between the rounds, so stretching starts from the fitted state and
		// differs from it in the bounds type.
		SCOPED_TRACE(c.undoKey);
		(main.get()->*c.action)();
		for (vyn_sceneitem_t *item : {free, group, member}) {
			vyn_transform_info info;
			vyn_sceneitem_get_info(item, &info);
			EXPECT_EQ(QPointF(info.pos.x, info.pos.y), QPointF(0, 0));
			EXPECT_EQ(info.rot, 0.f);
			EXPECT_EQ(QPointF(info.scale.x, info.scale.y), QPointF(1, 1));
			EXPECT_EQ(info.alignment, uint32_t(VYN_ALIGN_LEFT | VYN_ALIGN_TOP));
			EXPECT_EQ(info.bounds_type, c.boundsType);
			EXPECT_EQ(info.bounds_alignment, uint32_t(VYN_ALIGN_CENTER));
			// The bounds are those of the canvas, also for the member inside the group.
			EXPECT_EQ(QPointF(info.bounds.x, info.bounds.y), QPointF(1920, 1080));
		}
		vyn_sceneitem_crop after;
		vyn_sceneitem_get_crop(free, &after);
		// Fitting and stretching leave the crop alone; resetting, further down, clears it.
		EXPECT_EQ(after.bottom, 4);
		EXPECT_EQ(Pos(locked), QPointF(10, 20));
		EXPECT_EQ(vyn_sceneitem_get_bounds_type(locked), VYN_BOUNDS_NONE);
		EXPECT_EQ(UndoText(), StepName(c.undoKey));
	}

	main->on_actionResetTransform_triggered();
	EXPECT_EQ(UndoText(), StepName("Undo.Transform.Reset"));
	for (vyn_sceneitem_t *item : {free, member}) {
		EXPECT_EQ(vyn_sceneitem_get_bounds_type(item), VYN_BOUNDS_NONE);
		vyn_sceneitem_crop after;
		vyn_sceneitem_get_crop(item, &after);
		EXPECT_EQ(after.left + after.top + after.right + after.bottom, 0);
	}
	vyn_sceneitem_crop lockedCrop;
	vyn_sceneitem_get_crop(locked, &lockedCrop);
	EXPECT_EQ(lockedCrop.bottom, 4);

	// Each action was a step of its own: three undos give the start back.
	for (int i = 0; i < 3; i++)
		main->on_actionMainUndo_triggered();
	EXPECT_EQ(Pos(free), QPointF(10, 20));
	EXPECT_EQ(vyn_sceneitem_get_bounds_type(free), VYN_BOUNDS_NONE);
	vyn_sceneitem_crop restored;
	vyn_sceneitem_get_crop(free, &restored);
	EXPECT_EQ(restored.right, 3);
	// With the three steps undone the stack is empty, so neither the set-up nor the actions
	// recorded anything more.
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
}

TEST_F(TransformActionsTest, CopiedTransformPastesOntoSelectedTopLevelItemsLockedOrNot)
{
	vyn_sceneitem_t *source = AddItem(scene, "Source");
	vyn_sceneitem_t *locked = AddItem(scene, "Locked");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	vyn_sceneitem_t *member = AddItem(vyn_sceneitem_group_get_scene(group), "Member");
	vyn_sceneitem_set_locked(locked, true);
	const vec2 pos{40.f, 60.f};
	vyn_sceneitem_set_pos(source, &pos);
	vyn_sceneitem_set_rot(source, 45.f);
	const vyn_sceneitem_crop crop{5, 6, 7, 8};
	vyn_sceneitem_set_crop(source, &crop);

	EXPECT_FALSE(ui().actionPasteTransform->isEnabled());
	SelectOnly({source});
	// A selection alone does not enable pasting; something must have been copied first.
	main->UpdateEditMenu();
	EXPECT_FALSE(ui().actionPasteTransform->isEnabled());
	main->on_actionCopyTransform_triggered();
	EXPECT_TRUE(main->HasCopiedTransform());
	// Copying enables the entry at once, without another update of the menu.
	EXPECT_TRUE(ui().actionPasteTransform->isEnabled());

	// The source is no longer selected, so the pasted values come from the stored copy and not
	// from the selection.
	SelectOnly({locked, member});
	main->UpdateEditMenu();
	EXPECT_TRUE(ui().actionPasteTransform->isEnabled());
	main->on_actionPasteTransform_triggered();
	EXPECT_EQ(Pos(locked), QPointF(40, 60));
	EXPECT_EQ(vyn_sceneitem_get_rot(locked), 45.f);
	vyn_sceneitem_crop pasted;
	vyn_sceneitem_get_crop(locked, &pasted);
	EXPECT_EQ(pasted.left, 5);
	EXPECT_EQ(pasted.bottom, 8);
	// Inside a group the paste does not reach.
	EXPECT_EQ(Pos(member), QPointF(0, 0));
	EXPECT_EQ(UndoText(), StepName("Undo.Transform.Paste"));

	main->on_actionMainUndo_triggered();
	// Undo reaches the item although it is locked.
	EXPECT_EQ(Pos(locked), QPointF(0, 0));
}

TEST_F(TransformActionsTest, CentringMovesTheSelectionByOneOffsetAlongTheChosenAxes)
{
	vyn_sceneitem_t *a = AddItem(scene, "A");
	vyn_sceneitem_t *b = AddItem(scene, "B");
	vyn_sceneitem_t *flat = AddItem(scene, "Flat");
	vyn_sceneitem_set_locked(b, true);
	const vec2 flatScale{0.f, 1.f};
	// A horizontal scale of 0 leaves the item without a width.
	vyn_sceneitem_set_scale(flat, &flatScale);
	auto place = [](vyn_sceneitem_t *item, float x, float y) {
		const vec2 pos{x, y};
		vyn_sceneitem_set_pos(item, &pos);
	};

	struct Case {
		void (VYNBasic::*action)();
		// The positions expected after the action.
		QPointF a, b;
		const char *undoKey;
	};
	// Their combined box runs from (-500, -300) to (-100, -100): its middle is (-300, -200),
	// the canvas middle (960, 540).
	const Case cases[] = {
	    {&VYNBasic::on_actionCenterToScreen_triggered, {760, 440}, {960, 540}, "Undo.Transform.Center"},
	    {&VYNBasic::on_actionVerticalCenter_triggered, {-500, 440}, {-300, 540}, "Undo.Transform.VCenter"},
	    {&VYNBasic::on_actionHorizontalCenter_triggered, {760, -300}, {960, -200}, "Undo.Transform.HCenter"},
	};
	// The full offset is (960 + 300, 540 + 200) = (1260, 740), which takes A from (-500, -300) to
	// (760, 440). The vertical action uses just the 740 and the horizontal one just the 1260. Both
	// items move by the same amount, so their distance is kept.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.undoKey);
		place(a, -500.f, -300.f);
		place(b, -300.f, -200.f);
		// Far outside on purpose: if it were measured, the box would begin at (-2000, -2000), its
		// middle would be (-1050, -1050) and A and B would land elsewhere.
		place(flat, -2000.f, -2000.f);
		SelectOnly({a, b, flat});
		(main.get()->*c.action)();
		EXPECT_EQ(Pos(a), c.a);
		// Locked items are centred too; an item without an extent is neither measured nor moved.
		EXPECT_EQ(Pos(b), c.b);
		EXPECT_EQ(Pos(flat), QPointF(-2000, -2000));
		EXPECT_EQ(UndoText(), StepName(c.undoKey));
	}
}

TEST_F(TransformActionsTest, UndoOfATransformSwitchesBackToItsScene)
{
	vyn_sceneitem_t *item = AddItem(scene, "Box");
	SelectOnly({item});
	main->on_actionRotate90CW_triggered();
	ASSERT_EQ(vyn_sceneitem_get_rot(item), 90.f);

	VYNScene other = AddScene("Other");
	main->SetCurrentScene(VYNSource(vyn_scene_get_source(other)), true);
	ASSERT_EQ(main->GetCurrentScene(), other);

	// The current scene is now another one, so the step has to bring its own scene back before its
	// effect can be seen.
	main->on_actionMainUndo_triggered();
	EXPECT_EQ(main->GetCurrentScene(), scene);
	EXPECT_EQ(vyn_sceneitem_get_rot(item), 0.f);
	main->on_actionMainRedo_triggered();
	EXPECT_EQ(vyn_sceneitem_get_rot(item), 90.f);
}

TEST_F(TransformActionsTest, RenderingMenusShowTheEngineValueAndSetTheFirstSelectedItemsOnly)
{
	vyn_sceneitem_t *lower = AddItem(scene, "First");
	vyn_sceneitem_t *upper = AddItem(scene, "Second");
	vyn_source_t *lowerSource = vyn_sceneitem_get_source(lower);
	SelectOnly({lower, upper});
	// Of two selected items the upper one counts as current, and the menu choices below rely on
	// that.
	ASSERT_EQ(main->GetCurrentSceneItem(), upper);

	auto checked = [](QMenu &menu) {
		QStringList texts;
		for (QAction *action : menu.actions())
			if (action->isChecked())
				texts << action->text();
		return texts;
	};
	// Triggers the first action with the translated text. A missing entry is reported as a
	// failure, but the test goes on.
	auto choose = [](QMenu &menu, const char *key) {
		for (QAction *action : menu.actions())
			if (action->text() == LocaleText(key)) {
				action->trigger();
				return;
			}
		ADD_FAILURE() << key;
	};

	QMenu deinterlace;
	// Filled from the lower source, yet the choices act on the current item's source: the argument
	// decides just what is shown as checked.
	main->FillDeinterlacingMenu(&deinterlace, lowerSource);
	// Indexes 0 to 8 are the modes, 9 is the separator, and 10 and 11 are the field orders.
	EXPECT_EQ(deinterlace.actions().size(), 12);
	EXPECT_TRUE(deinterlace.actions().at(9)->isSeparator());
	EXPECT_EQ(checked(deinterlace),
		  (QStringList{LocaleText("Disable"), LocaleText("Deinterlacing.TopFieldFirst")}));
	choose(deinterlace, "Deinterlacing.Yadif2x");
	choose(deinterlace, "Deinterlacing.BottomFieldFirst");
	vyn_source_t *upperSource = vyn_sceneitem_get_source(upper);
	// Read after both choices, so setting the field order has left the mode as it was.
	EXPECT_EQ(vyn_source_get_deinterlace_mode(upperSource), 8);
	EXPECT_EQ(vyn_source_get_deinterlace_field_order(upperSource), 1);
	EXPECT_EQ(vyn_source_get_deinterlace_mode(lowerSource), 0);

	struct Case {
		QMenu *(VYNBasic::*fill)(QMenu *, vyn_sceneitem_t *);
		const char *key;
		// Reads the value back from the engine, so the result does not depend on the menu's own
		// marks.
		int (*read)(vyn_sceneitem_t *);
		int expected;
	};
	const Case cases[] = {
	    {&VYNBasic::FillScaleFilteringMenu, "ScaleFiltering.Bilinear",
	     [](vyn_sceneitem_t *i) { return int(vyn_sceneitem_get_scale_filter(i)); }, 3},
	    {&VYNBasic::FillScaleFilteringMenu, "ScaleFiltering.Bicubic",
	     [](vyn_sceneitem_t *i) { return int(vyn_sceneitem_get_scale_filter(i)); }, 2},
	    {&VYNBasic::FillBlendingMethodMenu, "BlendingMethod.SrgbOff",
	     [](vyn_sceneitem_t *i) { return int(vyn_sceneitem_get_blending_method(i)); }, 1},
	    {&VYNBasic::FillBlendingModeMenu, "BlendingMode.Darken",
	     [](vyn_sceneitem_t *i) { return int(vyn_sceneitem_get_blending_mode(i)); }, 6},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		QMenu menu;
		(main.get()->*c.fill)(&menu, upper);
		EXPECT_EQ(checked(menu).size(), 1);
		choose(menu, c.key);
		EXPECT_EQ(c.read(upper), c.expected);
		// The lower item is selected too but keeps its starting value of 0.
		EXPECT_EQ(c.read(lower), 0);
		// A new menu takes its mark from the engine, which shows that the choice was stored and
		// not just checked in the old menu.
		QMenu again;
		(main.get()->*c.fill)(&again, upper);
		EXPECT_EQ(checked(again), QStringList{LocaleText(c.key)});
	}
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
}
