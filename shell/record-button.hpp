#pragma once

#include <QPushButton>

// The main window's record button: keeps the pause button beside it a square of its own height.
class RecordButton : public QPushButton {
	Q_OBJECT

public:
	explicit RecordButton(QWidget *parent = nullptr) : QPushButton(parent) {}

protected:
	void resizeEvent(QResizeEvent *event) override;
};
