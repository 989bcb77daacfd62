#include "widgets/scene-tree.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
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
	EXPECT_EQ(tree->item(199)->sizeHint(), tree->gridSize());

	// Two hundred rows need the scroll bar: the queued layout narrows every tile for it.
	QCoreApplication::sendPostedEvents();
	QCoreApplication::processEvents();
	EXPECT_LT(tree->gridSize().width(), 106);
	for (int i : {0, 100, 199})
		EXPECT_EQ(tree->item(i)->sizeHint(), tree->gridSize()) << i;
}

TEST(SourceTreeModel, ClearResetsAndRowsOutOfRangeHaveNoItem)
{
	SourceTree tree;
	SourceTreeModel *model = tree.GetStm();
	ASSERT_NE(model, nullptr);
	QAbstractItemModelTester tester(model);
	QSignalSpy resets(model, &QAbstractItemModel::modelReset);

	model->Clear();
	EXPECT_EQ(resets.count(), 1);
	EXPECT_FALSE(model->HasGroups());
	EXPECT_EQ(model->rowCount(), 0);
	for (int row : {-1, 0, 5})
		EXPECT_FALSE(model->Get(row)) << row;

	// Hiding the icons rebuilds the rows.
	tree.SetIconsVisible(false);
	EXPECT_FALSE(tree.IconsVisible());
	EXPECT_EQ(resets.count(), 2);
}
