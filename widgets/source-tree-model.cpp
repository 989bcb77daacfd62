#include "widgets/source-tree-model.hpp"

#include "widgets/source-tree.hpp"

SourceTreeModel::SourceTreeModel(SourceTree *tree) : QAbstractListModel(tree), tree(tree) {}

int SourceTreeModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : 0;
}

QVariant SourceTreeModel::data(const QModelIndex &, int) const
{
	return QVariant();
}

void SourceTreeModel::Clear()
{
	beginResetModel();
	endResetModel();
	hasGroups = false;
}

void SourceTreeModel::Reload()
{
	beginResetModel();
	endResetModel();
}
