// Operations of the editable-list row. Each one edits the list widget, then stores the whole list.
#include "widget-info.hpp"
#include "vyn-properties-view.hpp"
#include "editable-item-dialog.hpp"
#include "property-values.hpp"

#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include <QCursor>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

namespace {

// Puts the property's description into the placeholder of a translated text.
QString Describe(const char *key, vyn_property_t *property)
{
	return LocaleText(key).arg(QString::fromUtf8(vyn_property_description(property)));
}

} // namespace

// Writes the array anew from the widget, in row order, so the stored order, selection and hidden
// state match what is shown. An empty list is stored as an empty array. ControlChanged comes last,
// when the settings already hold the new array.
void WidgetInfo::StoreListItems()
{
	auto *list = static_cast<QListWidget *>(control);
	VYNDataArray array = Adopt(vyn_data_array_create());
	for (int i = 0; i < list->count(); i++) {
		QListWidgetItem *item = list->item(i);
		VYNData entry = Adopt(vyn_data_create());
		vyn_data_set_string(entry, "value", item->text().toUtf8().constData());
		vyn_data_set_bool(entry, "selected", item->isSelected());
		vyn_data_set_bool(entry, "hidden", item->isHidden());
		vyn_data_array_push_back(array, entry);
	}
	vyn_data_set_array(ownerView->editedSettings, vyn_property_name(engineProperty), array);
	ControlChanged();
}

// Plain strings have one way of entry, so the text dialog opens at once. The other kinds get a
// menu at the cursor, and URLs, where offered, are typed into the same text dialog.
void WidgetInfo::EditListAdd()
{
	const vyn_editable_list_type kind = vyn_property_editable_list_type(engineProperty);
	if (kind == VYN_EDITABLE_LIST_TYPE_STRINGS) {
		EditListAddText();
		return;
	}

	QMenu popup(ownerView->window());
	popup.addAction(LocaleText("Basic.PropertiesWindow.AddFiles"), this, &WidgetInfo::EditListAddFiles);
	popup.addAction(LocaleText("Basic.PropertiesWindow.AddDir"), this, &WidgetInfo::EditListAddDir);
	if (kind == VYN_EDITABLE_LIST_TYPE_FILES_AND_URLS)
		popup.addAction(LocaleText("Basic.PropertiesWindow.AddURL"), this, &WidgetInfo::EditListAddText);
	popup.exec(QCursor::pos());
}

// Cancelling or entering an empty text returns before anything is stored.
void WidgetInfo::EditListAddText()
{
	auto *list = static_cast<QListWidget *>(control);
	EditableItemDialog dialog(list->window(), QString(), false);
	dialog.setWindowTitle(Describe("Basic.PropertiesWindow.AddEditableListEntry", engineProperty));
	if (dialog.exec() != QDialog::Accepted)
		return;
	const QString text = dialog.EnteredText();
	if (text.isEmpty())
		return;
	list->addItem(text);
	StoreListItems();
}

void WidgetInfo::EditListAddFiles()
{
	auto *list = static_cast<QListWidget *>(control);
	const QStringList files = OpenFilesDialog(
	    MainWindowOr(ownerView), Describe("Basic.PropertiesWindow.AddEditableListFiles", engineProperty),
	    QString::fromUtf8(vyn_property_editable_list_default_path(engineProperty)),
	    QString::fromUtf8(vyn_property_editable_list_filter(engineProperty)));
	// Raised before the check, so the window comes back to the front after a cancel as well.
	list->window()->raise();
	if (files.isEmpty())
		return;
	// However many files were picked, they are added together and stored once.
	list->addItems(files);
	StoreListItems();
}

void WidgetInfo::EditListAddDir()
{
	auto *list = static_cast<QListWidget *>(control);
	const QString folder = OpenDirectoryDialog(
	    MainWindowOr(ownerView), Describe("Basic.PropertiesWindow.AddEditableListDir", engineProperty),
	    QString::fromUtf8(vyn_property_editable_list_default_path(engineProperty)));
	list->window()->raise();
	if (folder.isEmpty())
		return;
	list->addItem(folder);
	StoreListItems();
}

void WidgetInfo::EditListRemove()
{
	auto *list = static_cast<QListWidget *>(control);
	// Deleting an item also takes it out of its list. The loop runs over a separate list of
	// pointers, so these deletions do not disturb it.
	for (QListWidgetItem *item : list->selectedItems())
		delete item;
	StoreListItems();
}

// Edits one item even if several are selected. A file list replaces the path through a file or
// folder chooser; the other kinds use the text dialog. A cancel or an empty result leaves the item
// as it was.
void WidgetInfo::EditListEdit()
{
	auto *list = static_cast<QListWidget *>(control);
	const QList<QListWidgetItem *> selected = list->selectedItems();
	if (selected.isEmpty())
		return;
	QListWidgetItem *item = selected.first();
	const vyn_editable_list_type kind = vyn_property_editable_list_type(engineProperty);
	const QString filter = QString::fromUtf8(vyn_property_editable_list_filter(engineProperty));

	if (kind == VYN_EDITABLE_LIST_TYPE_FILES) {
		const QString current = item->text();
		const QString path =
		    QFileInfo(current).isDir()
			? OpenDirectoryDialog(MainWindowOr(ownerView), LocaleText("Browse"), current)
			: OpenFileDialog(MainWindowOr(ownerView), LocaleText("Browse"), current, filter);
		if (path.isEmpty())
			return;
		item->setText(path);
		StoreListItems();
		return;
	}

	EditableItemDialog dialog(list->window(), item->text(), kind == VYN_EDITABLE_LIST_TYPE_FILES_AND_URLS, filter);
	dialog.setWindowTitle(Describe("Basic.PropertiesWindow.EditEditableListEntry", engineProperty));
	if (dialog.exec() != QDialog::Accepted)
		return;
	const QString text = dialog.EnteredText();
	if (text.isEmpty())
		return;
	item->setText(text);
	StoreListItems();
}

// Moves each selected item up one row. The barrier is the row of the last selected item handled,
// or -1 at the start, and an item directly below it stays put. With B and D selected, A B C D
// becomes B A D C. With A and B selected nothing moves, so a block at the top keeps its order.
void WidgetInfo::EditListUp()
{
	auto *list = static_cast<QListWidget *>(control);
	int barrier = -1;
	for (int row = 0; row < list->count(); row++) {
		QListWidgetItem *item = list->item(row);
		if (!item->isSelected())
			continue;
		if (row - 1 == barrier) {
			barrier = row;
			continue;
		}
		list->takeItem(row);
		list->insertItem(row - 1, item);
		// Taking an item out drops its selection. Selecting it again lets a repeated click move
		// the same items, and StoreListItems saves that state.
		item->setSelected(true);
		barrier = row - 1;
	}
	StoreListItems();
}

// The mirror of EditListUp, run from the bottom so that a moved item lands on a row already
// visited and is not moved twice. The barrier starts one past the last row. With A and C selected,
// A B C D becomes B A D C.
void WidgetInfo::EditListDown()
{
	auto *list = static_cast<QListWidget *>(control);
	int barrier = list->count();
	for (int row = list->count() - 1; row >= 0; row--) {
		QListWidgetItem *item = list->item(row);
		if (!item->isSelected())
			continue;
		if (row + 1 == barrier) {
			barrier = row;
			continue;
		}
		list->takeItem(row);
		list->insertItem(row + 1, item);
		item->setSelected(true);
		barrier = row + 1;
	}
	StoreListItems();
}
