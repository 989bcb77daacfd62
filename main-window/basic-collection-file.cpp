/*
 * Writes a loaded collection to the log and handles the list of files its sources miss. LogScenes
 * walks the scene list, and LogSceneItem calls itself for the items of a group, one level deeper
 * each time. The depth travels through the enumeration's void pointer as the address of a local
 * int, so it is valid only during the call.
 */
#include "main-window/vyn-basic.hpp"

#include "importers/vyn-missing-files.hpp"
#include "main-window/collection-channels.hpp"
#include "shell/locale-text.hpp"
#include "shell/log-file.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn-scene.h>
#include <vyn-source.h>

#include <QLayout>
#include <QTimer>

#include <memory>
#include <string>

namespace {

const char *const Separator = "------------------------------------------------";

const char *MonitoringText(enum vyn_monitoring_type type)
{
	return type == VYN_MONITORING_TYPE_MONITOR_ONLY ? "monitor only" : "monitor and output";
}

std::string Indent(int depth)
{
	// Four spaces a level: an item at depth 1 is indented by 4, its filters at depth 2 by 8. The
	// monitoring, show and hide lines add four spaces in their own format to line up with the
	// filters.
	return std::string(size_t(depth) * 4, ' ');
}

void LogFilter(vyn_source_t *, vyn_source_t *filter, void *param)
{
	const int depth = *static_cast<int *>(param);
	blog(LOG_INFO, "%s- filter: '%s' (%s)", Indent(depth).c_str(), vyn_source_get_name(filter),
	     vyn_source_get_id(filter));
}

void LogFilters(vyn_source_t *source, int depth)
{
	vyn_source_enum_filters(source, LogFilter, &depth);
}

bool LogSceneItem(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
{
	const int depth = *static_cast<int *>(param);
	const std::string indent = Indent(depth);
	vyn_source_t *source = vyn_sceneitem_get_source(item);

	blog(LOG_INFO, "%s- source: '%s' (%s)", indent.c_str(), vyn_source_get_name(source), vyn_source_get_id(source));

	const enum vyn_monitoring_type monitoring = vyn_source_get_monitoring_type(source);
	if (monitoring != VYN_MONITORING_TYPE_NONE)
		blog(LOG_INFO, "    %s- monitoring: %s", indent.c_str(), MonitoringText(monitoring));

	LogFilters(source, depth + 1);

	if (vyn_source_t *show = vyn_sceneitem_get_transition(item, true))
		blog(LOG_INFO, "    %s- show: '%s' (%s)", indent.c_str(), vyn_source_get_name(show),
		     vyn_source_get_id(show));
	if (vyn_source_t *hide = vyn_sceneitem_get_transition(item, false))
		blog(LOG_INFO, "    %s- hide: '%s' (%s)", indent.c_str(), vyn_source_get_name(hide),
		     vyn_source_get_id(hide));

	if (vyn_sceneitem_is_group(item)) {
		// A separate variable, because the items that follow the group in the same scene still
		// read the old depth.
		int childDepth = depth + 1;
		vyn_sceneitem_group_enum_items(item, LogSceneItem, &childDepth);
	}
	// True keeps the enumeration going to the next item.
	return true;
}

} // namespace

void LogGlobalAudioDevice(vyn_source_t *source)
{
	blog(LOG_INFO, "[Loaded global audio device]: '%s'", vyn_source_get_name(source));
	LogFilters(source, 1);
	const enum vyn_monitoring_type monitoring = vyn_source_get_monitoring_type(source);
	if (monitoring != VYN_MONITORING_TYPE_NONE)
		blog(LOG_INFO, "    - monitoring: %s", MonitoringText(monitoring));
}

void VYNBasic::LogScenes()
{
	// Thousands of lines: written out in one go at the end instead of one write each.
	LogBlock block;
	blog(LOG_INFO, "%s", Separator);
	blog(LOG_INFO, "Loaded scenes:");

	for (int i = 0; i < ui->scenes->count(); i++) {
		VYNScene scene = ui->scenes->item(i)->data(Qt::UserRole).value<VYNScene>();
		if (!scene)
			continue;
		vyn_source_t *source = vyn_scene_get_source(scene);
		blog(LOG_INFO, "- scene '%s':", vyn_source_get_name(source));

		int depth = 1;
		vyn_scene_enum_items(scene, LogSceneItem, &depth);
		LogFilters(source, 1);
	}

	blog(LOG_INFO, "%s", Separator);
}

// Also known as OfferMissingFiles.
void VYNBasic::ShowMissingFiles(vyn_missing_files_t *files)
{
	// Takes over the list: an empty one is destroyed here, another goes to the dialog. The box
	// saying nothing is missing needs a hold count of zero, so LoadData, which calls this with the
	// count raised, shows none.
	if (vyn_missing_files_count(files) == 0) {
		vyn_missing_files_destroy(files);
		if (saveHoldCount.load() == 0)
			InformationBox(this, LocaleText("MissingFiles.NoMissing.Title"),
				       LocaleText("MissingFiles.NoMissing.Text"));
		return;
	}

	// Shown once the load is back in the event loop, after the window has its collection. The
	// list goes with the timer when the window goes first.
	auto pending = std::make_shared<std::unique_ptr<vyn_missing_files_t, void (*)(vyn_missing_files_t *)>>(
	    files, vyn_missing_files_destroy);
	// The shared_ptr makes the lambda copyable, which a captured unique_ptr would not allow;
	// release() then hands the list to the dialog.
	QTimer::singleShot(0, this, [this, pending] {
		auto *dialog = new VYNMissingFiles(pending->release(), this);
		dialog->setAttribute(Qt::WA_DeleteOnClose, true);
		missingFilesDialog = dialog;
		dialog->show();
		dialog->raise();
	});
}

void VYNBasic::ClearContextBar()
{
	QLayout *layout = ui->emptySpace->layout();
	if (!layout)
		return;
	// Only the first item is taken. Deleting a layout item does not delete its widget, so the
	// widget is deleted on its own, and first, while the item can still name it.
	QLayoutItem *item = layout->takeAt(0);
	if (!item)
		return;
	delete item->widget();
	delete item;
}
