/*
 * Drives a shown main window with clicks and keys and checks what they do to its source rows:
 * properties, renaming, removal, the copy-filters action and the selection after an add. SetUp
 * builds the same five rows through the engine, and a test then selects a row, sets the focus and
 * sends the key. An action that opens a message box needs its answer queued in a ModalAnswerer
 * beforehand, because the box is answered inside the call that opens it. Effects that arrive
 * through the event loop are polled with the EVENTUALLY macros.
 */
#include "source-rows-fixture.hpp"

#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "widgets/scene-tree.hpp"
#include "widgets/source-tree-sub-item-check-box.hpp"
#include "widgets/source-tree.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <vector>

namespace {

// A shown window with the rows B, G (its members g2, g1) and A, from top to bottom.
struct SourceEditingTest : SourceRowsTest {
	// A later item lands above an earlier one, so the sources are added from the bottom row
	// upwards: A, then G with g1 and g2, then B, which reads as B, G, g2, g1, A.
	void SetUp() override
	{
		VYNBasic::SetStandaloneInstance(main.get(), nullptr);
		scene = CurrentScene("Main");
		a = AddSource(scene, "A");
		group = vyn_scene_add_group(scene, "G");
		AddSource(vyn_sceneitem_group_get_scene(group), "g1");
		AddSource(vyn_sceneitem_group_get_scene(group), "g2");
		AddSource(scene, "B");
		stm()->Reload();
		// Tests start with nothing selected, whatever the adds and the reload left behind.
		ui().sources->selectionModel()->clearSelection();
		main->on_resetDocks_triggered(true);
		main->resize(1100, 700);
		main->show();
		main->activateWindow();
		// Key events and focus need an active window. A failure here is fatal in SetUp, so the
		// test body does not run.
		ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
	}
	void TearDown() override
	{
		// A test may have deleted the dialog already; the pointer is null then, and deleting null
		// does nothing.
		delete main->PropertiesDialog();
		// Must happen here: the base fixture destroys the window in its destructor, which runs
		// after TearDown, and the instance should not name a window that is gone.
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
	}

	// Makes the named row both the current and the sole selected one. The name must be among the
	// rows, since indexOf gives -1 for a missing one.
	void Select(const char *name)
	{
		const QModelIndex index = stm()->index(int(Rows().indexOf(name)), 0);
		ui().sources->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
		// The source actions follow the selection on the next turn.
		QApplication::processEvents();
	}

	VYNScene scene;
	VYNSource a;
	vyn_sceneitem_t *group = nullptr;
};

} // namespace

TEST_F(SourceEditingTest, DoubleClickOpensPropertiesAndTogglesAGroup)
{
	QTest::mouseDClick(RowOf("A"), Qt::LeftButton);
	ASSERT_TRUE(main->PropertiesDialog());
	EXPECT_EQ(main->PropertiesDialog()->Source(), a.Get());
	EXPECT_TRUE(main->PropertiesDialog()->isVisible());
	// Closed before the next double click, so that the check for no dialog below speaks of the
	// group row alone.
	delete main->PropertiesDialog();

	// A group row opens nothing: its box collapses the group.
	auto *expand = RowOf("G")->findChild<SourceTreeSubItemCheckBox *>();
	ASSERT_NE(expand, nullptr);
	// The state before the click is kept and compared for a change, so it does not matter whether
	// the group starts open or collapsed.
	const bool collapsed = expand->isChecked();
	QTest::mouseDClick(RowOf("G"), Qt::LeftButton);
	EXPECT_FALSE(main->PropertiesDialog());
	EXPECT_NE(expand->isChecked(), collapsed);
}

TEST_F(SourceEditingTest, PropertiesCloseWhenTheirSourceLeavesEveryScene)
{
	// Also in a second scene: removing it from this one keeps its properties open.
	VYNScene other = Adopt(vyn_scene_create("Other"));
	VYNSceneItem second = vyn_scene_add(other, a);
	main->CreatePropertiesWindow(a);
	// A QPointer turns null when the dialog is deleted, which lets the test watch for its end
	// without touching freed memory.
	QPointer<VYNBasicProperties> dialog = main->PropertiesDialog();
	ASSERT_TRUE(dialog);

	// Selects A anew on each call, since its row went with the removal before, and expects exactly
	// one question.
	auto removeA = [&] {
		Select("A");
		ModalAnswerer answer;
		answer.pressText("Yes");
		ui().actionRemoveSource->trigger();
		EXPECT_EQ(answer.seen().size(), 1);
	};
	removeA();
	ASSERT_EVENTUALLY(!Rows().contains("A"), 10000);
	// Runs what is still queued after the row went, so that a dialog about to close would have
	// done so before the check.
	QApplication::processEvents();
	EXPECT_TRUE(dialog);

	// Back in this scene alone, then removed: the dialog goes with it.
	vyn_sceneitem_remove(second);
	vyn_scene_add(scene, a);
	ASSERT_EVENTUALLY(Rows().contains("A"), 10000);
	removeA();
	EXPECT_EVENTUALLY(!dialog, 10000);
}

// The order of the parts matters: renames are cancelled and removals answered with "No", so B
// stays for the next case, and the one "Yes" comes last.
TEST_F(SourceEditingTest, PlatformKeysRenameAndRemoveWhereReturnAndBackspaceDo)
{
	EXPECT_EQ(ui().actionRemoveSource->shortcut(), QKeySequence(Qt::Key_Delete));
	EXPECT_EQ(ui().actionRemoveScene->shortcut(), QKeySequence(Qt::Key_Delete));
	EXPECT_EQ(main->RenameSourceAction()->shortcut(), QKeySequence(Qt::Key_F2));
	EXPECT_EQ(main->RenameSceneAction()->shortcut(), QKeySequence(Qt::Key_F2));

	// The field where only labels a failure; the widget gets the focus and the key.
	struct Case {
		const char *where;
		QWidget *widget;
		Qt::Key key;
	};
	const std::vector<Case> renames = {
	    {"sources", ui().sources, Qt::Key_F2},
	    {"sources", ui().sources, Qt::Key_Return},
	    {"preview", ui().preview, Qt::Key_F2},
	};
	for (const Case &c : renames) {
		SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
		Select("B");
		c.widget->setFocus();
		QTest::keyClick(c.widget, c.key);
		QLineEdit *editor = RowOf("B")->findChild<QLineEdit *>();
		ASSERT_NE(editor, nullptr);
		// Escape keeps the name B for the next case, and the wait makes sure that case cannot find
		// this editor instead of its own.
		QTest::keyClick(editor, Qt::Key_Escape);
		EXPECT_EVENTUALLY(!RowOf("B")->findChild<QLineEdit *>(), 5000);
	}

	for (Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
		SCOPED_TRACE(QKeySequence(key).toString().toStdString());
		ui().scenes->setFocus();
		QTest::keyClick(ui().scenes, key);
		// An item view makes its editor a child of its viewport, so that is where to look.
		auto *editor = ui().scenes->viewport()->findChild<QLineEdit *>();
		ASSERT_NE(editor, nullptr);
		QTest::keyClick(editor, Qt::Key_Escape);
		EXPECT_EVENTUALLY(!ui().scenes->viewport()->findChild<QLineEdit *>(), 5000);
		// B, G, g2, g1 and A are all still there: the key in the scene list touched no source.
		EXPECT_EQ(Rows().size(), 5);
	}

	// Removal asks as the toolbar button does; "No" keeps the item.
	const std::vector<Case> removals = {
	    {"sources", ui().sources, Qt::Key_Delete},
	    {"sources", ui().sources, Qt::Key_Backspace},
	    {"preview", ui().preview, Qt::Key_Delete},
	};
	for (const Case &c : removals) {
		SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
		// The message box of the case before gave the activation back.
		main->activateWindow();
		ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
		Select("B");
		c.widget->setFocus();
		// A new answerer for each case starts with an empty seen(), so a size of 1 means this key
		// asked once.
		ModalAnswerer answer;
		answer.pressText("No");
		QTest::keyClick(c.widget, c.key);
		ASSERT_EQ(answer.seen().size(), 1);
		EXPECT_TRUE(Rows().contains("B"));
	}
	{
		main->activateWindow();
		ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
		ui().scenes->setFocus();
		ModalAnswerer answer;
		answer.pressText("No");
		QTest::keyClick(ui().scenes, Qt::Key_Delete);
		EXPECT_EQ(answer.seen().size(), 1);
	}

	main->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
	Select("B");
	ui().sources->setFocus();
	ModalAnswerer answer;
	answer.pressText("Yes");
	QTest::keyClick(ui().sources, Qt::Key_Delete);
	EXPECT_EVENTUALLY(!Rows().contains("B"), 10000);
}

TEST_F(SourceEditingTest, CopyFiltersFollowsTheSelectedSourcesFilterList)
{
	Select("A");
	QApplication::processEvents();
	EXPECT_FALSE(ui().actionCopyFilters->isEnabled());

	VYNSource tint = Adopt(vyn_source_create_private("standin_tint_filter", "Tint", nullptr));
	vyn_source_filter_add(a, tint);
	// A stays selected throughout, so the action has to follow the filter list itself, not just a
	// change of selection.
	EXPECT_EVENTUALLY(ui().actionCopyFilters->isEnabled(), 5000);

	vyn_source_filter_remove(a, tint);
	EXPECT_EVENTUALLY(!ui().actionCopyFilters->isEnabled(), 5000);
}

// After a rename in the row's editor, the newly added source has to be the one that the current
// item and the Delete key refer to, not the renamed row.
TEST_F(SourceEditingTest, AnAddAfterAnInPlaceRenameSelectsTheNewSource)
{
	Select("B");
	ui().sources->setFocus();
	QTest::keyClick(ui().sources, Qt::Key_F2);
	QLineEdit *editor = RowOf("B")->findChild<QLineEdit *>();
	ASSERT_NE(editor, nullptr);
	editor->setText("Renamed");
	QTest::keyClick(editor, Qt::Key_Return);
	ASSERT_EVENTUALLY(Rows().contains("Renamed"), 5000);

	// Added through the Add menu's dialog, which gives the focus back to where it was.
	{
		ModalAnswerer answer;
		answer.pressText("OK");
		main->AddSourceOfType("color_source");
		ASSERT_EQ(answer.seen().size(), 1);
	}
	delete main->PropertiesDialog();
	// The newest source is the top row. value(0) gives an empty string when there are no rows,
	// which the next assertion catches.
	const QString added = Rows().value(0);
	ASSERT_FALSE(added.isEmpty());
	ASSERT_NE(added, "Renamed");
	main->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
	QApplication::processEvents();
	EXPECT_EQ(QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(main->GetCurrentSceneItem()))), added);

	// The key goes to whichever widget has the focus, as a real key press would, rather than to
	// the source list by name.
	QWidget *focus = QApplication::focusWidget();
	ASSERT_NE(focus, nullptr);
	ModalAnswerer answer;
	answer.pressText("No");
	QTest::keyClick(focus, Qt::Key_Delete);
	ASSERT_EQ(answer.seen().size(), 1);
	// The question names the source it would remove, so its text shows which one Delete was aimed
	// at.
	const QString text = answer.seen().front().text;
	EXPECT_TRUE(text.contains(added)) << text.toStdString();
	EXPECT_FALSE(text.contains("Renamed")) << text.toStdString();
}
