#pragma once

#include "shell/vyn-refs.hpp"

#include <QAbstractListModel>
#include <QList>

class SourceTree;

// The rows of the source list: the current scene's items, top item first.
class SourceTreeModel : public QAbstractListModel {
	Q_OBJECT

public:
	explicit SourceTreeModel(SourceTree *tree);

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;

	// Empties the list and forgets that it held groups.
	void Clear();
	// Reads the rows again.
	void Reload();
	// The item of a row; null for -1 or a row out of range.
	VYNSceneItem Get(int idx) const;

	bool HasGroups() const { return hasGroups; }

private:
	SourceTree *tree;
	QList<VYNSceneItem> items;
	bool hasGroups = false;
};
