/*
 * Undo and redo of a scene step are the same operation on different JSON: RestoreSceneBackup
 * parses a snapshot and applies each saved entry to the source of that name. It works in passes,
 * first finding or loading and updating the sources, then finishing their load, then rebuilding
 * the source tree. References to old and new sources are held until the end.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <util/base.h>
#include <vyn.h>

#include <QMessageBox>
#include <QPushButton>

// Scene snapshot steps: the restore behind their undo and redo, and the removal question.

namespace {

// Returning true keeps the enumeration going, so the items after this one are collected too.
bool KeepItemSource(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
{
	static_cast<std::vector<VYNSource> *>(param)->emplace_back(vyn_sceneitem_get_source(item));
	return true;
}

} // namespace

void VYNBasic::CreateSceneUndoRedoAction(const QString &actionName, VYNData undoData, VYNData redoData)
{
	const char *undoJson = vyn_data_get_last_json(undoData);
	const char *redoJson = vyn_data_get_last_json(redoData);
	auto restore = [this](const std::string &json) { RestoreSceneBackup(json); };
	// A missing JSON text becomes an empty string, since a null pointer must not be turned into a
	// std::string.
	undo_s.add_action(actionName, restore, restore, undoJson ? undoJson : "", redoJson ? redoJson : "", false);
}

void VYNBasic::RestoreSceneBackup(const std::string &json)
{
	VYNData data = Adopt(vyn_data_create_from_json(json.c_str()));
	if (!data) {
		blog(LOG_WARNING, "Scene snapshot could not be read; nothing was restored");
		return;
	}
	VYNDataArray array = Adopt(vyn_data_get_array(data, "array"));
	const size_t count = vyn_data_array_count(array);

	std::vector<VYNSource> restored;
	restored.reserve(count);
	// The sources of the items that the updates replace stay alive until the restore is done.
	std::vector<VYNSource> replaced;

	for (size_t i = 0; i < count; i++) {
		VYNData saved = Adopt(vyn_data_array_item(array, i));
		// A source that still exists is reused; one that was deleted is created again from its
		// saved data.
		VYNSource source = Adopt(vyn_get_source_by_name(vyn_data_get_string(saved, "name")));
		if (!source)
			source = Adopt(vyn_load_source(saved));
		if (!source)
			continue;
		restored.push_back(source);

		vyn_scene_t *scene = vyn_scene_from_source(source);
		if (!scene)
			scene = vyn_group_from_source(source);
		if (!scene)
			continue;
		vyn_scene_enum_items(scene, KeepItemSource, &replaced);
		VYNData settings = Adopt(vyn_data_get_obj(saved, "settings"));
		vyn_source_update(source, settings);
	}

	// Runs as a second pass, when the sources of all entries have been looked up or created.
	for (const VYNSource &source : restored)
		vyn_source_load2(source);

	ui->sources->GetStm()->Reload();

	// References are dropped from the back, replaced sources before restored ones, and only after
	// the tree has been reloaded.
	while (!replaced.empty())
		replaced.pop_back();
	while (!restored.empty())
		restored.pop_back();
}

// Returns true only if Yes was clicked; Yes is also the default button. The last scene is refused
// without a question, while a group, which also has the scene type, may still go.
bool VYNBasic::ConfirmRemoveSource(vyn_source_t *source)
{
	if (!source)
		return false;
	if (vyn_source_get_type(source) == VYN_SOURCE_TYPE_SCENE && !vyn_source_is_group(source) &&
	    ui->scenes->count() == 1) {
		InformationBox(this, LocaleText("FinalScene.Title"), LocaleText("FinalScene.Text"));
		return false;
	}

	QMessageBox box(this);
	box.setIcon(QMessageBox::Question);
	box.setWindowTitle(LocaleText("ConfirmRemove.Title"));
	box.setText(LocaleText("ConfirmRemove.Text").arg(QString::fromUtf8(vyn_source_get_name(source))));
	QPushButton *yes = box.addButton(LocaleText("Yes"), QMessageBox::YesRole);
	box.addButton(LocaleText("No"), QMessageBox::NoRole);
	box.setDefaultButton(yes);
	box.exec();
	return box.clickedButton() == yes;
}
