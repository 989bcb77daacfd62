#pragma once

#include <QListView>

class SourceTreeModel;

// The list of the current scene's items.
class SourceTree : public QListView {
	Q_OBJECT

public:
	explicit SourceTree(QWidget *parent = nullptr);

	SourceTreeModel *GetStm() const;

	void SetIconsVisible(bool visible);
	bool IconsVisible() const { return iconsVisible; }
	// Rebuilds the rows so that their icons follow the current theme.
	void UpdateIcons();

	// Starts editing the name of a row; false for a row that does not exist.
	bool Edit(int row);

	// Set while the tree itself reorders the scene, whose reorder notices it then ignores.
	bool IgnoreReorder() const { return ignoreReorder; }

protected:
	// The engine's selection follows the user's.
	void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
	bool iconsVisible = true;
	bool ignoreReorder = false;
};
