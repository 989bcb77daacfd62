/*
 * Runs the commands of the source list and the scene list on real scenes and checks the order they
 * leave, the undo steps they record and the dialogs they open. Order is read in two directions:
 * SceneOrder() lists a scene from the bottom up with a group's members in brackets, while Rows()
 * reads the list from the top down. "Up" therefore means later in the first and earlier in the
 * second. Answers to questions and popup menus are set up before the command runs, because the
 * command does not return until they are closed.
 */
#include "source-rows-fixture.hpp"

#include "harness/modal-answerer.hpp"
#include "source-dialogs/vyn-basic-interaction.hpp"
#include "source-dialogs/vyn-basic-transform.hpp"
#include "widgets/scene-tree.hpp"
#include "widgets/source-tree.hpp"

#include <util/config-file.h>

#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Bottom to top: A, G (g1 below g2), B; so the rows read B, G, g2, g1, A.
struct SourceCommandsTest : SourceRowsTest {
	SourceCommandsTest()
	{
		scene = CurrentScene("Main");
		AddSource(scene, "A");
		group = vyn_scene_add_group(scene, "G");
		// Members are added to the group's own inner scene; adding them to the outer scene would
		// put them beside the group.
		AddSource(vyn_sceneitem_group_get_scene(group), "g1");
		AddSource(vyn_sceneitem_group_get_scene(group), "g2");
		AddSource(scene, "B");
		stm()->Reload();
		ui().sources->selectionModel()->clearSelection();
	}

	// Replaces the selection. A name without a row, such as a member of a collapsed group, gives
	// index -1, which selects nothing.
	void Select(std::initializer_list<const char *> names)
	{
		ui().sources->selectionModel()->clearSelection();
		for (const char *name : names)
			ui().sources->selectionModel()->select(stm()->index(int(Rows().indexOf(name)), 0),
							       QItemSelectionModel::Select);
	}

	// Every item of the scene, groups' members after their group, bottom-most first.
	QStringList SceneOrder() const
	{
		QStringList names;
		// The enumeration takes a plain function with a data pointer, and Each has to pass itself
		// on for the members of a group, which a lambda could not do by name.
		struct Walk {
			static bool Each(vyn_scene_t *, vyn_sceneitem_t *item, void *data)
			{
				auto *list = static_cast<QStringList *>(data);
				*list << QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item)));
				if (vyn_sceneitem_is_group(item)) {
					// Members are gathered in a list of their own and added as one entry, so G
					// with g1 and g2 becomes "G", "[g1,g2]".
					QStringList inner;
					vyn_sceneitem_group_enum_items(item, Each, &inner);
					*list << "[" + inner.join(",") + "]";
				}
				// Returning true keeps the enumeration going to the next item.
				return true;
			}
		};
		vyn_scene_enum_items(scene, Walk::Each, &names);
		return names;
	}

	QString UndoText() const { return ui().actionMainUndo->text(); }

	VYNScene scene;
	vyn_sceneitem_t *group = nullptr;
};

} // namespace

TEST_F(SourceCommandsTest, RemovingTwoItemsAsksOnceAndUndoesAsOneStep)
{
	const QStringList before = SceneOrder();
	Select({"A", "B"});
	ModalAnswerer answerer;
	answerer.pressRole(QMessageBox::YesRole);
	main->on_actionRemoveSource_triggered();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, "Are you sure you wish to remove 2 items?");
	EXPECT_EQ(SceneOrder(), (QStringList{"G", "[g1,g2]"}));
	EXPECT_TRUE(UndoText().contains("Delete 2 Sources")) << UndoText().toStdString();

	// A single undo has to bring back both items at their old places, A at the bottom and B at the
	// top.
	main->UndoStack().undo();
	EXPECT_EQ(SceneOrder(), before);
}

TEST_F(SourceCommandsTest, RemovalTakesASelectedGroupWholeOrASelectedMemberAlone)
{
	{
		// The three blocks share one scene and build on each other: the second starts without g1,
		// and the third with just A and B.
		Select({"g1"});
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		main->on_actionRemoveSource_triggered();
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].text.contains("g1"), true);
		EXPECT_EQ(SceneOrder(), (QStringList{"A", "G", "[g2]", "B"}));
	}
	{
		// g2 goes along with its selected group, so the question names G instead of counting two
		// items.
		Select({"G", "g2"});
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		main->on_actionRemoveSource_triggered();
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_TRUE(answerer.seen()[0].text.contains("'G'") || answerer.seen()[0].text.contains("G"));
		EXPECT_EQ(SceneOrder(), (QStringList{"A", "B"}));
	}
	{
		// Declined: nothing goes and no step is added.
		Select({"A"});
		// The undo text names the latest step, so an unchanged text shows that no new one was
		// added.
		const QString undo = UndoText();
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::NoRole);
		main->on_actionRemoveSource_triggered();
		EXPECT_EQ(SceneOrder(), (QStringList{"A", "B"}));
		EXPECT_EQ(UndoText(), undo);
	}
}

TEST_F(SourceCommandsTest, MovingAMemberRecordsItsGroupAndUndoRestoresTheOrder)
{
	Select({"g1"});
	main->on_actionSourceUp_triggered();
	// The order reads from the bottom, so moving g1 up puts it after g2. The undo text names the
	// scene of the list, "Main", although the change happened inside the group.
	EXPECT_EQ(SceneOrder(), (QStringList{"A", "G", "[g2,g1]", "B"}));
	EXPECT_TRUE(UndoText().contains("Move 'g1' Up in 'Main'")) << UndoText().toStdString();
	main->UndoStack().undo();
	EXPECT_EQ(SceneOrder(), (QStringList{"A", "G", "[g1,g2]", "B"}));

	Select({"A"});
	main->on_actionMoveToTop_triggered();
	EXPECT_EQ(SceneOrder(), (QStringList{"G", "[g1,g2]", "B", "A"}));
	// Already at the top, still a step.
	main->on_actionMoveUp_triggered();
	// The text would still read "to the top" or similar if the second move, which changed nothing,
	// had not been recorded.
	EXPECT_TRUE(UndoText().contains("Move 'A' Up in 'Main'"));
}

TEST_F(SourceCommandsTest, DropsMoveRowsIntoAndOutOfGroupsAsOneStepEach)
{
	const QStringList start = SceneOrder();
	// B below g1 goes into G, at its bottom.
	Select({"B"});
	// The flag says whether the drop is above the given row (true) or below it (false). g1 is the
	// lowest row of G, and just below it still counts as inside, so B becomes the bottom member.
	ASSERT_TRUE(ui().sources->DropSelectedRows(int(Rows().indexOf("g1")), false));
	EXPECT_EQ(SceneOrder(), (QStringList{"A", "G", "[B,g1,g2]"}));
	EXPECT_EQ(Rows(), (QStringList{"G", "g2", "g1", "B", "A"}));
	EXPECT_TRUE(UndoText().contains("Reorder Sources in 'Main'"));

	// A member dropped above its group's row leaves it, above the group.
	Select({"g2"});
	// The place above a group's own row lies outside the group, so g2 returns to the top level
	// directly over G.
	ASSERT_TRUE(ui().sources->DropSelectedRows(int(Rows().indexOf("G")), true));
	EXPECT_EQ(SceneOrder(), (QStringList{"A", "G", "[B,g1]", "g2"}));

	// Each drop is one step, so two undos go back through the two drops, latest first.
	main->UndoStack().undo();
	EXPECT_EQ(SceneOrder(), (QStringList{"A", "G", "[B,g1,g2]"}));
	main->UndoStack().undo();
	EXPECT_EQ(SceneOrder(), start);

	// Empty space: the bottom of the scene at top level.
	Select({"g2"});
	// Row -1 stands for a drop on no row. The bottom of the scene is the first entry of
	// SceneOrder().
	ASSERT_TRUE(ui().sources->DropSelectedRows(-1, false));
	EXPECT_EQ(SceneOrder(), (QStringList{"g2", "A", "G", "[g1]", "B"}));
}

TEST_F(SourceCommandsTest, GroupsCannotBeDroppedIntoGroupsAndCollapsedDropsHideTheRow)
{
	vyn_sceneitem_t *other = vyn_scene_add_group(scene, "H");
	AddSource(vyn_sceneitem_group_get_scene(other), "h1");
	AddSource(vyn_sceneitem_group_get_scene(other), "h2");
	stm()->Reload();
	const QStringList before = SceneOrder();
	Select({"G"});
	// Below h2 lies between the members of H, so this would nest G inside H. The drop reports
	// false and leaves the order alone.
	EXPECT_FALSE(ui().sources->DropSelectedRows(int(Rows().indexOf("h2")), false));
	EXPECT_EQ(SceneOrder(), before);

	// Collapse H, then drop A onto it.
	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(other));
	vyn_data_set_bool(priv, "collapsed", true);
	// The collapsed state is read from the private settings during a reload, so setting the flag
	// is not enough.
	stm()->Reload();
	Select({"A"});
	// Below the row of a collapsed group means into it, on top of its members. That gives
	// [h1,h2,A], and A loses its row because the members of H are not shown.
	ASSERT_TRUE(ui().sources->DropSelectedRows(int(Rows().indexOf("H")), false));
	EXPECT_FALSE(Rows().contains("A"));
	EXPECT_EQ(SceneOrder().last(), "[h1,h2,A]");
}

TEST_F(SourceCommandsTest, GroupingOffersAndTheContextBarFollowsTheSelection)
{
	Select({"A", "B"});
	EXPECT_TRUE(ui().sources->TopLevelItemsSelected());
	EXPECT_FALSE(ui().sources->GroupsSelected());
	// One member of a group among the selected items is enough to turn this false, and so is a
	// selected group or an empty selection, as the next checks show.
	Select({"A", "g1"});
	EXPECT_FALSE(ui().sources->TopLevelItemsSelected());
	Select({"G"});
	EXPECT_TRUE(ui().sources->GroupsSelected());
	EXPECT_FALSE(ui().sources->TopLevelItemsSelected());
	ui().sources->selectionModel()->clearSelection();
	EXPECT_FALSE(ui().sources->TopLevelItemsSelected());
	EXPECT_FALSE(ui().sources->GroupsSelected());

	Select({"A"});
	// The context bar follows the selection through posted events, so these are run before its
	// label is read.
	QCoreApplication::processEvents();
	QCoreApplication::processEvents();
	EXPECT_EQ(ui().contextSourceLabel->text(), "A");
	EXPECT_TRUE(ui().actionRemoveSource->isEnabled());
	EXPECT_TRUE(ui().sourceFiltersButton->isEnabled());
}

TEST_F(SourceCommandsTest, ContextBarSizeClassesAtTheirEdges)
{
	// Below 600 is class 0, from 600 to 739 class 1, and from 740 on class 2. Each pair of widths
	// sits on both sides of a limit.
	const std::pair<int, int> cases[] = {{599, 0}, {600, 1}, {739, 1}, {740, 2}};
	for (auto [width, sizeClass] : cases)
		EXPECT_EQ(VYNBasic::ContextBarSizeClass(width), sizeClass) << width;
}

TEST_F(SourceCommandsTest, EmptySceneShowsItsPicture)
{
	VYNScene empty = CurrentScene("Empty");
	EXPECT_EQ(stm()->rowCount(), 0);
	main->resize(1100, 700);
	main->show();
	// The list is grabbed as an image below, so the window has to be on screen with its layout
	// done.
	ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
	const QImage image = ui().sources->viewport()->grab().toImage();
	const int cx = image.width() / 2;
	const int cy = image.height() / 2;
	// Something is drawn around the middle: the picture and the hint.
	bool drawn = false;
	// Looks through the 80 by 80 pixels around the middle, cut off at the image's edges, for one
	// that differs from the background taken at (2, 2), and stops at the first.
	for (int y = std::max(cy - 40, 0); y < cy + 40 && y < image.height() && !drawn; y++)
		for (int x = std::max(cx - 40, 0); x < cx + 40 && x < image.width() && !drawn; x++)
			drawn = image.pixel(x, y) != image.pixel(2, 2);
	EXPECT_TRUE(drawn);
	if (!drawn)
		image.save("/tmp/empty-tree.png");
}

// Called with nothing, as the API and shortcuts do, the openers take the selected item.
TEST_F(SourceCommandsTest, OpenersCalledWithNothingTakeTheSelectedItem)
{
	main->OpenInteraction(VYNSource());
	main->OpenEditTransform(VYNSceneItem());
	// With no row selected there is nothing to fall back on, so neither dialog is made.
	EXPECT_TRUE(main->InteractionDialog() == nullptr);
	EXPECT_TRUE(main->TransformDialog() == nullptr);

	Select({"B"});
	main->OpenInteraction(VYNSource());
	ASSERT_FALSE(main->InteractionDialog() == nullptr);
	EXPECT_TRUE(main->InteractionDialog()->windowTitle().contains("B"))
	    << main->InteractionDialog()->windowTitle().toStdString();
	main->OpenEditTransform(VYNSceneItem());
	ASSERT_FALSE(main->TransformDialog() == nullptr);
	EXPECT_TRUE(main->TransformDialog()->windowTitle().contains("B"))
	    << main->TransformDialog()->windowTitle().toStdString();
	main->InteractionDialog()->close();
	main->TransformDialog()->close();
}

TEST(WeakSourceTest, ExpiresWithItsLastReference)
{
	EXPECT_TRUE(vyn_weak_source_expired(nullptr));
	VYNSource source = Adopt(vyn_source_create("color_source", "Weakly held", nullptr, nullptr));
	VYNWeakSource weak = GetWeakRef(source);
	EXPECT_FALSE(vyn_weak_source_expired(weak));
	// Drops the last strong reference. The source is destroyed through a queue, so the test waits
	// for that queue before it expects the weak reference to have expired.
	source = nullptr;
	vyn_wait_for_destroy_queue();
	EXPECT_TRUE(vyn_weak_source_expired(weak));
}

namespace {

struct SceneListTest : SourceRowsTest {
	SceneListTest()
	{
		// The folder has to exist before the config file can be created in it.
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// The instance is registered statically, outside the fixture, so the destructor must take
		// it back.
		VYNBasic::SetStandaloneInstance(main.get(), global);
		for (const char *name : {"One", "Two", "Three"})
			scenes.push_back(CurrentScene(name));
		ui().scenes->setCurrentRow(0);
	}
	QStringList Entries() const
	{
		QStringList names;
		for (int i = 0; i < ui().scenes->count(); i++)
			names << ui().scenes->item(i)->text();
		return names;
	}
	// The texts of the context menu shown for a point of the list.
	QStringList MenuAt(const QPoint &pos)
	{
		QStringList texts;
		QTimer::singleShot(0, [&texts]() {
			auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
			if (!menu)
				return;
			for (QAction *action : menu->actions())
				texts << (action->isSeparator() ? QString("-") : action->text());
			menu->close();
		});
		main->on_scenes_customContextMenuRequested(pos);
		return texts;
	}
	// This body runs before the members and the base are destroyed, so the registered instance
	// never points at a config or window that is already gone.
	~SceneListTest() override { VYNBasic::SetStandaloneInstance(nullptr, nullptr); }
	ConfigHandle global;
	std::vector<VYNScene> scenes;
};

} // namespace

TEST_F(SceneListTest, OrderEntriesMoveTheCurrentSceneWithoutEvents)
{
	const QStringList start = Entries();
	ui().scenes->setCurrentRow(int(start.indexOf("One")));
	// The spy is made after the current row is set, so it counts just what the moves cause. A move
	// that took the entry out and put it back openly would be reported as a change of scene.
	QSignalSpy changed(ui().scenes, &QListWidget::currentItemChanged);
	main->MoveSceneToBottom();
	EXPECT_EQ(Entries().last(), "One");
	EXPECT_EQ(ui().scenes->currentItem()->text(), "One");
	EXPECT_EQ(changed.count(), 0);
	main->on_actionSceneDown_triggered(); // already last
	EXPECT_EQ(Entries().last(), "One");
	main->on_actionSceneUp_triggered();
	// Up from the last of three places is index 1.
	EXPECT_EQ(Entries().at(1), "One");
	main->MoveSceneToTop();
	EXPECT_EQ(Entries().first(), "One");
	EXPECT_EQ(ui().scenes->currentItem()->text(), "One");
}

TEST_F(SceneListTest, ContextMenuOffAnEntryAndTheStoredDisplaySwitch)
{
	ui().scenes->resize(200, 400);
	// The point lies below the three entries in a list 400 pixels high, so the menu has none of
	// the entries that need a scene.
	EXPECT_EQ(MenuAt(QPoint(100, 390)), (QStringList{"Add", "-", "Grid Mode"}));

	main->GridActionClicked();
	EXPECT_TRUE(ui().scenes->GetGridMode());
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "gridMode"));
	main->on_actionSceneListMode_triggered();
	EXPECT_FALSE(ui().scenes->GetGridMode());
	// Choosing the list mode changes what is shown but leaves the stored value as
	// GridActionClicked wrote it.
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "gridMode"));
}

TEST_F(SceneListTest, SceneFiltersCopyAndPaste)
{
	ui().scenes->setCurrentRow(0);
	vyn_source_t *first = vyn_scene_get_source(main->GetCurrentScene());
	VYNSource filter = Adopt(vyn_source_create("color_filter", "Tint", nullptr, nullptr));
	vyn_source_filter_add(first, filter);
	main->SceneCopyFilters();
	// The copy came from this same scene, so a paste that did not check for it would leave two
	// filters.
	main->ScenePasteFilters(); // onto itself: nothing
	EXPECT_EQ(vyn_source_filter_count(first), 1u);
	ui().scenes->setCurrentRow(1);
	// The current scene is now the second one, so the copied filter is added there.
	main->ScenePasteFilters();
	EXPECT_EQ(vyn_source_filter_count(vyn_scene_get_source(main->GetCurrentScene())), 1u);
}
