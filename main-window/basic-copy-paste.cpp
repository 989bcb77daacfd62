#include "main-window/vyn-basic.hpp"

#include "main-window/scene-backup.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/vyn-basic-source-select.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <util/base.h>
#include <vyn.h>

// The source clipboard and the filter clipboard of the Edit menu, with their undo steps.

void VYNBasic::on_actionCopySource_triggered()
{
	copiedSources.clear();
	SourceTreeModel *stm = ui->sources->GetStm();
	for (const QModelIndex &index : ui->sources->selectionModel()->selectedIndexes()) {
		VYNSceneItem item = stm->Get(index.row());
		if (!item)
			continue;
		SourceCopyInfo info;
		info.weak_source = GetWeakRef(vyn_sceneitem_get_source(item));
		info.visible = vyn_sceneitem_visible(item);
		vyn_sceneitem_get_crop(item, &info.crop);
		vyn_sceneitem_get_info(item, &info.transform);
		info.blend_method = vyn_sceneitem_get_blending_method(item);
		info.blend_mode = vyn_sceneitem_get_blending_mode(item);
		copiedSources.push_back(std::move(info));
	}
	UpdateEditMenu();
}

void VYNBasic::PasteSources(bool duplicate)
{
	VYNSource sceneSource = GetCurrentSceneSource();
	VYNScene scene = GetCurrentScene();
	if (!scene)
		return;
	VYNData before = BackupScene(scene);

	// The items added while pasting belong to this one step.
	undo_s.push_disabled();
	// Last first, so the first copied item ends up on top as it was.
	for (auto it = copiedSources.rbegin(); it != copiedSources.rend(); ++it) {
		if (!duplicate) {
			VYNSource source = GetStrongRef(it->weak_source);
			if (!source)
				continue;
			// A group the scene already holds is not shown twice.
			if (vyn_scene_get_group(scene, vyn_source_get_name(source)))
				continue;
		}
		PasteCopiedSource(*it, duplicate);
	}
	undo_s.pop_disabled();

	const QString name = QString::fromUtf8(vyn_source_get_name(sceneSource));
	VYNData after = BackupScene(scene);
	CreateSceneUndoRedoAction(LocaleText(duplicate ? "Undo.PasteSource" : "Undo.PasteSourceRef").arg(name), before,
				  after);
}

void VYNBasic::on_actionPasteRef_triggered()
{
	PasteSources(false);
}

void VYNBasic::on_actionPasteDup_triggered()
{
	PasteSources(true);
}

void VYNBasic::on_actionCopyFilters_triggered()
{
	VYNSceneItem item = GetCurrentSceneItem();
	if (!item)
		return;
	copiedFiltersSource = GetWeakRef(vyn_sceneitem_get_source(item));
	ui->actionPasteFilters->setEnabled(true);
}

void VYNBasic::on_actionPasteFilters_triggered()
{
	VYNSource source = GetStrongRef(copiedFiltersSource);
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *target = item ? vyn_sceneitem_get_source(item) : nullptr;
	// Nothing to copy from or onto: no step either.
	if (!source || !target || source == target)
		return;

	VYNDataArray undoFilters = Adopt(vyn_source_backup_filters(target));
	vyn_source_copy_filters(target, source);
	VYNDataArray redoFilters = Adopt(vyn_source_backup_filters(target));

	const QString name =
	    LocaleText("Undo.Filters.Paste.Multiple")
		.arg(QString::fromUtf8(vyn_source_get_name(source)), QString::fromUtf8(vyn_source_get_name(target)));
	CreateFilterPasteUndoRedoAction(name, target, undoFilters.Get(), redoFilters.Get());
}

void VYNBasic::CreateFilterPasteUndoRedoAction(const QString &name, vyn_source_t *target, vyn_data_array_t *undoFilters,
					       vyn_data_array_t *redoFilters)
{
	const char *uuid = vyn_source_get_uuid(target);
	auto record = [uuid](vyn_data_array_t *filters) {
		VYNData data = Adopt(vyn_data_create());
		vyn_data_set_array(data, "array", filters);
		vyn_data_set_string(data, "uuid", uuid ? uuid : "");
		const char *json = vyn_data_get_json(data);
		return std::string(json ? json : "");
	};
	auto restore = [this](const std::string &text) { RestoreFilters(text); };
	undo_s.add_action(name, restore, restore, record(undoFilters), record(redoFilters), false);
}

void VYNBasic::RestoreFilters(const std::string &text)
{
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	if (!data) {
		blog(LOG_WARNING, "Filter record could not be read; nothing was restored");
		return;
	}
	VYNDataArray array = Adopt(vyn_data_get_array(data, "array"));
	// A source that had no filters comes back with none.
	if (!array)
		array = Adopt(vyn_data_array_create());
	VYNSource source = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "uuid")));
	// A source that is gone has no filters to put back.
	if (!source)
		return;
	vyn_source_restore_filters(source, array.Get());
}
