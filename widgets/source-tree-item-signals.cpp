/*
 * Passes signals of the item's scene, group and source on to slots of the row and the tree.
 * ConnectItemSignals sets the watched pointer and fills sigs; DisconnectItemSignals undoes both.
 * The scene reports on all its items, so those callbacks first ask IsOwnItem, which reads only the
 * atomic pointer and leaves sceneitem alone. invokeMethod runs a slot directly on the receiver's
 * own thread and queues it from any other.
 */
#include "widgets/source-tree-item.hpp"

#include "widgets/source-tree.hpp"

#include <QMetaObject>

// Engine notices of a row's item. They arrive on any thread; the callbacks only compare the
// notice's item with the row's and invoke slots by name.

void SourceTreeItem::ConnectItemSignals()
{
	// Old connections go first, so that a repeated call does not deliver notices twice, and a row
	// without an item ends up with none.
	DisconnectItemSignals();
	if (!sceneitem)
		return;
	// Set before the first connection is made, as a notice arriving in between would otherwise be
	// taken for another item's.
	watched.store(sceneitem.Get(), std::memory_order_release);

	vyn_source_t *scene = vyn_scene_get_source(vyn_sceneitem_get_scene(sceneitem));
	sceneSource = GetWeakRef(scene);
	signal_handler_t *sceneHandler = vyn_source_get_signal_handler(scene);
	sigs[0] = VYNSignal(sceneHandler, "remove", OnSceneRemove, this);
	sigs[1] = VYNSignal(sceneHandler, "item_remove", OnItemRemove, this);
	// Only a group has an inner scene whose order can change; for other items sigs[2] stays
	// unconnected.
	if (vyn_sceneitem_is_group(sceneitem)) {
		vyn_source_t *groupSource = vyn_scene_get_source(vyn_sceneitem_group_get_scene(sceneitem));
		sigs[2] = VYNSignal(vyn_source_get_signal_handler(groupSource), "reorder", OnGroupReorder, this);
	}
	sigs[3] = VYNSignal(sceneHandler, "item_select", OnItemSelect, this);
	sigs[4] = VYNSignal(sceneHandler, "item_deselect", OnItemDeselect, this);
	sigs[5] = VYNSignal(sceneHandler, "item_visible", OnItemVisible, this);
	sigs[6] = VYNSignal(sceneHandler, "item_locked", OnItemLocked, this);

	signal_handler_t *sourceHandler = vyn_source_get_signal_handler(vyn_sceneitem_get_source(sceneitem));
	sigs[7] = VYNSignal(sourceHandler, "rename", OnRename, this);
	sigs[8] = VYNSignal(sourceHandler, "remove", OnSourceRemove, this);
}

void SourceTreeItem::DisconnectItemSignals()
{
	// Cleared before disconnecting, so that an item callback arriving meanwhile finds no match.
	watched.store(nullptr, std::memory_order_release);
	for (VYNSignal &sig : sigs)
		sig.Disconnect();
}

bool SourceTreeItem::IsOwnItem(calldata_t *cd) const
{
	vyn_sceneitem_t *own = watched.load(std::memory_order_acquire);
	// Without the null test, a notice carrying no item would match a row that watches none.
	return own && calldata_get_data(cd, "item") == own;
}

void SourceTreeItem::OnSceneRemove(void *data, calldata_t *cd)
{
	// A scene's removal notice carries no item; item notices of the same name do.
	if (calldata_get_data(cd, "item"))
		return;
	QMetaObject::invokeMethod(static_cast<SourceTreeItem *>(data), "Clear");
}

void SourceTreeItem::OnItemRemove(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeItem *>(data);
	if (!row->IsOwnItem(cd))
		return;
	auto *item = static_cast<vyn_sceneitem_t *>(calldata_get_data(cd, "item"));
	// The item is passed as a VYNSceneItem value, so a queued call carries its own copy instead of
	// a bare pointer.
	QMetaObject::invokeMethod(row->tree, "Remove", Q_ARG(VYNSceneItem, VYNSceneItem(item)));
	QMetaObject::invokeMethod(row, "Clear");
}

void SourceTreeItem::OnItemVisible(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeItem *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "VisibilityChanged", Q_ARG(bool, calldata_get_bool(cd, "visible")));
}

void SourceTreeItem::OnItemLocked(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeItem *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "LockedChanged", Q_ARG(bool, calldata_get_bool(cd, "locked")));
}

void SourceTreeItem::OnItemSelect(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeItem *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "Select");
}

void SourceTreeItem::OnItemDeselect(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeItem *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "Deselect");
}

void SourceTreeItem::OnGroupReorder(void *data, calldata_t *)
{
	// A new order inside the group concerns several rows, so the tree handles it rather than this
	// one.
	QMetaObject::invokeMethod(static_cast<SourceTreeItem *>(data)->tree, "ReorderItems");
}

void SourceTreeItem::OnRename(void *data, calldata_t *cd)
{
	const char *name = calldata_get_string(cd, "new_name");
	// The name is copied into a QString at once, because a queued slot may run after the notice's
	// data is gone. No item is compared, as the handler is that of the row's own source.
	QMetaObject::invokeMethod(static_cast<SourceTreeItem *>(data), "Renamed",
				  Q_ARG(QString, QString::fromUtf8(name ? name : "")));
}

void SourceTreeItem::OnSourceRemove(void *data, calldata_t *)
{
	auto *row = static_cast<SourceTreeItem *>(data);
	// Later notices are ignored from here on; the row lets go of the item on its own thread.
	row->watched.store(nullptr, std::memory_order_release);
	QMetaObject::invokeMethod(row, "SourceRemoved");
}
