/*
 * Holds an editable copy of the main window's extra docks and writes it back only on Apply. Reset
 * fills the rows from the window; CommitText, AddNewItem and DeleteItem then change just items,
 * the spare row's texts and removedDocks. Apply updates and adds docks first and removes docks
 * last, because dockIndex values refer to the window's list as it was at Reset, and then calls
 * Reset to read the new positions.
 */
#include "services/extra-browsers-model.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/browser-dock.hpp"
#include "services/extra-browsers-del-button.hpp"
#include "services/extra-browsers-edit-widget.hpp"
#include "shell/config-save.hpp"
#include "shell/locale-text.hpp"

#include <browser-panel.hpp>

#include <QAction>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QUrl>
#include <QUuid>

#include <algorithm>

ExtraBrowsersModel::ExtraBrowsersModel(QObject *parent)
    : QAbstractTableModel(parent), table(qobject_cast<QTableView *>(parent))
{
	Reset();
	// Queued, so the buttons are placed after the constructor's caller has had a chance to give
	// the table this model; setIndexWidget ignores an index of another model.
	QMetaObject::invokeMethod(this, "Init", Qt::QueuedConnection);
}

int ExtraBrowsersModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : int(items.size()) + 1;
}

int ExtraBrowsersModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : 3;
}

QString ExtraBrowsersModel::CurrentText(int row, int column) const
{
	if (row == items.size())
		return column == 0 ? newTitle : newUrl;
	return column == 0 ? items[row].title : items[row].url;
}

QVariant ExtraBrowsersModel::data(const QModelIndex &index, int role) const
{
	// Row items.size() passes, being the spare row; column 2 holds just the delete button and has
	// no text.
	if (!index.isValid() || index.row() > items.size() || index.column() > 1)
		return QVariant();
	if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
		return QVariant();
	return CurrentText(index.row(), index.column());
}

QVariant ExtraBrowsersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
		return QVariant();
	if (section == 0)
		return LocaleText("ExtraBrowsers.DockName");
	if (section == 1)
		return QStringLiteral("URL");
	return QVariant();
}

Qt::ItemFlags ExtraBrowsersModel::flags(const QModelIndex &index) const
{
	Qt::ItemFlags flags = QAbstractTableModel::flags(index);
	if (index.isValid() && index.column() != 2)
		flags |= Qt::ItemIsEditable;
	return flags;
}

void ExtraBrowsersModel::Reset()
{
	items.clear();
	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return;
	// dockIndex equals the row here, but not after a deletion: of docks 0, 1 and 2, removing row 1
	// leaves dock 2 in row 1.
	for (size_t i = 0; i < main->ExtraBrowserDockCount(); i++)
		items.append({int(i), main->ExtraBrowserDockName(i), main->ExtraBrowserDockUrl(i)});
}

void ExtraBrowsersModel::Init()
{
	for (int row = 0; row < items.size(); row++)
		AddDeleteButton(row);
}

void ExtraBrowsersModel::AddDeleteButton(int row)
{
	if (!table)
		return;
	const QModelIndex place = index(row, 2);
	auto *button = new DelButton(place);
	button->setProperty("themeID", "removeIconSmall");
	button->setObjectName("extraPanelDelete");
	button->setMinimumSize(20, 20);
	connect(button, &QPushButton::clicked, this, &ExtraBrowsersModel::DeleteItem);
	table->setIndexWidget(place, button);
	table->setRowHeight(row, 20);
	table->setColumnWidth(2, 20);
}

void ExtraBrowsersModel::DeleteItem()
{
	auto *button = qobject_cast<DelButton *>(sender());
	if (!button || !button->index.isValid())
		return;
	const int row = button->index.row();
	if (row >= items.size())
		return;

	// The click is still being handled: the button goes once it has returned.
	if (table)
		table->setIndexWidget(button->index, nullptr);
	button->deleteLater();

	beginRemoveRows(QModelIndex(), row, row);
	const int dockIndex = items[row].dockIndex;
	items.removeAt(row);
	// Kept ascending for Apply: deleting dock 3 and then dock 1 gives 1, 3. An item that never
	// became a dock leaves nothing to remove.
	if (dockIndex != -1)
		removedDocks.insert(std::lower_bound(removedDocks.begin(), removedDocks.end(), dockIndex), dockIndex);
	endRemoveRows();
}

void ExtraBrowsersModel::AddNewItem()
{
	if (newTitle.isEmpty() || newUrl.isEmpty())
		return;
	const int n = int(items.size());
	// The old spare row n becomes the item and a new spare row appears below it, so indexes and an
	// open editor at row n stay valid: with two items, row 2 is filled and row 3 inserted.
	beginInsertRows(QModelIndex(), n + 1, n + 1);
	items.append({-1, newTitle, newUrl});
	// Cleared before endInsertRows, so the view reads the new spare row as blank.
	newTitle.clear();
	newUrl.clear();
	endInsertRows();
	AddDeleteButton(n);
}

bool ExtraBrowsersModel::UpdateDock(const Item &item)
{
	VYNBasic *main = VYNBasic::Get();
	const size_t i = size_t(item.dockIndex);
	if (!main || i >= main->ExtraBrowserDockCount())
		return false;
	auto *dock = static_cast<BrowserDock *>(main->ExtraBrowserDock(i));
	bool changed = false;

	dock->setWindowTitle(item.title);
	dock->setObjectName(item.title + "_extraBrowser");

	if (main->ExtraBrowserDockName(i) != item.title) {
		main->SetExtraBrowserDockName(i, item.title);
		dock->toggleViewAction()->setText(item.title);
		dock->SetTitle(item.title);
		changed = true;
	}
	if (main->ExtraBrowserDockUrl(i) != item.url) {
		// A dock may hold no page; its address is stored all the same.
		if (BrowserWidget *browser = dock->Widget())
			browser->SetUrl(item.url.toStdString());
		main->SetExtraBrowserDockUrl(i, item.url);
		changed = true;
	}
	return changed;
}

void ExtraBrowsersModel::Apply()
{
	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return;
	bool changed = false;

	for (const Item &item : items) {
		if (item.dockIndex == -1) {
			QString id = QUuid::createUuid().toString();
			// Braces and hyphens go, leaving the 32 hex digits of the 38 characters.
			id.replace(QRegularExpression("[{}-]"), "");
			main->AddExtraBrowserDock(item.title, item.url, id, true);
			changed = true;
		} else {
			changed |= UpdateDock(item);
		}
	}

	// Highest first: new docks sit above every existing index, so nothing shifts under them.
	for (qsizetype k = removedDocks.size() - 1; k >= 0; k--) {
		main->RemoveExtraBrowserDock(size_t(removedDocks[k]));
		changed = true;
	}

	if (main->ExtraBrowserDockCount() == 0)
		main->ForgetExtraDocksSeparator();
	if (changed) {
		main->ExtraBrowserDocksEdited();
		// Written now, not only at exit: a crash later in the run must not lose the list.
		main->SaveExtraBrowserDocks();
		if (config_t *global = VYNBasic::GlobalConfig())
			SaveConfig(global, "global.ini");
	}

	// Without these two steps a second Apply would remove docks again and add the new items twice,
	// as their dockIndex would still be -1.
	removedDocks.clear();
	Reset();
}

void ExtraBrowsersModel::RestoreText(EditWidget *edit)
{
	edit->setText(CurrentText(edit->index.row(), edit->index.column()));
}

bool ExtraBrowsersModel::CommitText(EditWidget *edit)
{
	const int row = edit->index.row();
	const int column = edit->index.column();
	if (row < 0 || row > items.size() || column > 1)
		return false;
	const bool spare = row == items.size();
	const QString text = edit->text().trimmed();

	// Emptying a cell of an existing item is refused, while the spare row may be cleared again.
	if (!spare && text.isEmpty())
		return false;

	const QString current = CurrentText(row, column);
	// A change of case alone skips the search, which would find the row's own title: News may
	// become NEWS, but not the title of another row.
	if (column == 0 && text.compare(current, Qt::CaseInsensitive) != 0) {
		for (const Item &item : items) {
			if (item.title.compare(text, Qt::CaseInsensitive) == 0) {
				edit->setText(current);
				return false;
			}
		}
	}
	if (spare) {
		(column == 0 ? newTitle : newUrl) = text;
	} else {
		(column == 0 ? items[row].title : items[row].url) = text;
	}
	const QModelIndex changed = index(row, column);
	emit dataChanged(changed, changed);
	if (spare)
		AddNewItem();
	return true;
}
