/*
 * Keeps the strip for the selected source in step with the selection: its icon, name, action
 * buttons, and a toolbar or media controls chosen by source type. UpdateContextBar keeps the
 * widget in the layout while it belongs to the selected source and otherwise builds a new one. The
 * click handlers pass on to the window's own actions. A theme change rebuilds the mixer strips,
 * then goes through UpdateContextBar with force set.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/application-audio-capture-toolbar.hpp"
#include "source-dialogs/audio-capture-toolbar.hpp"
#include "source-dialogs/browser-toolbar.hpp"
#include "source-dialogs/color-source-toolbar.hpp"
#include "source-dialogs/device-capture-toolbar.hpp"
#include "source-dialogs/display-capture-toolbar.hpp"
#include "source-dialogs/game-capture-toolbar.hpp"
#include "source-dialogs/image-source-toolbar.hpp"
#include "source-dialogs/text-source-toolbar.hpp"
#include "source-dialogs/window-capture-toolbar.hpp"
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

// The toolbar of a source type, null for types without one.
QWidget *MakeToolbar(std::string_view id, QWidget *parent, vyn_source_t *raw)
{
	VYNSource source(raw);
	auto combo = [&](ComboSelectToolbar *toolbar) {
		toolbar->FillDeviceCombo();
		return toolbar;
	};
	static constexpr std::string_view audioCaptures[] = {
	    "wasapi_input_capture", "wasapi_output_capture", "coreaudio_input_capture", "coreaudio_output_capture",
	    "pulse_input_capture",  "pulse_output_capture",  "alsa_input_capture",
	};
	for (std::string_view entry : audioCaptures)
		if (entry == id)
			return combo(new AudioCaptureToolbar(parent, source));

	if (id == "browser_source")
		return new BrowserToolbar(parent, source);
	if (id == "wasapi_process_output_capture")
		return combo(new ApplicationAudioCaptureToolbar(parent, source));
	if (id == "window_capture" || id == "xcomposite_input")
		return combo(new WindowCaptureToolbar(parent, source));
	if (id == "monitor_capture" || id == "display_capture" || id == "xshm_input")
		return combo(new DisplayCaptureToolbar(parent, source));
	if (id == "dshow_input")
		return new DeviceCaptureToolbar(parent, source);
	if (id == "game_capture")
		return new GameCaptureToolbar(parent, source);
	if (id == "image_source")
		return new ImageSourceToolbar(parent, source);
	if (id == "color_source")
		return new ColorSourceToolbar(parent, source);
	if (id == "text_ft2_source" || id == "text_gdiplus")
		return new TextSourceToolbar(parent, source);
	return nullptr;
}

// The toolbar no longer belongs to the source when it was made for another one (or is gone).
bool ToolbarIsStale(QLayout *layout, vyn_source_t *source)
{
	// The first item is enough, since UpdateContextBar clears the layout before it adds its single
	// widget. An empty layout counts as stale, so a source that got no toolbar is looked at again
	// on later updates.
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

// With force, the bar is updated even while hidden, and its toolbar is rebuilt even when it still
// belongs to the selected source. UpdateSourceActions comes before the visibility check, so it
// runs with the bar hidden too.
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
		// A string_view must not be built from a null pointer, so a null id becomes an empty one
		// that matches no type.
		const std::string_view id = rawId ? rawId : "";
		const uint32_t flags = vyn_source_get_output_flags(source);

		ui->sourceInteractButton->setVisible((flags & VYN_SOURCE_INTERACTION) != 0);

		// Without force, a toolbar already made for this source stays, so repeated updates do not
		// destroy a widget the user may be working in. At size class 0 the layout is emptied
		// instead.
		if (contextBarSizeClass >= 1 && (force || stale)) {
			ClearContextBar();

			if (flags & VYN_SOURCE_CONTROLLABLE_MEDIA) {
				bool showControls = true;
				// An ffmpeg_source gets controls only when is_local_file is set. With it unset the
				// bar stays empty, because the media branch does not fall back to MakeToolbar.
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
				if (QWidget *toolbar = MakeToolbar(id, ui->emptySpace, source))
					layout->addWidget(toolbar);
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
		// The picture says the source's type; read out, so does its name.
		const char *typeName = vyn_source_get_display_name(vyn_source_get_id(source));
		ui->contextSourceIcon->setAccessibleName(typeName ? QString::fromUtf8(typeName) : QString());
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

	// Size class 1 allows a toolbar but leaves the buttons without text, 2 adds the texts, 0 has
	// neither. The empty strings are needed when the class drops from 2 to 1, or the old texts
	// would remain.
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
	// The sources are gathered first because a strip cannot be asked for its source once it is
	// deleted. The list is cleared before ActivateAudioSource runs, so nothing called from there
	// meets pointers to deleted strips.
	std::vector<VYNSource> sources;
	sources.reserve(mixerStrips.size());
	for (VolControl *strip : mixerStrips)
		sources.emplace_back(strip->GetSource());
	for (VolControl *strip : mixerStrips)
		delete strip;
	mixerStrips.clear();
	for (const VYNSource &source : sources)
		ActivateAudioSource(source);

	// The selection is the same, so the toolbar would not count as stale; force has it rebuilt
	// under the new theme.
	UpdateContextBar(true);

	EmitFrontendEvent(VYN_FRONTEND_EVENT_THEME_CHANGED);
}
