/*
 * Runs the source list model over a scene with one group and checks that collapsing, removing,
 * grouping and ungrouping change just the rows concerned, counting the model's own signals. The
 * five rows B, G, g2, g1, A are the common start, and tests that group items undo the step so that
 * the next round finds those rows again. Grouping ends in two stages: the call makes the group,
 * then the name editor opens once the event loop runs, and the undo step is recorded when that
 * naming ends. Waiting on pendingGroupSnapshot keeps these stages apart.
 */
#include "source-rows-fixture.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "widgets/source-tree-sub-item-check-box.hpp"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Bottom to top: A, G (g1 below g2), B; so the rows read B, G, g2, g1, A.
struct SourceGroupsTest : SourceRowsTest {
	// Sources added later lie higher in the scene, so the order of these calls is bottom to top.
	// The reload comes last so that the rows are built from the finished scene.
	SourceGroupsTest()
	{
		scene = CurrentScene("Main");
		AddSource(scene, "A");
		group = vyn_scene_add_group(scene, "G");
		AddSource(vyn_sceneitem_group_get_scene(group), "g1");
		AddSource(vyn_sceneitem_group_get_scene(group), "g2");
		AddSource(scene, "B");
		stm()->Reload();
	}

	VYNScene scene;
	vyn_sceneitem_t *group = nullptr;
};

// Counting starts at construction, so set-up done earlier is not included. The row signals carry
// parent, first row and last row, which makes [n][1] the first and [n][2] the last row, both
// inclusive.
struct RowSpies {
	explicit RowSpies(QAbstractItemModel *model)
	    : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
	      resets(model, &QAbstractItemModel::modelReset)
	{
	}
	QSignalSpy inserted;
	QSignalSpy removed;
	QSignalSpy resets;
};

} // namespace

TEST_F(SourceGroupsTest, CollapsingAndExpandingMovesExactlyTheMembersRows)
{
	// Listens to the model's signals for the whole test and reports inconsistent row counts or
	// ranges.
	QAbstractItemModelTester tester(stm());
	ASSERT_EQ(Rows(), (QStringList{"B", "G", "g2", "g1", "A"}));
	// The widgets outside the group are remembered by address: finding the same pointers at the
	// end shows that these rows were not rebuilt.
	SourceTreeItem *top = Row(0);
	SourceTreeItem *bottom = Row(4);
	RowSpies spies(stm());

	// Unchecked means expanded, so the first click checks the box and collapses the group.
	auto *expand = Row(1)->findChild<SourceTreeSubItemCheckBox *>();
	ASSERT_TRUE(expand);
	EXPECT_FALSE(expand->isChecked());
	expand->click();
	EXPECT_EQ(Rows(), (QStringList{"B", "G", "A"}));
	ASSERT_EQ(spies.removed.count(), 1);
	// G is row 1, so its members are rows 2 and 3. They must go in one signal covering that range,
	// not one signal per member.
	EXPECT_EQ(spies.removed[0][1].toInt(), 2);
	EXPECT_EQ(spies.removed[0][2].toInt(), 3);
	// The same handle is read again after the second click, so it must refer to the item's live
	// settings.
	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(group));
	EXPECT_TRUE(vyn_data_get_bool(priv, "collapsed"));

	expand->click();
	EXPECT_EQ(Rows(), (QStringList{"B", "G", "g2", "g1", "A"}));
	ASSERT_EQ(spies.inserted.count(), 1);
	EXPECT_EQ(spies.inserted[0][1].toInt(), 2);
	EXPECT_EQ(spies.inserted[0][2].toInt(), 3);
	EXPECT_FALSE(vyn_data_get_bool(priv, "collapsed"));
	// The members got rows of their own; the other rows kept theirs.
	EXPECT_EQ(Row(2)->Kind(), SourceTreeItem::InGroup);
	EXPECT_EQ(Row(3)->Kind(), SourceTreeItem::InGroup);
	EXPECT_EQ(Row(0), top);
	EXPECT_EQ(Row(4), bottom);
	EXPECT_EQ(spies.resets.count(), 0);

	// Double-clicking a group's row collapses it too.
	QTest::mouseDClick(Row(1), Qt::LeftButton);
	EXPECT_EQ(Rows(), (QStringList{"B", "G", "A"}));

	// An empty group changes nothing either way.
	vyn_sceneitem_t *empty = vyn_scene_add_group(scene, "E");
	// This reload resets the model, which is why the count of resets was checked before it.
	stm()->Reload();
	ASSERT_EQ(Rows().first(), "E");
	spies.inserted.clear();
	spies.removed.clear();
	// Without members the range would end before it begins (last = first - 1), which Qt's
	// begin/end row calls do not accept, so no signal may be sent.
	stm()->HideGroupMembers(empty);
	stm()->ShowGroupMembers(empty);
	EXPECT_EQ(spies.inserted.count() + spies.removed.count(), 0);
}

TEST_F(SourceGroupsTest, RemovingAGroupTakesItsMembersAndTheGroupKinds)
{
	QAbstractItemModelTester tester(stm());
	EXPECT_TRUE(stm()->HasGroups());
	RowSpies spies(stm());
	LogCapture log;

	// An item the list does not show changes nothing.
	VYNScene other = Adopt(vyn_scene_create("Other"));
	VYNSource stray = AddSource(other, "Stray");
	stm()->RemoveItem(vyn_scene_find_source(other, "Stray"));
	EXPECT_EQ(spies.removed.count(), 0);

	// The item is removed in the engine and not through the model, so the list has to follow the
	// scene by itself.
	vyn_sceneitem_remove(group);
	EXPECT_EQ(Rows(), (QStringList{"B", "A"}));
	ASSERT_EQ(spies.removed.count(), 1);
	// The group at row 1 and its members at rows 2 and 3 leave as one range.
	EXPECT_EQ(spies.removed[0][1].toInt(), 1);
	EXPECT_EQ(spies.removed[0][2].toInt(), 3);
	EXPECT_FALSE(stm()->HasGroups());
	EXPECT_EQ(Row(0)->Kind(), SourceTreeItem::TopLevel);
	EXPECT_EQ(spies.resets.count(), 0);
	EXPECT_TRUE(log.contains("User Removed source 'G' (group) from scene 'Main'"))
	    << ::testing::PrintToString(log.texts());
}

TEST_F(SourceGroupsTest, NewGroupNamesSkipEveryNameInUse)
{
	// The plain name comes first, then numbers from 2 upwards. The local handles below keep their
	// sources alive, and so keep the names taken.
	EXPECT_EQ(SourceTreeModel::NextGroupName(), "Group");
	// Any kind of source takes a name, not only groups.
	VYNSource plain = Adopt(vyn_source_create("color_source", "Group", nullptr, nullptr));
	EXPECT_EQ(SourceTreeModel::NextGroupName(), "Group 2");
	VYNSource second = Adopt(vyn_source_create("color_source", "Group 2", nullptr, nullptr));
	EXPECT_EQ(SourceTreeModel::NextGroupName(), "Group 3");

	// A new empty group takes the top row and its naming starts.
	RowSpies spies(stm());
	stm()->AddEmptyGroup();
	ASSERT_EQ(Rows().first(), "Group 3");
	EXPECT_EQ(Rows().count("Group 3"), 1);
	EXPECT_EQ(Row(0)->Kind(), SourceTreeItem::Group);
	// The editor opens after AddEmptyGroup has returned, so the test has to let events run.
	ASSERT_EVENTUALLY(Row(0)->IsEditing(), 5000);
	EXPECT_EQ(Row(0)->NameEditor()->text(), "Group 3");
}

TEST_F(SourceGroupsTest, GroupingIsOneStepOnceTheGroupIsNamedAndUngroupingOneMore)
{
	struct Case {
		Qt::Key key;
		const char *typed;
		// Kept apart from the group's final name, because the two differ after Escape.
		const char *stepName;
	};
	// Escape still records the grouping, under the text that was in the editor.
	for (const Case &c : {Case{Qt::Key_Return, "Pair", "Pair"}, Case{Qt::Key_Escape, "Ignored", "Ignored"}}) {
		SCOPED_TRACE(c.typed);
		ASSERT_EQ(Rows(), (QStringList{"B", "G", "g2", "g1", "A"}));
		// Rows 0 and 4 are B and A. They move into a new group at the top, with their order kept
		// and G left below.
		stm()->GroupRows({stm()->index(0, 0), stm()->index(4, 0)});
		ASSERT_EVENTUALLY(Row(0) && Row(0)->IsEditing(), 5000);
		EXPECT_EQ(Row(0)->Kind(), SourceTreeItem::Group);
		// Undo is held while the name is being edited, since the step is not complete yet.
		EXPECT_FALSE(ui().actionMainUndo->isEnabled());
		QLineEdit *editor = Row(0)->NameEditor();
		EXPECT_EQ(editor->text(), "Group");
		editor->setText(c.typed);
		QTest::keyClick(editor, c.key);
		ASSERT_EVENTUALLY(!ui().sources->pendingGroupSnapshot, 5000);

		// Escape leaves the group called "Group", although the step text says "Ignored".
		const QString name = c.key == Qt::Key_Escape ? "Group" : c.typed;
		EXPECT_EQ(Rows(), (QStringList{name, "B", "A", "G", "g2", "g1"}));
		EXPECT_EQ(ui().actionMainUndo->text(), QString("Undo Group selected items as '%1'").arg(c.stepName));
		main->on_actionMainUndo_triggered();
		ASSERT_EVENTUALLY((Rows() == QStringList{"B", "G", "g2", "g1", "A"}), 5000);
	}

	// The members take the place of their group, between B and A.
	stm()->UngroupRows({stm()->index(1, 0)});
	EXPECT_EQ(Rows(), (QStringList{"B", "g2", "g1", "A"}));
	EXPECT_FALSE(stm()->HasGroups());
	EXPECT_EQ(ui().actionMainUndo->text(), "Undo Ungroup");
	main->on_actionMainUndo_triggered();
	ASSERT_EVENTUALLY((Rows() == QStringList{"B", "G", "g2", "g1", "A"}), 5000);
}

TEST_F(SourceGroupsTest, ANamingThatCannotStartStillRecordsTheGroupingOnce)
{
	// The rows went before the naming could start: the grouping is recorded anyway.
	{
		LogCapture log;
		stm()->GroupRows({stm()->index(0, 0), stm()->index(4, 0)});
		ASSERT_TRUE(ui().sources->pendingGroupSnapshot);
		// Emptying the list before the event loop runs leaves the waiting naming without a row to
		// edit.
		stm()->Clear();
		ASSERT_EVENTUALLY(!ui().sources->pendingGroupSnapshot, 5000);
		EXPECT_TRUE(log.contains("Uh, somehow the edit didn't process", LOG_WARNING))
		    << ::testing::PrintToString(log.texts());
		EXPECT_TRUE(ui().actionMainUndo->isEnabled());
		EXPECT_EQ(ui().actionMainUndo->text(), "Undo Group selected items as 'Unknown'");
		main->on_actionMainUndo_triggered();
		ASSERT_EVENTUALLY((Rows() == QStringList{"B", "G", "g2", "g1", "A"}), 5000);
		EXPECT_FALSE(ui().actionMainUndo->isEnabled());
	}

	// A second naming call for a row already being named ends that naming: one step, one release.
	{
		LogCapture log;
		stm()->GroupRows({stm()->index(0, 0), stm()->index(4, 0)});
		ASSERT_EVENTUALLY(Row(0) && Row(0)->IsEditing(), 5000);
		// Called directly, so the naming ends before the call returns and the checks below need no
		// wait.
		ui().sources->NewGroupEdit(0);
		EXPECT_FALSE(ui().sources->pendingGroupSnapshot);
		EXPECT_FALSE(Row(0)->IsEditing());
		EXPECT_FALSE(log.contains("Uh, somehow"));
		EXPECT_EQ(ui().actionMainUndo->text(), "Undo Group selected items as 'Group'");
		// The hold was released exactly once: a new hold still disables Undo.
		main->UndoStack().push_disabled();
		// A counter released twice would stand at -1, and this push would only bring it to 0,
		// leaving Undo enabled.
		EXPECT_FALSE(ui().actionMainUndo->isEnabled());
		main->UndoStack().pop_disabled();
		EXPECT_TRUE(ui().actionMainUndo->isEnabled());
		main->on_actionMainUndo_triggered();
		ASSERT_EVENTUALLY((Rows() == QStringList{"B", "G", "g2", "g1", "A"}), 5000);
		// One undo used up the stack, so the grouping was recorded once.
		EXPECT_FALSE(ui().actionMainUndo->isEnabled());
	}
}

TEST_F(SourceGroupsTest, FrontEndEventsClearOrReloadTheListAndExitUnregisters)
{
	ASSERT_TRUE(main->FrontendApi());
	QSignalSpy resets(stm(), &QAbstractItemModel::modelReset);
	main->FrontendApi()->on_event(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED);
	EXPECT_EQ(resets.count(), 1);
	EXPECT_EQ(Rows().size(), 5);

	main->FrontendApi()->on_event(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP);
	EXPECT_TRUE(Rows().isEmpty());
	EXPECT_FALSE(stm()->HasGroups());

	// Filled again, so that the clearing on exit can be seen.
	stm()->Reload();
	main->FrontendApi()->on_event(VYN_FRONTEND_EVENT_EXIT);
	EXPECT_TRUE(Rows().isEmpty());
	// Unregistered: later events no longer reach the list.
	resets.clear();
	main->FrontendApi()->on_event(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED);
	EXPECT_EQ(resets.count(), 0);
}
