#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Scene switching and studio mode: in studio mode the current scene is the preview and the
// program view shows what output channel 0 sends.

namespace {

void DrawProgram(void *, uint32_t, uint32_t)
{
	vyn_render_main_texture();
}

} // namespace

void VYNBasic::SetCurrentScene(vyn_scene_t *scene, bool force)
{
	SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), force);
}

void VYNBasic::SetCurrentScene(VYNSource scene, bool force)
{
	if (!IsPreviewProgramMode())
		TransitionToScene(scene, force);

	VYNSource shown = GetStrongRef(lastScene);
	if (shown != scene) {
		if (scene)
			vyn_source_inc_showing(scene);
		if (shown)
			vyn_source_dec_showing(shown);
		lastScene = GetWeakRef(scene);
	}

	if (GetCurrentSceneSource() != scene) {
		for (int row = 0; row < ui->scenes->count(); row++) {
			QListWidgetItem *item = ui->scenes->item(row);
			VYNScene itemScene = item->data(Qt::UserRole).value<VYNScene>();
			if (vyn_scene_get_source(itemScene) != scene)
				continue;
			{
				QSignalBlocker block(ui->scenes);
				currentScene = itemScene.Get();
				ui->scenes->setCurrentItem(item);
			}
			if (virtualCamAvailable && outputHandler && vcamConfig.type == PreviewOutput)
				outputHandler->UpdateVirtualCamSource();
			if (frontendApi)
				frontendApi->on_event(VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED);
			break;
		}
	}

	UpdateContextBarDeferred(true);
	UpdatePreviewProgramLabels();

	if (scene) {
		const bool byUser = !force && saveHoldCount.load() == 0;
		blog(LOG_INFO, "%s to scene '%s'", byUser ? "User switched" : "Switched", vyn_source_get_name(scene));
	}
}

void VYNBasic::SetPreviewProgramMode(bool enabled)
{
	if (IsPreviewProgramMode() == enabled)
		return;

	{
		QSignalBlocker block(ui->modeSwitch);
		ui->modeSwitch->setChecked(enabled);
	}

	if (enabled) {
		VYNSource current = GetCurrentSceneSource();
		programScene = GetWeakRef(current);
		lastProgramScene = programScene;
		studioModeOn = true;

		auto *panel = new QWidget(ui->centralwidget);
		panel->setObjectName("programPanel");
		auto *row = new QHBoxLayout(panel);
		row->setContentsMargins(0, 0, 0, 0);

		auto *quick = new QWidget(panel);
		quick->setObjectName("quickTransitions");
		auto *column = new QVBoxLayout(quick);
		column->setContentsMargins(0, 0, 0, 0);
		auto *transitionButton = new QPushButton(LocaleText("Transition"), quick);
		transitionButton->setObjectName("transitionButton");
		connect(transitionButton, &QPushButton::clicked, this, &VYNBasic::TransitionClicked);
		column->addWidget(transitionButton);
		row->addWidget(quick);

		auto *programColumn = new QVBoxLayout;
		auto *label = new QLabel(panel);
		label->setObjectName("programLabel");
		label->setAlignment(Qt::AlignCenter);
		programColumn->addWidget(label);
		auto *view = new VYNQTDisplay(panel);
		view->setObjectName("program");
		view->setMinimumSize(20, 20);
		view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
		view->setContextMenuPolicy(Qt::CustomContextMenu);
		connect(view, &QWidget::customContextMenuRequested, this, &VYNBasic::ProgramViewContextMenuRequested);
		connect(view, &VYNQTDisplay::DisplayCreated, this, [this](VYNQTDisplay *display) {
			vyn_display_add_draw_callback(display->GetDisplay(), DrawProgram, this);
		});
		programColumn->addWidget(view, 1);
		row->addLayout(programColumn, 1);

		ui->previewLayout->addWidget(panel, 1);
		programPanel = panel;
		quickTransitionsPanel = quick;
		programLabel = label;
		program = view;

		ui->previewLabel->setVisible(true);
		RefreshQuickTransitions();
		blog(LOG_INFO, "Switched to Preview/Program mode");
		blog(LOG_INFO, "-----------------------------");
	} else {
		VYNSource onAir = GetStrongRef(programScene);
		studioModeOn = false;
		for (VYNProjector *projector : projectors)
			if (projector)
				projector->ReleasePreviewSource();
		// What was on air becomes the scene being edited.
		if (onAir)
			SetCurrentScene(onAir, true);

		for (QuickTransition &qt : quickTransitions)
			qt.button = nullptr;
		delete programPanel.data();
		programScene = nullptr;
		lastProgramScene = nullptr;
		swapScene = nullptr;

		ui->previewLabel->setVisible(false);
		blog(LOG_INFO, "Switched to regular Preview mode");
		blog(LOG_INFO, "-----------------------------");
	}

	UpdatePreviewProgramLabels();
	UpdateTitleBar();
	if (frontendApi)
		frontendApi->on_event(enabled ? VYN_FRONTEND_EVENT_STUDIO_MODE_ENABLED
					      : VYN_FRONTEND_EVENT_STUDIO_MODE_DISABLED);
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
	if (!shown)
		return;
	VYNSource preview = GetCurrentSceneSource();
	VYNSource onAir = GetStrongRef(programScene);
	const QString previewName = preview ? QString::fromUtf8(vyn_source_get_name(preview)) : QString();
	const QString programName = onAir ? QString::fromUtf8(vyn_source_get_name(onAir)) : QString();
	ui->previewLabel->setText(LocaleText("StudioMode.PreviewSceneName").arg(previewName));
	if (programLabel)
		programLabel->setText(LocaleText("StudioMode.ProgramSceneName").arg(programName));
}

void VYNBasic::ResizeProgram(uint32_t cx, uint32_t cy)
{
	if (!program || cx == 0 || cy == 0)
		return;
	const QSize size = program->size() * program->devicePixelRatioF();
	const float scaleX = float(size.width()) / float(cx);
	const float scaleY = float(size.height()) / float(cy);
	programScale = std::min(scaleX, scaleY);
	programCX = int(float(cx) * programScale);
	programCY = int(float(cy) * programScale);
	programX = (size.width() - programCX) / 2;
	programY = (size.height() - programCY) / 2;
}
