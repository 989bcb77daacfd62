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

private:
	bool iconsVisible = true;
};
