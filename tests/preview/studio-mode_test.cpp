#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/app-locale.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int> events;

void RecordEvent(enum vyn_frontend_event event, void *)
{
	events.push_back(int(event));
}

// A window with two scenes in its list, as a loaded collection leaves it.
struct SceneSwitchTest : TempRootTest {
	void SetUp() override
	{
		// English texts, so the labels can be read.
		const char *tags[] = {"en-US", nullptr};
		standin_platform_set_preferred_languages(tags);
		ASSERT_EQ(config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		standin_reset();
		events.clear();
		main = std::make_unique<VYNBasic>();
		main->saveHoldCount = 0;
		vyn_frontend_add_event_callback(RecordEvent, nullptr);
		main->InitDefaultTransitions();
		main->SetTransition(VYNSource(main->FindTransition("Fade")));
		for (const char *name : {"A", "B"}) {
			VYNScene scene = Adopt(vyn_scene_create(name));
			auto *item = new QListWidgetItem(QString::fromUtf8(name), main->ui->scenes);
			item->setData(Qt::UserRole, QVariant::fromValue(scene));
			scenes.push_back(scene);
		}
		events.clear();
	}
	void TearDown() override
	{
		main.reset();
		scenes.clear();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
		locale.reset();
		config_close(global);
	}

	VYNSource Source(int i) const { return VYNSource(vyn_scene_get_source(scenes[size_t(i)])); }
	VYNSource OnAir() const
	{
		VYNSource transition = Adopt(vyn_get_output_source(0));
		return Adopt(vyn_transition_get_active_source(transition));
	}

	config_t *global = nullptr;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	std::vector<VYNScene> scenes;
};

} // namespace

TEST_F(SceneSwitchTest, WithoutStudioModeTheCurrentSceneGoesToProgram)
{
	LogCapture log;
	main->SetCurrentScene(Source(1), true);
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1));
	EXPECT_EQ(main->ui->scenes->currentRow(), 1);
	EXPECT_EQ(OnAir(), Source(1));
	EXPECT_TRUE(log.contains("Switched to scene 'B'"));
	EXPECT_EQ(events,
		  (std::vector<int>{VYN_FRONTEND_EVENT_SCENE_CHANGED, VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED}));

	log.clear();
	main->SetCurrentScene(scenes[0].Get());
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(0));
	EXPECT_TRUE(log.contains("User switched to scene 'A'"));
}

TEST_F(SceneSwitchTest, StudioModeEditsThePreviewUntilTheTransitionIsClicked)
{
	main->SetCurrentScene(Source(0), true);
	events.clear();
	main->UpdatePreviewProgramLabels();
	EXPECT_TRUE(main->ui->previewLabel->isHidden()) << "the labels belong to studio mode";

	main->SetPreviewProgramMode(true);
	EXPECT_FALSE(main->ui->previewLabel->isHidden());
	EXPECT_TRUE(main->IsPreviewProgramMode());
	EXPECT_TRUE(main->ui->modeSwitch->isChecked());
	ASSERT_TRUE(main->program);
	EXPECT_EQ(events, (std::vector<int>{VYN_FRONTEND_EVENT_STUDIO_MODE_ENABLED}));
	main->SetPreviewProgramMode(true);
	EXPECT_EQ(events.size(), 1u) << "no second event for the same mode";

	main->SetCurrentScene(Source(1));
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1));
	EXPECT_EQ(OnAir(), Source(0)) << "the preview changes, the program does not";
	EXPECT_EQ(main->ui->previewLabel->text(), "Preview: B");
	auto *programLabel = main->findChild<QLabel *>("programLabel");
	ASSERT_NE(programLabel, nullptr);
	EXPECT_EQ(programLabel->text(), "Program: A");

	VYNSource transition = Adopt(vyn_get_output_source(0));
	main->ui->transitionDuration->setValue(400);
	main->TransitionClicked();
	standin_transition_call call;
	ASSERT_TRUE(standin_transition_call_get(transition, standin_transition_call_count(transition) - 1, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_START);
	EXPECT_EQ(call.source, Source(1).Get());
	EXPECT_EQ(call.duration_ms, 400u);

	// The scene that was on air becomes the one being edited when the transition ends.
	standin_transition_finish(transition, STANDIN_GRAPHICS);
	QCoreApplication::processEvents();
	EXPECT_EQ(OnAir(), Source(1));
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(0));

	events.clear();
	main->SetPreviewProgramMode(false);
	EXPECT_FALSE(main->program);
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1)) << "what was on air is edited from now on";
	EXPECT_EQ(events.back(), VYN_FRONTEND_EVENT_STUDIO_MODE_DISABLED);
}

TEST_F(SceneSwitchTest, SavedProjectorsOpenOnlyWithWhatTheyShow)
{
	SavedProjectorInfo missing{0, -1, "", "No such source", false, false};
	main->OpenSavedProjector(&missing);
	EXPECT_TRUE(main->projectors.empty());

	SavedProjectorInfo scene{1, -1, "", "B", false, false};
	main->OpenSavedProjector(&scene);
	ASSERT_EQ(main->projectors.size(), 1u);
	VYNProjector *projector = main->projectors[0];
	EXPECT_EQ(projector->GetProjectorType(), 1);
	EXPECT_EQ(projector->GetSource(), Source(1));
	EXPECT_EQ(projector->GetMonitor(), -1);

	// A window saved on a screen that is gone comes back centred, with its own on-top state.
	QWidget model;
	model.setGeometry(-30000, -30000, 300, 200);
	SavedProjectorInfo multiview{4, -1, model.saveGeometry().toBase64().toStdString(), "", true, true};
	main->OpenSavedProjector(&multiview);
	ASSERT_EQ(main->projectors.size(), 2u);
	VYNProjector *windowed = main->projectors[1];
	EXPECT_EQ(windowed->GetProjectorType(), 4);
	EXPECT_TRUE(windowed->IsAlwaysOnTop());
	EXPECT_TRUE(windowed->IsAlwaysOnTopOverridden());
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	EXPECT_TRUE(screen.contains(windowed->geometry().center()));

	delete projector;
	EXPECT_EQ(main->projectors.size(), 1u) << "a closed projector leaves the list";
	main->RemoveProjector(windowed);
	EXPECT_TRUE(main->projectors.empty());
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SceneSwitchTest, AQuickTransitionRunsOnceAndTheChosenTransitionComesBack)
{
	main->SetCurrentScene(Source(0), true);
	main->CreateDefaultQuickTransitions();
	main->SetPreviewProgramMode(true);
	QStringList buttons;
	for (QPushButton *button : main->findChild<QWidget *>("quickTransitions")->findChildren<QPushButton *>())
		if (button->property("id").isValid())
			buttons << button->text();
	EXPECT_EQ(buttons, (QStringList{"Quick Transition: Cut (300ms)", "Quick Transition: Fade (300ms)",
					"Quick Transition: Fade to Black (300ms)"}));

	main->SetCurrentScene(Source(1));
	vyn_source_t *cut = main->FindTransition("Cut");
	main->TriggerQuickTransition(1);
	VYNSource during = Adopt(vyn_get_output_source(0));
	EXPECT_EQ(during.Get(), cut);
	standin_transition_call call;
	ASSERT_TRUE(standin_transition_call_get(cut, standin_transition_call_count(cut) - 1, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_START);
	EXPECT_EQ(call.source, Source(1).Get());
	EXPECT_EQ(call.duration_ms, 300u);

	standin_transition_finish(cut, STANDIN_GRAPHICS);
	QCoreApplication::processEvents();
	VYNSource after = Adopt(vyn_get_output_source(0));
	EXPECT_STREQ(vyn_source_get_name(after), "Fade");
	EXPECT_EQ(main->ui->transitions->currentText(), "Fade");
	main->ClearQuickTransitions();
}
