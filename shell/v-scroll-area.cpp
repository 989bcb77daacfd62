/*
 * Caps the content's width at the viewport's before the base class handles the resize.
 */
#include "v-scroll-area.hpp"

#include <QResizeEvent>

void VScrollArea::resizeEvent(QResizeEvent *event)
{
	if (widget())
		widget()->setMaximumWidth(event->size().width());
	QScrollArea::resizeEvent(event);
}
