/*
 * Turns a drop into a new scene order. DropSelectedRows works out the target row and group, moves
 * the model's rows together, and then lets OrderBuilder read the whole model back into one list
 * for the engine. That list runs from the bottom row to the top, hence the insertions at its
 * front. Scene backups taken before and after the change make the undo step, and ignoreReorder is
 * set while the engine applies the order.
 */
#include "widgets/source-tree.hpp"

#include "main-window/scene-backup.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "widgets/source-tree-model.hpp"

#include <vyn.h>

#include <QDropEvent>

#include <algorithm>
#include <cmath>
#include <vector>

// Rows dragged within the source list: the engine takes the new order, group membership
// included, as one undo step per drop.

namespace {

bool Collapsed(vyn_sceneitem_t *group)
{
	VYNData settings = Adopt(vyn_sceneitem_get_private_settings(group));
	return vyn_data_get_bool(settings, "collapsed");
}

// A group's own entry is added by Flush once its members are through. Rows A, group G, its member
// M and B give the order B, G, M, A.
struct OrderBuilder {
	SourceTreeModel *stm;
	vyn_sceneitem_t *dropGroup;
	bool hasGroups;
	int first;
	int last;
	std::vector<vyn_sceneitem_order_info> order;

	// A collapsed group keeps its members, which have no rows, below anything moved into it.
	void Flush(vyn_sceneitem_t *group)
	{
		if (Collapsed(group)) {
			struct Members {
				vyn_sceneitem_t *group;
				std::vector<vyn_sceneitem_order_info> *order;
				size_t at = 0;
			} members{group, &order};
			vyn_sceneitem_group_enum_items(
			    group,
			    [](vyn_scene_t *, vyn_sceneitem_t *member, void *data) {
				    auto *m = static_cast<Members *>(data);
				    // The counter keeps the members in the order they are enumerated; inserting
				    // each at the front would reverse them.
				    m->order->insert(m->order->begin() + std::ptrdiff_t(m->at++), {m->group, member});
				    return true;
			    },
			    &members);
		}
		order.insert(order.begin(), {nullptr, group});
	}

	void Build(vyn_scene_t *scene)
	{
		vyn_sceneitem_t *lastGroup = nullptr;
		for (int row = 0; row < stm->rowCount(); row++) {
			VYNSceneItem item = stm->Get(row);
			if (vyn_sceneitem_is_group(item)) {
				if (lastGroup)
					Flush(lastGroup);
				lastGroup = item;
				continue;
			}
			// The engine still knows only the old membership here, so the dropped rows take
			// dropGroup. When groups are among them, each member keeps its own group.
			vyn_sceneitem_t *group = !hasGroups && row >= first && row <= last
						     ? dropGroup
						     : vyn_sceneitem_get_group(scene, item);
			if (lastGroup && lastGroup != group)
				Flush(lastGroup);
			lastGroup = group;
			order.insert(order.begin(), {group, item});
		}
		// No further row follows to close a group at the end of the list.
		if (lastGroup)
			Flush(lastGroup);
	}
};

} // namespace

void SourceTree::dropEvent(QDropEvent *event)
{
	if (event->source() != this) {
		QListView::dropEvent(event);
		return;
	}
	const QPointF at = event->position();
	const int row = indexAt(QPoint(int(std::round(at.x())), int(std::round(at.y())))).row();
	if (DropSelectedRows(row, dropIndicatorPosition() == QAbstractItemView::AboveItem)) {
		// After a move action the view would delete the dragged rows once the drag ends, but they
		// have already been moved.
		event->setDropAction(Qt::CopyAction);
		event->accept();
	}
	QListView::dropEvent(event);
}

bool SourceTree::DropSelectedRows(int row, bool above)
{
	VYNBasic *main = qobject_cast<VYNBasic *>(window());
	if (!main)
		main = VYNBasic::Get();
	vyn_scene_t *scene = main ? main->PeekCurrentScene() : nullptr;
	SourceTreeModel *stm = GetStm();
	if (!scene)
		return false;
	vyn_source_t *sceneSource = vyn_scene_get_source(scene);

	QModelIndexList indexes = selectionModel()->selectedIndexes();
	const bool emptySpace = row == -1;
	if (emptySpace) {
		if (stm->rowCount() == 0)
			return false;
		row = stm->rowCount() - 1;
		above = false;
	}

	VYNSceneItem target = stm->Get(row);
	const bool targetIsGroup = vyn_sceneitem_is_group(target);
	vyn_sceneitem_t *dropGroup = targetIsGroup ? target.Get() : vyn_sceneitem_get_group(scene, target);
	bool intoCollapsed = false;
	// Above a group's header means outside the group; on the header or below it means inside.
	// Empty space below the rows means the top level.
	if (emptySpace || (targetIsGroup && above))
		dropGroup = nullptr;
	else if (dropGroup)
		intoCollapsed = Collapsed(dropGroup);

	const int targetRow = above ? row : row + 1;
	if (targetRow < 0 || targetRow > stm->rowCount())
		return false;

	bool hasGroups = false;
	for (const QModelIndex &index : indexes)
		hasGroups = hasGroups || vyn_sceneitem_is_group(stm->Get(index.row()));

	// Below a group's last member the next row is outside that group, so a dragged group may land
	// there at top level; further up inside the group the drop is refused.
	if (hasGroups &&
	    (targetRow == stm->rowCount() || vyn_sceneitem_get_group(scene, stm->Get(targetRow)) != dropGroup)) {
		dropGroup = nullptr;
		intoCollapsed = false;
	}
	// A group cannot go into a group.
	if (dropGroup && hasGroups)
		return false;

	// Groups that lose or gain items are scenes of their own, so their sources go into the backups
	// too.
	std::vector<vyn_source_t *> sources;
	for (const QModelIndex &index : indexes) {
		VYNSceneItem item = stm->Get(index.row());
		vyn_scene_t *itemScene = vyn_sceneitem_get_scene(item);
		if (itemScene && itemScene != scene)
			sources.push_back(vyn_scene_get_source(itemScene));
	}
	if (dropGroup)
		sources.push_back(vyn_sceneitem_get_source(dropGroup));
	VYNData undo = BackupScene(scene, &sources);

	if (hasGroups) {
		// Selected members are dropped from the list first, since each selected group then brings
		// in all its member rows; otherwise a member could appear twice.
		for (int i = int(indexes.size()) - 1; i >= 0; i--) {
			vyn_scene_t *itemScene = vyn_sceneitem_get_scene(stm->Get(indexes[i].row()));
			if (itemScene != scene)
				indexes.removeAt(i);
		}
		for (int i = int(indexes.size()) - 1; i >= 0; i--) {
			VYNSceneItem item = stm->Get(indexes[i].row());
			if (!vyn_sceneitem_is_group(item))
				continue;
			for (int j = stm->rowCount() - 1; j >= 0; j--) {
				if (vyn_sceneitem_get_group(scene, stm->Get(j)) == item.Get())
					indexes.insert(i + 1, stm->index(j, 0));
			}
		}
	}

	QList<QPersistentModelIndex> persistent;
	for (const QModelIndex &index : indexes)
		persistent.append(QPersistentModelIndex(index));
	auto byRow = [](const QPersistentModelIndex &a, const QPersistentModelIndex &b) { return a.row() < b.row(); };
	std::sort(persistent.begin(), persistent.end(), byRow);

	int r = targetRow;
	for (const QPersistentModelIndex &index : persistent) {
		const int from = index.row();
		// Taking out a row above the target shifts the target up by one. With rows 0 and 4 dropped
		// at 3, row 0 goes to 2 and row 4 to 3. This relies on persistent indexes, which follow
		// the moves.
		const int to = r > from ? r - 1 : r;
		if (to != from)
			stm->MoveRow(from, to);
		r = index.row() + 1;
	}

	std::sort(persistent.begin(), persistent.end(), byRow);
	// The moved rows now lie side by side, so one range describes them to OrderBuilder; with
	// nothing selected, 0 to -1 matches no row.
	const int first = persistent.isEmpty() ? 0 : persistent.first().row();
	const int last = persistent.isEmpty() ? -1 : persistent.last().row();

	OrderBuilder builder{stm, dropGroup, hasGroups, first, last, {}};
	ignoreReorder = true;
	vyn_scene_atomic_update(
	    scene,
	    [](void *data, vyn_scene_t *updated) {
		    auto *b = static_cast<OrderBuilder *>(data);
		    b->Build(updated);
		    vyn_scene_reorder_items2(updated, b->order.data(), b->order.size());
	    },
	    &builder);
	ignoreReorder = false;

	VYNData redo = BackupScene(scene, &sources);
	main->CreateSceneUndoRedoAction(
	    LocaleText("Undo.ReorderSources").arg(QString::fromUtf8(vyn_source_get_name(sceneSource))), undo, redo);

	// Members of a collapsed group have no rows, so the rows just moved into it leave the model.
	if (intoCollapsed)
		stm->DropRows(first, last);
	RefreshRowWidgets(true);
	return true;
}
