// The editable-list row: a list widget with add, remove, edit, up and down buttons.
#include "vyn-properties-view.hpp"
#include "widget-info.hpp"

#include "shell/dialog-utils.hpp"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Fills the list from the stored array, then hands it to AddController. The buttons and the drag
// reordering all report to the WidgetInfo that comes back, so it has to exist before any of them
// is connected.
void VYNPropertiesView::AddEditableList(vyn_property_t *property, QFormLayout *form, QLabel **label)
{
	const char *name = vyn_property_name(property);
	VYNDataArray array = Adopt(vyn_data_get_array(editedSettings, name));

	auto *list = new QListWidget();
	list->setEnabled(vyn_property_enabled(property));
	// The row order is part of the value, so sorting would undo what the user arranged.
	list->setSortingEnabled(false);
	// Set before the rows are filled: in the default single selection mode, selecting one stored
	// entry would clear the one before it.
	list->setSelectionMode(QAbstractItemView::ExtendedSelection);
	list->setToolTip(QString::fromUtf8(vyn_property_long_description(property)));
	list->setSpacing(1);

	const size_t count = vyn_data_array_count(array);
	for (size_t i = 0; i < count; i++) {
		VYNData entry = Adopt(vyn_data_array_item(array, i));
		if (!entry)
			continue;
		list->addItem(QString::fromUtf8(vyn_data_get_string(entry, "value")));
		// The new item is fetched as the last row, because a skipped entry makes i run ahead: with
		// a null at index 1, entry 2 lands in row 1.
		QListWidgetItem *item = list->item(list->count() - 1);
		item->setSelected(vyn_data_get_bool(entry, "selected"));
		item->setHidden(vyn_data_get_bool(entry, "hidden"));
	}

	WidgetInfo *info = AddController(property, list);
	list->setDragDropMode(QAbstractItemView::InternalMove);
	// A drag changes the order without a button click, so the model's own signal triggers the
	// storing.
	connect(list->model(), &QAbstractItemModel::rowsMoved, info, &WidgetInfo::StoreListItems);

	auto *buttons = new QVBoxLayout();
	auto addButton = [&](const char *themeID, void (WidgetInfo::*slot)()) {
		auto *button = new QPushButton();
		button->setFlat(true);
		button->setProperty("toolButton", true);
		SetThemeID(button, themeID);
		connect(button, &QPushButton::clicked, info, slot);
		buttons->addWidget(button);
	};
	addButton("addIconSmall", &WidgetInfo::EditListAdd);
	addButton("removeIconSmall", &WidgetInfo::EditListRemove);
	addButton("configIconSmall", &WidgetInfo::EditListEdit);
	addButton("upArrowIconSmall", &WidgetInfo::EditListUp);
	addButton("downArrowIconSmall", &WidgetInfo::EditListDown);
	buttons->addStretch(0);

	auto *layout = new QHBoxLayout();
	layout->addWidget(list);
	layout->addLayout(buttons);

	*label = new QLabel(QString::fromUtf8(vyn_property_description(property)));
	form->addRow(*label, layout);
}
