#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "outputs/basic-output-handler.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/list-item-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "source-dialogs/vyn-basic-source-select.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"
#include "widgets/vol-control.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <util/bmem.h>
#include <vyn-frontend-api.h>

#include <QApplication>

#include <cstring>

#include <memory>
#include <string>

namespace {

constexpr uint32_t OutputChannelCount = 64;

bool HasCaptureDevices(const char *sourceId)
{
	vyn_properties_t *props = vyn_get_source_properties(sourceId);
	if (!props)
		return false;
	vyn_property_t *devices = vyn_properties_get(props, "device_id");
	bool present = devices && vyn_property_list_item_count(devices) > 0;
	vyn_properties_destroy(props);
	return present;
}

bool EngineHoldsSources()
{
	bool any = false;
	auto found = [](void *param, vyn_source_t *) {
		*static_cast<bool *>(param) = true;
		return false;
	};
	vyn_enum_scenes(found, &any);
	if (!any)
		vyn_enum_sources(found, &any);
	return any;
}

} // namespace

void VYNBasic::ClearSceneData()
{
	saveHoldCount++;
	// With nothing to remove (the first load of a run) the clear is over before a busy cursor
	// could show, and the first one costs a trip to the window system.
	const bool busy = EngineHoldsSources();
	if (busy)
		setCursor(Qt::WaitCursor);

	CloseDialogs();

	for (VolControl *strip : mixerStrips)
		delete strip;
	mixerStrips.clear();

	ClearListWidget(ui->scenes);
	ui->sources->GetStm()->Clear();
	// The preview's hovered and pressed items would keep their sources alive.
	ui->preview->ClearItemLists();
	ClearQuickTransitions();
	// The transitions go too: the one last shown keeps its scene alive.
	ClearTransitions();

	for (QPointer<VYNProjector> &projector : projectors)
		delete projector.data();
	projectors.clear();

	for (uint32_t channel = 0; channel < OutputChannelCount; channel++)
		vyn_set_output_source(channel, nullptr);

	if (virtualCamAvailable) {
		vcamConfig.type = ProgramView;
		if (outputHandler)
			outputHandler->UpdateVirtualCamSource();
	}

	keptModuleData = nullptr;
	lastScene = nullptr;
	swapScene = nullptr;
	programScene = nullptr;
	lastProgramScene = nullptr;
	prevFTBSource = nullptr;
	// A copied source that something outside still holds must not be pasted into the next
	// collection after it was removed from this one.
	copiedSources.clear();
	copiedFiltersSource = nullptr;
	copiedSingleFilter = nullptr;
	ui->actionPasteRef->setEnabled(false);
	ui->actionPasteDup->setEnabled(false);
	ui->actionPasteFilters->setEnabled(false);

	auto removeSource = [](void *, vyn_source_t *source) {
		vyn_source_remove(source);
		return true;
	};
	vyn_enum_scenes(removeSource, nullptr);
	vyn_enum_sources(removeSource, nullptr);

	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP);

	undo_s.clear();

	// Deferred deletes first: strips and projectors hold source references until they go.
	QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	do {
		QApplication::sendPostedEvents();
	} while (vyn_wait_for_destroy_queue());
	QApplication::sendPostedEvents();

	if (busy)
		unsetCursor();

	std::string survivors;
	auto collectName = [](void *param, vyn_source_t *source) {
		auto *names = static_cast<std::string *>(param);
		*names += "\n- ";
		*names += vyn_source_get_name(source);
		return true;
	};
	vyn_enum_sources(collectName, &survivors);

	if (survivors.empty()) {
		saveHoldCount--;
		blog(LOG_INFO, "All scene data cleared");
		blog(LOG_INFO, "------------------------------------------------");
		return;
	}

	// The hold stays raised for good: a collection saved now would miss the survivors' state.
	if (!clearLeakDetected)
		blog(LOG_ERROR, "Not all sources were cleared when clearing scene data:\n%s\n", survivors.c_str());
	clearLeakDetected = true;
}

void VYNBasic::CreateDefaultScene(bool firstStart)
{
	saveHoldCount++;
	ClearSceneData();
	InitDefaultTransitions();
	CreateDefaultQuickTransitions();

	ui->transitionDuration->setValue(300);
	SetTransition(fadeTransition);

	VYNScene scene = Adopt(vyn_scene_create(LocaleText("Basic.Scene").toUtf8().constData()));

	if (firstStart)
		CreateFirstRunSources();

	SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), true);
	saveHoldCount--;
}

void VYNBasic::CreateFirstRunSources()
{
	if (HasCaptureDevices(OutputAudioSourceId()))
		ResetAudioDevice(OutputAudioSourceId(), "default",
				 LocaleText("Basic.DesktopDevice1").toUtf8().constData(), 1);
	if (HasCaptureDevices(InputAudioSourceId()))
		ResetAudioDevice(InputAudioSourceId(), "default", LocaleText("Basic.AuxDevice1").toUtf8().constData(),
				 3);
}

void VYNBasic::ResetAudioDevice(const char *sourceId, const char *deviceId, const char *deviceName, int channel)
{
	const bool disabled = strcmp(deviceId, "disabled") == 0;

	VYNSource source = Adopt(vyn_get_output_source(uint32_t(channel)));
	if (source) {
		if (disabled) {
			vyn_set_output_source(uint32_t(channel), nullptr);
			return;
		}
		VYNData settings = Adopt(vyn_source_get_settings(source));
		if (strcmp(vyn_data_get_string(settings, "device_id"), deviceId) != 0) {
			vyn_data_set_string(settings, "device_id", deviceId);
			vyn_source_update(source, settings);
		}
		return;
	}
	if (disabled)
		return;

	std::unique_ptr<char, decltype(&bfree)> name(MakeUniqueSourceName(deviceName, "%s (%d)"), bfree);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "device_id", deviceId);
	source = Adopt(vyn_source_create(sourceId, name.get(), settings, nullptr));
	vyn_set_output_source(uint32_t(channel), source);
}
