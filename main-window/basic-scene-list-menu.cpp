/*
 * Builds a new popup for each right-click in the scene list and carries out its reorder, filter
 * and layout entries. The item under the cursor only decides whether scene entries are offered;
 * the handlers here then work on the current scene. The move handlers all go through
 * ChangeSceneIndex, giving it a target and the one row from which the move is refused. Copied
 * filters are held as a weak reference, which pasting has to resolve again.
 */
#include "main-window/vyn-basic.hpp"

#include "preview/vyn-projector.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <util/config-file.h>
#include <vyn.h>

#include <QCursor>
#include <QListWidgetItem>
#include <QMenu>

// The scene list's context menu, moving entries, the list/grid switch and scene filters.

void VYNBasic::on_scenes_customContextMenuRequested(const QPoint &pos)
{
	QListWidgetItem *item = ui->scenes->itemAt(pos);

	QMenu popup(this);
	popup.addAction(LocaleText("Add"), this, &VYNBasic::on_actionAddScene_triggered);

	if (item) {
		VYNSource sceneSource = GetCurrentSceneSource();
		popup.addSeparator();
		popup.addAction(LocaleText("Duplicate"), this, &VYNBasic::DuplicateSelectedScene);
		QAction *copyFilters = popup.addAction(LocaleText("Copy.Filters"), this, &VYNBasic::SceneCopyFilters);
		copyFilters->setEnabled(sceneSource && vyn_source_filter_count(sceneSource) > 0);
		QAction *pasteFilters =
		    popup.addAction(LocaleText("Paste.Filters"), this, &VYNBasic::ScenePasteFilters);
		// The weak reference can outlast the scene it was taken from, so the entry is greyed out
		// once that scene is gone.
		pasteFilters->setEnabled(copiedFiltersSource && !vyn_weak_source_expired(copiedFiltersSource));
		popup.addSeparator();
		popup.addAction(renameSceneAction);
		popup.addAction(ui->actionRemoveScene);
		popup.addSeparator();

		QMenu *order = popup.addMenu(LocaleText("Basic.MainMenu.Edit.Order"));
		order->addAction(LocaleText("Basic.MainMenu.Edit.Order.MoveUp"), this,
				 &VYNBasic::on_actionSceneUp_triggered);
		order->addAction(LocaleText("Basic.MainMenu.Edit.Order.MoveDown"), this,
				 &VYNBasic::on_actionSceneDown_triggered);
		order->addSeparator();
		order->addAction(LocaleText("Basic.MainMenu.Edit.Order.MoveToTop"), this, &VYNBasic::MoveSceneToTop);
		order->addAction(LocaleText("Basic.MainMenu.Edit.Order.MoveToBottom"), this,
				 &VYNBasic::MoveSceneToBottom);
		popup.addSeparator();

		// The new submenu is a child of the popup, which lives on the stack, so it is destroyed
		// when this method returns.
		delete sceneProjectorMenu.data();
		sceneProjectorMenu = new QMenu(LocaleText("SceneProjector"), &popup);
		AddProjectorMenuMonitors(sceneProjectorMenu, this, SLOT(OpenSceneProjector()));
		popup.addMenu(sceneProjectorMenu);
		popup.addAction(LocaleText("SceneWindow"), this, &VYNBasic::OpenSceneWindow);
		popup.addAction(LocaleText("Screenshot.Scene"), this, &VYNBasic::ScreenshotScene);
		popup.addSeparator();
		popup.addAction(LocaleText("Filters"), this, &VYNBasic::OpenSceneFilters);
		popup.addSeparator();

		delete perSceneTransitionMenu.data();
		perSceneTransitionMenu = CreatePerSceneTransitionMenu();
		// The flags are passed again because setParent with a parent alone clears the window type,
		// and the menu would no longer open as a popup.
		perSceneTransitionMenu->setParent(&popup, perSceneTransitionMenu->windowFlags());
		popup.addMenu(perSceneTransitionMenu);

		QAction *multiview = popup.addAction(LocaleText("ShowInMultiview"));
		multiview->setCheckable(true);
		VYNData settings = Adopt(sceneSource ? vyn_source_get_private_settings(sceneSource) : nullptr);
		if (settings) {
			// A default is not a stored value: a scene without the setting shows as checked, and
			// the first click reads true and stores false.
			vyn_data_set_default_bool(settings, "show_in_multiview", true);
			multiview->setChecked(vyn_data_get_bool(settings, "show_in_multiview"));
		}
		// The lambda holds its own reference to the settings and flips the stored value, not the
		// state of the action.
		connect(multiview, &QAction::triggered, this, [settings]() {
			if (!settings)
				return;
			const bool shown = vyn_data_get_bool(settings, "show_in_multiview");
			vyn_data_set_bool(settings, "show_in_multiview", !shown);
			VYNProjector::UpdateMultiviewProjectors();
		});
	}

	popup.addSeparator();
	popup.addAction(LocaleText(ui->scenes->GetGridMode() ? "Basic.Main.ListMode" : "Basic.Main.GridMode"), this,
			&VYNBasic::GridActionClicked);

	// Blocks until the menu closes, which keeps the popup and its submenus alive while an entry is
	// chosen.
	popup.exec(QCursor::pos());
}

void VYNBasic::on_scenes_itemDoubleClicked(QListWidgetItem *item)
{
	if (!item || !IsPreviewProgramMode())
		return;
	if (config_get_bool(WindowGlobalConfig(), "BasicWindow", "TransitionOnDoubleClick"))
		TransitionClicked();
}

// Moves the current scene by offset rows if relative, otherwise to row offset. Nothing happens
// without a current row or when it equals refused, which is how callers keep the target inside the
// list.
void VYNBasic::ChangeSceneIndex(bool relative, int offset, int refused)
{
	const int row = ui->scenes->currentRow();
	if (row == -1 || row == refused)
		return;

	// Taking the item out changes the current row for a moment; with signals blocked no handler
	// sees that state.
	ui->scenes->blockSignals(true);
	QListWidgetItem *item = ui->scenes->takeItem(row);
	// The target counts rows after the removal: moving row 1 of 4 down leaves three items and
	// inserts at 2, just behind the former row 2.
	const int target = relative ? row + offset : offset;
	ui->scenes->insertItem(target, item);
	ui->scenes->setCurrentRow(target);
	item->setSelected(true);
	// No selection handler ran while signals were blocked, so currentScene is set by hand.
	currentScene.store(item->data(Qt::UserRole).value<VYNScene>().Get(), std::memory_order_release);
	ui->scenes->blockSignals(false);
	VYNProjector::UpdateMultiviewProjectors();
}

void VYNBasic::on_actionSceneUp_triggered()
{
	ChangeSceneIndex(true, -1, 0);
}

void VYNBasic::on_actionSceneDown_triggered()
{
	ChangeSceneIndex(true, 1, ui->scenes->count() - 1);
}

void VYNBasic::MoveSceneToTop()
{
	ChangeSceneIndex(false, 0, 0);
}

void VYNBasic::MoveSceneToBottom()
{
	// The count is read before the item is taken out: with 4 scenes the target is 3, the end of
	// the remaining three.
	ChangeSceneIndex(false, ui->scenes->count() - 1, ui->scenes->count() - 1);
}

void VYNBasic::SceneCopyFilters()
{
	copiedFiltersSource = GetWeakRef(GetCurrentSceneSource());
	ui->actionPasteFilters->setEnabled(true);
}

void VYNBasic::ScenePasteFilters()
{
	VYNSource copied = GetStrongRef(copiedFiltersSource);
	VYNSource scene = GetCurrentSceneSource();
	if (!copied || !scene || copied == scene)
		return;
	vyn_source_copy_filters(scene, copied);
}

void VYNBasic::OpenSceneFilters()
{
	if (VYNSource scene = GetCurrentSceneSource())
		OpenFilters(scene);
}

void VYNBasic::on_actionSceneFilters_triggered()
{
	OpenSceneFilters();
}

void VYNBasic::GridActionClicked()
{
	const bool grid = !ui->scenes->GetGridMode();
	// Checking the action below emits no triggered signal, so the two mode slots do not run from
	// here.
	ui->scenes->SetGridMode(grid);
	(grid ? ui->actionSceneGridMode : ui->actionSceneListMode)->setChecked(true);
	config_set_bool(WindowGlobalConfig(), "BasicWindow", "gridMode", grid);
}

void VYNBasic::on_actionSceneListMode_triggered()
{
	ui->scenes->SetGridMode(false);
}

void VYNBasic::on_actionSceneGridMode_triggered()
{
	ui->scenes->SetGridMode(true);
}
