/*
 * Lets a mouse drag start only on the slider's handle. The press sets a flag that move events
 * consult and the release clears; other presses and moves are accepted without effect.
 */
#include "slider-ignore-click.hpp"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

void SliderIgnoreClick::mousePressEvent(QMouseEvent *event)
{
	QStyleOptionSlider option;
	// Fills in the slider's current position, which determines the handle's rectangle.
	initStyleOption(&option);
	const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);

	if (handle.contains(event->position().toPoint())) {
		SliderIgnoreScroll::mousePressEvent(event);
		dragging = true;
	} else {
		event->accept();
	}
}

void SliderIgnoreClick::mouseReleaseEvent(QMouseEvent *event)
{
	dragging = false;
	SliderIgnoreScroll::mouseReleaseEvent(event);
}

void SliderIgnoreClick::mouseMoveEvent(QMouseEvent *event)
{
	if (dragging)
		SliderIgnoreScroll::mouseMoveEvent(event);
	else
		event->accept();
}
