#include "widgets/source-tree.hpp"

#include "widgets/source-tree-model.hpp"

#include <QSignalBlocker>

SourceTree::SourceTree(QWidget *parent) : QListView(parent)
{
	setModel(new SourceTreeModel(this));
}

SourceTreeModel *SourceTree::GetStm() const
{
	return qobject_cast<SourceTreeModel *>(model());
}

void SourceTree::SetIconsVisible(bool visible)
{
	iconsVisible = visible;
	UpdateIcons();
}

void SourceTree::UpdateIcons()
{
	if (SourceTreeModel *stm = GetStm())
		stm->Reload();
}

bool SourceTree::Edit(int row)
{
	SourceTreeModel *stm = GetStm();
	if (!stm || row < 0 || row >= stm->rowCount())
		return false;
	edit(stm->index(row, 0));
	return true;
}

void SourceTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
	{
		QSignalBlocker block(this);
		SourceTreeModel *stm = GetStm();
		for (const QModelIndex &index : selected.indexes())
			vyn_sceneitem_select(stm->Get(index.row()), true);
		for (const QModelIndex &index : deselected.indexes())
			vyn_sceneitem_select(stm->Get(index.row()), false);
	}
	QListView::selectionChanged(selected, deselected);
}
