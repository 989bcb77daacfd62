#pragma once

#include <QStyledItemDelegate>

// Paints the visibility rows of a list in the list's selection colours.
class VisibilityItemDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	// The parent is the list whose rows it paints.
	explicit VisibilityItemDelegate(QObject *parent = nullptr);

	void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
	bool eventFilter(QObject *object, QEvent *event) override;
};
