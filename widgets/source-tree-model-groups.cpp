/*
 * Changes the row list piecemeal and drives grouping and ungrouping in the current scene. Three
 * things stay in step: items, the rows lookup from item to row, and the tree's row widgets.
 * Removals release widgets while the row numbers still hold, forget the rows and then cut items;
 * insertions fill items, end the model change and only then index the new rows. The group commands
 * change the engine's scene first and bring list, selection and undo data in line afterwards.
 */
#include "widgets/source-tree-model.hpp"

#include "main-window/scene-backup.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "widgets/source-tree.hpp"

#include <QMetaObject>

#include <algorithm>

#include <vector>

// Removing rows, showing and hiding group members, and new groups.

int SourceTreeModel::RowOf(vyn_sceneitem_t *item) const
{
	// A persistent index turns invalid once its row is gone, so an entry left in the hash still
	// answers -1.
	auto it = rows.constFind(item);
	return it != rows.constEnd() && it->isValid() ? it->row() : -1;
}

void SourceTreeModel::IndexRows(int first, int last)
{
	// Callers run this after endInsertRows or endResetModel, when index() already gives the final
	// positions. Rows further down need no new entry, since the model shifts their persistent
	// indexes itself.
	for (int row = first; row <= last; row++)
		rows.insert(items[row].Get(), QPersistentModelIndex(index(row, 0)));
}

void SourceTreeModel::ForgetRows(int first, int last)
{
	// Looks the keys up in items, so it has to run before those entries are removed.
	for (int row = first; row <= last; row++)
		rows.remove(items[row].Get());
}

void SourceTreeModel::RemoveItem(vyn_sceneitem_t *item)
{
	const int first = RowOf(item);
	if (first < 0)
		return;
	const bool group = vyn_sceneitem_is_group(item);
	// An expanded group takes its members along. With the group at row 2 and members at 3 and 4,
	// last ends at 4 and three rows go; a collapsed group has no member rows below it, so last
	// stays at first.
	int last = first;
	if (group) {
		vyn_scene_t *members = vyn_sceneitem_group_get_scene(item);
		while (last + 1 < int(items.size()) && vyn_sceneitem_get_scene(items[last + 1]) == members)
			last++;
	}

	tree->ReleaseRowWidgets(first, last);
	beginRemoveRows(QModelIndex(), first, last);
	ForgetRows(first, last);
	items.remove(first, last - first + 1);
	endRemoveRows();

	if (group)
		RefreshHasGroups(true);
}

void SourceTreeModel::MoveRow(int from, int to)
{
	const int count = int(items.size());
	if (from < 0 || from >= count || to < 0 || to >= count || from == to)
		return;
	// Qt wants the row before which the moved one lands, counted before the move, while
	// QList::move wants the final position. Moving row 1 to 3 therefore passes 4 here and 3 to
	// items.move.
	beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
	items.move(from, to);
	endMoveRows();
}

void SourceTreeModel::DropRows(int first, int last)
{
	// Out-of-range bounds are clamped, and an empty range ends here before any model signal.
	// Unlike RemoveItem, this leaves hasGroups as it was.
	first = std::max(first, 0);
	last = std::min(last, int(items.size()) - 1);
	if (first > last)
		return;
	tree->ReleaseRowWidgets(first, last);
	beginRemoveRows(QModelIndex(), first, last);
	ForgetRows(first, last);
	items.remove(first, last - first + 1);
	endRemoveRows();
}

void SourceTreeModel::ShowGroupMembers(vyn_sceneitem_t *group)
{
	const int row = RowOf(group);
	if (row < 0)
		return;
	QList<VYNSceneItem> members = Collect(vyn_sceneitem_group_get_scene(group));
	if (members.isEmpty())
		return;

	// A group at row 2 with three members fills rows 3 to 5, in the top-first order that Collect
	// returns.
	const int count = int(members.size());
	beginInsertRows(QModelIndex(), row + 1, row + count);
	for (int k = 0; k < count; k++)
		items.insert(row + 1 + k, members[k]);
	endInsertRows();
	IndexRows(row + 1, row + count);
	tree->RefreshRowWidgets(false);
}

void SourceTreeModel::HideGroupMembers(vyn_sceneitem_t *group)
{
	vyn_scene_t *members = vyn_sceneitem_group_get_scene(group);
	int first = -1;
	int last = -1;
	// Members sit right below their group's row.
	const int row = RowOf(group);
	// Finds the one unbroken run of member rows. Rows before the run are skipped and the first
	// foreign row after it ends the search; if the group itself has no row, the search starts at
	// the top.
	for (int i = row < 0 ? 0 : row + 1; i < int(items.size()); i++) {
		if (vyn_sceneitem_get_scene(items[i]) != members) {
			if (first >= 0)
				break;
			continue;
		}
		if (first < 0)
			first = i;
		last = i;
	}
	if (first < 0)
		return;

	tree->ReleaseRowWidgets(first, last);
	beginRemoveRows(QModelIndex(), first, last);
	ForgetRows(first, last);
	items.remove(first, last - first + 1);
	endRemoveRows();
}

void SourceTreeModel::RefreshHasGroups(bool refreshWidgets)
{
	const bool any = AnyGroups();
	if (any == hasGroups)
		return;
	hasGroups = any;
	// hasGroups already holds the new value here, so widgets that ask HasGroups() while refreshing
	// see it.
	if (refreshWidgets)
		tree->RefreshRowWidgets(true);
}

QString SourceTreeModel::NextGroupName()
{
	QString name = LocaleText("Group");
	// The unnumbered name is tried first, then numbers from 2 upwards: if that name and number 2
	// are taken, the result carries 3.
	for (int n = 2;; n++) {
		VYNSource taken = Adopt(vyn_get_source_by_name(name.toUtf8().constData()));
		if (!taken)
			return name;
		name = LocaleText("Basic.Main.Group").arg(n);
	}
}

void SourceTreeModel::AddEmptyGroup()
{
	auto *main = qobject_cast<VYNBasic *>(tree->window());
	if (!main)
		main = VYNBasic::Get();
	vyn_scene_t *scene = main ? main->PeekCurrentScene() : nullptr;
	if (!scene)
		return;
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, NextGroupName().toUtf8().constData());
	if (!group)
		return;

	// The engine's own item-added notice for the group may already have reloaded the list.
	if (RowOf(group) < 0) {
		beginInsertRows(QModelIndex(), 0, 0);
		items.prepend(VYNSceneItem(group));
		endInsertRows();
		IndexRows(0, 0);
		tree->CreateRowWidget(0, VYNSceneItem(group));
	}
	RefreshHasGroups(true);
	// Queued, so naming starts only after this call has returned to the event loop; the row
	// number, however, is worked out now.
	QMetaObject::invokeMethod(tree, "Edit", Qt::QueuedConnection, Q_ARG(int, RowOf(group)));
}

void SourceTreeModel::GroupRows(const QModelIndexList &indexes)
{
	auto *main = qobject_cast<VYNBasic *>(tree->window());
	if (!main)
		main = VYNBasic::Get();
	// A scene can only come from a main window, so the check below also covers the later uses of
	// main.
	vyn_scene_t *scene = main ? main->PeekCurrentScene() : nullptr;
	if (indexes.isEmpty() || !scene)
		return;
	const QString name = NextGroupName();

	// Bottom-most first; the references keep the items while the list reloads under them.
	std::vector<VYNSceneItem> grouped;
	for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
		if (VYNSceneItem item = Get(it->row()))
			grouped.push_back(item);
	}
	std::vector<vyn_sceneitem_t *> raw;
	for (const VYNSceneItem &item : grouped)
		raw.push_back(item);

	// Taken before the engine changes anything, so that it holds the ungrouped state; a failed
	// insert drops it again.
	tree->pendingGroupSnapshot = BackupScene(scene);
	vyn_sceneitem_t *group = vyn_scene_insert_group(scene, name.toUtf8().constData(), raw.data(), raw.size());
	if (!group) {
		tree->pendingGroupSnapshot = nullptr;
		return;
	}
	// Nothing is recorded until the group has its name.
	main->UndoStack().push_disabled();
	// The selection passes from the members to the new group.
	for (vyn_sceneitem_t *item : raw)
		vyn_sceneitem_select(item, false);
	hasGroups = true;
	tree->RefreshRowWidgets(true);
	vyn_sceneitem_select(group, true);
	QMetaObject::invokeMethod(tree, "NewGroupEdit", Qt::QueuedConnection, Q_ARG(int, indexes.first().row()));
}

void SourceTreeModel::UngroupRows(const QModelIndexList &indexes)
{
	auto *main = qobject_cast<VYNBasic *>(tree->window());
	if (!main)
		main = VYNBasic::Get();
	vyn_scene_t *scene = main ? main->PeekCurrentScene() : nullptr;
	if (indexes.isEmpty() || !scene)
		return;
	VYNData undo = BackupScene(scene);

	// Taken first: each ungrouping may make the list read itself again.
	std::vector<VYNSceneItem> groups;
	for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
		if (VYNSceneItem item = Get(it->row()))
			groups.push_back(item);
	}
	for (const VYNSceneItem &group : groups)
		vyn_sceneitem_group_ungroup(group);
	Reload();

	// The scene is saved again after the groups are dissolved, which gives the one undo step its
	// two end states.
	VYNData redo = BackupScene(scene);
	main->CreateSceneUndoRedoAction(LocaleText("Basic.Main.Ungroup"), undo, redo);
}
