/*
 * Builds the source list from the engine's current scene and answers the view's questions about
 * it. Reload is the full path: it collects the items, resets the model, indexes the rows, rebuilds
 * the widgets and copies the engine's selection. ReorderItems and Add make smaller changes and
 * fall back to Reload when those are not enough. Frontend events trigger a reload on a preview
 * scene change and empty the list on cleanup and exit.
 */
#include "widgets/source-tree-model.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "widgets/source-tree.hpp"

#include <QItemSelectionModel>

#include <algorithm>

namespace {

// Also known as CollectSourceTreeItems.
bool CollectItem(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
{
	// Prepending turns the enumeration order around, and a group's members go in before the group,
	// which puts it above them. Items enumerated as A, group G with M1 and M2, then B end up as B,
	// G, M2, M1, A. A removed source skips only its own item.
	auto *list = static_cast<QList<VYNSceneItem> *>(param);
	if (vyn_source_removed(vyn_sceneitem_get_source(item)))
		return true;
	if (vyn_sceneitem_is_group(item)) {
		VYNData priv = Adopt(vyn_sceneitem_get_private_settings(item));
		if (!vyn_data_get_bool(priv, "collapsed"))
			vyn_scene_enum_items(vyn_sceneitem_group_get_scene(item), CollectItem, param);
	}
	list->prepend(VYNSceneItem(item));
	return true;
}

vyn_scene_t *CurrentScene(const QWidget *tree)
{
	auto *main = qobject_cast<VYNBasic *>(tree->window());
	if (!main)
		main = VYNBasic::Get();
	return main ? main->PeekCurrentScene() : nullptr;
}

} // namespace

SourceTreeModel::SourceTreeModel(SourceTree *tree) : QAbstractListModel(tree), tree(tree)
{
	// Removal has to name this same function and pointer pair.
	vyn_frontend_add_event_callback(OnFrontendEvent, this);
}

SourceTreeModel::~SourceTreeModel()
{
	// A model that goes before the program ends must not be called again.
	vyn_frontend_remove_event_callback(OnFrontendEvent, this);
}

void SourceTreeModel::OnFrontendEvent(enum vyn_frontend_event event, void *param)
{
	auto *stm = static_cast<SourceTreeModel *>(param);
	switch (event) {
	case VYN_FRONTEND_EVENT_EXIT:
		// Emptying the list lets go of its item references before the program ends or the scene
		// collection is torn down.
		stm->Clear();
		vyn_frontend_remove_event_callback(OnFrontendEvent, stm);
		break;
	case VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP:
		stm->Clear();
		break;
	case VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED:
		stm->Reload();
		break;
	default:
		break;
	}
}

QList<VYNSceneItem> SourceTreeModel::Collect(vyn_scene_t *scene)
{
	QList<VYNSceneItem> list;
	if (scene)
		vyn_scene_enum_items(scene, CollectItem, &list);
	return list;
}

bool SourceTreeModel::AnyGroups() const
{
	return std::any_of(items.begin(), items.end(),
			   [](const VYNSceneItem &item) { return vyn_sceneitem_is_group(item); });
}

int SourceTreeModel::rowCount(const QModelIndex &parent) const
{
	// The list is flat: a valid parent is itself a row and has no children.
	return parent.isValid() ? 0 : int(items.size());
}

QVariant SourceTreeModel::data(const QModelIndex &index, int role) const
{
	VYNSceneItem item = Get(index.row());
	if (!item || role != Qt::AccessibleTextRole)
		return QVariant();
	return QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item)));
}

Qt::ItemFlags SourceTreeModel::flags(const QModelIndex &index) const
{
	// The invalid index stands for the space outside the rows, so drops are accepted there. Among
	// the rows, only groups accept a drop onto themselves.
	if (!index.isValid())
		return QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
	Qt::ItemFlags flags = QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
	VYNSceneItem item = Get(index.row());
	if (item && vyn_sceneitem_is_group(item))
		flags |= Qt::ItemIsDropEnabled;
	return flags;
}

Qt::DropActions SourceTreeModel::supportedDropActions() const
{
	return QAbstractListModel::supportedDropActions() | Qt::MoveAction;
}

VYNSceneItem SourceTreeModel::Get(int idx) const
{
	if (idx < 0 || idx >= int(items.size()))
		return nullptr;
	return items[idx];
}

void SourceTreeModel::Clear()
{
	// Widgets are released while items still has its old size, because the range is taken from it.
	tree->ReleaseRowWidgets(0, int(items.size()) - 1);
	beginResetModel();
	items.clear();
	rows.clear();
	endResetModel();
	hasGroups = false;
}

void SourceTreeModel::Reload()
{
	vyn_scene_t *scene = CurrentScene(tree);
	tree->ReleaseRowWidgets(0, int(items.size()) - 1);
	beginResetModel();
	rows.clear();
	items = Collect(scene);
	endResetModel();
	// Indexing waits for the end of the reset, which invalidates the persistent indexes that exist
	// by then. For an empty list the range is 0 to -1 and the loop does nothing.
	IndexRows(0, int(items.size()) - 1);
	hasGroups = AnyGroups();
	tree->ResetRowWidgets();
	SyncSelection();
}

void SourceTreeModel::SyncSelection()
{
	QItemSelectionModel *selection = tree->selectionModel();
	if (!selection)
		return;
	// One change of the whole selection: row by row, each change would walk the ranges so far.
	QItemSelection wanted;
	// Neighbouring selected rows are joined into one range: rows 1, 2 and 4 become 1 to 2 and 4 to
	// 4.
	for (int row = 0; row < int(items.size());) {
		if (!vyn_sceneitem_selected(items[row])) {
			row++;
			continue;
		}
		const int first = row;
		while (row < int(items.size()) && vyn_sceneitem_selected(items[row]))
			row++;
		wanted.select(index(first, 0), index(row - 1, 0));
	}
	selection->select(wanted, QItemSelectionModel::ClearAndSelect);
}

void SourceTreeModel::ReorderItems()
{
	QList<VYNSceneItem> fresh = Collect(CurrentScene(tree));
	if (fresh.size() != items.size()) {
		Reload();
		return;
	}

	const int size = int(items.size());
	// Each pass finds the first row that differs, looks up where its item belongs and moves it
	// with the followers that go along. From A B C D to C A B D, i is 0, j is 1 and count is 2, so
	// A and B move together below C.
	for (;;) {
		int i = 0;
		while (i < size && items[i] == fresh[i])
			i++;
		if (i == size)
			return;

		int j = i + 1;
		while (j < size && fresh[j] != items[i])
			j++;
		// Same length but other items: moves cannot fix that, so everything is read again.
		if (j == size) {
			Reload();
			return;
		}

		int count = 1;
		while (j + count < size && items[i + count] == fresh[j + count])
			count++;

		// The target is given in row numbers from before the move, here 3 in the example. Taking
		// the front item out each time and putting it at j + count - 1 keeps the block's inner
		// order.
		beginMoveRows(QModelIndex(), i, i + count - 1, QModelIndex(), j + count);
		for (int k = 0; k < count; k++)
			items.move(i, j + count - 1);
		endMoveRows();
	}
}

void SourceTreeModel::Add(VYNSceneItem item)
{
	// A group may bring member rows and changes hasGroups, which a single insert would not cover.
	if (vyn_sceneitem_is_group(item)) {
		Reload();
		return;
	}
	beginInsertRows(QModelIndex(), 0, 0);
	items.prepend(item);
	endInsertRows();
	IndexRows(0, 0);
	tree->CreateRowWidget(0, std::move(item));
}
