/*
 * An ignored wheel event goes on to the parent; StrongFocus stops the wheel giving focus.
 */
#include "spin-box-ignore-scroll.hpp"

#include <QWheelEvent>

SpinBoxIgnoreScroll::SpinBoxIgnoreScroll(QWidget *parent) : QSpinBox(parent)
{
	setFocusPolicy(Qt::StrongFocus);
}

void SpinBoxIgnoreScroll::wheelEvent(QWheelEvent *event)
{
	if (!hasFocus())
		event->ignore();
	else
		QSpinBox::wheelEvent(event);
}
