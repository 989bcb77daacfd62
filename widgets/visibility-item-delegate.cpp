/*
 * Paints a list row as usual and then hands the row's widget the text colour that fits its state,
 * since that widget draws its own label over the item. It also keeps the tab keys from the
 * standard editor handling.
 */
#include "widgets/visibility-item-delegate.hpp"

#include "widgets/visibility-item-widget.hpp"

#include <QKeyEvent>
#include <QListWidget>

VisibilityItemDelegate::VisibilityItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void VisibilityItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				   const QModelIndex &index) const
{
	QStyledItemDelegate::paint(painter, option, index);

	// Without a list as parent, or for a row without a visibility widget, only the standard
	// painting takes place.
	auto *list = qobject_cast<QListWidget *>(parent());
	if (!list)
		return;
	auto *row = qobject_cast<VisibilityItemWidget *>(list->indexWidget(index));
	if (!row)
		return;

	const bool active = option.state.testFlag(QStyle::State_Active);
	const bool selected = option.state.testFlag(QStyle::State_Selected);
	const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
	// The highlight colour needs both states: a row selected in an inactive window gets the
	// inactive window text colour.
	const QPalette::ColorRole role = selected && active ? QPalette::HighlightedText : QPalette::WindowText;
	row->SetColor(list->palette().color(group, role), active, selected);
}

bool VisibilityItemDelegate::eventFilter(QObject *object, QEvent *event)
{
	if (!object->isWidgetType())
		return false;
	if (event->type() == QEvent::KeyPress) {
		const int key = static_cast<QKeyEvent *>(event)->key();
		// Tab and Backtab move on through the list instead of being taken by an editor.
		if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
			return false;
	}
	return QStyledItemDelegate::eventFilter(object, event);
}
