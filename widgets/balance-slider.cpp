/*
 * Turns a double click into a signal, bypassing QSlider's own handling.
 */
#include "widgets/balance-slider.hpp"

#include <QMouseEvent>

BalanceSlider::BalanceSlider(QWidget *parent) : QSlider(parent) {}

void BalanceSlider::mouseDoubleClickEvent(QMouseEvent *event)
{
	emit doubleClicked();
	event->accept();
}
