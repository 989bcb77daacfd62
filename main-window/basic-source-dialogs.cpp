/*
 * Opens the filters, interaction and properties dialogs, each replacing an earlier one of its kind
 * only if that one agrees to close. Each new dialog is kept in a member, shown, and set to delete
 * itself on closing. Adding a source runs the selection dialog first and then goes on to the
 * properties of what it created.
 */
#include "main-window/vyn-basic.hpp"

#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-basic-interaction.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "source-dialogs/vyn-basic-source-select.hpp"
#include "source-dialogs/vyn-basic-transform.hpp"

#include <vyn.h>

#include <string>

// The openers of the source dialogs: at most one filters, one properties and one interaction
// dialog at a time.

namespace {

VYNSource SourceOf(const VYNSceneItem &item)
{
	return VYNSource(item ? vyn_sceneitem_get_source(item) : nullptr);
}

} // namespace

void VYNBasic::OpenFilters(VYNSource source)
{
	if (!source)
		source = SourceOf(GetCurrentSceneItem());
	if (!source)
		return;
	// close() returns false when the dialog refuses; the old one then stays and no new one is
	// made.
	if (filtersDialog && !filtersDialog->close())
		return;
	auto *dialog = new VYNBasicFilters(this, source);
	filtersDialog = dialog;
	dialog->ShowWindow();
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
}

void VYNBasic::OpenInteraction(VYNSource source)
{
	if (!source)
		source = SourceOf(GetCurrentSceneItem());
	if (!source)
		return;
	if (interactionDialog && !interactionDialog->close())
		return;
	auto *dialog = new VYNBasicInteraction(this, source);
	interactionDialog = dialog;
	dialog->ShowWindow();
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
}

void VYNBasic::CreatePropertiesWindow(vyn_source_t *source)
{
	if (!source)
		return;
	if (propertiesDialog && !propertiesDialog->close())
		return;
	auto *dialog = new VYNBasicProperties(this, source);
	propertiesDialog = dialog;
	dialog->ShowWindow();
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
}

// Looks for the source by name in the scenes, nested content included, and closes its properties
// when no scene has it.
void VYNBasic::ClosePropertiesOfUnusedSource(vyn_source_t *source)
{
	if (!source || !propertiesDialog || propertiesDialog->Source() != source)
		return;

	struct Search {
		const char *name;
		bool found;
	} search{vyn_source_get_name(source), false};
	vyn_enum_scenes(
	    [](void *param, vyn_source_t *sceneSource) {
		    auto *s = static_cast<Search *>(param);
		    vyn_scene_t *scene = vyn_scene_from_source(sceneSource);
		    // Each scene overwrites the result, so the walk must stop at the first hit; otherwise
		    // a later scene without the source would reset it to false.
		    s->found = scene && vyn_scene_find_source_recursive(scene, s->name);
		    return !s->found;
	    },
	    &search);
	if (!search.found)
		propertiesDialog->close();
}

void VYNBasic::on_actionSourceProperties_triggered()
{
	VYNSceneItem item = GetCurrentSceneItem();
	vyn_source_t *source = item ? vyn_sceneitem_get_source(item) : nullptr;
	if (source)
		CreatePropertiesWindow(source);
}

void VYNBasic::AddSourceOfType(const char *id)
{
	if (!id || !*id)
		return;
	VYNBasicSourceSelect dialog(this, id, undo_s);
	dialog.exec();
	VYNSource created = dialog.createdSource;
	// A cancelled selection leaves no source, and groups or sources without settings have no
	// properties to show.
	if (!created || std::string(id) == "group" || !vyn_source_configurable(created))
		return;
	if (vyn_source_get_output_flags(created) & VYN_SOURCE_CAP_DONT_SHOW_PROPERTIES)
		return;
	CreatePropertiesWindow(created);
}

VYNBasicFilters *VYNBasic::FiltersDialog() const
{
	return filtersDialog;
}

void VYNBasic::CopySingleFilter(vyn_source_t *filter)
{
	// A weak reference does not keep the copied filter alive, so CopiedSingleFilter comes back
	// empty once the filter is gone.
	copiedSingleFilter = GetWeakRef(filter);
}

VYNSource VYNBasic::CopiedSingleFilter() const
{
	return GetStrongRef(copiedSingleFilter);
}

void VYNBasic::SetFiltersDialog(VYNBasicFilters *dialog)
{
	filtersDialog = dialog;
}

VYNBasicProperties *VYNBasic::PropertiesDialog() const
{
	return propertiesDialog;
}

void VYNBasic::SetPropertiesDialog(VYNBasicProperties *dialog)
{
	propertiesDialog = dialog;
}

VYNBasicInteraction *VYNBasic::InteractionDialog() const
{
	return interactionDialog;
}

VYNBasicTransform *VYNBasic::TransformDialog() const
{
	return transformDialog;
}
