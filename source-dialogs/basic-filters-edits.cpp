/*
 * Carries out the filter dialog's edits, from adding and renaming to resetting and pasting, and
 * records undo entries for several of them. An entry holds strings, either JSON or a UUID, from
 * which its functions look up the source and filter anew; those for adding, deleting and renaming
 * first show the scene that was current at the time. Live setting changes turn undo recording off,
 * and FilterChangeUndoRedo or EndOpenFilterEditBurst turns it on again. Buttons, menu actions and
 * list signals lead to shared methods, where a flag picks the asynchronous or the effect list.
 */
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-properties-view.hpp"

#include <util/base.h>
#include <vyn.h>

#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

// The filter edits of the filters dialog and the undo entries they record. The undo functions
// find their objects again by UUID or name, so they work with or without an open dialog.

namespace {

// Set while a live edit has turned the main window's undo recording off and its burst has not
// ended yet.
bool editBurstOpen = false;

std::string DataJson(vyn_data_t *data)
{
	// Null data and a null JSON result both become an empty string, because a std::string must not
	// be built from a null pointer.
	const char *json = data ? vyn_data_get_json(data) : nullptr;
	return json ? json : "";
}

std::string CurrentSceneUuid()
{
	// Captured when an edit is recorded, so that undo and redo can return to that scene; empty
	// when there is no main window or no current scene.
	VYNBasic *main = VYNBasic::Get();
	VYNSource scene = main ? main->GetCurrentSceneSource() : VYNSource();
	const char *uuid = scene ? vyn_source_get_uuid(scene) : nullptr;
	return uuid ? uuid : "";
}

void ShowSceneByUuid(const std::string &uuid)
{
	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return;
	VYNSource scene = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
	main->SetCurrentScene(scene, true);
}

bool FilterNameTaken(vyn_source_t *source, const char *name)
{
	VYNSource existing = Adopt(vyn_source_get_filter_by_name(source, name));
	return bool(existing);
}

// The name itself when free on the source, else "name 2", "name 3", ...
std::string ProposeFilterName(vyn_source_t *source, const std::string &name)
{
	if (!FilterNameTaken(source, name.c_str()))
		return name;
	// With "Blur" and "Blur 2" taken, n = 2 is refused and n = 3 returns "Blur 3".
	for (int n = 2;; n++) {
		std::string candidate = QStringLiteral("%1 %2").arg(QString::fromStdString(name)).arg(n).toStdString();
		if (!FilterNameTaken(source, candidate.c_str()))
			return candidate;
	}
}

// Asks until the name is free on the source; false on cancel.
bool PromptFilterName(QWidget *parent, vyn_source_t *source, const std::string &base, std::string &name)
{
	for (;;) {
		// Worked out again in each round from base, not from the refused entry, so the prompt
		// always opens with a free name.
		const std::string proposal = ProposeFilterName(source, base);
		if (!NameDialog::PromptForName(parent, LocaleText("Basic.Filters.AddFilter.Title"),
					       LocaleText("Basic.Filters.AddFilter.Text"), name,
					       QString::fromStdString(proposal), 170))
			return false;
		if (name.empty()) {
			WarningBox(parent, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			continue;
		}
		if (FilterNameTaken(source, name.c_str())) {
			WarningBox(parent, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
			continue;
		}
		return true;
	}
}

std::string NameRecord(vyn_source_t *source, vyn_source_t *filter)
{
	// The keys must match those RemoveFilterByName reads. The source goes in by UUID and the
	// filter by name, as the lookup there is by name within that source.
	VYNData data = Adopt(vyn_data_create());
	vyn_data_set_string(data, "fname", vyn_source_get_name(filter));
	vyn_data_set_string(data, "suuid", vyn_source_get_uuid(source));
	return DataJson(data);
}

std::string SavedFilterRecord(vyn_source_t *source, vyn_source_t *filter)
{
	// The filter's whole saved state, with the UUID of its source added because RecreateFilter
	// must know where to attach the loaded filter.
	VYNData data = Adopt(vyn_save_source(filter));
	vyn_data_set_string(data, "undo_uuid", vyn_source_get_uuid(source));
	return DataJson(data);
}

void RemoveFilterByName(const std::string &sceneUuid, const std::string &text)
{
	ShowSceneByUuid(sceneUuid);
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	VYNSource source = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "suuid")));
	// The filter must bear the recorded name again by the time this runs, as nothing else
	// identifies it.
	VYNSource filter = Adopt(vyn_source_get_filter_by_name(source, vyn_data_get_string(data, "fname")));
	vyn_source_filter_remove(source, filter);
}

void RecreateFilter(const std::string &sceneUuid, const std::string &text)
{
	ShowSceneByUuid(sceneUuid);
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	VYNSource source = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "undo_uuid")));
	// The bookkeeping key is no setting of the filter.
	vyn_data_erase(data, "undo_uuid");
	VYNSource filter = Adopt(vyn_load_source(data));
	vyn_source_filter_add(source, filter);
}

// Serves as both the undo and the redo function of a settings change; only the record differs.
void ApplyFilterSettings(const std::string &text)
{
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	VYNSource filter = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "uuid")));
	// The settings are JSON inside a JSON string, as FilterChangeUndoRedo writes them, hence the
	// second parse.
	VYNData settings = Adopt(vyn_data_create_from_json(vyn_data_get_string(data, "settings")));
	VYNData current = Adopt(vyn_source_get_settings(filter));
	// Emptied before the update so that keys missing from the record do not linger from the
	// present settings.
	vyn_data_clear(current);
	vyn_source_update(filter, settings);
	vyn_source_update_properties(filter);
}

void RecordFilterPaste(const QString &name, vyn_source_t *source, vyn_data_array_t *before, vyn_data_array_t *after)
{
	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return;
	const char *uuid = vyn_source_get_uuid(source);
	// A record holds the source's complete filter list, not the difference. One restore function
	// can therefore serve undo with the list from before and redo with the list from after.
	auto record = [uuid](vyn_data_array_t *filters) {
		VYNData data = Adopt(vyn_data_create());
		vyn_data_set_string(data, "uuid", uuid ? uuid : "");
		vyn_data_set_array(data, "array", filters);
		return DataJson(data);
	};
	auto restore = [](const std::string &text) {
		VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
		VYNSource target = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "uuid")));
		VYNDataArray array = Adopt(vyn_data_get_array(data, "array"));
		// A record without an array stands for a source without filters, so the restore gets an
		// empty list instead of null.
		if (!array)
			array = Adopt(vyn_data_array_create());
		if (!target)
			return;
		vyn_source_restore_filters(target, array.Get());
		VYNBasic *window = VYNBasic::Get();
		// Only a dialog that is open on this very source has rows to reload; one showing another
		// source is left alone.
		if (window && window->FiltersDialog() && window->FiltersDialog()->Source() == target.Get())
			window->FiltersDialog()->ReloadFilterLists();
	};
	main->UndoStack().add_action(name, restore, restore, record(before), record(after), false);
}

} // namespace

void EndOpenFilterEditBurst()
{
	// Without an open burst nothing happens, so recording that was turned off for some other
	// reason is not turned on from here.
	if (!editBurstOpen)
		return;
	editBurstOpen = false;
	if (VYNBasic *main = VYNBasic::Get())
		main->UndoStack().enable();
}

void ApplyFilterSettingsLive(vyn_source_t *filter, vyn_data_t *settings)
{
	if (VYNBasic *main = VYNBasic::Get()) {
		// May run many times in one burst. Recording stays off and the flag stays set until the
		// burst is closed, so the single steps leave no entries of their own.
		main->UndoStack().disable();
		editBurstOpen = true;
	}
	vyn_source_update(filter, settings);
}

void FilterChangeUndoRedo(vyn_source_t *filter, vyn_data_t *before, vyn_data_t *after)
{
	const char *uuid = vyn_source_get_uuid(filter);
	auto record = [uuid](vyn_data_t *settings) {
		VYNData data = Adopt(vyn_data_create());
		vyn_data_set_string(data, "uuid", uuid ? uuid : "");
		vyn_data_set_string(data, "settings", DataJson(settings).c_str());
		return DataJson(data);
	};
	// Both states become strings before the update at the end, because before may be the filter's
	// own settings object, as it is in ResetFilters, and would no longer hold the old values
	// afterwards.
	const std::string redoData = record(after);
	const std::string undoData = record(before);
	editBurstOpen = false;
	if (VYNBasic *main = VYNBasic::Get()) {
		// Recording has to be on again before the entry is added, since the live edits of the
		// burst turned it off.
		main->UndoStack().enable();
		main->UndoStack().add_action(LocaleText("Undo.Filters").arg(QString::fromUtf8(uuid ? uuid : "")),
					     ApplyFilterSettings, ApplyFilterSettings, undoData, redoData, false);
	}
	vyn_source_update(filter, after);
}

// Returns a menu the caller must delete, or null when no filter type suits the source.
QMenu *VYNBasicFilters::BuildAddFilterMenu(bool asyncList)
{
	const uint32_t s = vyn_source_get_output_flags(source);
	struct FilterType {
		std::string id;
		std::string name;
	};
	std::vector<FilterType> types;
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_filter_types(i, &id); i++) {
		const uint32_t t = vyn_get_source_output_flags(id);
		if (t & (VYN_SOURCE_CAP_DISABLED | VYN_SOURCE_DEPRECATED))
			continue;
		const char *name = vyn_source_get_display_name(id);
		types.push_back({id, name ? name : ""});
	}
	// Sorted by display name in plain byte order, so upper case comes before lower case.
	std::sort(types.begin(), types.end(), [](const FilterType &a, const FilterType &b) { return a.name < b.name; });

	auto *menu = new QMenu(LocaleText("Add"), this);
	bool offered = false;
	for (const FilterType &type : types) {
		// s holds the source's flags and t the filter type's. The effect list takes types with
		// neither the audio nor the async flag, whatever the source is. The async list wants one
		// of those flags on both sides and refuses a filter that needs audio or video the source
		// lacks. For example, an audio-only filter suits an audio-only source, but on a source
		// with video and async and no audio it fails the test that audio filters need source
		// audio.
		const uint32_t t = vyn_get_source_output_flags(type.id.c_str());
		bool suits;
		if (!asyncList)
			suits = !(t & (VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC));
		else
			suits = ((s & VYN_SOURCE_VIDEO) || !(t & VYN_SOURCE_VIDEO)) &&
				((t & VYN_SOURCE_AUDIO) || (s & VYN_SOURCE_ASYNC)) &&
				(s & (VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC)) &&
				(!(t & VYN_SOURCE_AUDIO) || (s & VYN_SOURCE_AUDIO)) &&
				(t & (VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC));
		if (!suits)
			continue;
		auto *action = new QAction(QString::fromStdString(type.name), this);
		action->setData(QString::fromStdString(type.id));
		// Copied into the lambda because types is a local list that is gone by the time the user
		// picks an entry.
		const std::string typeId = type.id;
		connect(action, &QAction::triggered, this, [this, typeId]() { AddNewFilter(typeId.c_str()); });
		menu->addAction(action);
		offered = true;
	}
	if (!offered) {
		delete menu;
		return nullptr;
	}
	return menu;
}

void VYNBasicFilters::RunAddMenu(bool asyncList)
{
	ListOf(asyncList)->setFocus(Qt::OtherFocusReason);
	QMenu *menu = BuildAddFilterMenu(asyncList);
	if (!menu)
		return;
	// Blocks in its own event loop until the menu closes, which is why the menu can be deleted on
	// the next line.
	menu->exec(QCursor::pos());
	delete menu;
}

void VYNBasicFilters::on_addAsyncFilter_clicked()
{
	RunAddMenu(true);
}

void VYNBasicFilters::on_addEffectFilter_clicked()
{
	RunAddMenu(false);
}

void VYNBasicFilters::AddNewFilter(const char *typeId)
{
	if (!typeId || !*typeId)
		return;
	// The display name is the base for the proposed name; a type without one falls back to its id.
	const char *display = vyn_source_get_display_name(typeId);
	std::string name;
	if (!PromptFilterName(this, source, display ? display : typeId, name))
		return;

	VYNSource filter = Adopt(vyn_source_create(typeId, name.c_str(), nullptr, nullptr));
	if (!filter) {
		blog(LOG_WARNING, "Creating filter '%s' failed!", typeId);
		return;
	}
	blog(LOG_INFO, "User added filter '%s' (%s) to source '%s'", name.c_str(), typeId, vyn_source_get_name(source));
	vyn_source_filter_add(source, filter);

	const std::string sceneUuid = CurrentSceneUuid();
	// Undo removes the filter by name and so gets the short name record, while redo rebuilds it
	// and needs the full saved state. The saved state is that of the moment of adding; later
	// setting changes are not part of it.
	main->UndoStack().add_action(
	    LocaleText("Undo.Add").arg(QString::fromStdString(name)),
	    [sceneUuid](const std::string &data) { RemoveFilterByName(sceneUuid, data); },
	    [sceneUuid](const std::string &data) { RecreateFilter(sceneUuid, data); }, NameRecord(source, filter),
	    SavedFilterRecord(source, filter), false);
}

bool VYNBasicFilters::ConfirmFilterRemoval(vyn_source_t *filter)
{
	QMessageBox box(this);
	box.setText(LocaleText("ConfirmRemove.Text").arg(QString::fromUtf8(vyn_source_get_name(filter))));
	QPushButton *yes = box.addButton(LocaleText("Yes"), QMessageBox::YesRole);
	box.addButton(LocaleText("No"), QMessageBox::NoRole);
	box.setIcon(QMessageBox::Question);
	box.setWindowTitle(LocaleText("ConfirmRemove.Title"));
	box.exec();
	// Closing the box without pressing Yes leaves another button or null here, and both count as a
	// refusal.
	return box.clickedButton() == yes;
}

void VYNBasicFilters::delete_filter(vyn_source_t *filter)
{
	const std::string sceneUuid = CurrentSceneUuid();
	// The mirror image of adding: undo rebuilds and redo removes. The records are made before the
	// removal, while the filter is still attached to the source.
	main->UndoStack().add_action(
	    LocaleText("Undo.Delete").arg(QString::fromUtf8(vyn_source_get_name(filter))),
	    [sceneUuid](const std::string &data) { RecreateFilter(sceneUuid, data); },
	    [sceneUuid](const std::string &data) { RemoveFilterByName(sceneUuid, data); },
	    SavedFilterRecord(source, filter), NameRecord(source, filter), false);
	vyn_source_filter_remove(source, filter);
}

void VYNBasicFilters::RemoveCurrent(bool asyncList)
{
	VYNSource filter = CurrentFilter(asyncList);
	if (filter && ConfirmFilterRemoval(filter))
		delete_filter(filter);
}

void VYNBasicFilters::on_removeAsyncFilter_clicked()
{
	RemoveCurrent(true);
}

void VYNBasicFilters::on_removeEffectFilter_clicked()
{
	RemoveCurrent(false);
}

void VYNBasicFilters::MoveCurrent(bool asyncList, bool up)
{
	// Changes the order on the source only; no row of the list is moved here.
	if (VYNSource filter = CurrentFilter(asyncList))
		vyn_source_filter_set_order(source, filter, up ? VYN_ORDER_MOVE_UP : VYN_ORDER_MOVE_DOWN);
}

void VYNBasicFilters::on_moveAsyncFilterUp_clicked()
{
	MoveCurrent(true, true);
}

void VYNBasicFilters::on_moveAsyncFilterDown_clicked()
{
	MoveCurrent(true, false);
}

void VYNBasicFilters::on_moveEffectFilterUp_clicked()
{
	MoveCurrent(false, true);
}

void VYNBasicFilters::on_moveEffectFilterDown_clicked()
{
	MoveCurrent(false, false);
}

void VYNBasicFilters::on_actionRemoveFilter_triggered()
{
	// The action is shared by both lists, so keyboard focus decides which one it acts on; with
	// focus in neither, nothing happens. The move and rename actions below choose in the same way.
	if (AsyncList()->hasFocus())
		RemoveCurrent(true);
	else if (EffectList()->hasFocus())
		RemoveCurrent(false);
}

void VYNBasicFilters::on_actionMoveUp_triggered()
{
	if (AsyncList()->hasFocus())
		MoveCurrent(true, true);
	else if (EffectList()->hasFocus())
		MoveCurrent(false, true);
}

void VYNBasicFilters::on_actionMoveDown_triggered()
{
	if (AsyncList()->hasFocus())
		MoveCurrent(true, false);
	else if (EffectList()->hasFocus())
		MoveCurrent(false, false);
}

void VYNBasicFilters::on_actionRenameFilter_triggered()
{
	if (AsyncList()->hasFocus())
		RenameAsyncFilter();
	else if (EffectList()->hasFocus())
		RenameEffectFilter();
}

void VYNBasicFilters::RenameAsyncFilter()
{
	BeginFilterRename(AsyncList()->currentItem(), true);
}

void VYNBasicFilters::RenameEffectFilter()
{
	BeginFilterRename(EffectList()->currentItem(), false);
}

void VYNBasicFilters::BeginFilterRename(QListWidgetItem *item, bool asyncList)
{
	// Only one rename runs at a time; FilterNameEdited clears the flag when the edit has been
	// dealt with.
	if (renameInProgress || !item)
		return;
	QListWidget *list = ListOf(asyncList);
	VYNSource filter = item->data(Qt::UserRole).value<VYNSource>();
	// Kept so that the item is editable only while editItem opens the editor. Restoring the flags
	// afterwards means the row cannot be edited by other routes.
	const Qt::ItemFlags flags = item->flags();
	// The editor starts from the item's text, which FilterNameEdited leaves empty after an edit,
	// so the current name is put in first.
	item->setText(QString::fromUtf8(vyn_source_get_name(filter)));
	item->setFlags(flags | Qt::ItemIsEditable);
	// The row's widget is taken off to make room for the editor; SetupFilterRow is called again
	// once editing is over.
	list->setItemWidget(item, nullptr);
	list->editItem(item);
	item->setFlags(flags);
	renameInProgress = true;
}

void VYNBasicFilters::FilterNameEdited(QWidget *editor, QListWidget *list)
{
	QListWidgetItem *item = list->currentItem();
	if (!item)
		return;
	VYNSource filter = item->data(Qt::UserRole).value<VYNSource>();
	auto *edit = qobject_cast<QLineEdit *>(editor);
	// Blanks at both ends are dropped, so an entry of blanks alone counts as empty, as does an
	// editor that is not a QLineEdit.
	const std::string name = edit ? edit->text().trimmed().toStdString() : std::string();
	const char *prevName = vyn_source_get_name(filter);
	// A copy of its own, because the undo function needs the old name long after the filter has
	// been given the new one.
	const std::string previous = prevName ? prevName : "";

	// Must be tested before FilterNameTaken, which would find the filter itself under its
	// unchanged name and report a clash.
	if (name == previous) {
		item->setText(QString::fromStdString(previous));
	} else if (FilterNameTaken(source, name.c_str())) {
		item->setText(QString::fromStdString(previous));
		InformationBox(window(), LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
	} else if (name.empty()) {
		item->setText(QString::fromStdString(previous));
		InformationBox(window(), LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
	} else {
		blog(LOG_INFO, "User renamed filter '%s' on source '%s' to '%s'", previous.c_str(),
		     vyn_source_get_name(source), name.c_str());
		item->setText(QString::fromStdString(name));
		vyn_source_set_name(filter, name.c_str());

		const std::string sceneUuid = CurrentSceneUuid();
		// Shared by undo and redo. The entry's data is the filter's UUID in both directions, and
		// the name to set is captured by each function, so the lookup does not depend on what the
		// filter is called at that moment.
		auto rename = [sceneUuid](const std::string &uuid, const std::string &to) {
			ShowSceneByUuid(sceneUuid);
			VYNSource f = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
			vyn_source_set_name(f, to.c_str());
		};
		const char *uuid = vyn_source_get_uuid(filter);
		main->UndoStack().add_action(
		    LocaleText("Undo.Rename").arg(QString::fromStdString(name)),
		    [rename, previous](const std::string &data) { rename(data, previous); },
		    [rename, name](const std::string &data) { rename(data, name); }, uuid ? uuid : "", uuid ? uuid : "",
		    false);
	}
	// The text was needed only for the editor; it is emptied again before the row is set up anew.
	item->setText(QString());
	SetupFilterRow(list, item, filter);
	renameInProgress = false;
}

void VYNBasicFilters::DuplicateFilterItem(QListWidgetItem *item)
{
	if (!item)
		return;
	VYNSource filter = item->data(Qt::UserRole).value<VYNSource>();
	const char *filterName = vyn_source_get_name(filter);
	std::string name;
	// The original still bears its name, so duplicating "Blur" proposes "Blur 2" or the next free
	// number.
	if (!PromptFilterName(this, source, filterName ? filterName : "", name))
		return;
	const bool enabled = vyn_source_enabled(filter);
	VYNSource copy = Adopt(vyn_source_duplicate(filter, name.c_str(), false));
	if (!copy)
		return;
	blog(LOG_INFO, "User duplicated filter '%s' (%s) from '%s' to source '%s'", name.c_str(),
	     vyn_source_get_id(copy), filterName, vyn_source_get_name(source));
	// The enabled state is carried over explicitly, before the copy is attached, so that a
	// disabled filter's duplicate is disabled from the start.
	vyn_source_set_enabled(copy, enabled);
	vyn_source_filter_add(source, copy);
}

// Carries a row move in the list over to the source. cur is taken as the row's new place and from
// as its old one. The neighbour is the row next to it on the side it came from, and the moved
// filter gets the index that neighbour still has in the source. With rows A B C and A dragged to
// the end, from is 0 and cur is 2 in B C A, so the neighbour is row 1, C, and A takes C's index.
// Asking the source for the index avoids deriving it from row numbers.
void VYNBasicFilters::FiltersMoved(const QModelIndex &, int srcIdxStart, int, const QModelIndex &, int)
{
	QListWidget *list = ListOf(lastFocusAsync);
	const int cur = list->currentRow();
	const int from = srcIdxStart;
	int neighbour;
	if (cur > from)
		neighbour = cur - 1;
	else if (cur < from)
		neighbour = cur + 1;
	else
		return;
	if (neighbour < list->count())
		neighbour = std::max(neighbour, 0);
	else
		neighbour = list->count() - 1;
	VYNSource neighbourFilter = FilterOfRow(lastFocusAsync, neighbour);
	const int index = vyn_source_filter_get_index(source, neighbourFilter);
	VYNSource moved = FilterOfRow(lastFocusAsync, cur);
	// A negative index means the source does not have the neighbour among its filters, and the
	// order is then left as it is.
	if (moved && index >= 0)
		vyn_source_filter_set_index(source, moved, size_t(index));
}

void VYNBasicFilters::CopyFilter()
{
	VYNSource filter = CurrentFilter(lastFocusAsync);
	main->CopySingleFilter(filter);
}

void VYNBasicFilters::PasteFilter()
{
	VYNSource filter = main->CopiedSingleFilter();
	if (!filter)
		return;
	// The two backups must enclose the copying, since they are the complete lists that undo and
	// redo restore.
	VYNDataArray before = Adopt(vyn_source_backup_filters(source));
	vyn_source_copy_single_filter(source, filter);
	VYNDataArray after = Adopt(vyn_source_backup_filters(source));
	const QString name =
	    LocaleText("Undo.Filters.Paste.Single")
		.arg(QString::fromUtf8(vyn_source_get_name(filter)), QString::fromUtf8(vyn_source_get_name(source)));
	RecordFilterPaste(name, source, before.Get(), after.Get());
}

void VYNBasicFilters::ResetFilters()
{
	VYNSource filter = CurrentFilter(lastFocusAsync);
	if (!filter)
		return;
	if (QuestionBox(this, LocaleText("ConfirmReset.Title"), LocaleText("ConfirmReset.Text"),
			QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
		return;
	// This object serves as the state to return to, so it may be cleared only after
	// FilterChangeUndoRedo has written it into the undo record.
	VYNData settings = Adopt(vyn_source_get_settings(filter));
	// An empty object as the redo state makes ApplyFilterSettings clear the settings and add
	// nothing, which repeats the reset.
	VYNData empty = Adopt(vyn_data_create());
	FilterChangeUndoRedo(filter, settings, empty);
	vyn_data_clear(settings);
	// A view that defers its updates keeps the filter from being updated at this point; without a
	// view the update is made at once.
	if (!view || !view->IsUpdateDeferred())
		vyn_source_update(filter, nullptr);
	// Reloaded last, so that the view shows the settings after the reset and not the ones before
	// it.
	if (view)
		view->ReloadProperties();
}
