/*
 * Makes edits of a source's settings undoable. SaveOldSettings must run before the edit;
 * SetUndoProperties then compares that snapshot with the settings after it and adds an undo action
 * holding both as JSON text. The action finds source and scene again by their UUIDs, so it keeps
 * neither alive and does nothing to one that is gone.
 */
#include "source-dialogs/source-toolbar.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"

#include <util/base.h>
#include <vyn.h>

#include <string>

namespace {

std::string DataJson(vyn_data_t *data)
{
	const char *json = vyn_data_get_json(data);
	return json ? json : "";
}

// Undo and redo alike put the whole stored settings back on the source.
void ApplyStoredSettings(const std::string &sceneUuid, const std::string &text)
{
	VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
	VYNSource source = Adopt(vyn_get_source_by_uuid(vyn_data_get_string(data, "undo_suuid")));
	if (source)
		vyn_source_reset_settings(source, data);

	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return;
	VYNSource scene = Adopt(vyn_get_source_by_uuid(sceneUuid.c_str()));
	if (scene)
		main->SetCurrentScene(scene, true);
	main->UpdateContextBar(false);
}

} // namespace

// The properties are fetched once and belong to the toolbar until its destructor frees them, while
// the source is held only weakly.
SourceToolbar::SourceToolbar(QWidget *parent, VYNSource source)
    : QWidget(parent), weakSource(GetWeakRef(source)), props(vyn_source_properties(source))
{
}

SourceToolbar::~SourceToolbar()
{
	vyn_properties_destroy(props);
}

void SourceToolbar::SaveOldSettings(vyn_source_t *source)
{
	oldData = Adopt(vyn_data_create());
	VYNData current = Adopt(vyn_source_get_settings(source));
	vyn_data_apply(oldData, current);
	// ApplyStoredSettings reads this key to find the source, so both snapshots must carry it.
	vyn_data_set_string(oldData, "undo_suuid", vyn_source_get_uuid(source));
}

void SourceToolbar::SetUndoProperties(vyn_source_t *source, bool repeatable)
{
	if (!oldData) {
		blog(LOG_ERROR, "%s: somehow oldData was null.", "SetUndoProperties");
		return;
	}

	VYNBasic *main = VYNBasic::Get();
	VYNSource scene = main ? main->GetCurrentSceneSource() : VYNSource();
	if (!scene)
		return;
	const std::string sceneUuid = vyn_source_get_uuid(scene);

	VYNData newData = Adopt(vyn_data_create());
	VYNData current = Adopt(vyn_source_get_settings(source));
	vyn_data_apply(newData, current);
	vyn_data_set_string(newData, "undo_suuid", vyn_source_get_uuid(source));

	const std::string undoData = DataJson(oldData);
	const std::string redoData = DataJson(newData);
	// Equal texts mean that the edit changed nothing, and no empty undo step is added.
	if (undoData != redoData) {
		auto apply = [sceneUuid](const std::string &text) { ApplyStoredSettings(sceneUuid, text); };
		main->UndoStack().add_action(
		    LocaleText("Undo.Properties").arg(QString::fromUtf8(vyn_source_get_name(source))), apply, apply,
		    undoData, redoData, repeatable);
	}
	// The snapshot is used up; the next edit needs a new SaveOldSettings first.
	oldData = nullptr;
}
