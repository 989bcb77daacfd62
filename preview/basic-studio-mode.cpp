/*
 * Changes the current scene and turns studio mode on and off. Outside studio mode a scene change
 * goes straight to TransitionToScene; inside, it only moves the preview. lastScene and
 * programScene remember, as weak references, which scene is counted as showing and which one is on
 * program. The program view and the options panel exist only while studio mode is on.
 * ResizeProgram works out the position and scale that RenderProgram then draws with.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/locale-text.hpp"
#include "shell/slider-ignore-click.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <graphics/graphics.h>
#include <util/base.h>
#include <vyn.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

// Scene switching and studio mode: in studio mode the current scene is the preview and the
// program view shows what output channel 0 sends.

namespace {

const char *const StudioModeRule = "------------------------------------------------";

} // namespace

void VYNBasic::SetCurrentScene(vyn_scene_t *scene, bool force)
{
	SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), force);
}

void VYNBasic::SetCurrentScene(VYNSource scene, bool force)
{
	if (!IsPreviewProgramMode()) {
		TransitionToScene(scene, force);
	} else {
		// The preview keeps its scene showing; the program scene is the transition's business.
		VYNSource shown = GetStrongRef(lastScene);
		// lastScene names the scene this window has counted as showing, so the matching decrease
		// reaches the right one, here or when studio mode ends.
		if (shown != scene) {
			if (scene)
				vyn_source_inc_showing(scene);
			if (shown)
				vyn_source_dec_showing(shown);
			lastScene = GetWeakRef(scene);
		}
	}

	// Looks for the scene's row, since the list supplies both the new selection and currentScene.
	// A scene without a row leaves both as they were, while the labels and the log below still get
	// their turn.
	if (GetCurrentSceneSource() != scene) {
		for (int row = 0; row < ui->scenes->count(); row++) {
			QListWidgetItem *item = ui->scenes->item(row);
			VYNScene itemScene = item->data(Qt::UserRole).value<VYNScene>();
			if (vyn_scene_get_source(itemScene) != scene)
				continue;
			{
				QSignalBlocker block(ui->scenes);
				currentScene.store(itemScene.Get(), std::memory_order_release);
				ui->scenes->setCurrentItem(item);
			}
			if (virtualCamAvailable && outputHandler && vcamConfig.type == PreviewOutput)
				outputHandler->UpdateVirtualCamSource();
			EmitFrontendEvent(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED);
			break;
		}
	}

	UpdateContextBarDeferred(true);
	UpdatePreviewProgramLabels();

	if (scene) {
		// Forced switches, such as the one on leaving studio mode, and switches made while saves
		// are held are not logged as the user's.
		const bool byUser = !force && saveHoldCount.load() == 0;
		blog(LOG_INFO, "%s to scene '%s'", byUser ? "User switched" : "Switched", vyn_source_get_name(scene));
	}
}

void VYNBasic::SetPreviewProgramMode(bool enabled)
{
	if (IsPreviewProgramMode() == enabled)
		return;

	if (enabled) {
		{
			QSignalBlocker block(ui->modeSwitch);
			ui->modeSwitch->setChecked(true);
		}
		// Set before the panel is filled, because RefreshQuickTransitions does nothing while the
		// mode is off.
		studioModeOn.exchange(true);
		if (!previewDisplayOn)
			EnablePreviewDisplay(true);

		CreateProgramDisplay();
		CreateProgramOptions();

		VYNSource current = GetCurrentSceneSource();
		VYNScene duplicate;
		VYNSource onProgram = current;
		// With duplication on, program gets a private duplicate instead of the scene being edited;
		// if duplicating fails, the scene itself goes on program. editPropertiesMode only chooses
		// the kind of duplicate.
		if (current && sceneDuplicationMode) {
			const auto type = editPropertiesMode ? VYN_SCENE_DUP_PRIVATE_COPY : VYN_SCENE_DUP_PRIVATE_REFS;
			duplicate = Adopt(
			    vyn_scene_duplicate(vyn_scene_from_source(current), vyn_source_get_name(current), type));
			if (duplicate)
				onProgram = VYNSource(vyn_scene_get_source(duplicate));
		}
		VYNSource transition = Adopt(vyn_get_output_source(0));
		if (transition && onProgram)
			vyn_transition_set(transition, onProgram);

		if (current) {
			vyn_source_inc_showing(current);
			// Both references name the original scene even when a duplicate is on program, so the
			// labels and the way out of studio mode work with a scene from the list.
			lastScene = GetWeakRef(current);
			programScene = lastScene;
		}

		RefreshQuickTransitions();

		auto *label = new QLabel(LocaleText("StudioMode.ProgramSceneLabel"), this);
		label->setObjectName("programLabel");
		label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
		label->setProperty("themeID", "previewProgramLabels");
		programLabel = label;

		auto *widget = new QWidget(ui->centralwidget);
		widget->setObjectName("programWidget");
		auto *layout = new QVBoxLayout(widget);
		layout->setContentsMargins(0, 0, 0, 0);
		layout->setSpacing(0);
		layout->addWidget(label);
		layout->addWidget(programView);
		programWidget = widget;
		programLayout = layout;

		// Preview and program share the width equally; the panel between them keeps its own.
		ui->previewLayout->addWidget(programOptions);
		ui->previewLayout->addWidget(programWidget);
		ui->previewLayout->setAlignment(programOptions, Qt::AlignCenter);
		ui->previewLayout->setStretchFactor(ui->previewTextLayout, 1);
		ui->previewLayout->setStretchFactor(programWidget, 1);

		EmitFrontendEvent(VYN_FRONTEND_EVENT_STUDIO_MODE_ENABLED);
		blog(LOG_INFO, "Switched to Preview/Program mode");
		blog(LOG_INFO, "%s", StudioModeRule);
	} else {
		{
			QSignalBlocker block(ui->modeSwitch);
			ui->modeSwitch->setChecked(false);
		}
		// Cleared first, so that SetCurrentScene below takes its ordinary path to program instead
		// of only moving the preview.
		studioModeOn.exchange(false);
		for (VYNProjector *projector : projectors)
			if (projector)
				projector->ReleasePreviewSource();

		// What was on program becomes the scene being edited, on program at once.
		VYNSource onAir = programScene.Strong();
		if (onAir)
			SetCurrentScene(onAir, true);
		else
			onAir = GetCurrentSceneSource();
		TransitionToScene(onAir, true);

		// The panel takes its quick-transition buttons and the T-bar along. The view and the label
		// sit inside programWidget, so they are deleted before it and not a second time by it.
		delete programOptions.data();
		delete programView.data();
		delete programLabel.data();
		delete programWidget.data();
		ui->previewLayout->setStretchFactor(ui->previewTextLayout, 0);

		// Balances the increase made on entry or by the latest preview change.
		if (VYNSource shown = GetStrongRef(lastScene))
			vyn_source_dec_showing(shown);
		lastScene = nullptr;
		programScene = nullptr;
		swapScene = nullptr;
		prevFTBSource = nullptr;

		for (QuickTransition &qt : quickTransitions)
			qt.button = nullptr;

		if (!previewDisplayOn)
			EnablePreviewDisplay(false);
		ui->transitions->setEnabled(true);
		// The T-bar is gone with the panel. A flag left on would make the first move in the next
		// studio-mode session skip the start of its transition.
		tBarActive = false;

		EmitFrontendEvent(VYN_FRONTEND_EVENT_STUDIO_MODE_DISABLED);
		blog(LOG_INFO, "Switched to regular Preview mode");
		blog(LOG_INFO, "%s", StudioModeRule);
	}

	UpdatePreviewProgramLayout();
	UpdateTitleBar();
}

void VYNBasic::on_modeSwitch_clicked()
{
	SetPreviewProgramMode(!IsPreviewProgramMode());
}

void VYNBasic::UpdatePreviewProgramLabels()
{
	config_t *global = GlobalConfig();
	const bool labels = !global || config_get_bool(global, "BasicWindow", "StudioModeLabels");
	const bool shown = IsPreviewProgramMode() && labels;
	ui->previewLabel->setVisible(shown);
	if (programLabel)
		programLabel->setVisible(shown);

	// Filled also while hidden: assistive technology reads hidden labels too.
	VYNSource preview = GetCurrentSceneSource();
	VYNSource onAir = programScene.Strong();
	const QString previewName = preview ? QString::fromUtf8(vyn_source_get_name(preview)) : QString();
	const QString programName = onAir ? QString::fromUtf8(vyn_source_get_name(onAir)) : QString();
	const QString previewText = LocaleText("StudioMode.PreviewSceneName").arg(previewName);
	if (ui->previewLabel->text() != previewText)
		ui->previewLabel->setText(previewText);
	const QString programText = LocaleText("StudioMode.ProgramSceneName").arg(programName);
	if (programLabel && programLabel->text() != programText)
		programLabel->setText(programText);
}

void VYNBasic::UpdatePreviewProgramLayout()
{
	config_t *global = GlobalConfig();
	const bool portrait = global && config_get_bool(global, "BasicWindow", "StudioPortraitLayout");
	// The program widget was added after the preview, so bottom to top places program above it.
	ui->previewLayout->setDirection(portrait ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
	UpdatePreviewProgramLabels();
}

void VYNBasic::CreateProgramDisplay()
{
	auto *view = new VYNQTDisplay(ui->centralwidget);
	view->setObjectName("programView");
	view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	view->setMinimumSize(32, 32);
	view->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(view, &QWidget::customContextMenuRequested, this, &VYNBasic::ProgramViewContextMenuRequested);
	view->setAccessibleName(LocaleText("StudioMode.Program"));
	programView = view;

	auto resize = [this] {
		vyn_video_info ovi = {};
		if (vyn_get_video_info(&ovi))
			ResizeProgram(ovi.base_width, ovi.base_height);
	};
	connect(view, &VYNQTDisplay::DisplayCreated, this, [this, resize](VYNQTDisplay *display) {
		vyn_video_info ovi = {};
		if (!vyn_get_video_info(&ovi))
			return;
		vyn_display_add_draw_callback(display->GetDisplay(), RenderProgram, this);
		resize();
	});
	connect(view, &VYNQTDisplay::DisplayResized, this, resize);
}

void VYNBasic::ResizeProgram(uint32_t cx, uint32_t cy)
{
	if (!programView || cx == 0 || cy == 0)
		return;
	// Widget sizes are in logical pixels while drawing uses device pixels: a width of 650 at a
	// ratio of 2 becomes 1300.
	const double ratio = programView->devicePixelRatioF();
	const int width = int(std::lround(programView->width() * ratio));
	const int height = int(std::lround(programView->height() * ratio));
	// A margin of 10 pixels on every side.
	const int targetCX = std::max(width - 20, 1);
	// The floor of 1 keeps a view smaller than its margins from giving a negative size or a zero
	// height to divide by.
	const int targetCY = std::max(height - 20, 1);

	const double canvasAspect = double(cx) / double(cy);
	const double targetAspect = double(targetCX) / double(targetCY);
	int pictureCX, pictureCY;
	// A target wider in shape than the canvas is limited by its height. A view of 1300 by 720
	// leaves 1280 by 700; for a 1920 by 1080 canvas the scale is 700/1080, about 0.648, and the
	// picture is 1244 by 700.
	if (targetAspect > canvasAspect) {
		programScale = float(targetCY) / float(cy);
		pictureCX = int(canvasAspect * double(targetCY));
		pictureCY = targetCY;
	} else {
		// Otherwise the width is the limit: a 2000 by 1000 canvas in an 800 by 800 target gets a
		// scale of 0.4 and a picture of 800 by 400.
		programScale = float(targetCX) / float(cx);
		pictureCX = targetCX;
		pictureCY = int(double(targetCX) / canvasAspect);
	}
	// Centres the picture and adds the margin back. For the 1300 by 720 view that is 640 - 622 +
	// 10 = 28 across and 350 - 350 + 10 = 10 down.
	programX = targetCX / 2 - pictureCX / 2 + 10;
	programY = targetCY / 2 - pictureCY / 2 + 10;
}

void VYNBasic::RenderProgram(void *data, uint32_t, uint32_t)
{
	auto *window = static_cast<VYNBasic *>(data);
	vyn_video_info ovi = {};
	if (!vyn_get_video_info(&ovi))
		return;

	const float scale = window->programScale;
	window->programCX = int(scale * float(ovi.base_width));
	window->programCY = int(scale * float(ovi.base_height));

	gs_viewport_push();
	gs_projection_push();
	// The projection spans the canvas in its own units while the viewport has the scaled size, so
	// the whole picture lands in the fitted rectangle. Each push needs its pop, which is why the
	// early return comes before them.
	gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
	gs_set_viewport(window->programX, window->programY, window->programCX, window->programCY);
	vyn_render_main_texture_src_color_only();
	gs_load_vertexbuffer(nullptr);
	gs_projection_pop();
	gs_viewport_pop();
}
