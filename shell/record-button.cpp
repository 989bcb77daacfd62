/*
 * Keeps the pause button square by searching the parent's layouts for it whenever the record
 * button is resized. Nothing is cached, so the pause button may come and go.
 */
#include "record-button.hpp"

#include <QLayout>
#include <QResizeEvent>

namespace {

// Searches depth first, because indexOf sees only a layout's direct items. Items that are not
// layouts yield null, which ends that branch.
QLayout *LayoutHolding(QLayout *layout, QWidget *widget)
{
	if (!layout)
		return nullptr;
	if (layout->indexOf(widget) >= 0)
		return layout;
	for (int i = 0; i < layout->count(); i++)
		if (QLayout *found = LayoutHolding(layout->itemAt(i)->layout(), widget))
			return found;
	return nullptr;
}

// The pause button exists only while a pausable recording runs; it then stands in the record
// button's own layout.
QPushButton *PauseButton(RecordButton *record)
{
	QWidget *parent = record->parentWidget();
	QLayout *layout = parent ? LayoutHolding(parent->layout(), record) : nullptr;
	if (!layout)
		return nullptr;
	for (int i = 0; i < layout->count(); i++) {
		auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget());
		if (button && button != record)
			return button;
	}
	return nullptr;
}

} // namespace

void RecordButton::resizeEvent(QResizeEvent *event)
{
	if (QPushButton *pause = PauseButton(this)) {
		const QSize square(height(), height());
		// Equal minimum and maximum sizes fix the square; skipping a matching size avoids needless
		// layout work.
		if (pause->size() != square) {
			pause->setMinimumSize(square);
			pause->setMaximumSize(square);
		}
	}
	event->accept();
}
