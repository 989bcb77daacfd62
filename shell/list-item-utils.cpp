/*
 * Deletes a row's widget before its item goes, because the widget can only be looked up through
 * the item.
 */
#include "list-item-utils.hpp"

#include <QListWidget>

QListWidgetItem *TakeListItem(QListWidget *widget, int row)
{
	QListWidgetItem *item = widget->item(row);
	if (item)
		delete widget->itemWidget(item);
	return widget->takeItem(row);
}

void DeleteListItem(QListWidget *widget, QListWidgetItem *item)
{
	if (!item)
		return;
	delete widget->itemWidget(item);
	// The item's destructor also takes it out of the list.
	delete item;
}

void ClearListWidget(QListWidget *widget)
{
	widget->setCurrentItem(nullptr, QItemSelectionModel::Clear);
	for (int i = 0; i < widget->count(); i++)
		delete widget->itemWidget(widget->item(i));
	widget->clear();
}
