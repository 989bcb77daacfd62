/*
 * Removes the selected items of the current scene after a confirmation, and moves the current item
 * through the order. Both take a scene backup before and after the change and pass the pair to one
 * undo action, so the change has to fall between the two backups. The order slots differ only in
 * the movement and the text key they hand to MoveSelectedItem. The rest opens properties and
 * refreshes the context bar when its width class changes.
 */
#include "main-window/vyn-basic.hpp"

#include "main-window/scene-backup.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <vyn.h>

#include <QMessageBox>
#include <QPushButton>

#include <vector>

// Removing and ordering the items of the current scene, and sizing the context bar.

namespace {

// Gathers selected items at any group depth. A selected group is taken whole without visiting its
// content, so its children are not listed a second time; an unselected group is searched for
// selected children.
struct RemoveCollector {
	std::vector<VYNSceneItem> items;

	static bool Collect(vyn_scene_t *, vyn_sceneitem_t *item, void *data)
	{
		auto *collector = static_cast<RemoveCollector *>(data);
		if (vyn_sceneitem_selected(item))
			collector->items.emplace_back(item);
		else if (vyn_sceneitem_is_group(item))
			vyn_sceneitem_group_enum_items(item, Collect, data);
		return true;
	}
};

} // namespace

void VYNBasic::on_actionRemoveSource_triggered()
{
	vyn_scene_t *scene = GetCurrentScene();
	if (!scene)
		return;
	RemoveCollector collector;
	// Collecting first and removing later keeps the scene unchanged while it is being enumerated.
	vyn_scene_enum_items(scene, RemoveCollector::Collect, &collector);
	const std::vector<VYNSceneItem> &items = collector.items;
	if (items.empty())
		return;

	if (items.size() == 1) {
		vyn_source_t *source = vyn_sceneitem_get_source(items.front());
		if (!source || !ConfirmRemoveSource(source))
			return;
	} else {
		QMessageBox box(this);
		box.setIcon(QMessageBox::Question);
		box.setWindowTitle(LocaleText("ConfirmRemove.Title"));
		box.setText(LocaleText("ConfirmRemove.TextMultiple").arg(QString::number(items.size())));
		QPushButton *yes = box.addButton(LocaleText("Yes"), QMessageBox::YesRole);
		box.addButton(LocaleText("No"), QMessageBox::NoRole);
		box.setDefaultButton(yes);
		box.exec();
		// Anything but Yes, closing the box included, leaves the scene as it is.
		if (box.clickedButton() != yes)
			return;
	}

	VYNData undo = BackupScene(scene);
	for (const VYNSceneItem &item : items)
		vyn_sceneitem_remove(item);
	VYNData redo = BackupScene(scene);

	const QString name =
	    items.size() == 1
		? LocaleText("Undo.Delete")
		      .arg(QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(items.front()))))
		: LocaleText("Undo.Sources.Multi").arg(QString::number(items.size()));
	CreateSceneUndoRedoAction(name, undo, redo);
}

// Moves the item of the first selected row only, the one GetCurrentSceneItem returns.
void VYNBasic::MoveSelectedItem(vyn_order_movement movement, const char *actionKey)
{
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *source = item ? vyn_sceneitem_get_source(item) : nullptr;
	vyn_scene_t *scene = GetCurrentScene();
	if (!source || !scene)
		return;

	// An item inside a group changes the group's order, which the snapshot must hold too.
	std::vector<vyn_source_t *> sources;
	vyn_scene_t *itemScene = vyn_sceneitem_get_scene(item);
	if (itemScene && itemScene != scene)
		sources.push_back(vyn_scene_get_source(itemScene));

	VYNData undo = BackupScene(scene, &sources);
	vyn_sceneitem_set_order(item, movement);
	VYNData redo = BackupScene(scene, &sources);

	// The text takes the source name first and the scene name second.
	const QString name = LocaleText(actionKey)
				 .arg(QString::fromUtf8(vyn_source_get_name(source)))
				 .arg(QString::fromUtf8(vyn_source_get_name(vyn_scene_get_source(scene))));
	CreateSceneUndoRedoAction(name, undo, redo);
}

void VYNBasic::on_actionSourceUp_triggered()
{
	MoveSelectedItem(VYN_ORDER_MOVE_UP, "Undo.MoveUp");
}

void VYNBasic::on_actionSourceDown_triggered()
{
	MoveSelectedItem(VYN_ORDER_MOVE_DOWN, "Undo.MoveDown");
}

void VYNBasic::on_actionMoveUp_triggered()
{
	MoveSelectedItem(VYN_ORDER_MOVE_UP, "Undo.MoveUp");
}

void VYNBasic::on_actionMoveDown_triggered()
{
	MoveSelectedItem(VYN_ORDER_MOVE_DOWN, "Undo.MoveDown");
}

void VYNBasic::on_actionMoveToTop_triggered()
{
	MoveSelectedItem(VYN_ORDER_MOVE_TOP, "Undo.MoveToTop");
}

void VYNBasic::on_actionMoveToBottom_triggered()
{
	MoveSelectedItem(VYN_ORDER_MOVE_BOTTOM, "Undo.MoveToBottom");
}

void VYNBasic::OpenProperties(VYNSource source)
{
	// Without a source the current item's source is used; with no current item nothing opens.
	if (!source) {
		VYNSceneItem item = GetCurrentSceneItem();
		source = VYNSource(item ? vyn_sceneitem_get_source(item) : nullptr);
	}
	if (source)
		CreatePropertiesWindow(source);
}

int VYNBasic::ContextBarSizeClass(int width)
{
	// Up to 599 gives 0, 600 to 739 gives 1, and 740 or more gives 2.
	return width > 739 ? 2 : width > 599 ? 1 : 0;
}

void VYNBasic::UpdateContextBarVisibility()
{
	const int sizeClass = ContextBarSizeClass(ui->centralwidget->width());
	// Going from 650 to 700 stays in class 1 and costs nothing; going from 739 to 740 refreshes
	// the bar.
	if (sizeClass == contextBarSizeClass)
		return;
	contextBarSizeClass = sizeClass;
	UpdateContextBarDeferred(false);
}
