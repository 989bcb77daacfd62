/*
 * Takes a row's height from the widget the view shows for it; a delegate whose parent is no
 * SourceTree reports an empty size.
 */
#include "widgets/source-tree-delegate.hpp"

#include "widgets/source-tree.hpp"

SourceTreeDelegate::SourceTreeDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize SourceTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
	auto *view = qobject_cast<SourceTree *>(parent());
	if (!view)
		return QSize(0, 0);
	QWidget *row = view->indexWidget(index);
	return QSize(option.widget ? option.widget->minimumWidth() : 0, row ? row->height() : view->DefaultRowHeight());
}
