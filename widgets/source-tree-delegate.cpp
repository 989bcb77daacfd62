#include "widgets/source-tree-delegate.hpp"

#include <QAbstractItemView>

SourceTreeDelegate::SourceTreeDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize SourceTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
	auto *view = qobject_cast<QAbstractItemView *>(parent());
	QWidget *row = view ? view->indexWidget(index) : nullptr;
	if (!row)
		return QSize(0, 0);
	return QSize(option.widget ? option.widget->minimumWidth() : 0, row->height());
}
