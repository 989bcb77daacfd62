#pragma once

#include <QAbstractListModel>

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

	bool HasGroups() const { return hasGroups; }

private:
	SourceTree *tree;
	bool hasGroups = false;
};
