#pragma once

#include <QListWidget>

// The main window's scene list, shown as a list or as a grid of equal tiles.
class SceneTree : public QListWidget {
	Q_OBJECT
	Q_PROPERTY(int gridItemWidth READ GetGridItemWidth WRITE SetGridItemWidth DESIGNABLE true)
	Q_PROPERTY(int gridItemHeight READ GetGridItemHeight WRITE SetGridItemHeight DESIGNABLE true)

public:
	explicit SceneTree(QWidget *parent = nullptr);

	void SetGridMode(bool grid);
	bool GetGridMode() const { return gridMode; }

	int GetGridItemWidth() const { return gridItemWidth; }
	void SetGridItemWidth(int width) { gridItemWidth = width; }
	int GetGridItemHeight() const { return gridItemHeight; }
	void SetGridItemHeight(int height) { gridItemHeight = height; }

	// Makes room for the dragged tile at the place it would drop; without an event, puts every
	// tile back in order.
	void PlaceGridItems(QDragMoveEvent *event = nullptr);

signals:
	void scenesReordered();

protected:
	void resizeEvent(QResizeEvent *event) override;
	void startDrag(Qt::DropActions supportedActions) override;
	void dragMoveEvent(QDragMoveEvent *event) override;
	void dragLeaveEvent(QDragLeaveEvent *event) override;
	void dropEvent(QDropEvent *event) override;
	void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
	void Relayout();
	// The grid-width rule: decides the scroll bar and gives the usable width and the columns.
	void GridWidth(int &width, int &columns);
	// The grid position a drop at this point means.
	int GridTarget(const QPointF &pos, int width, int columns) const;

	bool gridMode = false;
	bool relayoutQueued = false;
	int gridItemWidth = 150;
	int gridItemHeight = 24;
};
