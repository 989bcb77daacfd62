/*
 * Gathers the state of the window into one data object and writes it as the collection's JSON
 * file. Audio devices on the global channels are stored under keys of their own, and the list they
 * leave behind keeps them out of the general sources; groups get a separate array, which LoadData
 * appends after the sources. The keys and fallbacks here must match those that LoadData reads.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/collection-channels.hpp"
#include "main-window/collection-name.hpp"
#include "preview/vyn-basic-preview.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/config-save.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn-source.h>
#include <vyn-transition.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The collection saved at exit: the window goes and the process with it, and freeing its
// thousands of objects would only hold up the exit (the clearing of the sources after the save
// would wait for it too). A later exit (a test's next window) replaces it.
void KeepUntilExit(const VYNData &data)
{
	// The holder is allocated and never deleted, so no static destructor frees the data at process
	// exit. Assigning a later collection releases the one held before.
	static auto *kept = new VYNData;
	*kept = data;
}

void SaveAudioDevice(const char *key, uint32_t channel, vyn_data_t *parent, std::vector<VYNSource> &keptSources)
{
	VYNSource source = Adopt(vyn_get_output_source(channel));
	if (!source)
		return;

	// Remembered for SaveNonGroupSource; the reference held here also keeps the pointer valid for
	// its comparison.
	keptSources.push_back(source);
	VYNData saved = Adopt(vyn_save_source(source));
	vyn_data_set_obj(parent, LocaleText(key).toUtf8().constData(), saved);
}

bool SaveNonGroupSource(void *param, vyn_source_t *source)
{
	// Returning false leaves a source out. Groups go to their own array, and a channel's device
	// would otherwise be stored twice and loaded twice.
	const auto &channelSources = *static_cast<std::vector<VYNSource> *>(param);
	if (vyn_source_is_group(source))
		return false;
	return std::none_of(channelSources.begin(), channelSources.end(),
			    [source](const VYNSource &kept) { return kept.Get() == source; });
}

bool SaveGroupSource(void *, vyn_source_t *source)
{
	return vyn_source_is_group(source);
}

} // namespace

vyn_data_array_t *VYNBasic::SaveSceneListOrder()
{
	vyn_data_array_t *order = vyn_data_array_create();
	for (int i = 0; i < ui->scenes->count(); i++) {
		VYNData entry = Adopt(vyn_data_create());
		vyn_data_set_string(entry, "name", ui->scenes->item(i)->text().toUtf8().constData());
		vyn_data_array_push_back(order, entry);
	}
	return order;
}

vyn_data_array_t *VYNBasic::SaveProjectors()
{
	vyn_data_array_t *saved = vyn_data_array_create();
	for (const QPointer<VYNProjector> &projector : projectors) {
		// The QPointer is null once its projector has been deleted; such entries are skipped.
		if (!projector)
			continue;

		VYNData entry = Adopt(vyn_data_create());
		const int type = projector->GetProjectorType();
		// Only these two types store a source name, and it is empty when the source is gone.
		if (type == 0 || type == 1) {
			VYNSource source = projector->GetSource();
			vyn_data_set_string(entry, "name", source ? vyn_source_get_name(source) : "");
		}
		vyn_data_set_int(entry, "monitor", projector->GetMonitor());
		vyn_data_set_int(entry, "type", type);
		// saveGeometry returns binary data, so it is stored as base64 text.
		vyn_data_set_string(entry, "geometry", projector->saveGeometry().toBase64().constData());
		if (projector->IsAlwaysOnTopOverridden())
			vyn_data_set_bool(entry, "alwaysOnTop", projector->IsAlwaysOnTop());
		vyn_data_set_bool(entry, "alwaysOnTopOverridden", projector->IsAlwaysOnTopOverridden());
		vyn_data_array_push_back(saved, entry);
	}
	return saved;
}

void VYNBasic::Save(const char *file)
{
	VYNSource sceneSource = GetCurrentSceneSource();
	// The program scene is held weakly; when there is none, the current scene is saved in its
	// place.
	VYNSource programSource = programScene.Strong();
	if (!programSource)
		programSource = sceneSource;

	VYNDataArray sceneOrder = Adopt(SaveSceneListOrder());
	VYNDataArray transitions = Adopt(SaveTransitions());
	VYNDataArray quickTransitions = Adopt(SaveQuickTransitions());
	VYNDataArray projectors = Adopt(SaveProjectors());
	const int duration = ui->transitionDuration->value();

	VYNData data = Adopt(vyn_data_create());
	std::vector<VYNSource> channelSources;
	// Has to come before the filtered save below, which reads the channelSources filled here.
	for (const CollectionChannel &channel : CollectionChannels)
		SaveAudioDevice(channel.key, channel.channel, data, channelSources);

	VYNDataArray sources = Adopt(vyn_save_sources_filtered(SaveNonGroupSource, &channelSources));
	VYNDataArray groups = Adopt(vyn_save_sources_filtered(SaveGroupSource, nullptr));

	// The transition is taken from output channel 0. With nothing there, the saved name is empty,
	// and LoadData then uses the fade transition unless another one matches.
	VYNSource transition = Adopt(vyn_get_output_source(0));
	config_t *global = CollectionGlobalConfig();
	const char *collectionName = global ? config_get_string(global, "Basic", "SceneCollection") : nullptr;

	// Without a current scene the names are empty, so the rest of the collection is still kept.
	vyn_data_set_string(data, "current_scene", sceneSource ? vyn_source_get_name(sceneSource) : "");
	vyn_data_set_string(data, "current_program_scene", programSource ? vyn_source_get_name(programSource) : "");
	vyn_data_set_array(data, "scene_order", sceneOrder);
	vyn_data_set_string(data, "name", collectionName ? collectionName : "");
	vyn_data_set_array(data, "sources", sources);
	vyn_data_set_array(data, "groups", groups);
	vyn_data_set_array(data, "quick_transitions", quickTransitions);
	vyn_data_set_array(data, "transitions", transitions);
	vyn_data_set_array(data, "saved_projectors", projectors);
	vyn_data_set_string(data, "current_transition", transition ? vyn_source_get_name(transition) : "");
	vyn_data_set_int(data, "transition_duration", duration);
	// The filter has finished with them, so these references are dropped before the file is
	// written.
	channelSources.clear();

	VYNBasicPreview *preview = ui->preview;
	const vec2 offset = preview->GetScrollingOffset();
	vyn_data_set_bool(data, "preview_locked", preview->editingLocked);
	vyn_data_set_bool(data, "scaling_enabled", preview->fixedZoom);
	vyn_data_set_int(data, "scaling_level", preview->GetScalingLevel());
	vyn_data_set_double(data, "scaling_off_x", double(offset.x));
	vyn_data_set_double(data, "scaling_off_y", double(offset.y));

	if (virtualCamAvailable) {
		VYNData vcam = Adopt(vyn_data_create());
		vyn_data_set_int(vcam, "type2", vcamConfig.type);
		// Only the name that belongs to the chosen type is stored; the other reads back as empty.
		if (vcamConfig.type == SceneOutput)
			vyn_data_set_string(vcam, "scene", vcamConfig.scene.c_str());
		else if (vcamConfig.type == SourceOutput)
			vyn_data_set_string(vcam, "source", vcamConfig.source.c_str());
		vyn_data_set_obj(data, "virtual-camera", vcam);
	}

	if (frontendApi) {
		// With kept module data, on_save writes into that same object: loaded modules replace
		// their entries, and the entries of the others go back to the file unchanged.
		VYNData modules = keptModuleData ? keptModuleData : VYNData(Adopt(vyn_data_create()));
		frontendApi->on_save(modules);
		vyn_data_set_obj(data, "modules", modules);
	}

	// The data goes to a file with the tmp extension first and the previous file is kept as bak,
	// the backup Load turns to. The name is remembered only when the write succeeded.
	if (vyn_data_save_json_safe(data, file, "tmp", "bak"))
		RememberCollectionName(file, collectionName ? collectionName : "");
	else
		blog(LOG_ERROR, "Could not save scene data to %s: %s", file, ErrnoText(errno).c_str());

	if (closing)
		KeepUntilExit(data);
}
