/*
 * The slider is its own event filter, so wheel, Up and Down events are swallowed before its
 * handlers see them. Mouse moves are turned into a slider value and reported, then passed on to
 * the base class.
 */
#include "media-slider.hpp"

#include "shell/slider-absolute-set-style.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleFactory>

MediaSlider::MediaSlider(QWidget *parent) : SliderIgnoreScroll(parent)
{
	installEventFilter(this);
	// Without tracking, moves arrive only while a button is held, and hovering would go
	// unreported.
	setMouseTracking(true);

	// Without a fresh instance the proxy falls back to the application's style, which it must
	// not own.
	QStyle *base = QStyleFactory::create(style()->name());
	auto *absoluteStyle = new SliderAbsoluteSetStyle(base);
	// setStyle does not take ownership; the parent does.
	absoluteStyle->setParent(this);
	setStyle(absoluteStyle);
}

bool MediaSlider::eventFilter(QObject *obj, QEvent *event)
{
	if (event->type() == QEvent::Wheel)
		return true;
	if (event->type() == QEvent::KeyPress) {
		const int key = static_cast<QKeyEvent *>(event)->key();
		if (key == Qt::Key_Up || key == Qt::Key_Down)
			return true;
	}
	return SliderIgnoreScroll::eventFilter(obj, event);
}

void MediaSlider::mouseMoveEvent(QMouseEvent *event)
{
	const int x = qRound(event->position().x());
	const int w = qMax(width(), 1);
	// With a range of 0 to 1000 and a width of 200, x = 50 gives 250; positions outside the widget
	// are clamped to the range.
	const int value = qBound(minimum(), minimum() + (maximum() - minimum()) * x / w, maximum());
	emit mediaSliderHovered(value);
	SliderIgnoreScroll::mouseMoveEvent(event);
}
