#pragma once

#include <QPersistentModelIndex>
#include <QPushButton>

// The delete button of a row of the extra-docks manager, in the row's third column.
class DelButton : public QPushButton {
	Q_OBJECT

public:
	explicit DelButton(const QModelIndex &index) : index(index) {}

	QPersistentModelIndex index;
};
