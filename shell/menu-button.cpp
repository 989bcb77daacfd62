/*
 * With a menu set, splits presses by their distance from the right edge and keys by their meaning;
 * without one, QPushButton handles both.
 */
#include "menu-button.hpp"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int MenuZoneWidth = 30;
}

void MenuButton::mousePressEvent(QMouseEvent *event)
{
	if (!menu()) {
		QPushButton::mousePressEvent(event);
		return;
	}

	// On a button 100 wide, x = 69 presses it and x = 70 opens the menu.
	if (width() - event->position().x() > MenuZoneWidth)
		setDown(true); // the release clicks
	else
		showMenu();
}

void MenuButton::keyPressEvent(QKeyEvent *event)
{
	if (menu()) {
		switch (event->key()) {
		case Qt::Key_Enter:
		case Qt::Key_Return:
			emit clicked();
			return;
		case Qt::Key_Space:
		case Qt::Key_Down:
			showMenu();
			return;
		default:
			break;
		}
	}
	QPushButton::keyPressEvent(event);
}
