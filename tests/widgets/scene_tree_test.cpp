/*
 * Tests the scene list in its list and grid modes, the editor for renaming a scene, and the model
 * behind the source list. The scene tests fix the widget's size and remove its frame, so that tile
 * sizes can be worked out in pixels. Changing the mode lays out the tiles directly, while entries
 * added later take the current tile and are laid out again from the event loop. The model test
 * counts resets to see when the rows are rebuilt.
 */
#include "widgets/scene-rename-delegate.hpp"
#include "widgets/scene-tree.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include <QWidget>
#include <gtest/gtest.h>

TEST(SceneTree, GridModeLaysOutEqualTilesAndListModeClearsThem)
{
	QWidget parent;
	auto *tree = new SceneTree(&parent);
	tree->setFrameShape(QFrame::NoFrame);
	tree->resize(321, 200);
	for (const char *name : {"One", "Two", "Three"})
		tree->addItem(name);

	tree->SetGridMode(true);
	EXPECT_TRUE(tree->GetGridMode());
	EXPECT_TRUE(parent.property("gridMode").toBool());
	EXPECT_EQ(tree->viewMode(), QListView::IconMode);
	// 320 usable pixels, tiles at most 150 wide: three columns of 106.
	EXPECT_EQ(tree->gridSize(), QSize(106, 24));
	EXPECT_EQ(tree->item(2)->sizeHint(), QSize(106, 24));

	tree->SetGridMode(false);
	EXPECT_FALSE(parent.property("gridMode").toBool());
	EXPECT_EQ(tree->viewMode(), QListView::ListMode);
	// An invalid size is how Qt marks "not set", so list mode goes back to the view's natural row
	// sizes. Leftover tile sizes would distort the list.
	EXPECT_FALSE(tree->gridSize().isValid());
	EXPECT_FALSE(tree->item(0)->sizeHint().isValid());
}

TEST(SceneTree, ScenesAddedInGridModeTakeTheTileAndAreLaidOutOnceAfterwards)
{
	QWidget parent;
	auto *tree = new SceneTree(&parent);
	tree->setFrameShape(QFrame::NoFrame);
	tree->resize(321, 200);
	tree->SetGridMode(true);
	for (int i = 0; i < 200; i++)
		tree->addItem(QString("Scene %1").arg(i));
	// The last entry has the tile size already, before any event has been processed.
	EXPECT_EQ(tree->item(199)->sizeHint(), tree->gridSize());

	// Two hundred rows need the scroll bar: the queued layout narrows every tile for it.
	QCoreApplication::sendPostedEvents();
	QCoreApplication::processEvents();
	// The scroll bar takes some of the 320 pixels, so a third of the rest is below 106.
	EXPECT_LT(tree->gridSize().width(), 106);
	for (int i : {0, 100, 199})
		EXPECT_EQ(tree->item(i)->sizeHint(), tree->gridSize()) << i;
}

TEST(SceneTree, RenameEditorIsNotCutByALowRow)
{
	struct Case {
		const char *name;
		bool grid;
		int row; // the entry edited
	};
	for (const Case &c : {Case{"grid", true, 0}, Case{"grid, last row", true, 5}, Case{"list", false, 0}}) {
		SCOPED_TRACE(c.name);
		QWidget parent;
		auto *tree = new SceneTree(&parent);
		tree->setItemDelegate(new SceneRenameDelegate(tree));
		tree->setFrameShape(QFrame::NoFrame);
		// Tiles and rows lower than a line edit.
		tree->setProperty("gridItemHeight", 14);
		// Six entries of 14 pixels fill the height of 84 exactly. The last one has no space
		// beneath it, so its taller editor cannot simply grow downwards.
		tree->resize(150, 84);
		for (int i = 0; i < 6; i++) {
			tree->addItem(QString("Scene %1").arg(i));
			tree->item(i)->setFlags(tree->item(i)->flags() | Qt::ItemIsEditable);
			// List mode does not use the tile height, so the low rows are set entry by entry.
			if (!c.grid)
				tree->item(i)->setSizeHint(QSize(150, 14));
		}
		tree->SetGridMode(c.grid);
		parent.show();
		QCoreApplication::processEvents();

		tree->editItem(tree->item(c.row));
		auto *editor = tree->viewport()->findChild<QLineEdit *>();
		ASSERT_NE(editor, nullptr);
		const QRect row = tree->visualItemRect(tree->item(c.row));
		// Makes sure the case is a real one: if the row were as high as the editor, the checks
		// below would pass without testing anything.
		ASSERT_LT(row.height(), editor->sizeHint().height());
		EXPECT_GE(editor->height(), editor->sizeHint().height());
		// Over its own row, and inside the list.
		EXPECT_TRUE(editor->geometry().contains(QPoint(row.center().x(), row.center().y())));
		EXPECT_GE(editor->geometry().top(), 0);
		EXPECT_LE(editor->geometry().bottom(), tree->viewport()->height() - 1);
	}
}

TEST(SourceTreeModel, ClearResetsAndRowsOutOfRangeHaveNoItem)
{
	SourceTree tree;
	SourceTreeModel *model = tree.GetStm();
	ASSERT_NE(model, nullptr);
	// Watches the model during the test and reports breaches of the item model rules, such as
	// wrong signals around a reset.
	QAbstractItemModelTester tester(model);
	QSignalSpy resets(model, &QAbstractItemModel::modelReset);

	model->Clear();
	// Clearing a model that has no rows still counts as one reset.
	EXPECT_EQ(resets.count(), 1);
	EXPECT_FALSE(model->HasGroups());
	EXPECT_EQ(model->rowCount(), 0);
	// With no rows, 0 is out of range just like -1 and 5.
	for (int row : {-1, 0, 5})
		EXPECT_FALSE(model->Get(row)) << row;

	// Hiding the icons rebuilds the rows.
	tree.SetIconsVisible(false);
	EXPECT_FALSE(tree.IconsVisible());
	// One reset from Clear and one from the rebuild.
	EXPECT_EQ(resets.count(), 2);
}
