#include "widgets/scene-tree.hpp"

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
