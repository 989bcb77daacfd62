#include "widgets/source-tree.hpp"

#include "widgets/source-tree-model.hpp"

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
