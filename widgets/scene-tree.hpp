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

signals:
	void scenesReordered();

protected:
	void resizeEvent(QResizeEvent *event) override;
	void dropEvent(QDropEvent *event) override;
	void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
	void Relayout();

	bool gridMode = false;
	int gridItemWidth = 150;
	int gridItemHeight = 24;
};
