/*
 * Exercises copy and paste of sources and filters on the canvas fixture's window. Each test puts
 * items into the current scene, selects some, calls a copy slot and then a paste slot, and reads
 * the outcome from the engine, the menu actions and the undo text. Names are compared as whole
 * lists, so the order of items and filters is checked along with their presence. Undo and redo
 * then show how many steps a paste made and what belongs to it.
 */
#include "canvas-fixture.hpp"

#include <QStringList>
#include <QTest>
#include <QWidget>

#include <cstring>

namespace {

struct CopyPasteTest : CanvasFixture {
	// Runs before SetUp, so the filter type that AddFilter creates is known by the time a test
	// needs it.
	CopyPasteTest() { standin_register_test_filter_types(); }

	// The current scene's items, top first, as "name" or "name (hidden)".
	QStringList Items() const
	{
		QStringList names;
		struct Collect {
			// A static member of a local struct can serve as the engine's callback but cannot
			// capture the list, which therefore comes in through param. Returning true keeps the
			// enumeration going.
			static bool Walk(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
			{
				QString name = QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item)));
				if (!vyn_sceneitem_visible(item))
					name += " (hidden)";
				// The engine goes from the bottom item up, so prepending gives top first: after
				// adding A, B and C the list is C, B, A.
				static_cast<QStringList *>(param)->prepend(name);
				return true;
			}
		};
		vyn_scene_enum_items(scene, Collect::Walk, &names);
		return names;
	}

	// Keeps the engine's order, in which a filter added later comes later.
	static QStringList FilterNames(vyn_source_t *source)
	{
		QStringList names;
		vyn_source_enum_filters(
		    source,
		    [](vyn_source_t *, vyn_source_t *filter, void *param) {
			    static_cast<QStringList *>(param)->append(QString::fromUtf8(vyn_source_get_name(filter)));
		    },
		    &names);
		return names;
	}

	// The local reference is released on return; the parent keeps the filter from then on.
	static void AddFilter(vyn_source_t *parent, const char *name)
	{
		VYNSource filter = Adopt(vyn_source_create("standin_video_filter", name, nullptr, nullptr));
		vyn_source_filter_add(parent, filter);
	}
};

} // namespace

TEST_F(CopyPasteTest, PastedReferencesShowTheSameSourcesWithTheCopiedItemStateAsOneStep)
{
	vyn_sceneitem_t *a = AddItem(scene, "A");
	vyn_sceneitem_t *b = AddItem(scene, "B");
	vyn_sceneitem_t *c = AddItem(scene, "C");
	const vec2 pos{30.f, 40.f};
	vyn_sceneitem_set_pos(b, &pos);
	// Four different values, so that mixed-up sides would show: the third is the right edge,
	// checked as 3 on the pasted item.
	const vyn_sceneitem_crop crop{1, 2, 3, 4};
	vyn_sceneitem_set_crop(b, &crop);
	vyn_sceneitem_set_blending_mode(b, VYN_BLEND_SCREEN);
	vyn_sceneitem_set_blending_method(b, VYN_BLEND_METHOD_SRGB_OFF);
	vyn_sceneitem_set_visible(c, false);

	EXPECT_FALSE(ui().actionPasteRef->isEnabled());
	SelectOnly({a, b, c});
	main->on_actionCopySource_triggered();
	ASSERT_EQ(main->CopiedSources().size(), 3u);
	EXPECT_TRUE(ui().actionPasteRef->isEnabled());
	EXPECT_TRUE(ui().actionPasteDup->isEnabled());

	main->on_actionPasteRef_triggered();
	// The pasted items land on top as a block in their old order, and C stays hidden.
	EXPECT_EQ(Items(), (QStringList{"C (hidden)", "B", "A", "C (hidden)", "B", "A"}));
	EXPECT_EQ(UndoText(), StepName("Undo.PasteSourceRef"));
	vyn_sceneitem_t *pasted = nullptr;
	// Each match overwrites the one before, and the walk goes upwards, so the topmost B remains,
	// which is the pasted one.
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *item, void *param) {
		    if (strcmp(vyn_source_get_name(vyn_sceneitem_get_source(item)), "B") == 0)
			    *static_cast<vyn_sceneitem_t **>(param) = item;
		    return true;
	    },
	    &pasted);
	ASSERT_NE(pasted, b);
	// A reference is a new item showing the very same source, not a copy of it.
	EXPECT_EQ(vyn_sceneitem_get_source(pasted), vyn_sceneitem_get_source(b));
	EXPECT_EQ(Pos(pasted), QPointF(30, 40));
	vyn_sceneitem_crop pastedCrop;
	vyn_sceneitem_get_crop(pasted, &pastedCrop);
	EXPECT_EQ(pastedCrop.right, 3);
	EXPECT_EQ(vyn_sceneitem_get_blending_mode(pasted), VYN_BLEND_SCREEN);
	EXPECT_EQ(vyn_sceneitem_get_blending_method(pasted), VYN_BLEND_METHOD_SRGB_OFF);

	// The additions were one step, not one each.
	main->on_actionMainUndo_triggered();
	EXPECT_EQ(Items(), (QStringList{"C (hidden)", "B", "A"}));
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
	main->on_actionMainRedo_triggered();
	EXPECT_EQ(Items().size(), 6);
}

TEST_F(CopyPasteTest, PastedDuplicatesAreNewSourcesAndGroupsAlreadyInTheSceneAreNotReferencedAgain)
{
	vyn_sceneitem_t *image = AddItem(scene, "Image");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	AddItem(vyn_sceneitem_group_get_scene(group), "Member");
	SelectOnly({image, group});
	main->on_actionCopySource_triggered();
	// The group counts as one copied source; its member is not listed on its own.
	ASSERT_EQ(main->CopiedSources().size(), 2u);

	main->on_actionPasteRef_triggered();
	// Image may be shown twice by reference, but the group is skipped because the scene already
	// has it: 3 items, not 4.
	EXPECT_EQ(Items(), (QStringList{"Image", "G", "Image"}));

	main->on_actionPasteDup_triggered();
	EXPECT_EQ(UndoText(), StepName("Undo.PasteSource"));
	const QStringList items = Items();
	// The 3 items from before plus duplicates of both the image and the group. The duplicates get
	// a number appended because their names are taken.
	EXPECT_EQ(items.size(), 5);
	EXPECT_TRUE(items.contains("Image 2"));
	EXPECT_TRUE(items.contains("G 2"));
	VYNSource copy = Adopt(vyn_get_source_by_name("Image 2"));
	ASSERT_TRUE(copy);
	EXPECT_NE(copy.Get(), vyn_sceneitem_get_source(image));

	main->on_actionMainUndo_triggered();
	// Only the duplicates go; the reference pasted before them is a step of its own.
	EXPECT_EQ(Items(), (QStringList{"Image", "G", "Image"}));
}

TEST_F(CopyPasteTest, ASourceRemovedAfterTheCopyIsNotPastedAndLeavesTheClipboard)
{
	vyn_sceneitem_t *gone = AddItem(scene, "Gone");
	SelectOnly({gone});
	main->on_actionCopySource_triggered();
	EXPECT_TRUE(ui().actionPasteRef->isEnabled());

	// Removed as a script would; the engine drops its items when the scene is pruned.
	vyn_source_remove(vyn_sceneitem_get_source(gone));
	vyn_scene_prune_sources(scene);
	// Lets the engine finish destroying the source, so the clipboard is left with an entry whose
	// source is gone.
	vyn_wait_for_destroy_queue();
	ASSERT_TRUE(Items().isEmpty());

	main->on_actionPasteRef_triggered();
	EXPECT_TRUE(Items().isEmpty());
	// The step is still there, with nothing in it.
	EXPECT_EQ(UndoText(), StepName("Undo.PasteSourceRef"));
	// The dead entry is expected to be gone only after this call, which also refreshes the paste
	// actions.
	main->UpdateEditMenu();
	EXPECT_TRUE(main->CopiedSources().empty());
	EXPECT_FALSE(ui().actionPasteRef->isEnabled());
	EXPECT_FALSE(ui().actionPasteDup->isEnabled());
}

TEST_F(CopyPasteTest, PastedFiltersReplaceNothingAndComeOffWithUndo)
{
	vyn_sceneitem_t *from = AddItem(scene, "From");
	vyn_sceneitem_t *onto = AddItem(scene, "Onto");
	vyn_source_t *fromSource = vyn_sceneitem_get_source(from);
	vyn_source_t *ontoSource = vyn_sceneitem_get_source(onto);
	AddFilter(fromSource, "Sharpen");
	AddFilter(fromSource, "Crop");
	AddFilter(ontoSource, "Own");

	SelectOnly({from});
	// Copying filters is possible because From has some; pasting is not, as no filters have been
	// copied yet.
	main->UpdateEditMenu();
	EXPECT_TRUE(ui().actionCopyFilters->isEnabled());
	EXPECT_FALSE(ui().actionPasteFilters->isEnabled());
	main->on_actionCopyFilters_triggered();
	EXPECT_TRUE(ui().actionPasteFilters->isEnabled());

	// Onto the source they came from: nothing, and no step.
	main->on_actionPasteFilters_triggered();
	EXPECT_EQ(FilterNames(fromSource), (QStringList{"Sharpen", "Crop"}));
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());

	SelectOnly({onto});
	main->on_actionPasteFilters_triggered();
	// Pasted filters go after the source's own and keep their order.
	EXPECT_EQ(FilterNames(ontoSource), (QStringList{"Own", "Sharpen", "Crop"}));
	EXPECT_EQ(UndoText(), LocaleText("Undo.Item.Undo").arg("Copy Filters from 'From' to 'Onto'"));

	main->on_actionMainUndo_triggered();
	EXPECT_EQ(FilterNames(ontoSource), QStringList{"Own"});
	main->on_actionMainRedo_triggered();
	EXPECT_EQ(FilterNames(ontoSource), (QStringList{"Own", "Sharpen", "Crop"}));
	// The copied source keeps its own.
	EXPECT_EQ(FilterNames(fromSource), (QStringList{"Sharpen", "Crop"}));
}

// The case where undo must go back to an empty filter list, not to a shorter one.
TEST_F(CopyPasteTest, FiltersPastedOntoASourceWithoutAnyAreAllTakenOffByUndo)
{
	vyn_sceneitem_t *from = AddItem(scene, "From");
	vyn_sceneitem_t *bare = AddItem(scene, "Bare");
	AddFilter(vyn_sceneitem_get_source(from), "Sharpen");
	SelectOnly({from});
	main->on_actionCopyFilters_triggered();
	SelectOnly({bare});
	main->on_actionPasteFilters_triggered();
	ASSERT_EQ(FilterNames(vyn_sceneitem_get_source(bare)), QStringList{"Sharpen"});
	main->on_actionMainUndo_triggered();
	EXPECT_TRUE(FilterNames(vyn_sceneitem_get_source(bare)).isEmpty());
}
