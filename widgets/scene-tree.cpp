/*
 * Lays the scenes out as plain rows or as a grid whose tiles share the width evenly. All layout
 * goes through resizeEvent, which Relayout calls by hand. GridWidth serves layout, drag preview
 * and drop alike, so that the slot GridTarget computes belongs to the columns on screen. During a
 * drag in grid mode PlaceGridItems shifts the tiles; dropEvent then moves the item for good, and
 * scenesReordered follows a little later.
 */
#include "widgets/scene-tree.hpp"

#include <QDropEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <cstdlib>

SceneTree::SceneTree(QWidget *parent) : QListWidget(parent)
{
	// The filter lets every event through.
	installEventFilter(this);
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
	// The handler is called directly with an unchanged size, so the layout is done when this
	// returns instead of waiting for the event loop.
	QResizeEvent event(size(), size());
	resizeEvent(&event);
}

void SceneTree::GridWidth(int &width, int &columns)
{
	int scrollWidth = verticalScrollBar()->sizeHint().width();
	// The bar is forced on or off, never left to Qt, so the width computed here cannot be changed
	// by a bar appearing afterwards.
	if (count() == 0 || visualItemRect(item(count() - 1)).bottom() + 1 < height()) {
		setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
		scrollWidth = 0;
	} else {
		setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
	}
	width = contentsRect().width() - 1 - scrollWidth;
	// Rounding up makes gridItemWidth the upper limit of a tile: a width of 400 with 150 gives 3
	// columns, and resizeEvent makes each tile 133 wide.
	columns = gridItemWidth > 0 ? int(std::ceil(float(width) / float(gridItemWidth))) : 0;
}

int SceneTree::GridTarget(const QPointF &pos, int width, int columns) const
{
	// The first item's top is negative by the distance scrolled. With 3 columns, width 400 and
	// height 24, scrolled by 24, the point (200, 30) gives row 54 / 24 = 2, column 1 and so slot
	// 7.
	const int top = count() > 0 ? std::abs(visualItemRect(item(0)).top()) : 0;
	const auto x = int(std::round(pos.x()));
	const auto y = int(std::round(pos.y()));
	const int row = gridItemHeight != 0 ? (top + y) / gridItemHeight : 0;
	const auto column = width != 0 ? int(float(x) / float(width) * float(columns)) : 0;
	return int(float(row) * float(columns) + float(column));
}

void SceneTree::resizeEvent(QResizeEvent *event)
{
	if (gridMode) {
		int width = 0;
		int columns = 0;
		GridWidth(width, columns);
		int tileWidth = columns > 0 ? width / columns : 0;
		QSize tile(tileWidth, gridItemHeight);
		setGridSize(tile);
		for (int i = 0; i < count(); i++)
			item(i)->setSizeHint(tileWidth < 0 || gridItemHeight < 0 ? QSize() : tile);
	} else {
		// Invalid sizes switch the grid off and drop the tile sizes that grid mode left on the
		// items.
		setGridSize(QSize());
		for (int i = 0; i < count(); i++)
			item(i)->setSizeHint(QSize());
	}
	QListWidget::resizeEvent(event);
}

void SceneTree::startDrag(Qt::DropActions supportedActions)
{
	QListWidget::startDrag(supportedActions);
}

void SceneTree::dropEvent(QDropEvent *event)
{
	if (event->source() != this) {
		QListWidget::dropEvent(event);
		return;
	}

	if (gridMode) {
		int width = 0;
		int columns = 0;
		GridWidth(width, columns);
		const QModelIndexList selected = selectedIndexes();
		if (!selected.isEmpty()) {
			QListWidgetItem *dragged = takeItem(selected.first().row());
			// The item is already out of the list, so the slot is its final row; insertItem puts a
			// slot beyond the end last.
			const int target = GridTarget(event->position(), width, columns);
			insertItem(target, dragged);
			setCurrentItem(dragged);
			Relayout();
		}
	}

	QListWidget::dropEvent(event);
	Relayout();
	QTimer::singleShot(100, this, &SceneTree::scenesReordered);
}

void SceneTree::dragMoveEvent(QDragMoveEvent *event)
{
	if (gridMode)
		PlaceGridItems(event);
	QListWidget::dragMoveEvent(event);
}

void SceneTree::dragLeaveEvent(QDragLeaveEvent *event)
{
	if (gridMode)
		PlaceGridItems(nullptr);
	QListWidget::dragLeaveEvent(event);
}

void SceneTree::PlaceGridItems(QDragMoveEvent *event)
{
	int width = 0;
	int columns = 0;
	GridWidth(width, columns);
	if (columns <= 0)
		return;
	const QSize grid = gridSize();

	auto place = [&](int i, int offset) {
		const int slot = i + offset;
		if (slot < 0)
			return;
		const int column = slot % columns;
		const int row = slot / columns;
		setPositionForIndex(QPoint(column * grid.width(), row * grid.height()), indexFromItem(item(i)));
	};

	if (!event) {
		for (int i = 0; i < count(); i++) {
			if (!item(i)->isSelected())
				place(i, 0);
		}
		return;
	}

	const QModelIndexList selected = selectedIndexes();
	const int dragged = selected.isEmpty() ? -1 : selected.first().row();
	const int drop = GridTarget(event->position(), width, columns);
	// With row 3 dragged over slot 1, rows 1 and 2 move to slots 2 and 3 and leave slot 1 free,
	// while row 4 stays.
	for (int i = 0; i < count(); i++) {
		if (item(i)->isSelected())
			continue;
		int offset = i >= drop ? 1 : 0;
		if (i > dragged && i > drop)
			offset -= 1;
		if (i > dragged && i == drop)
			offset -= 2;
		place(i, offset);
	}
}

void SceneTree::rowsInserted(const QModelIndex &parent, int start, int end)
{
	// New rows take the present tile at once; the whole list is laid out again once the
	// insertions are over, as a loop over every row for each added scene would be quadratic.
	const QSize grid = gridSize();
	const QSize tile = gridMode && grid.width() >= 0 && grid.height() >= 0 ? grid : QSize();
	for (int i = start; i <= end && i < count(); i++)
		item(i)->setSizeHint(tile);
	// Rows inserted before the timer fires share one Relayout; the flag is cleared first, so that
	// later insertions queue another.
	if (!relayoutQueued) {
		relayoutQueued = true;
		QTimer::singleShot(0, this, [this]() {
			relayoutQueued = false;
			Relayout();
		});
	}
	QListWidget::rowsInserted(parent, start, end);
}
