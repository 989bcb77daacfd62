/*
 * Connects one row's item to the engine's signals and carries the notices over to the list and the
 * row's widget. Follow subscribes to the item's scene, its source and, for a group, the group's
 * own scene. The static callbacks may run on an engine thread, so they read the notice, compare
 * against the atomic watched pointer and hand over through invokeMethod, which queues the call
 * when the receiver lives on another thread. The slots then look the widget up afresh, since it
 * may not exist. Disconnect ends the subscription and Clear also drops the item.
 */
#include "widgets/source-tree-row-watch.hpp"

#include "main-window/vyn-basic.hpp"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"

#include <QMetaObject>

// Engine notices arrive on any thread; the callbacks only compare the notice's item with the
// row's and invoke slots by name.

namespace {

VYNBasic *MainOf(const QWidget *widget)
{
	// Falls back to the global main window when the widget sits in some other top-level window.
	auto *main = qobject_cast<VYNBasic *>(widget->window());
	return main ? main : VYNBasic::Get();
}

} // namespace

SourceTreeRowWatch::SourceTreeRowWatch(SourceTree *tree_, VYNSceneItem item)
    : QObject(tree_), tree(tree_), sceneitem(std::move(item))
{
	Follow();
}

SourceTreeRowWatch::~SourceTreeRowWatch()
{
	// The callbacks hold a bare pointer to this object, so they must be disconnected before it
	// goes.
	Disconnect();
}

SourceTreeItem *SourceTreeRowWatch::Widget() const
{
	// The row is looked up on each call because it shifts as the list changes. Without an item the
	// answer is null.
	return sceneitem ? tree->ExistingItemWidget(tree->GetStm()->RowOf(sceneitem)) : nullptr;
}

void SourceTreeRowWatch::Follow()
{
	if (!sceneitem)
		return;
	vyn_scene_t *itemScene = vyn_sceneitem_get_scene(sceneitem);
	const bool group = vyn_sceneitem_is_group(sceneitem);
	// Repeated calls cost nothing while the item stays in the same scene. Moving it into a group
	// changes its scene and connects again; after Disconnect, watched is null, so even an
	// unchanged scene does not stop a new connection.
	if (watched.load(std::memory_order_acquire) && itemScene == followedScene && group == followedGroup)
		return;
	Disconnect();
	followedScene = itemScene;
	followedGroup = group;
	// Set before the first signal is connected, so that a notice arriving at once already finds
	// its item to compare with.
	watched.store(sceneitem.Get(), std::memory_order_release);

	vyn_source_t *scene = vyn_scene_get_source(itemScene);
	sceneSource = GetWeakRef(scene);
	signal_handler_t *sceneHandler = vyn_source_get_signal_handler(scene);
	sigs[0] = VYNSignal(sceneHandler, "remove", OnSceneRemove, this);
	sigs[1] = VYNSignal(sceneHandler, "item_remove", OnItemRemove, this);
	// Slot 2 stays disconnected for a plain item, as Disconnect has just emptied it.
	if (group) {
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

void SourceTreeRowWatch::Disconnect()
{
	// Cleared before the signals go, so a callback that gets in meanwhile matches no item.
	// followedScene keeps its old value, which is why Follow tests watched as well.
	watched.store(nullptr, std::memory_order_release);
	for (VYNSignal &sig : sigs)
		sig.Disconnect();
}

void SourceTreeRowWatch::Clear()
{
	// The order matters: Widget() needs sceneitem to find the row, and the callbacks must be off
	// before the reference is dropped.
	if (SourceTreeItem *widget = Widget())
		widget->Clear();
	Disconnect();
	sceneitem = nullptr;
}

void SourceTreeRowWatch::SourceRemoved()
{
	Clear();
	QMetaObject::invokeMethod(tree, "RefreshItems");
}

void SourceTreeRowWatch::VisibilityChanged(bool visible)
{
	if (SourceTreeItem *widget = Widget())
		widget->VisibilityChanged(visible);
}

void SourceTreeRowWatch::LockedChanged(bool locked)
{
	if (SourceTreeItem *widget = Widget())
		widget->LockedChanged(locked);
	// The edit menu is brought up to date even when the row has no widget.
	if (VYNBasic *main = MainOf(tree))
		main->UpdateEditMenu();
}

void SourceTreeRowWatch::Renamed(QString name)
{
	if (SourceTreeItem *widget = Widget())
		widget->Renamed(name);
}

void SourceTreeRowWatch::Select()
{
	// Selection goes through the tree and not the widget, so it also works for a row that has none
	// yet.
	tree->SetItemSelected(sceneitem, true);
	if (VYNBasic *main = MainOf(tree)) {
		main->UpdateContextBarDeferred(false);
		main->UpdateEditMenu();
	}
}

void SourceTreeRowWatch::Deselect()
{
	tree->SetItemSelected(sceneitem, false);
	if (VYNBasic *main = MainOf(tree)) {
		main->UpdateContextBarDeferred(false);
		main->UpdateEditMenu();
	}
}

bool SourceTreeRowWatch::IsOwnItem(calldata_t *cd) const
{
	vyn_sceneitem_t *own = watched.load(std::memory_order_acquire);
	// The test of own matters: after clearing, a notice without an "item" would otherwise compare
	// null with null and match.
	return own && calldata_get_data(cd, "item") == own;
}

void SourceTreeRowWatch::OnSceneRemove(void *data, calldata_t *cd)
{
	// A scene's removal notice carries no item; item notices of the same name do.
	if (calldata_get_data(cd, "item"))
		return;
	QMetaObject::invokeMethod(static_cast<SourceTreeRowWatch *>(data), "Clear");
}

void SourceTreeRowWatch::OnItemRemove(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeRowWatch *>(data);
	if (!row->IsOwnItem(cd))
		return;
	auto *item = static_cast<vyn_sceneitem_t *>(calldata_get_data(cd, "item"));
	// The call carries its own VYNSceneItem, so Remove does not depend on the row's sceneitem,
	// which the Clear that follows sets to null.
	QMetaObject::invokeMethod(row->tree, "Remove", Q_ARG(VYNSceneItem, VYNSceneItem(item)));
	QMetaObject::invokeMethod(row, "Clear");
}

void SourceTreeRowWatch::OnItemVisible(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeRowWatch *>(data);
	// The flag is read from the notice here, and only the plain bool travels to the slot.
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "VisibilityChanged", Q_ARG(bool, calldata_get_bool(cd, "visible")));
}

void SourceTreeRowWatch::OnItemLocked(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeRowWatch *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "LockedChanged", Q_ARG(bool, calldata_get_bool(cd, "locked")));
}

void SourceTreeRowWatch::OnItemSelect(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeRowWatch *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "Select");
}

void SourceTreeRowWatch::OnItemDeselect(void *data, calldata_t *cd)
{
	auto *row = static_cast<SourceTreeRowWatch *>(data);
	if (row->IsOwnItem(cd))
		QMetaObject::invokeMethod(row, "Deselect");
}

void SourceTreeRowWatch::OnGroupReorder(void *data, calldata_t *)
{
	// No item check is needed, as the signal comes from this row's own group; the order concerns
	// the whole list, so the call goes to the tree.
	QMetaObject::invokeMethod(static_cast<SourceTreeRowWatch *>(data)->tree, "ReorderItems");
}

void SourceTreeRowWatch::OnRename(void *data, calldata_t *cd)
{
	// The name is turned into a QString before the hand-over, so the slot does not rely on the
	// notice's memory; a missing name becomes an empty one. When several items share a source,
	// each of their rows gets its own notice.
	const char *name = calldata_get_string(cd, "new_name");
	QMetaObject::invokeMethod(static_cast<SourceTreeRowWatch *>(data), "Renamed",
				  Q_ARG(QString, QString::fromUtf8(name ? name : "")));
}

void SourceTreeRowWatch::OnSourceRemove(void *data, calldata_t *)
{
	auto *row = static_cast<SourceTreeRowWatch *>(data);
	// Later notices are ignored from here on; the row lets go of the item on its own thread.
	row->watched.store(nullptr, std::memory_order_release);
	// The signals stay connected until SourceRemoved runs Clear, but the notices checked by
	// IsOwnItem no longer match.
	QMetaObject::invokeMethod(row, "SourceRemoved");
}
