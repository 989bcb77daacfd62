#pragma once

#include <QStyledItemDelegate>

// Rows are as tall as their widgets; a row whose widget is not made yet as tall as a usual row.
class SourceTreeDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	explicit SourceTreeDelegate(QObject *parent);

	QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
