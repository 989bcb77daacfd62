#include "main-window/vyn-basic.hpp"

#include "main-window/scene-backup.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "ui_VYNBasic.h"

#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QListWidgetItem>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <memory>

// Adding, duplicating and removing scenes, each as one undo step.

namespace {

constexpr unsigned int MaxSceneNameLength = 170;

bool SourceNameTaken(const std::string &name)
{
	VYNSource existing = Adopt(vyn_get_source_by_name(name.c_str()));
	return bool(existing);
}

// Undo of an added or duplicated scene, and redo of a removed one.
void RemoveSourceNamed(const std::string &name)
{
	VYNSource source = Adopt(vyn_get_source_by_name(name.c_str()));
	if (source)
		vyn_source_remove(source);
}

// What the undo of an added or duplicated scene took away. Redo brings back that very scene, so
// later steps that find it by its UUID (renames) still find it.
using TakenScene = std::shared_ptr<VYNData>;

void TakeSceneAway(const TakenScene &taken, const std::string &name)
{
	VYNSource source = Adopt(vyn_get_source_by_name(name.c_str()));
	*taken = vyn_scene_from_source(source) ? VYNData(Adopt(vyn_save_source(source))) : VYNData();
	if (source)
		vyn_source_remove(source);
}

// The scene the undo took away, when nothing has taken its name since; else null.
VYNScene BringSceneBack(const TakenScene &taken)
{
	if (!*taken || SourceNameTaken(vyn_data_get_string(*taken, "name")))
		return VYNScene();
	VYNSource source = Adopt(vyn_load_source(*taken));
	vyn_source_load2(source);
	*taken = VYNData();
	return VYNScene(vyn_scene_from_source(source));
}

// Drops the items whose sources were removed from every scene.
void PruneScenes()
{
	vyn_enum_scenes(
	    [](void *, vyn_source_t *source) {
		    if (std::strcmp(vyn_source_get_id(source), "scene") == 0)
			    vyn_scene_prune_sources(vyn_scene_from_source(source));
		    return true;
	    },
	    nullptr);
}

void RemoveSceneNamed(const std::string &name)
{
	RemoveSourceNamed(name);
	PruneScenes();
}

vyn_scene_t *SceneOrGroup(vyn_source_t *source)
{
	vyn_scene_t *scene = vyn_scene_from_source(source);
	return scene ? scene : vyn_group_from_source(source);
}

// The saved forms of every other scene or group that shows the named scene directly.
VYNDataArray ScenesShowing(const char *name)
{
	struct Walk {
		const char *name;
		vyn_data_array_t *found;
	};
	VYNDataArray found = Adopt(vyn_data_array_create());
	Walk walk{name, found.Get()};
	vyn_enum_scenes(
	    [](void *param, vyn_source_t *source) {
		    auto *w = static_cast<Walk *>(param);
		    if (std::strcmp(vyn_source_get_name(source), w->name) == 0)
			    return true;
		    if (vyn_scene_find_source(SceneOrGroup(source), w->name)) {
			    VYNData saved = Adopt(vyn_save_source(source));
			    vyn_data_array_push_back(w->found, saved);
		    }
		    return true;
	    },
	    &walk);
	return found;
}

// Gives a scene or group back the items it had when it was saved.
void RestoreItems(vyn_data_t *saved)
{
	VYNSource holder = Adopt(vyn_get_source_by_name(vyn_data_get_string(saved, "name")));
	vyn_scene_t *scene = SceneOrGroup(holder);
	if (!scene)
		return;
	VYNData settings = Adopt(vyn_data_get_obj(saved, "settings"));
	VYNDataArray items = Adopt(vyn_data_get_array(settings, "items"));

	struct Current {
		std::vector<VYNSceneItem> items;
		// Kept until the saved items are back, so a source shown only here survives.
		std::vector<VYNSource> sources;
	} current;
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *item, void *param) {
		    auto *c = static_cast<Current *>(param);
		    c->items.emplace_back(item);
		    c->sources.emplace_back(vyn_sceneitem_get_source(item));
		    return true;
	    },
	    &current);
	for (const VYNSceneItem &item : current.items)
		vyn_sceneitem_remove(item);
	vyn_sceneitems_add(scene, items);
}

} // namespace

void VYNBasic::on_actionAddScene_triggered()
{
	const QString title = LocaleText("Basic.Main.AddSceneDlg.Title");
	const QString label = LocaleText("Basic.Main.AddSceneDlg.Text");
	for (;;) {
		QString format = LocaleText("Basic.Main.DefaultSceneName.Text");
		// A translation without its number would propose one taken name for ever.
		if (!format.contains("%1"))
			format += " %1";
		int number = 2;
		QString proposal = format.arg(number);
		while (SourceNameTaken(proposal.toStdString()))
			proposal = format.arg(++number);

		std::string name;
		if (!NameDialog::PromptForName(this, title, label, name, proposal, MaxSceneNameLength))
			return;
		if (name.empty()) {
			WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			continue;
		}
		if (SourceNameTaken(name)) {
			WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
			continue;
		}

		auto taken = std::make_shared<VYNData>();
		auto undo = [taken](const std::string &sceneName) { TakeSceneAway(taken, sceneName); };
		auto redo = [this, taken](const std::string &sceneName) {
			VYNScene scene = BringSceneBack(taken);
			if (!scene)
				scene = Adopt(vyn_scene_create(sceneName.c_str()));
			SetCurrentScene(scene.Get(), true);
		};
		undo_s.add_action(LocaleText("Undo.Add").arg(QString::fromStdString(name)), undo, redo, name, name,
				  false);

		VYNScene scene = Adopt(vyn_scene_create(name.c_str()));
		SetCurrentScene(scene.Get(), false);
		return;
	}
}

void VYNBasic::DuplicateSelectedScene()
{
	VYNScene scene = GetCurrentScene();
	if (!scene)
		return;
	const std::string original = vyn_source_get_name(vyn_scene_get_source(scene));
	const QString base = QString::fromStdString(original);
	// Not arg(): a scene name may hold a place marker of its own.
	int number = 2;
	QString proposal = base + " " + QString::number(number);
	while (SourceNameTaken(proposal.toStdString()))
		proposal = base + " " + QString::number(++number);

	const QString title = LocaleText("Basic.Main.AddSceneDlg.Title");
	const QString label = LocaleText("Basic.Main.AddSceneDlg.Text");
	std::string name;
	for (;;) {
		if (!NameDialog::PromptForName(this, title, label, name, proposal, MaxSceneNameLength))
			return;
		if (name.empty())
			WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
		else if (SourceNameTaken(name))
			WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
		else
			break;
	}

	constexpr vyn_scene_duplicate_type mode = VYN_SCENE_DUP_REFS;
	VYNScene copy = Adopt(vyn_scene_duplicate(scene, name.c_str(), mode));
	if (!copy)
		return;
	SetCurrentScene(copy.Get(), true);

	auto taken = std::make_shared<VYNData>();
	auto undo = [taken](const std::string &copyName) { TakeSceneAway(taken, copyName); };
	auto redo = [this, name, taken](const std::string &copiedName) {
		VYNScene again = BringSceneBack(taken);
		if (!again) {
			VYNSource copied = Adopt(vyn_get_source_by_name(copiedName.c_str()));
			vyn_scene_t *copiedScene = vyn_scene_from_source(copied);
			if (!copiedScene)
				return;
			again = Adopt(vyn_scene_duplicate(copiedScene, name.c_str(), mode));
		}
		SetCurrentScene(again.Get(), true);
	};
	undo_s.add_action(LocaleText("Undo.Scene.Duplicate").arg(QString::fromStdString(name)), undo, redo, name,
			  original, false);
}

void VYNBasic::RemoveSelectedScene()
{
	VYNScene scene = GetCurrentScene();
	VYNSource source(vyn_scene_get_source(scene));
	if (!source || !ConfirmRemoveSource(source))
		return;
	const std::string name = vyn_source_get_name(source);

	VYNData backup = BackupScene(scene);
	VYNDataArray inScene = Adopt(vyn_data_get_array(backup, "array"));
	VYNDataArray showing = ScenesShowing(name.c_str());
	VYNData record = Adopt(vyn_data_create());
	vyn_data_set_array(record, "sources_in_deleted_scene", inScene);
	vyn_data_set_array(record, "scene_used_in_other_scenes", showing);
	vyn_data_set_int(record, "index", ui->scenes->currentRow());

	auto undo = [this](const std::string &json) { UndoSceneRemoval(json); };
	undo_s.add_action(LocaleText("Undo.Delete").arg(QString::fromStdString(name)), undo, RemoveSceneNamed,
			  vyn_data_get_json(record), name, false);

	vyn_source_remove(source);
	PruneScenes();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
}

void VYNBasic::on_actionRemoveScene_triggered()
{
	RemoveSelectedScene();
}

void VYNBasic::UndoSceneRemoval(const std::string &json)
{
	VYNData record = Adopt(vyn_data_create_from_json(json.c_str()));
	if (!record)
		return;
	VYNDataArray inScene = Adopt(vyn_data_get_array(record, "sources_in_deleted_scene"));
	VYNDataArray showing = Adopt(vyn_data_get_array(record, "scene_used_in_other_scenes"));
	const int64_t index = vyn_data_get_int(record, "index");

	// Sources that still exist are left as they are; the others come back from their saved forms.
	std::vector<VYNSource> created;
	std::string sceneName;
	for (size_t i = 0; i < vyn_data_array_count(inScene); i++) {
		VYNData saved = Adopt(vyn_data_array_item(inScene, i));
		sceneName = vyn_data_get_string(saved, "name");
		if (SourceNameTaken(sceneName))
			continue;
		VYNSource source = Adopt(vyn_load_source(saved));
		if (source)
			created.push_back(std::move(source));
	}
	for (const VYNSource &source : created)
		vyn_source_load2(source);

	for (size_t i = 0; i < vyn_data_array_count(showing); i++) {
		VYNData saved = Adopt(vyn_data_array_item(showing, i));
		RestoreItems(saved);
	}

	// The scene saved last is the removed one, whether it was made again here or a scene of that
	// name appeared meanwhile. A source of another kind under that name leaves the list alone.
	VYNSource named = Adopt(vyn_get_source_by_name(sceneName.c_str()));
	vyn_scene_t *restored = vyn_scene_from_source(named);
	if (!restored)
		return;
	SetCurrentScene(named, true);

	int row = -1;
	for (int i = 0; i < ui->scenes->count() && row < 0; i++)
		if (ui->scenes->item(i)->data(Qt::UserRole).value<VYNScene>() == restored)
			row = i;
	if (row < 0)
		return;
	{
		QSignalBlocker block(ui->scenes);
		QListWidgetItem *item = ui->scenes->takeItem(row);
		const int target = int(std::clamp<int64_t>(index, 0, ui->scenes->count()));
		ui->scenes->insertItem(target, item);
		ui->scenes->setCurrentRow(target);
		currentScene.store(restored, std::memory_order_release);
	}
	SaveProject();
}
