#include "widgets/scene-tree.hpp"

#include <QDropEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

SceneTree::SceneTree(QWidget *parent) : QListWidget(parent)
{
	setDragDropMode(QAbstractItemView::InternalMove);
	setMovement(QListView::Snap);
}

void SceneTree::SetGridMode(bool grid)
{
	if (parentWidget())
		parentWidget()->setProperty("gridMode", grid);
	gridMode = grid;

	if (grid) {
		setResizeMode(QListView::Adjust);
		setViewMode(QListView::IconMode);
		setUniformItemSizes(true);
		setStyleSheet("*{padding: 0; margin: 0;}");
	} else {
		setViewMode(QListView::ListMode);
		setResizeMode(QListView::Fixed);
		setStyleSheet("");
	}
	Relayout();
}

void SceneTree::Relayout()
{
	QResizeEvent event(size(), size());
	resizeEvent(&event);
}

void SceneTree::resizeEvent(QResizeEvent *event)
{
	if (gridMode) {
		int scrollWidth = verticalScrollBar()->sizeHint().width();
		if (count() == 0 || visualItemRect(item(count() - 1)).bottom() + 1 < height()) {
			setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
			scrollWidth = 0;
		} else {
			setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
		}
		int width = contentsRect().width() - 1 - scrollWidth;
		int columns = gridItemWidth > 0 ? int(std::ceil(float(width) / float(gridItemWidth))) : 0;
		int tileWidth = columns > 0 ? width / columns : 0;
		QSize tile(tileWidth, gridItemHeight);
		setGridSize(tile);
		for (int i = 0; i < count(); i++)
			item(i)->setSizeHint(tileWidth < 0 || gridItemHeight < 0 ? QSize() : tile);
	} else {
		setGridSize(QSize());
		for (int i = 0; i < count(); i++)
			item(i)->setSizeHint(QSize());
	}
	QListWidget::resizeEvent(event);
}

void SceneTree::dropEvent(QDropEvent *event)
{
	if (event->source() != this) {
		QListWidget::dropEvent(event);
		return;
	}
	QListWidget::dropEvent(event);
	Relayout();
	QTimer::singleShot(100, this, &SceneTree::scenesReordered);
}

void SceneTree::rowsInserted(const QModelIndex &parent, int start, int end)
{
	Relayout();
	QListWidget::rowsInserted(parent, start, end);
}
