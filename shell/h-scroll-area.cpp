/*
 * Caps the content's height at the new viewport height before the base class handles the resize.
 */
#include "h-scroll-area.hpp"

#include <QResizeEvent>

void HScrollArea::resizeEvent(QResizeEvent *event)
{
	if (widget())
		widget()->setMaximumHeight(event->size().height());
	QScrollArea::resizeEvent(event);
}
