/*
 * Signals when the list gains focus and refuses drags to the place directly after the current row.
 */
#include "focus-list.hpp"

#include <QDragMoveEvent>

void FocusList::focusInEvent(QFocusEvent *event)
{
	QListWidget::focusInEvent(event);
	emit GotFocus();
}

void FocusList::dragMoveEvent(QDragMoveEvent *event)
{
	const int targetRow = row(itemAt(event->position().toPoint()));
	const int current = currentRow();

	const bool justBelowCurrent = targetRow == current + 1;
	// Over empty space itemAt gives null and row() then -1.
	const bool belowLastRow = current == count() - 1 && targetRow == -1;
	if (justBelowCurrent || belowLastRow) {
		event->ignore();
		return;
	}
	QListWidget::dragMoveEvent(event);
}
