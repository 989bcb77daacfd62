#pragma once

#include <QPushButton>

// A push button with a menu that opens only from its right-hand 30 pixels or from the keyboard;
// elsewhere the button triggers its main action.
class MenuButton : public QPushButton {
	Q_OBJECT

public:
	explicit MenuButton(QWidget *parent = nullptr) : QPushButton(parent) {}

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;
};
