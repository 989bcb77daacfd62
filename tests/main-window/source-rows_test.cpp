/*
 * Checks that the source rows mirror the engine's scene items and that edits in a row reach the
 * engine. Tests change one side, from a row widget or from another thread through the engine, and
 * read the other. Changes made on another thread arrive through the event loop, so they are polled
 * after the thread is joined. The last tests use 200 and 300 sources to check that rows are kept
 * on an icon refresh, that a selection comes in one change and that widgets are made just for rows
 * near the view.
 */
#include "source-rows-fixture.hpp"

#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/locked-check-box.hpp"
#include "shell/visibility-check-box.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree-sub-item-check-box.hpp"
#include "widgets/source-tree.hpp"

#include <standin-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

TEST_F(SourceRowsTest, RowsShowKindIconNameAndBoxes)
{
	// Plain colours make an icon recognisable from a single pixel: red for colour sources, green
	// for groups.
	QPixmap red(16, 16), green(16, 16);
	red.fill(Qt::red);
	green.fill(Qt::green);
	main->SetColorIcon(QIcon(red));
	main->SetGroupIcon(QIcon(green));

	VYNScene scene = CurrentScene("Main");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	AddSource(vyn_sceneitem_group_get_scene(group), "g1");
	VYNSource colour = AddSource(scene, "Red");
	vyn_sceneitem_set_locked(vyn_scene_find_source(scene, "Red"), true);
	stm()->Reload();
	ASSERT_EQ(Rows(), (QStringList{"Red", "G", "g1"}));

	struct Case {
		const char *name;
		int kind;
		int indent; // -1: the expand box leads
		QColor icon;
		bool locked;
	};
	// Red is at the top level with an indent of 3, g1 is inside the group with 16, and G has no
	// leading spacer, so Indent gives -1. Only Red was locked above.
	for (const Case &c : {Case{"Red", SourceTreeItem::TopLevel, 3, Qt::red, true},
			      Case{"G", SourceTreeItem::Group, -1, Qt::green, false},
			      Case{"g1", SourceTreeItem::InGroup, 16, Qt::red, false}}) {
		SCOPED_TRACE(c.name);
		SourceTreeItem *row = RowOf(c.name);
		ASSERT_TRUE(row);
		EXPECT_EQ(row->Kind(), c.kind);
		EXPECT_EQ(Indent(row), c.indent);
		EXPECT_EQ(bool(row->findChild<SourceTreeSubItemCheckBox *>()), c.kind == SourceTreeItem::Group);
		auto *icon = row->findChild<QLabel *>("sourceIconLabel");
		ASSERT_TRUE(icon);
		// The middle of a 16x16 icon, away from edges that scaling could blend.
		EXPECT_EQ(icon->pixmap().toImage().pixelColor(8, 8), c.icon);
		EXPECT_TRUE(row->findChild<VisibilityCheckBox *>()->isChecked());
		EXPECT_EQ(row->findChild<LockedCheckBox *>()->isChecked(), c.locked);
		// A row has more than one label, so the texts are collected and the name only has to be
		// among them.
		QStringList texts;
		for (QLabel *label : row->findChildren<QLabel *>())
			texts << label->text();
		EXPECT_TRUE(texts.contains(c.name));
		// The whole row fits, an editor included.
		EXPECT_GE(ui().sources->visualRect(stm()->index(int(Rows().indexOf(c.name)), 0)).height(),
			  QLineEdit().sizeHint().height());
	}

	// The source-icons toggle rebuilds the rows without icons.
	ui().sources->SetIconsVisible(false);
	// The row is looked up again after each toggle, because the rebuild replaces the widgets and
	// an earlier pointer would dangle.
	EXPECT_FALSE(RowOf("Red")->findChild<QLabel *>("sourceIconLabel"));
	ui().sources->SetIconsVisible(true);
	EXPECT_TRUE(RowOf("Red")->findChild<QLabel *>("sourceIconLabel"));
}

TEST_F(SourceRowsTest, EngineNoticesFromAnotherThreadReachTheRows)
{
	VYNScene scene = CurrentScene("Main");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	vyn_scene_t *groupScene = vyn_sceneitem_group_get_scene(group);
	AddSource(groupScene, "g1");
	AddSource(groupScene, "g2");
	VYNSource red = AddSource(scene, "Red");
	AddSource(scene, "Blue");
	stm()->Reload();
	// Newest on top, also inside the group: Blue was added after Red, and g2 after g1.
	ASSERT_EQ(Rows(), (QStringList{"Blue", "Red", "G", "g2", "g1"}));
	VYNSceneItem redItem = stm()->Get(1);
	SourceTreeItem *redRow = Row(1);

	// Joined at once, so the references it captures stay valid and all four changes are made
	// before the polling begins. The rows catch up only when the event loop runs.
	std::thread([&] {
		vyn_sceneitem_set_visible(redItem, false);
		vyn_sceneitem_set_locked(redItem, true);
		vyn_source_set_name(red, "Crimson");
		// Moves g1 above g2, which turns the group's rows from g2, g1 into g1, g2.
		vyn_sceneitem_set_order(vyn_scene_find_source(groupScene, "g1"), VYN_ORDER_MOVE_TOP);
	}).join();
	ASSERT_EVENTUALLY(!redRow->findChild<VisibilityCheckBox *>()->isChecked(), 5000);
	ASSERT_EVENTUALLY(redRow->findChild<LockedCheckBox *>()->isChecked(), 5000);
	ASSERT_EVENTUALLY((Rows() == QStringList{"Blue", "Crimson", "G", "g1", "g2"}), 5000);
	QStringList labels;
	for (QLabel *label : redRow->findChildren<QLabel *>())
		labels << label->text();
	EXPECT_TRUE(labels.contains("Crimson"));
	// A hidden item's name shows disabled; the row moved rather than being rebuilt.
	EXPECT_EQ(Row(1), redRow);

	// An item taken out of its scene leaves through the tree; a removed source reloads.
	VYNSceneItem blueItem = stm()->Get(0);
	std::thread([&] { vyn_sceneitem_remove(blueItem); }).join();
	ASSERT_EVENTUALLY((Rows() == QStringList{"Crimson", "G", "g1", "g2"}), 5000);
	std::thread([&] { vyn_source_remove(red); }).join();
	ASSERT_EVENTUALLY((Rows() == QStringList{"G", "g1", "g2"}), 5000);
}

TEST_F(SourceRowsTest, TheEyeIsOneUndoableStepAndTheLockNone)
{
	VYNScene scene = CurrentScene("Main");
	AddSource(scene, "Red");
	// The engine's item is held rather than its row, as it stays the same when the rows are
	// rebuilt below.
	VYNSceneItem item = stm()->Get(0);

	Row(0)->findChild<VisibilityCheckBox *>()->click();
	EXPECT_FALSE(vyn_sceneitem_visible(item));
	EXPECT_FALSE(Row(0)->findChild<VisibilityCheckBox *>()->isChecked());
	EXPECT_TRUE(ui().actionMainUndo->isEnabled());
	EXPECT_EQ(ui().actionMainUndo->text(), "Undo Hide 'Red' in 'Main'");

	// Undo reaches the item again after its row was rebuilt.
	stm()->Reload();
	main->on_actionMainUndo_triggered();
	EXPECT_TRUE(vyn_sceneitem_visible(item));
	EXPECT_TRUE(Row(0)->findChild<VisibilityCheckBox *>()->isChecked());
	main->on_actionMainRedo_triggered();
	EXPECT_FALSE(vyn_sceneitem_visible(item));
	// Leaves nothing to undo, so the disabled action after the lock click shows that locking
	// recorded no step.
	main->on_actionMainUndo_triggered();

	Row(0)->findChild<LockedCheckBox *>()->click();
	EXPECT_TRUE(vyn_sceneitem_locked(item));
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
}

TEST_F(SourceRowsTest, RenamingInTheRowsEditorIsOneStepAndEscapeCancels)
{
	VYNScene scene = CurrentScene("Main");
	VYNSource red = AddSource(scene, "Red");
	AddSource(scene, "Blue");
	ASSERT_EQ(Rows()[1], "Red");

	struct Case {
		const char *typed;
		Qt::Key key;
		const char *refusal; // null: no message
	};
	// The order counts: an empty name and a taken one are refused with a message, the unchanged
	// name and Escape end silently, and only the last case renames. Until then the source is still
	// called Red.
	for (const Case &c : {Case{"", Qt::Key_Return, "NoNameEntered.Text"},
			      Case{"Blue", Qt::Key_Enter, "NameExists.Text"}, Case{"Red", Qt::Key_Return, nullptr},
			      Case{"Scarlet", Qt::Key_Escape, nullptr}, Case{"Crimson", Qt::Key_Return, nullptr}}) {
		SCOPED_TRACE(c.typed);
		ModalAnswerer answerer;
		if (c.refusal)
			answerer.press(QMessageBox::Ok);
		// Row 1 is Red, since Blue was added later and stands above it.
		ASSERT_TRUE(ui().sources->Edit(1));
		QLineEdit *editor = Row(1)->NameEditor();
		ASSERT_TRUE(editor);
		// The editor opens with the current name wholly selected, so typing replaces it.
		EXPECT_EQ(editor->selectedText(), QString::fromUtf8(vyn_source_get_name(red)));
		editor->setText(c.typed);
		QTest::keyClick(editor, c.key);
		ASSERT_EVENTUALLY(!Row(1)->IsEditing(), 5000);
		// Cases without a refusal have to end with no box at all, not merely with the editor
		// closed.
		ASSERT_EVENTUALLY(answerer.seen().size() == (c.refusal ? 1 : 0), 5000);
		if (c.refusal) {
			EXPECT_EQ(answerer.seen()[0].text, LocaleText(c.refusal));
		}
	}
	EXPECT_STREQ(vyn_source_get_name(red), "Crimson");
	EXPECT_EQ(Rows()[1], "Crimson");

	// Only the accepted name was recorded, and undoing it brings its scene back.
	VYNScene other = CurrentScene("Other");
	// Another scene is current before the undo, so that coming back to the first one is something
	// the undo did.
	ASSERT_EQ(main->GetCurrentScene(), other);
	main->on_actionMainUndo_triggered();
	EXPECT_STREQ(vyn_source_get_name(red), "Red");
	EXPECT_EQ(main->GetCurrentScene(), scene);
	// One undo empties the stack, which proves that the refused, unchanged and cancelled names
	// left no step.
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
}

TEST_F(SourceRowsTest, DoubleClickOpensNoEditorOfTheView)
{
	VYNScene scene = CurrentScene("Main");
	AddSource(scene, "Red");
	ui().sources->resize(300, 200);
	ui().sources->show();

	// Static because a message handler is a plain function pointer, so the lambda may not capture.
	// It is cleared as it would keep its content if the test ran again in the same process.
	static QStringList warnings;
	warnings.clear();
	QtMessageHandler previous = qInstallMessageHandler(
	    [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
	SourceTreeItem *row = Row(0);
	QTest::mouseDClick(row, Qt::LeftButton, {}, row->rect().center());
	// The second double click goes straight to the viewport, at the same row, so it reaches the
	// view without passing through the row widget.
	QTest::mouseDClick(ui().sources->viewport(), Qt::LeftButton, {},
			   ui().sources->visualRect(stm()->index(0, 0)).center());
	qInstallMessageHandler(previous);

	// Qt logs "editing failed" when a view is asked to edit an index and cannot, so its absence
	// shows that the view did not try.
	EXPECT_FALSE(warnings.join('\n').contains("editing failed")) << warnings.join('\n').toStdString();
	EXPECT_TRUE(ui().sources->findChildren<QLineEdit *>().isEmpty());
}

// A big scene's rows are made once: the start's icon refresh keeps them, and reading the rows
// again takes the engine's selection in one change.
TEST_F(SourceRowsTest, IconRefreshKeepsTheRowsAndTheSelectionComesInOneChange)
{
	VYNScene scene = CurrentScene("Big");
	std::vector<VYNSource> sources;
	for (int i = 0; i < 200; i++)
		sources.push_back(AddSource(scene, ("Colour " + std::to_string(i)).c_str()));
	stm()->Reload();
	ASSERT_EQ(stm()->rowCount(), 200);
	// The widget pointers from before the refresh; finding the same ones afterwards means no row
	// was rebuilt.
	std::vector<SourceTreeItem *> before;
	for (int row = 0; row < 200; row++)
		before.push_back(Row(row));

	ui().sources->UpdateIcons();
	for (int row = 0; row < 200; row++)
		EXPECT_EQ(Row(row), before[size_t(row)]) << row;

	// Rows 0 to 9 and 100 selected in the engine, the rest not.
	for (int row = 0; row < 200; row++)
		vyn_sceneitem_select(stm()->Get(row), row < 10 || row == 100);
	{
		// The view forgets its selection without telling the engine.
		QSignalBlocker quiet(ui().sources->selectionModel());
		ui().sources->selectionModel()->clearSelection();
	}
	// Made after the silent clear, so it counts only what SyncSelection emits. Selecting the
	// eleven rows one at a time would give more than one change.
	QSignalSpy changes(ui().sources->selectionModel(), &QItemSelectionModel::selectionChanged);
	stm()->SyncSelection();
	EXPECT_EQ(changes.size(), 1);
	QList<int> selected;
	for (const QModelIndex &index : ui().sources->selectionModel()->selectedIndexes())
		selected.append(index.row());
	// selectedIndexes() promises no order, so the rows are sorted before the comparison.
	std::sort(selected.begin(), selected.end());
	EXPECT_EQ(selected, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100}));
	// The engine's selection must come through unchanged: the sync reads it and must not write the
	// view's passing state back.
	for (int row = 0; row < 200; row++)
		EXPECT_EQ(vyn_sceneitem_selected(stm()->Get(row)), row < 10 || row == 100) << row;
}

TEST_F(SourceRowsTest, ABigSceneMakesWidgetsForTheRowsInViewAndEveryRowFollowsItsItem)
{
	VYNScene scene = CurrentScene("Big");
	std::vector<VYNSource> sources;
	for (int i = 0; i < 300; i++)
		sources.push_back(AddSource(scene, ("Colour " + std::to_string(i)).c_str()));
	main->resize(900, 700);
	main->show();
	main->on_resetDocks_triggered(true);
	stm()->Reload();
	ASSERT_EQ(stm()->rowCount(), 300);
	SourceTree *tree = ui().sources;
	// The number of rows in view depends on the tree's height, so the layout has to give it a real
	// one before widgets are counted.
	ASSERT_EVENTUALLY(tree->isVisible() && tree->viewport()->height() > 50, 10000);
	// Counts with ExistingItemWidget, which is null for a row that has no widget yet.
	auto widgets = [tree, this] {
		int made = 0;
		for (int row = 0; row < stm()->rowCount(); row++)
			made += tree->ExistingItemWidget(row) ? 1 : 0;
		return made;
	};
	ASSERT_EVENTUALLY(tree->ExistingItemWidget(0) != nullptr, 10000);
	// A loose bound that does not depend on the exact row height: with 300 rows, fewer than 100
	// widgets means most rows have none.
	EXPECT_LT(widgets(), 100);
	// Rows without their widget yet take the room of a row.
	EXPECT_EQ(tree->visualRect(stm()->index(250, 0)).height(), tree->visualRect(stm()->index(0, 0)).height());
	// Row 250 starts exactly 250 row heights below row 0, so with rows of 20 pixels it would be
	// 5000 down. Any other size for rows without a widget would shift the scroll range as widgets
	// appear.
	EXPECT_EQ(tree->visualRect(stm()->index(250, 0)).top() - tree->visualRect(stm()->index(0, 0)).top(),
		  250 * tree->visualRect(stm()->index(0, 0)).height());

	// A row out of view still follows its item: the engine selects it, then takes it out.
	VYNSceneItem far = stm()->Get(250);
	// Without this the steps below could pass through a row widget and prove nothing about rows
	// out of view.
	ASSERT_EQ(tree->ExistingItemWidget(250), nullptr);
	std::thread([&] { vyn_sceneitem_select(far, true); }).join();
	ASSERT_EVENTUALLY(tree->selectionModel()->isSelected(stm()->index(250, 0)), 10000);
	std::thread([&] { vyn_sceneitem_remove(far); }).join();
	ASSERT_EVENTUALLY(stm()->rowCount() == 299, 10000);
	EXPECT_EQ(stm()->RowOf(far), -1);
	// The newest source is row 0, so row 250 of 300 is number 299 - 250 = 49.
	EXPECT_FALSE(Rows().contains("Colour 49"));

	// Scrolled into view, the last row gets its widget with its name.
	tree->scrollToBottom();
	// 299 rows remain, so the last is row 298, which holds the oldest source, "Colour 0".
	ASSERT_EVENTUALLY(tree->ExistingItemWidget(298) != nullptr, 10000);
	QStringList labels;
	for (QLabel *label : tree->ExistingItemWidget(298)->findChildren<QLabel *>())
		labels << label->text();
	EXPECT_TRUE(labels.contains("Colour 0"));
	// Twice the earlier bound, since widgets made at the top may still exist beside those made at
	// the bottom.
	EXPECT_LT(widgets(), 200);
}
