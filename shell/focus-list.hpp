#pragma once

#include <QListWidget>

// A list that reports when it gains focus and refuses drops that would not move the dragged row.
class FocusList : public QListWidget {
	Q_OBJECT

public:
	explicit FocusList(QWidget *parent = nullptr) : QListWidget(parent) {}

signals:
	void GotFocus();

protected:
	void focusInEvent(QFocusEvent *event) override;
	void dragMoveEvent(QDragMoveEvent *event) override;
};
