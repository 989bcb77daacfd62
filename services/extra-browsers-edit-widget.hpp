#pragma once

#include <QLineEdit>
#include <QPersistentModelIndex>

// The editor of a title or address cell of the extra-docks manager.
class EditWidget : public QLineEdit {
	Q_OBJECT

public:
	EditWidget(QWidget *parent, const QModelIndex &index) : QLineEdit(parent), index(index) {}

	QPersistentModelIndex index;
};
