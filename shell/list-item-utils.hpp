#pragma once

class QListWidget;
class QListWidgetItem;

// Item widgets set with setItemWidget are not deleted with their items; these helpers do it.
QListWidgetItem *TakeListItem(QListWidget *widget, int row);
void DeleteListItem(QListWidget *widget, QListWidgetItem *item);
void ClearListWidget(QListWidget *widget);
