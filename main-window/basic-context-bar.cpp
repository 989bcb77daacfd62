#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/combo-select-toolbar.hpp"
#include "source-dialogs/media-controls.hpp"
#include "source-dialogs/source-toolbar.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"
#include "widgets/vol-control.hpp"

#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QLayout>

#include <string_view>

namespace {

enum class ToolbarKind { None, Plain, DeviceList };

// Which source types get a toolbar of their own, and whether it lists devices to pick from.
ToolbarKind ToolbarFor(std::string_view id)
{
	static constexpr std::string_view deviceLists[] = {
	    "wasapi_input_capture", "wasapi_output_capture", "coreaudio_input_capture", "coreaudio_output_capture",
	    "pulse_input_capture",  "pulse_output_capture",  "alsa_input_capture",      "wasapi_process_output_capture",
	    "window_capture",       "xcomposite_input",      "monitor_capture",         "display_capture",
	    "xshm_input",
	};
	static constexpr std::string_view plain[] = {
	    "browser_source", "dshow_input",     "game_capture", "image_source",
	    "color_source",   "text_ft2_source", "text_gdiplus",
	};
	for (std::string_view entry : deviceLists)
		if (entry == id)
			return ToolbarKind::DeviceList;
	for (std::string_view entry : plain)
		if (entry == id)
			return ToolbarKind::Plain;
	return ToolbarKind::None;
}

// The toolbar no longer belongs to the source when it was made for another one (or is gone).
bool ToolbarIsStale(QLayout *layout, vyn_source_t *source)
{
	QLayoutItem *item = layout->itemAt(0);
	if (!item)
		return true;
	QWidget *widget = item->widget();
	if (auto *toolbar = qobject_cast<SourceToolbar *>(widget))
		return toolbar->GetSource().Get() != source;
	if (auto *controls = qobject_cast<MediaControls *>(widget))
		return controls->CurrentSource().Get() != source;
	return true;
}

} // namespace

void VYNBasic::UpdateContextBar(bool force)
{
	UpdateSourceActions();

	if (!ui->contextContainer->isVisible() && !force)
		return;

	VYNSceneItem item = ui->sources->GetStm()->Get(GetSelectedSourceRow());
	if (item) {
		vyn_source_t *source = vyn_sceneitem_get_source(item);
		QLayout *layout = ui->emptySpace->layout();
		const bool stale = ToolbarIsStale(layout, source);

		const char *rawId = vyn_source_get_unversioned_id(source);
		const std::string_view id = rawId ? rawId : "";
		const uint32_t flags = vyn_source_get_output_flags(source);

		ui->sourceInteractButton->setVisible((flags & VYN_SOURCE_INTERACTION) != 0);

		if (contextBarSizeClass >= 1 && (force || stale)) {
			ClearContextBar();

			if (flags & VYN_SOURCE_CONTROLLABLE_MEDIA) {
				bool showControls = true;
				if (id == "ffmpeg_source") {
					VYNData settings = Adopt(vyn_source_get_settings(source));
					showControls = vyn_data_get_bool(settings, "is_local_file");
				}
				if (showControls) {
					auto *controls = new MediaControls(ui->emptySpace);
					controls->AttachSource(VYNSource(source));
					layout->addWidget(controls);
				}
			} else {
				switch (ToolbarFor(id)) {
				case ToolbarKind::DeviceList: {
					auto *toolbar = new ComboSelectToolbar(ui->emptySpace, VYNSource(source));
					toolbar->FillDeviceCombo();
					layout->addWidget(toolbar);
					break;
				}
				case ToolbarKind::Plain:
					layout->addWidget(new SourceToolbar(ui->emptySpace, VYNSource(source)));
					break;
				case ToolbarKind::None:
					break;
				}
			}
		} else if (contextBarSizeClass == 0) {
			ClearContextBar();
		}

		QIcon icon;
		if (id == "scene")
			icon = GetSceneIcon();
		else if (id == "group")
			icon = GetGroupIcon();
		else
			icon = GetSourceIcon(rawId);
		ui->contextSourceIcon->setPixmap(icon.pixmap(16, 16));
		ui->contextSourceIconSpacer->hide();
		ui->contextSourceIcon->show();

		ui->contextSourceLabel->setText(QString::fromUtf8(vyn_source_get_name(source)));

		ui->sourceFiltersButton->setEnabled(true);
		ui->sourcePropertiesButton->setEnabled(vyn_source_configurable(source));
	} else {
		ClearContextBar();
		ui->contextSourceIcon->hide();
		ui->contextSourceIconSpacer->show();
		ui->contextSourceLabel->setText(LocaleText("ContextBar.NoSelectedSource"));
		ui->sourceFiltersButton->setEnabled(false);
		ui->sourcePropertiesButton->setEnabled(false);
		ui->sourceInteractButton->setVisible(false);
	}

	const bool withTexts = contextBarSizeClass == 2;
	ui->sourcePropertiesButton->setText(withTexts ? LocaleText("Properties") : QString());
	ui->sourceFiltersButton->setText(withTexts ? LocaleText("Filters") : QString());
	ui->sourceInteractButton->setText(withTexts ? LocaleText("Interact") : QString());
}

void VYNBasic::on_sourcePropertiesButton_clicked()
{
	on_actionSourceProperties_triggered();
}

void VYNBasic::on_sourceFiltersButton_clicked()
{
	OpenFilters(VYNSource());
}

void VYNBasic::on_sourceInteractButton_clicked()
{
	on_actionInteract_triggered();
}

void VYNBasic::ThemeChanged()
{
	std::vector<VYNSource> sources;
	sources.reserve(mixerStrips.size());
	for (VolControl *strip : mixerStrips)
		sources.emplace_back(strip->GetSource());
	for (VolControl *strip : mixerStrips)
		delete strip;
	mixerStrips.clear();
	for (const VYNSource &source : sources)
		ActivateAudioSource(source);

	UpdateContextBar(true);

	if (frontendApi)
		frontendApi->on_event(VYN_FRONTEND_EVENT_THEME_CHANGED);
}
