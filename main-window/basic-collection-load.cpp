/*
 * Reads a scene collection from its JSON file and rebuilds the window from it. Load picks the
 * data: the file itself, else its backup, else a new default scene; a damaged original is kept
 * under another name. LoadData then clears the old collection and restores audio devices, sources,
 * transitions, scene order, current scenes, projectors, preview and virtual camera, in that order,
 * because later steps look up by name what earlier ones created. saveHoldCount stays raised while
 * this goes on.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/collection-channels.hpp"
#include "main-window/collection-name.hpp"
#include "main-window/collection-type-check.hpp"
#include "outputs/basic-output-handler.hpp"
#include "preview/vyn-basic-preview.hpp"
#include "preview/saved-projector-info.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn-frontend-api.h>
#include <vyn-source.h>
#include <vyn-transition.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The --start... flags, acted on once, after the first collection is there (loaded or made anew).
void ActOnStartFlags(QObject *main)
{
	LaunchState &launch = Launch();
	if (launch.safeMode)
		return;
	// The members are references, so clearing start.flag below clears the flag in Launch() itself
	// and a later collection load does not start the outputs again.
	const struct {
		bool &flag;
		const char *slot;
		const char *what;
	} starts[] = {{launch.startStreaming, "StartStreaming", "stream"},
		      {launch.startRecording, "StartRecording", "recording"},
		      {launch.startReplayBuffer, "StartReplayBuffer", "replay buffer"},
		      {launch.startVirtualCam, "StartVirtualCam", "virtual camera"}};
	for (const auto &start : starts) {
		if (!start.flag)
			continue;
		blog(LOG_INFO, "Starting %s due to command line parameter", start.what);
		// Queued, so the outputs start from the event loop and not in the middle of the load that
		// called this.
		QMetaObject::invokeMethod(main, start.slot, Qt::QueuedConnection);
		start.flag = false;
	}
}

void LoadAudioDevice(const char *key, uint32_t channel, vyn_data_t *parent)
{
	// The object is named by the translated text of the key, just as SaveAudioDevice names it; the
	// two must stay alike.
	VYNData data = Adopt(vyn_data_get_obj(parent, LocaleText(key).toUtf8().constData()));
	if (!data)
		return;

	VYNSource source = Adopt(vyn_load_source(data));
	if (!source)
		return;

	vyn_set_output_source(channel, source);
	LogGlobalAudioDevice(source);
}

void AddMissingFiles(void *param, vyn_source_t *source)
{
	// Called for the sources and transitions of one load, which all add to the single list made in
	// LoadData.
	vyn_missing_files_t *sourceFiles = vyn_source_get_missing_files(source);
	vyn_missing_files_append(static_cast<vyn_missing_files_t *>(param), sourceFiles);
	vyn_missing_files_destroy(sourceFiles);
}

QString UnusedInvalidName(const char *file)
{
	QString aside = QString::fromUtf8(file) + ".invalid";
	// For Main.json the names tried are Main.json.invalid, Main.json.invalid.2,
	// Main.json.invalid.3 and so on. A free name is needed because QFile's rename and copy refuse
	// an existing target.
	for (int n = 2; QFileInfo::exists(aside); n++)
		aside = QString::fromUtf8(file) + ".invalid." + QString::number(n);
	return aside;
}

// An unreadable collection file is moved aside before anything can be saved in its place: the
// next save would otherwise keep it as the backup over the readable backup it was loaded from,
// or replace it by the default collection. Returns where it went; empty when nothing moved.
QString SetAsideUnreadable(const char *file)
{
	// A file that does not exist, as on a first start, is not damaged and gives no warning.
	if (!QFileInfo::exists(QString::fromUtf8(file)))
		return {};

	const QString aside = UnusedInvalidName(file);
	if (QFile::rename(QString::fromUtf8(file), aside)) {
		blog(LOG_WARNING, "Could not read scene data from %s, kept it as %s", file, aside.toUtf8().constData());
		return aside;
	}
	blog(LOG_WARNING, "Could not read scene data from %s, nor move it aside", file);
	return {};
}

// A file that reads but holds values of the wrong type loses what they held on the next save:
// a copy of the original is kept first.
QString KeepCopyOfMisshapen(const char *file, vyn_data_t *data)
{
	const std::vector<std::string> faults = CollectionTypeFaults(data);
	if (faults.empty())
		return {};

	std::string list;
	for (const std::string &fault : faults)
		list += (list.empty() ? "" : "; ") + fault;
	const QString aside = UnusedInvalidName(file);
	// Copied rather than moved, since the data was read from this file and it remains the
	// collection's file.
	if (!QFile::copy(QString::fromUtf8(file), aside)) {
		blog(LOG_WARNING, "Scene data in %s has values of the wrong type, dropped: %s (could not keep a copy)",
		     file, list.c_str());
		return {};
	}
	blog(LOG_WARNING, "Scene data in %s has values of the wrong type, dropped: %s; kept the original as %s", file,
	     list.c_str(), aside.toUtf8().constData());
	return aside;
}

} // namespace

void VYNBasic::Load(const char *file)
{
	// Raised for the whole load. LoadData lowers it near its end; the default scene branch below,
	// which does not call LoadData, lowers it itself.
	saveHoldCount++;

	QString keptAs;
	vyn_data_t *data = vyn_data_create_from_json_file(file);
	if (data) {
		RememberCollectionName(file, vyn_data_get_string(data, "name"));
		keptAs = KeepCopyOfMisshapen(file, data);
	} else {
		keptAs = SetAsideUnreadable(file);
		data = vyn_data_create_from_json_file_safe(file, "bak");
	}
	if (data) {
		LoadData(data, file);
	} else {
		// Lowered before SaveProject, so that the save of the new default scene does not run with
		// the hold still raised.
		saveHoldCount--;
		blog(LOG_INFO, "No scene file found, creating default scene");
		CreateDefaultScene(true);
		SaveProject();
		ActOnStartFlags(this);
	}

	// Empty unless a damaged file was really moved or copied, so the text can always name an
	// existing file.
	if (!keptAs.isEmpty())
		WarningBox(this, LocaleText("Basic.Main.CollectionKept.Title"),
			   LocaleText("Basic.Main.CollectionKept.Text").replace("%1", keptAs));
}

void VYNBasic::LoadSceneListOrder(vyn_data_array_t *array)
{
	// A scene named at place i of the saved order goes to row i; the scenes not named fill the
	// other rows in their load order. One pass with a name index: a search of the list for each
	// entry would be quadratic in the scenes.
	std::vector<QListWidgetItem *> rows;
	rows.reserve(size_t(ui->scenes->count()));
	for (int row = 0; row < ui->scenes->count(); row++)
		rows.push_back(ui->scenes->item(row));
	QHash<QString, QListWidgetItem *> byName;
	// Backwards, so that the first of equal names wins.
	for (auto it = rows.rbegin(); it != rows.rend(); ++it)
		byName.insert((*it)->text(), *it);

	// Example: rows A, B, C, D and the saved order C, X, A. C goes to row 0, unknown X leaves row
	// 1 empty, A goes to row 2; B and D then fill rows 1 and 3, which gives C, B, A, D.
	std::vector<QListWidgetItem *> ordered(rows.size(), nullptr);
	QSet<QListWidgetItem *> placed;
	// Saved places beyond the last row are ignored, so the index into ordered stays in range.
	const size_t count = std::min(vyn_data_array_count(array), rows.size());
	for (size_t i = 0; i < count; i++) {
		VYNData entry = Adopt(vyn_data_array_item(array, i));
		QListWidgetItem *item = byName.value(QString::fromUtf8(vyn_data_get_string(entry, "name")));
		// A name saved twice places its scene only once; the second place is filled like that of
		// an unknown name.
		if (item && !placed.contains(item)) {
			placed.insert(item);
			ordered[i] = item;
		}
	}
	auto unplaced = rows.begin();
	for (QListWidgetItem *&slot : ordered) {
		if (slot)
			continue;
		// Needs no end check: there are as many empty slots as unplaced rows, so an unplaced row
		// is left for each slot that gets here.
		while (placed.contains(*unplaced))
			++unplaced;
		slot = *unplaced++;
	}
	if (ordered == rows)
		return;

	// Taking items out changes the current row; with signals blocked, no scene switch follows from
	// the reordering.
	QSignalBlocker blocker(ui->scenes);
	QListWidgetItem *current = ui->scenes->currentItem();
	// takeItem does not delete the item, so the same items, with their scene data, are added again
	// below.
	while (ui->scenes->count() > 0)
		ui->scenes->takeItem(ui->scenes->count() - 1);
	for (QListWidgetItem *item : ordered)
		ui->scenes->addItem(item);
	if (current)
		ui->scenes->setCurrentItem(current);
}

void VYNBasic::LoadSavedProjectors(vyn_data_array_t *array)
{
	// The array owns its entries through raw pointers, so the old ones are deleted before the list
	// is cleared.
	for (SavedProjectorInfo *info : savedProjectorsArray)
		delete info;
	savedProjectorsArray.clear();

	const size_t count = vyn_data_array_count(array);
	for (size_t i = 0; i < count; i++) {
		VYNData entry = Adopt(vyn_data_array_item(array, i));
		auto *info = new SavedProjectorInfo;
		info->monitor = int(vyn_data_get_int(entry, "monitor"));
		info->type = int(vyn_data_get_int(entry, "type"));
		info->geometry = vyn_data_get_string(entry, "geometry");
		info->name = vyn_data_get_string(entry, "name");
		// SaveProjectors writes this key only for an overridden projector; for the others it reads
		// as false.
		info->alwaysOnTop = vyn_data_get_bool(entry, "alwaysOnTop");
		info->alwaysOnTopOverridden = vyn_data_get_bool(entry, "alwaysOnTopOverridden");
		savedProjectorsArray.push_back(info);
	}
}

void VYNBasic::LoadData(vyn_data_t *file, const char *path)
{
	// Takes over the caller's reference, so the data is released on the early return too.
	VYNData data = Adopt(file);

	ClearSceneData();
	ClearContextBar();

	if (clearLeakDetected) {
		CriticalBox(this, LocaleText("SourceLeak.Title"), LocaleText("SourceLeak.Text"));
		close();
		return;
	}

	InitDefaultTransitions();
	// Delivers the events posted so far now, before the new sources exist, instead of somewhere
	// later among them.
	QApplication::sendPostedEvents();

	VYNData modules = Adopt(vyn_data_get_obj(data, "modules"));
	if (frontendApi)
		frontendApi->on_preload(modules);
	// Modules that are not loaded in these modes cannot save their data; Save starts from this
	// object, so their entries stay in the file.
	if (Launch().safeMode || Launch().includedPluginsOnly)
		keptModuleData = modules;

	VYNDataArray sceneOrder = Adopt(vyn_data_get_array(data, "scene_order"));
	VYNDataArray sources = Adopt(vyn_data_get_array(data, "sources"));
	VYNDataArray groups = Adopt(vyn_data_get_array(data, "groups"));
	VYNDataArray transitions = Adopt(vyn_data_get_array(data, "transitions"));
	std::string sceneName = vyn_data_get_string(data, "current_scene");
	std::string programSceneName = vyn_data_get_string(data, "current_program_scene");
	std::string transitionName = vyn_data_get_string(data, "current_transition");

	std::string &startScene = Launch().startScene;
	if (!startScene.empty()) {
		// In preview program mode the start scene replaces only the program scene; otherwise both
		// names, as there is just one scene to show.
		programSceneName = startScene;
		if (!IsPreviewProgramMode())
			sceneName = startScene;
	}

	// A missing or zero duration becomes 300.
	int duration = int(vyn_data_get_int(data, "transition_duration"));
	if (!duration)
		duration = 300;
	// A saved but empty name is left as it is and falls to the fade transition below; only a
	// missing key takes the fade's display name.
	if (!vyn_data_has_user_value(data, "current_transition"))
		transitionName = vyn_source_get_display_name("fade_transition");

	const char *global = config_get_string(CollectionGlobalConfig(), "Basic", "SceneCollection");
	std::string collectionName = vyn_data_get_string(data, "name");
	if (collectionName.empty() && global)
		collectionName = global;

	for (const CollectionChannel &channel : CollectionChannels)
		LoadAudioDevice(channel.key, channel.channel, data);

	// Groups go last, so that they find the sources they hold.
	if (!sources) {
		sources = std::move(groups);
	} else if (groups) {
		const size_t count = vyn_data_array_count(groups);
		for (size_t i = 0; i < count; i++) {
			VYNData group = Adopt(vyn_data_array_item(groups, i));
			vyn_data_array_push_back(sources, group);
		}
	}

	sources = Adopt(WithoutOverlongNames(sources));
	vyn_missing_files_t *missingFiles = vyn_missing_files_create();
	vyn_load_sources(sources, AddMissingFiles, missingFiles);

	if (transitions)
		LoadTransitions(transitions, AddMissingFiles, missingFiles);
	if (sceneOrder)
		LoadSceneListOrder(sceneOrder);

	vyn_source_t *transition = FindTransition(transitionName.c_str());
	if (!transition)
		transition = fadeTransition;
	ui->transitionDuration->setValue(duration);
	SetTransition(transition);

	VYNSource scene = Adopt(vyn_get_source_by_name(sceneName.c_str()));
	VYNSource programScene = Adopt(vyn_get_source_by_name(programSceneName.c_str()));
	// If the start scene leaves either lookup without a source, both names are read from the file
	// again, since both may have been replaced above.
	if (!startScene.empty() && (!scene || !programScene)) {
		sceneName = vyn_data_get_string(data, "current_scene");
		programSceneName = vyn_data_get_string(data, "current_program_scene");
		scene = Adopt(vyn_get_source_by_name(sceneName.c_str()));
		programScene = Adopt(vyn_get_source_by_name(programSceneName.c_str()));
	}
	// A reference into Launch(), so this also keeps the start scene from applying to the next
	// collection.
	startScene.clear();

	SetCurrentScene(scene, true);
	// A program scene that is gone falls back to the current scene.
	if (!programScene)
		programScene = scene;
	if (IsPreviewProgramMode())
		TransitionToScene(programScene, true);

	VYNDataArray savedProjectors = Adopt(vyn_data_get_array(data, "saved_projectors"));
	if (savedProjectors && config_get_bool(CollectionGlobalConfig(), "BasicWindow", "SaveProjectors")) {
		LoadSavedProjectors(savedProjectors);
		for (SavedProjectorInfo *info : savedProjectorsArray)
			OpenSavedProjector(info);
		activateWindow();
	}

	// The bare name for the configuration: "/scenes/Main.json" loses the folder, then its last
	// five characters, and "Main" remains. A name shorter than five characters is kept whole.
	const std::string fileName = [path] {
		std::string name = path;
		const size_t slash = name.rfind('/');
		if (slash != std::string::npos)
			name.erase(0, slash + 1);
		if (name.size() >= 5)
			name.erase(name.size() - 5);
		return name;
	}();
	if (config_t *global = CollectionGlobalConfig()) {
		config_set_string(global, "Basic", "SceneCollection", collectionName.c_str());
		config_set_string(global, "Basic", "SceneCollectionFile", fileName.c_str());
	}

	VYNDataArray quickTransitions = Adopt(vyn_data_get_array(data, "quick_transitions"));
	LoadQuickTransitions(quickTransitions);
	RefreshQuickTransitions();

	const bool locked = vyn_data_get_bool(data, "preview_locked");
	ui->preview->editingLocked = locked;
	ui->actionLockPreview->setChecked(locked);

	const bool fixedZoom = vyn_data_get_bool(data, "scaling_enabled");
	const int scalingLevel = int(vyn_data_get_int(data, "scaling_level"));
	const float offsetX = float(vyn_data_get_double(data, "scaling_off_x"));
	const float offsetY = float(vyn_data_get_double(data, "scaling_off_y"));
	// Saved level and offset count only with a fixed zoom. The signal below comes after all three
	// values are set, so its receivers find the new ones.
	if (fixedZoom) {
		ui->preview->SetScalingLevel(scalingLevel);
		ui->preview->scrollOffset = {offsetX, offsetY};
	}
	ui->preview->fixedZoom = fixedZoom;
	emit ui->preview->DisplayResized();

	if (virtualCamAvailable) {
		VYNData vcam = Adopt(vyn_data_get_obj(data, "virtual-camera"));
		// Three forms are read in turn: type2, which Save writes, then type, then internal. With
		// neither type given, internal 0 means the program view, 1 the preview, and another value
		// InternalOutput.
		int type = int(vyn_data_get_int(vcam, "type2"));
		if (type == 0)
			type = int(vyn_data_get_int(vcam, "type"));
		if (type == 0) {
			const int64_t internal = vyn_data_get_int(vcam, "internal");
			type = internal == 0 ? ProgramView : internal == 1 ? PreviewOutput : InternalOutput;
		}
		vcamConfig.type = type;
		vcamConfig.scene = vyn_data_get_string(vcam, "scene");
		vcamConfig.source = vyn_data_get_string(vcam, "source");
	}

	// The same object as the preload got: null for a file without "modules".
	if (frontendApi)
		frontendApi->on_load(modules);

	data = nullptr;
	Launch().startScene.clear();

	ActOnStartFlags(this);

	// The log and the missing files check come after the modules had their on_load, and still
	// under the save hold.
	LogScenes();

	if (!IsMissingFilesCheckDisabled())
		ShowMissingFiles(missingFiles);
	else
		vyn_missing_files_destroy(missingFiles);

	saveHoldCount--;

	// Needs both the new vcamConfig and the loaded scenes, so it cannot go up to where the
	// settings are read.
	if (virtualCamAvailable && outputHandler)
		outputHandler->UpdateVirtualCamSource();

	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED);
}
