#pragma once

#include <QStyledItemDelegate>

// Rows are as tall as their widgets; a row without one takes no room.
class SourceTreeDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	explicit SourceTreeDelegate(QObject *parent);

	QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
