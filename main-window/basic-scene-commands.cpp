/*
 * Keeps the scene list in step with the engine's scenes and carries renames both ways. AddScene
 * gives a scene its row, its hotkey and its signal connections; the row owns the connections, and
 * RemoveScene deletes the row. Engine signals reach the window as method calls by name, with
 * references that hold their objects until the call runs. An edit of a row ends in
 * SceneNameEdited, which records an undo step and renames the source, while RenameSources brings
 * the places that go by the old name up to date.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "outputs/basic-output-handler.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "widgets/signal-container.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/vol-control.hpp"

#include <util/base.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QLineEdit>
#include <QListWidgetItem>

// Scene list: entries follow the engine's scenes, in-place renames, and the undo/redo entry points.

namespace {

// SceneRole holds the scene reference by which a row is identified; SignalsRole holds its signal
// connections.
constexpr int SceneRole = Qt::UserRole;
constexpr int SignalsRole = Qt::UserRole + 1;

// A null item gives an empty reference, so callers can pass the current item even when the list
// has none.
VYNScene SceneOfItem(const QListWidgetItem *item)
{
	return item ? item->data(SceneRole).value<VYNScene>() : VYNScene();
}

void SceneItemAdded(void *data, calldata_t *params)
{
	auto *item = static_cast<vyn_sceneitem_t *>(calldata_get_data(params, "item"));
	// invokeMethod calls directly on the window's own thread and queues from another one; the
	// VYNSceneItem argument keeps the item alive in between. The method is found by its name at
	// run time, so renaming AddSceneItem without this string still compiles but the call fails.
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "AddSceneItem",
				  Q_ARG(VYNSceneItem, VYNSceneItem(item)));
}

void SceneReordered(void *data, calldata_t *params)
{
	auto *scene = static_cast<vyn_scene_t *>(calldata_get_data(params, "scene"));
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "ReorderSources", Q_ARG(VYNScene, VYNScene(scene)));
}

void SceneRefreshed(void *data, calldata_t *params)
{
	auto *scene = static_cast<vyn_scene_t *>(calldata_get_data(params, "scene"));
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "RefreshSources", Q_ARG(VYNScene, VYNScene(scene)));
}

// Here the data pointer is the scene's source, as registered in AddScene, and not the window as in
// the signal callbacks above. That is why the window comes from VYNBasic::Get(). A hotkey reports
// press and release, and only the press switches the scene.
void SelectSceneHotkey(void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed)
{
	VYNBasic *main = VYNBasic::Get();
	if (!pressed || !main)
		return;
	VYNSource source(static_cast<vyn_source_t *>(data));
	if (!source)
		return;
	QMetaObject::invokeMethod(main, "SetCurrentScene", Q_ARG(VYNSource, source), Q_ARG(bool, false));
}

// The lookup is not limited to scenes, so a scene cannot take the name of another kind of source
// either.
bool SourceNameTaken(const QString &name)
{
	VYNSource existing = Adopt(vyn_get_source_by_name(name.toUtf8().constData()));
	return bool(existing);
}

} // namespace

void VYNBasic::AddScene(VYNSource source)
{
	vyn_scene_t *scene = vyn_scene_from_source(source);
	if (!scene)
		return;
	const char *name = vyn_source_get_name(source);

	auto *item = new QListWidgetItem(QString::fromUtf8(name));
	// The scene is stored before the row is inserted, so code that runs during the insertion can
	// already read it.
	item->setData(SceneRole, QVariant::fromValue(VYNScene(scene)));
	// The new row goes right below the current one. With no current row, currentRow() is -1 and
	// the scene lands in row 0.
	ui->scenes->insertItem(ui->scenes->currentRow() + 1, item);

	vyn_hotkey_register_source(source, "VYNBasic.SelectScene",
				   LocaleText("Basic.Hotkeys.SelectScene").toUtf8().constData(), SelectSceneHotkey,
				   static_cast<vyn_source_t *>(source));

	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	// The connections are held through shared pointers because QVariant stores a copy of the
	// container. The row's copy is the one that outlasts this method, so deleting the row lets the
	// connections go.
	SignalContainer<VYNScene> container;
	container.ref = VYNScene(scene);
	container.handlers.push_back(std::make_shared<VYNSignal>(handler, "item_add", SceneItemAdded, this));
	container.handlers.push_back(std::make_shared<VYNSignal>(handler, "reorder", SceneReordered, this));
	container.handlers.push_back(std::make_shared<VYNSignal>(handler, "refresh", SceneRefreshed, this));
	item->setData(SignalsRole, QVariant::fromValue(container));

	// Items that were in the scene before the connection above raised no signal here, as in a
	// duplicated scene, so they are reported by hand. Returning true keeps the walk going.
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *sceneItem, void *data) {
		    static_cast<VYNBasic *>(data)->AddSceneItem(VYNSceneItem(sceneItem));
		    return true;
	    },
	    this);

	SaveProject();
	// While the hold is raised, as it is during ClearSceneData, the log line and the multiview
	// refresh are skipped; the list event is sent all the same.
	if (saveHoldCount == 0) {
		blog(LOG_INFO, "User added scene '%s'", name);
		VYNProjector::UpdateMultiviewProjectors();
	}
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
}

void VYNBasic::RemoveScene(VYNSource source)
{
	vyn_scene_t *scene = vyn_scene_from_source(source);
	for (int row = 0; row < ui->scenes->count(); row++) {
		QListWidgetItem *item = ui->scenes->item(row);
		if (SceneOfItem(item) != scene)
			continue;
		// The source tree is emptied only when the row being removed is the current one; removing
		// another row leaves it as it is.
		if (item == ui->scenes->currentItem())
			ui->sources->GetStm()->Clear();
		// Deleting a QListWidgetItem also takes it out of its list. The rows below move up, so the
		// loop must end here.
		delete item;
		break;
	}

	SaveProject();
	if (saveHoldCount == 0) {
		blog(LOG_INFO, "User Removed scene '%s'", vyn_source_get_name(source));
		VYNProjector::UpdateMultiviewProjectors();
	}
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
}

void VYNBasic::on_scenes_currentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
	VYNScene scene = SceneOfItem(current);
	// Stored before the calls below, so that whatever they trigger already finds the new scene. A
	// list without a current row stores null.
	currentScene.store(scene.Get(), std::memory_order_release);
	SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), false);
	if (virtualCamAvailable && vcamConfig.type == PreviewOutput && outputHandler)
		outputHandler->UpdateVirtualCamSource();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED);
	UpdateContextBar(false);
}

void VYNBasic::EditSceneName()
{
	QListWidgetItem *item = ui->scenes->currentItem();
	if (!item)
		return;
	// The action stays off the dock during the edit; the end of SceneNameEdited puts it back.
	ui->scenesDock->removeAction(renameSceneAction);
	const Qt::ItemFlags flags = item->flags();
	// editItem opens an editor only for an editable item. The old flags return at once, which
	// leaves the open editor alone.
	item->setFlags(flags | Qt::ItemIsEditable);
	ui->scenes->editItem(item);
	item->setFlags(flags);
}

void VYNBasic::SceneNameEdited(QWidget *editor)
{
	VYNScene scene = GetCurrentScene();
	if (!scene)
		return;

	auto *lineEdit = qobject_cast<QLineEdit *>(editor);
	const QString text = lineEdit ? lineEdit->text().trimmed() : QString();
	vyn_source_t *source = vyn_scene_get_source(scene);
	const QString prevName = QString::fromUtf8(vyn_source_get_name(source));
	QListWidgetItem *item = ui->scenes->currentItem();

	// The unchanged name is sorted out first, because the scene's own name would count as taken
	// below.
	if (text != prevName) {
		if (!text.isEmpty() && !SourceNameTaken(text)) {
			// The undo step finds the scene by UUID, since its name is the very thing that
			// changes. After renaming "A" to "B", undo sets "A" and redo sets "B" on the same
			// source.
			const std::string uuid = vyn_source_get_uuid(source);
			auto rename = [](const std::string &id, const QString &name) {
				VYNSource target = Adopt(vyn_get_source_by_uuid(id.c_str()));
				if (target)
					vyn_source_set_name(target, name.toUtf8().constData());
			};
			undo_s.add_action(
			    LocaleText("Undo.Rename").arg(text),
			    [rename, prevName](const std::string &id) { rename(id, prevName); },
			    [rename, text](const std::string &id) { rename(id, text); }, uuid, uuid, false);
			if (item)
				item->setText(text);
			vyn_source_set_name(source, text.toUtf8().constData());
		} else {
			// The row may already show the rejected text, so the old name is written back before
			// the warning.
			if (item)
				item->setText(prevName);
			if (text.isEmpty())
				WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			else
				WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
		}
	}

	ui->scenesDock->addAction(renameSceneAction);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
}

void VYNBasic::RenameSources(VYNSource source, QString newName, QString prevName)
{
	for (int row = 0; row < ui->scenes->count(); row++) {
		QListWidgetItem *item = ui->scenes->item(row);
		// Rows are matched by their old text. A row that SceneNameEdited has already rewritten no
		// longer matches and stays as it is.
		if (item->text() == prevName)
			item->setText(newName);
	}
	for (VolControl *strip : mixerStrips)
		if (strip->GetName() == prevName)
			strip->SetName(newName);

	// The virtual camera keeps pointing at what it showed.
	const std::string prev = prevName.toStdString();
	// The camera settings store names, not references, so a stored name must follow the rename.
	// Only the field that the current type uses is compared.
	if (vcamConfig.type == SourceOutput && vcamConfig.source == prev)
		vcamConfig.source = newName.toStdString();
	else if (vcamConfig.type == SceneOutput && vcamConfig.scene == prev)
		vcamConfig.scene = newName.toStdString();

	for (VYNProjector *projector : projectors)
		if (projector && projector->GetSource() == source)
			projector->RenameProjector(prevName, newName);

	SaveProject();
	if (vyn_scene_from_source(source))
		VYNProjector::UpdateMultiviewProjectors();
	UpdateContextBar(false);
	UpdatePreviewProgramLabels();
}

void VYNBasic::UpdateContextBarDeferred(bool force)
{
	// The queued connection delays the update until control is back in the event loop, even when
	// called on the window's own thread.
	QMetaObject::invokeMethod(this, "UpdateContextBar", Qt::QueuedConnection, Q_ARG(bool, force));
}

void VYNBasic::on_actionMainUndo_triggered()
{
	// For a step from SceneNameEdited this leads to its first function, which sets the previous
	// name.
	undo_s.undo();
}

void VYNBasic::on_actionMainRedo_triggered()
{
	undo_s.redo();
}
