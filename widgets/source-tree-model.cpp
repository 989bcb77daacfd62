#include "widgets/source-tree-model.hpp"

#include "widgets/source-tree.hpp"

SourceTreeModel::SourceTreeModel(SourceTree *tree) : QAbstractListModel(tree), tree(tree) {}

int SourceTreeModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : int(items.size());
}

QVariant SourceTreeModel::data(const QModelIndex &index, int role) const
{
	VYNSceneItem item = Get(index.row());
	if (!item || role != Qt::DisplayRole)
		return QVariant();
	return QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item)));
}

VYNSceneItem SourceTreeModel::Get(int idx) const
{
	if (idx < 0 || idx >= int(items.size()))
		return nullptr;
	return items[idx];
}

void SourceTreeModel::Clear()
{
	beginResetModel();
	items.clear();
	endResetModel();
	hasGroups = false;
}

void SourceTreeModel::Reload()
{
	beginResetModel();
	endResetModel();
}
