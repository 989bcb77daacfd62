/*
 * Keeps the main window's view options, the stored settings and the preview's zoom in step. The
 * toggled slots show or hide widgets and write the new state to the global config, so a change
 * made from code through setChecked is stored like a click. The scaling slots set the preview's
 * zoom mode first and emit DisplayResized last, so whoever handles the signal finds the new state.
 * The scaling menu reads that state back each time it is about to open.
 */
#include "main-window/vyn-basic.hpp"

#include "preview/vyn-basic-preview.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/scene-tree.hpp"
#include "widgets/source-tree.hpp"
#include "widgets/vyn-basic-adv-audio.hpp"

#include <vyn.h>

#include <cmath>

namespace {

// One zoom level of the preview multiplies its scale by this much.
constexpr float kZoomStep = 1.1220185f;
constexpr int kMultiviewProjector = 4;

// The struct is zeroed first, so sizes read as 0 if the call fills nothing in.
// on_actionScaleOutput_triggered depends on that to notice that there is no canvas.
vyn_video_info VideoInfo()
{
	vyn_video_info info = {};
	vyn_get_video_info(&info);
	return info;
}

} // namespace

void VYNBasic::on_resetUI_triggered()
{
	on_resetDocks_triggered(false);

	// Qt emits toggled only when the checked state changes, so an entry that is already checked
	// does not run its slot here.
	ui->toggleListboxToolbars->setChecked(true);
	ui->toggleContextBar->setChecked(true);
	ui->toggleSourceIcons->setChecked(true);
	ui->toggleStatusBar->setChecked(true);

	// The stored gridMode stays as it is: only what is shown changes.
	ui->scenes->SetGridMode(false);
	ui->actionSceneListMode->setChecked(true);
}

void VYNBasic::on_multiviewProjectorWindowed_triggered()
{
	OpenProjector(nullptr, -1, kMultiviewProjector);
}

void VYNBasic::on_toggleListboxToolbars_toggled(bool visible)
{
	ui->sourcesToolbar->setVisible(visible);
	ui->scenesToolbar->setVisible(visible);
	ui->mixerToolbar->setVisible(visible);

	config_set_bool(GlobalConfig(), "BasicWindow", "ShowListboxToolbars", visible);
}

void VYNBasic::on_toggleContextBar_toggled(bool visible)
{
	config_set_bool(GlobalConfig(), "BasicWindow", "ShowContextToolbars", visible);
	ui->contextContainer->setVisible(visible);
	UpdateContextBar(true);
}

// Does the whole job itself before checking the action, because setChecked emits nothing when the
// action is already checked. When it does emit, the slot merely repeats the same values.
void VYNBasic::ShowContextBar()
{
	config_set_bool(GlobalConfig(), "BasicWindow", "ShowContextToolbars", true);
	ui->contextContainer->setVisible(true);
	UpdateContextBar(true);
	ui->toggleContextBar->setChecked(true);
}

void VYNBasic::HideContextBar()
{
	config_set_bool(GlobalConfig(), "BasicWindow", "ShowContextToolbars", false);
	ui->contextContainer->setVisible(false);
	UpdateContextBar(true);
	ui->toggleContextBar->setChecked(false);
}

void VYNBasic::on_toggleStatusBar_toggled(bool visible)
{
	ui->statusbar->setVisible(visible);
	config_set_bool(GlobalConfig(), "BasicWindow", "ShowStatusBar", visible);
}

void VYNBasic::on_toggleSourceIcons_toggled(bool visible)
{
	ui->sources->SetIconsVisible(visible);
	// The source tree takes the change at once, the audio window only while there is one.
	if (advAudioWindow)
		advAudioWindow->SetIconsVisible(visible);
	config_set_bool(GlobalConfig(), "BasicWindow", "ShowSourceIcons", visible);
}

void VYNBasic::on_actionLockPreview_triggered()
{
	// The preview's flag decides; the action's check mark is then set from it, so the two cannot
	// drift apart.
	ui->preview->editingLocked = !ui->preview->editingLocked;
	ui->actionLockPreview->setChecked(ui->preview->editingLocked);
}

void VYNBasic::on_scalingMenu_aboutToShow()
{
	// Sizes are read on every opening, since the canvas or output may have been resized since the
	// last one.
	const vyn_video_info info = VideoInfo();

	ui->actionScaleCanvas->setText(
	    LocaleText("Basic.MainMenu.Edit.Scale.Canvas").arg(info.base_width).arg(info.base_height));
	ui->actionScaleOutput->setText(
	    LocaleText("Basic.MainMenu.Edit.Scale.Output").arg(info.output_width).arg(info.output_height));
	ui->actionScaleOutput->setVisible(info.output_width != info.base_width ||
					  info.output_height != info.base_height);

	UpdatePreviewScalingMenu();
}

void VYNBasic::UpdatePreviewScalingMenu()
{
	VYNBasicPreview *preview = ui->preview;
	// Without a fixed zoom the preview follows the window, so its current scale must not tick one
	// of the other entries by chance.
	if (!preview->fixedZoom) {
		ui->actionScaleWindow->setChecked(true);
		ui->actionScaleCanvas->setChecked(false);
		ui->actionScaleOutput->setChecked(false);
		return;
	}

	const vyn_video_info info = VideoInfo();
	const float amount = preview->GetScalingAmount();
	const float outputScale = float(info.output_width) / float(info.base_width);
	ui->actionScaleWindow->setChecked(false);
	ui->actionScaleCanvas->setChecked(amount == 1.0f);
	// Exact float comparison works because on_actionScaleOutput_triggered sets the amount from
	// this same division.
	ui->actionScaleOutput->setChecked(amount == outputScale);
}

void VYNBasic::on_actionScaleWindow_triggered()
{
	ui->preview->fixedZoom = false;
	ui->preview->ResetScrollingOffset();
	emit ui->preview->DisplayResized();
}

void VYNBasic::on_actionScaleCanvas_triggered()
{
	ui->preview->fixedZoom = true;
	ui->preview->SetScalingLevel(0);
	emit ui->preview->DisplayResized();
}

void VYNBasic::on_actionScaleOutput_triggered()
{
	const vyn_video_info info = VideoInfo();
	// Without a canvas there is no output scale to show.
	if (info.base_width == 0 || info.output_width == 0)
		return;
	ui->preview->fixedZoom = true;

	// For a 1920 wide canvas and a 1280 wide output the scale is 0.667, and log(0.667) /
	// log(kZoomStep) is about -3.52, which rounds to level -4. That level alone would mean a scale
	// of about 0.631, hence the exact amount set after it.
	const float scale = float(info.output_width) / float(info.base_width);
	// std::round takes halves away from zero.
	const int32_t level = int32_t(std::round(std::log(scale) / std::log(kZoomStep)));
	ui->preview->SetScalingLevel(level);
	// The exact scale, so the preview shows the output size even between two zoom levels.
	ui->preview->SetScalingAmount(scale);
	emit ui->preview->DisplayResized();
}
