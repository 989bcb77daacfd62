/*
 * Drives scene switching in a VYNBasic window with and without studio mode, and checks the result
 * in the engine's transition calls, the frontend events, the log and the widgets. SceneSwitchTest
 * prepares two scenes and a chosen fade; StudioTest goes on to put A on program and B in the
 * preview. A test starts a transition, then plays its end by hand and processes Qt events, because
 * the window updates its controls, preview and program only when those events arrive. Channel 0 of
 * the engine holds the current transition, and what is on air is read through it.
 */
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/app-locale.hpp"
#include "shell/menu-button.hpp"
#include "shell/slider-ignore-click.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasic.h"
#include "preview/saved-projector-info.hpp"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Shared by the tests in this file, so each fixture empties it before the test body starts.
std::vector<int> events;

void RecordEvent(enum vyn_frontend_event event, void *)
{
	events.push_back(int(event));
}

// A window with two scenes in its list, as a loaded collection leaves it.
struct SceneSwitchTest : TempRootTest {
	// The config is opened before the locale that reads it, and the engine is reset before the
	// window is built. Scenes come last, once a transition is chosen.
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
		// Frames are drawn by hand.
		standin_set_frame_pump(0);
		events.clear();
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		vyn_frontend_add_event_callback(RecordEvent, nullptr);
		main->InitDefaultTransitions();
		main->SetTransition(VYNSource(main->FindTransition("Fade")));
		// List rows and the scenes vector share one order, so row 1 and Source(1) are both "B".
		for (const char *name : {"A", "B"}) {
			VYNScene scene = Adopt(vyn_scene_create(name));
			auto *item = new QListWidgetItem(QString::fromUtf8(name), main->ui->scenes);
			item->setData(Qt::UserRole, QVariant::fromValue(scene));
			scenes.push_back(scene);
		}
		// Drops the events caused by the setup itself, so tests can compare the whole list with
		// what they expect.
		events.clear();
	}
	void TearDown() override
	{
		// The window goes first, then the scene references and the engine state. The destroy queue
		// is emptied before the locale and config are released.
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
	// What the program shows right now, or null when it is black. In studio mode this can be a
	// private copy of a scene, so a comparison with Source() tells a copy from the scene itself,
	// and only the name matches in both cases.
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
	// The whole list is compared, so a repeated event or another order fails too.
	EXPECT_EQ(events,
		  (std::vector<int>{VYN_FRONTEND_EVENT_SCENE_CHANGED, VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED}));

	log.clear();
	// This call passes a scene, not a source, and is not forced; it is logged as a switch by the
	// user, unlike the forced one above.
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
	ASSERT_TRUE(main->ProgramDisplay());
	EXPECT_EQ(events, (std::vector<int>{VYN_FRONTEND_EVENT_STUDIO_MODE_ENABLED}));
	// Asking for the mode that is already on must do nothing; plug-ins would otherwise see studio
	// mode enabled twice.
	main->SetPreviewProgramMode(true);
	EXPECT_EQ(events.size(), 1u) << "no second event for the same mode";
	// A private copy of A is on program at once; the label names A itself.
	VYNSource entered = OnAir();
	ASSERT_TRUE(entered);
	EXPECT_NE(entered, Source(0));
	EXPECT_STREQ(vyn_source_get_name(entered), "A");

	// In studio mode GetCurrentSceneSource means the scene in the preview. The program keeps the
	// very same copy of A, not merely one with the same name.
	main->SetCurrentScene(Source(1));
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1));
	EXPECT_EQ(OnAir(), entered) << "the preview changes, the program does not";
	EXPECT_EQ(main->ui->previewLabel->text(), "Preview: B");
	ASSERT_TRUE(main->ProgramLabel());
	EXPECT_EQ(main->ProgramLabel()->text(), "Program: A");

	VYNSource transition = Adopt(vyn_get_output_source(0));
	// 400 is set just before the click so that the start call can be seen to take its duration
	// from this box.
	main->ui->transitionDuration->setValue(400);
	events.clear();
	main->TransitionClicked();
	standin_transition_call call;
	// Calls are counted from 0, so count - 1 is the latest one, the start caused by the click.
	ASSERT_TRUE(standin_transition_call_get(transition, standin_transition_call_count(transition) - 1, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_START);
	EXPECT_STREQ(vyn_source_get_name(call.source), "B");
	EXPECT_EQ(call.duration_ms, 400u);
	EXPECT_FALSE(main->ui->transitions->isEnabled()) << "no other choice while a transition runs";
	EXPECT_FALSE(main->TransitionButton()->isEnabled());

	// The end of the picture is enough: the old program scene comes into the preview.
	standin_transition_video_stop(transition, STANDIN_GRAPHICS);
	// The window reacts to the end of the picture only when its events are processed; without this
	// the controls would still be disabled.
	QCoreApplication::processEvents();
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(0));
	EXPECT_TRUE(main->ui->transitions->isEnabled());
	EXPECT_TRUE(main->TransitionButton()->isEnabled());
	EXPECT_EQ(main->ProgramLabel()->text(), "Program: B");
	// The preview is swapped before the stop is announced, and the program change comes last, so a
	// plug-in handling the last event finds both sides settled.
	EXPECT_EQ(events, (std::vector<int>{VYN_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED,
					    VYN_FRONTEND_EVENT_TRANSITION_STOPPED, VYN_FRONTEND_EVENT_SCENE_CHANGED}));
	// The full stop follows the end of the picture and must not swap the scenes a second time; B
	// stays on program.
	standin_transition_stop(transition, STANDIN_GRAPHICS);
	QCoreApplication::processEvents();
	EXPECT_STREQ(vyn_source_get_name(OnAir()), "B");

	// Plug-ins asking for the current scene get the scene on program.
	VYNSource answered = Adopt(vyn_frontend_get_current_scene());
	// The preview holds A by now, so Source(1) can only come from the program. It is the scene in
	// the list, not the copy on air.
	EXPECT_EQ(answered, Source(1));

	events.clear();
	main->SetPreviewProgramMode(false);
	// Both widgets belong to studio mode and are gone once it ends, so pointers to them must not
	// be kept across a mode change.
	EXPECT_FALSE(main->ProgramDisplay());
	EXPECT_FALSE(main->ProgramOptions());
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1)) << "what was on air is edited from now on";
	EXPECT_EQ(OnAir(), Source(1)) << "the scene itself, no longer a copy";
	EXPECT_EQ(events.back(), VYN_FRONTEND_EVENT_STUDIO_MODE_DISABLED);
}

TEST_F(SceneSwitchTest, RenamingATransitionRetitlesTheHotkeysOfItsQuickTransitionsOnly)
{
	// Two lists in one document: "t" holds the transitions and "q" the quick transitions, which
	// name their transition. Wipe has to be loaded first so that record 7 can find it.
	VYNData saved = Adopt(vyn_data_create_from_json(
	    R"({"t":[{"name":"Wipe","id":"standin_swipe_transition","settings":{}}],)"
	    R"("q":[{"name":"Wipe","duration":500,"id":7,"fade_to_black":false,"hotkeys":[]},)"
	    R"({"name":"Fade","duration":300,"id":8,"fade_to_black":false,"hotkeys":[]}]})"));
	VYNDataArray transitions = Adopt(vyn_data_get_array(saved, "t"));
	VYNDataArray quick = Adopt(vyn_data_get_array(saved, "q"));
	main->LoadTransitions(transitions, nullptr, nullptr);
	main->LoadQuickTransitions(quick);
	VYNSource wipe(main->FindTransition("Wipe"));
	ASSERT_TRUE(wipe);
	// Records added later must not move the ones whose rename notices are connected.
	for (int id = 20; id < 60; id++)
		main->AppendQuickTransition(wipe, 100, id, false);

	// Looks up a hotkey's description by its name, and gives an empty string when there is no such
	// hotkey.
	const auto description = [](const char *name) {
		struct Search {
			std::string name;
			std::string description;
		} search{name, {}};
		// The callback is a plain function pointer, so the lambda captures nothing and gets its
		// search state through the data argument. Returning true goes on to the next hotkey, false
		// stops at the match.
		vyn_enum_hotkeys(
		    [](void *data, vyn_hotkey_id, vyn_hotkey_t *key) {
			    auto *s = static_cast<Search *>(data);
			    if (s->name != vyn_hotkey_get_name(key))
				    return true;
			    s->description = vyn_hotkey_get_description(key);
			    return false;
		    },
		    &search);
		return search.description;
	};
	EXPECT_EQ(description("VYNBasic.QuickTransition.7"), "Quick Transition: Wipe (500ms)");

	// Only the engine is told of the new name. The hotkey text has to follow through the source's
	// own rename notice, while record 8, which uses Fade, keeps its text.
	vyn_source_set_name(wipe, "Left Wipe");
	EXPECT_EQ(description("VYNBasic.QuickTransition.7"), "Quick Transition: Left Wipe (500ms)");
	EXPECT_EQ(description("VYNBasic.QuickTransition.8"), "Quick Transition: Fade (300ms)");
}

TEST_F(SceneSwitchTest, SavedProjectorsOpenOnlyWithWhatTheyShow)
{
	// A saved projector finds its source by name. With no match nothing is opened, instead of an
	// empty window.
	SavedProjectorInfo missing{0, -1, "", "No such source", false, false};
	main->OpenSavedProjector(&missing);
	EXPECT_TRUE(main->Projectors().empty());

	SavedProjectorInfo scene{1, -1, "", "B", false, false};
	main->OpenSavedProjector(&scene);
	ASSERT_EQ(main->Projectors().size(), 1u);
	VYNProjector *projector = main->Projectors()[0];
	EXPECT_EQ(projector->GetProjectorType(), 1);
	EXPECT_EQ(projector->GetSource(), Source(1));
	EXPECT_EQ(projector->GetMonitor(), -1);

	// A window saved on a screen that is gone comes back centred, with its own on-top state.
	QWidget model;
	// The widget is never shown; it only supplies a saved geometry whose position lies far outside
	// the screens. Restored as it stands, the window could not be reached by the user.
	model.setGeometry(-30000, -30000, 300, 200);
	SavedProjectorInfo multiview{4, -1, model.saveGeometry().toBase64().toStdString(), "", true, true};
	main->OpenSavedProjector(&multiview);
	ASSERT_EQ(main->Projectors().size(), 2u);
	VYNProjector *windowed = main->Projectors()[1];
	EXPECT_EQ(windowed->GetProjectorType(), 4);
	EXPECT_TRUE(windowed->IsAlwaysOnTop());
	EXPECT_TRUE(windowed->IsAlwaysOnTopOverridden());
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	// Only the centre is checked, as the exact position depends on the screen and the window
	// frame.
	EXPECT_TRUE(screen.contains(windowed->geometry().center()));

	// Two ways out of the list: destroying the object directly, which must take its own entry
	// away, and RemoveProjector, which leaves the deletion to the event loop.
	delete projector;
	EXPECT_EQ(main->Projectors().size(), 1u) << "a closed projector leaves the list";
	main->RemoveProjector(windowed);
	EXPECT_TRUE(main->Projectors().empty());
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// Studio mode entered on scene A, with B in the preview and the fade chosen.
struct StudioTest : SceneSwitchTest {
	// The last switch is made with studio mode already on, so B goes into the preview and A stays
	// on program. Tests that read the on-air scene afterwards find a copy of A, as duplication is
	// on.
	void SetUp() override
	{
		SceneSwitchTest::SetUp();
		main->SetCurrentScene(Source(0), true);
		main->SetPreviewProgramMode(true);
		main->SetCurrentScene(Source(1));
		fade = main->FindTransition("Fade");
		cut = main->FindTransition("Cut");
		events.clear();
	}
	static void Run(vyn_source_t *transition)
	{
		// Ends the transition in the engine and lets the window react. Without the event
		// processing, the swap and the return of the chosen transition would not have happened yet
		// when a test checks them.
		standin_transition_finish(transition, STANDIN_GRAPHICS);
		QCoreApplication::processEvents();
	}
	// The transition on channel 0, not the scene inside it. It differs from the chosen one while a
	// scene override or a quick transition is running.
	VYNSource OnOutput() const { return Adopt(vyn_get_output_source(0)); }
	QString OnAirName() const
	{
		// Black has no source, so it gives a null string instead of reading a name from a null
		// pointer.
		VYNSource active = OnAir();
		return active ? QString::fromUtf8(vyn_source_get_name(active)) : QString();
	}
	standin_transition_call LastCall(vyn_source_t *transition) const
	{
		// The lookup's result is not checked, so this is meant for a transition that has had at
		// least one call; with a count of 0 the index would wrap around.
		standin_transition_call call{};
		standin_transition_call_get(transition, standin_transition_call_count(transition) - 1, &call);
		return call;
	}
	QList<MenuButton *> QuickButtons() const
	{
		QList<MenuButton *> buttons;
		// Buttons come in layout order, left out are the other widgets and items without one, for
		// which the cast gives null. Studio mode must be on, and the list is a snapshot to be
		// fetched again after a change.
		QLayout *layout = main->ProgramOptions()->layout();
		for (int i = 0; i < layout->count(); i++)
			if (auto *button = qobject_cast<MenuButton *>(layout->itemAt(i)->widget()))
				buttons << button;
		return buttons;
	}
	// Plain pointers that nothing here releases; they are good only as long as the window keeps
	// its transitions.
	vyn_source_t *fade = nullptr;
	vyn_source_t *cut = nullptr;
};

} // namespace

TEST_F(StudioTest, ARequestWhileATransitionIsPartWayChangesNothing)
{
	main->TransitionClicked();
	// The count after the start is the baseline: a request that is turned away leaves no further
	// call on the transition. The program source is already B, as it changes when a transition
	// starts, not when it ends.
	const size_t calls = standin_transition_call_count(fade);
	for (float time : {0.01f, 0.5f, 0.99f}) {
		standin_transition_set_time(fade, time);
		main->TransitionToScene(Source(0));
		EXPECT_EQ(standin_transition_call_count(fade), calls) << time;
		EXPECT_EQ(main->GetProgramSource(), Source(1)) << time;
	}
	// At 1 the request is carried out; the swap goes to the scene that was on program then.
	standin_transition_set_time(fade, 1.0f);
	// The end swaps the scenes, so A is in the preview again. The next click sends A to program,
	// and its end brings B back into the preview.
	Run(fade);
	main->SetCurrentScene(Source(0));
	main->TransitionClicked();
	EXPECT_EQ(LastCall(fade).kind, STANDIN_TRANSITION_START);
	EXPECT_EQ(main->GetProgramSource(), Source(0));
	Run(fade);
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1));
}

TEST_F(StudioTest, WithoutDuplicatesTheSceneOnProgramIsNotSentAgain)
{
	main->SetSceneDuplicationMode(false);
	main->TransitionClicked();
	Run(fade);
	EXPECT_EQ(OnAir(), Source(1)) << "the scene itself, without a copy";
	// The swap has put A in the preview. Choosing B again makes preview and program the same
	// scene, which is the case to be refused when no copy can be made.
	main->SetCurrentScene(Source(1));
	LogCapture log;
	// Log and count are taken after the first transition, so that its start and message cannot
	// hide a second one.
	const size_t calls = standin_transition_call_count(fade);
	main->TransitionClicked();
	EXPECT_EQ(standin_transition_call_count(fade), calls);
	EXPECT_FALSE(log.contains("User switched Program"));
}

TEST_F(StudioTest, ASceneOverrideAndAQuickTransitionEachRunOnce)
{
	// The override lives in the scene's private settings. Fade is the chosen transition, so Cut on
	// the output with 1500 ms can only come from here.
	VYNData settings = Adopt(vyn_source_get_private_settings(Source(1)));
	vyn_data_set_string(settings, "transition", "Cut");
	vyn_data_set_int(settings, "transition_duration", 1500);
	main->TransitionClicked();
	EXPECT_EQ(OnOutput().Get(), cut);
	EXPECT_EQ(LastCall(cut).duration_ms, 1500u);
	// The picture ends first; the chosen transition is back only at the full stop.
	standin_transition_video_stop(cut, STANDIN_GRAPHICS);
	QCoreApplication::processEvents();
	EXPECT_EQ(OnOutput().Get(), cut);
	standin_transition_stop(cut, STANDIN_GRAPHICS);
	QCoreApplication::processEvents();
	EXPECT_EQ(OnOutput().Get(), fade);
	EXPECT_EQ(main->ui->transitions->currentText(), "Fade");

	// A quick transition ignores the scene's override and uses its own duration.
	main->CreateDefaultQuickTransitions();
	main->RefreshQuickTransitions();
	main->SetCurrentScene(Source(1));
	// Three durations compete for this Cut: 1500 from the scene, 900 from the box and 300 from the
	// quick transition. The call made by the button must carry 300.
	main->ui->transitionDuration->setValue(900);
	// A click away from the menu zone.
	emit QuickButtons().at(0)->clicked();
	EXPECT_EQ(OnOutput().Get(), cut);
	EXPECT_EQ(LastCall(cut).duration_ms, 300u);
	Run(cut);
	EXPECT_EQ(OnOutput().Get(), fade);
}

TEST_F(StudioTest, FadeToBlackAndBackFromBlack)
{
	main->CreateDefaultQuickTransitions();
	LogCapture log;
	// Record 3 is the default fade to black. It is triggered by its id, so no buttons have to be
	// built first.
	main->TriggerQuickTransition(3);
	EXPECT_EQ(LastCall(fade).source, nullptr) << "to black";
	EXPECT_TRUE(log.contains("User faded from scene 'A' to black"));
	Run(fade);
	EXPECT_EQ(OnAir(), nullptr);

	// The same record now works in the other direction: with the program black, it brings back the
	// scene that was in the preview at the first press.
	main->TriggerQuickTransition(3);
	EXPECT_TRUE(log.contains("User faded from black to scene 'B'"));
	Run(fade);
	EXPECT_EQ(OnAirName(), "B") << "the preview scene of the first press";

	// A normal transition in between forgets the scene that went to black.
	main->TriggerQuickTransition(3);
	Run(fade);
	// This puts a scene on program by the usual way, after which the remembered scene must not be
	// used any more.
	main->TransitionClicked();
	Run(fade);
	main->TriggerQuickTransition(3);
	EXPECT_EQ(LastCall(fade).source, nullptr) << "to black again, not back";
}

TEST_F(StudioTest, TheOptionsMenuSwitchesDuplicationAndSwapping)
{
	auto *options = main->ProgramOptions()->findChild<QPushButton *>("studioOptionsButton");
	ASSERT_TRUE(options);
	struct Entry {
		QString text;
		bool checked;
		bool enabled;
	};
	// Opens the menu, reads its entries and chooses the one with this text.
	const auto choose = [options](const QString &choice) {
		QList<Entry> entries;
		ModalAnswerer answerer;
		answerer.then([&entries, choice](QWidget *window) {
			auto *menu = qobject_cast<QMenu *>(window);
			// Some other window in the way is closed unread; left open, it would block the click
			// for good.
			if (!menu) {
				window->close();
				return;
			}
			QAction *chosen = nullptr;
			for (QAction *action : menu->actions()) {
				entries.push_back({action->text(), action->isChecked(), action->isEnabled()});
				if (action->text() == choice)
					chosen = action;
			}
			// The menu is closed before the action runs, so whatever the action does happens with
			// no menu open.
			menu->close();
			if (chosen)
				chosen->trigger();
		});
		// The click returns only after the menu has closed, so the local list captured by
		// reference is still alive when the answer fills it.
		options->click();
		return entries;
	};

	EXPECT_NE(OnAir(), Source(0)) << "a copy of the program scene is on program";
	// Duplication starts switched on, so choosing it turns it off, and the copy of A on program
	// gives way to A itself without a transition.
	QList<Entry> entries = choose("Duplicate Scene");
	ASSERT_EQ(entries.size(), 3);
	EXPECT_EQ(entries[0].text, "Duplicate Scene");
	EXPECT_TRUE(entries[0].checked);
	EXPECT_EQ(entries[1].text, "Duplicate Sources");
	EXPECT_FALSE(entries[1].checked);
	EXPECT_TRUE(entries[1].enabled);
	EXPECT_EQ(entries[2].text, "Swap Preview and Program After a Transition");
	EXPECT_TRUE(entries[2].checked);
	EXPECT_EQ(OnAir(), Source(0)) << "the program scene itself goes on program at once";

	entries = choose("Swap Preview and Program After a Transition");
	ASSERT_EQ(entries.size(), 3);
	EXPECT_FALSE(entries[0].checked);
	EXPECT_FALSE(entries[1].enabled) << "sources are duplicated only with the scene";
	main->TransitionClicked();
	Run(fade);
	EXPECT_EQ(main->GetProgramSource(), Source(1));
	EXPECT_EQ(main->GetCurrentSceneSource(), Source(1)) << "no swap: the preview keeps its scene";

	// Picks no entry and only reads the state left by the previous choice.
	entries = choose(QString());
	ASSERT_EQ(entries.size(), 3);
	EXPECT_FALSE(entries[2].checked);
}

TEST_F(StudioTest, ProgramSwitchesAndManualTransitionsAreLogged)
{
	LogCapture log;
	main->TransitionClicked();
	EXPECT_TRUE(log.contains("User switched Program to scene 'B'", LOG_INFO))
	    << ::testing::PrintToString(log.texts());
	Run(fade);
	ASSERT_EQ(main->GetCurrentSceneSource(), Source(0)) << "A came back into the preview";

	// A manual transition starts with the first movement, and its message names the scene in the
	// preview, which is A after the swap. Letting go at 1000 is close enough to the end to finish
	// it.
	main->TBarChanged(300);
	EXPECT_TRUE(log.contains("User started manual transition to scene 'A'", LOG_INFO));
	main->TBar()->setValue(1000);
	main->TBarReleased();
	QCoreApplication::processEvents();
	EXPECT_TRUE(log.contains("Manual transition to scene 'A' finished", LOG_INFO));

	// The finished message of the first run is cleared, as the last check would find it otherwise.
	// Letting go at 50 is close enough to the start to cancel.
	log.clear();
	main->TBarChanged(300);
	main->TBar()->setValue(50);
	main->TBarReleased();
	QCoreApplication::processEvents();
	EXPECT_TRUE(log.contains("Manual transition cancelled", LOG_INFO));
	EXPECT_FALSE(log.contains("finished"));
}

TEST_F(StudioTest, ARefusedStartLeavesTheControlsUsable)
{
	// A refused start is never followed by a stop, so controls disabled for this transition would
	// have nothing to enable them again.
	standin_transition_refuse_next_start();
	main->TransitionClicked();
	EXPECT_TRUE(main->ui->transitions->isEnabled());
	EXPECT_TRUE(main->TransitionButton()->isEnabled());
}

TEST_F(StudioTest, TheTBarFinishesOrCancelsNearItsEnds)
{
	// The bar has 1024 steps. Letting go at 921 or above finishes, at 102 or below cancels, and in
	// between the transition stays where it is. The order of the cases matters: 920 and 103 leave
	// one transition held part way, and 102 then cancels it.
	const struct {
		int release;
		const char *onAir;
		bool active;
	} cases[] = {{921, "B", false}, {920, "A", true}, {103, "A", true}, {102, "A", false}};
	for (const auto &c : cases) {
		main->TBar()->setValue(c.release);
		main->TBarReleased();
		QCoreApplication::processEvents();
		EXPECT_EQ(OnAirName(), c.onAir) << c.release;
		EXPECT_EQ(main->TBarActive(), c.active) << c.release;
		if (c.active)
			continue;
		EXPECT_EQ(main->TBar()->value(), 0) << c.release;
		EXPECT_TRUE(main->ui->transitions->isEnabled()) << c.release;
		// Back to A on program and B in the preview for the next case.
		if (OnAirName() == "B") {
			// A finished transition has put B on program and swapped the preview. The forced call
			// brings A back on program without waiting for a transition, and B is then put into
			// the preview again. A cancelled one has changed nothing and needs none of this.
			main->SetCurrentScene(Source(0));
			main->TransitionToScene(Source(0), true);
			main->SetCurrentScene(Source(1));
		}
		EXPECT_EQ(main->GetProgramSource(), Source(0)) << c.release;
	}

	events.clear();
	main->TBarChanged(512);
	EXPECT_EQ(LastCall(fade).kind, STANDIN_TRANSITION_MANUAL_TIME);
	// Half of the 1024 steps: 512 / 1024 = 0.5.
	EXPECT_FLOAT_EQ(LastCall(fade).value, 0.5f);
	EXPECT_EQ(vyn_frontend_get_tbar_position(), 512) << "the bar shows where a plug-in put it";
	EXPECT_EQ(events.back(), VYN_FRONTEND_EVENT_TBAR_VALUE_CHANGED);
}

TEST_F(StudioTest, TheTBarDrivesTheTransitionThatIsRunning)
{
	// A cut cannot be driven by hand: the fade runs instead and the cut comes back afterwards.
	main->SetTransition(VYNSource(cut));
	main->TBarChanged(300);
	EXPECT_EQ(OnOutput().Get(), fade);
	standin_transition_call call{};
	// The torque is set before the first position is sent, so it is the last call but one.
	ASSERT_TRUE(standin_transition_call_get(fade, standin_transition_call_count(fade) - 2, &call));
	EXPECT_EQ(call.kind, STANDIN_TRANSITION_MANUAL_TORQUE);
	EXPECT_FLOAT_EQ(call.value, 8.0f);
	EXPECT_FLOAT_EQ(call.clamp, 0.05f);
	// Compared exactly: dividing by 1024, a power of two, loses nothing in a float.
	EXPECT_EQ(vyn_transition_get_time(fade), 300.0f / 1024.0f);
	main->TBar()->setValue(1000);
	main->TBarReleased();
	QCoreApplication::processEvents();
	EXPECT_EQ(OnOutput().Get(), cut);

	// The scene's own transition takes the first movement already.
	VYNDataArray saved = Adopt(vyn_data_array_create());
	VYNData swipe = Adopt(vyn_data_create_from_json(R"({"name":"Swipe","id":"standin_swipe_transition"})"));
	vyn_data_array_push_back(saved, swipe);
	// The fade pointer is used again right after this, so loading must add Swipe and leave the
	// transitions already there alive.
	main->LoadTransitions(saved, nullptr, nullptr);
	main->SetTransition(VYNSource(fade));
	vyn_source_t *override = main->FindTransition("Swipe");
	ASSERT_NE(override, nullptr);
	VYNData settings = Adopt(vyn_source_get_private_settings(Source(0)));
	vyn_data_set_string(settings, "transition", "Swipe");
	// Both the setting and the scene have to be in place before the bar moves, because the
	// transition is picked at the first movement: 256 / 1024 = 0.25 must already arrive at Swipe,
	// not at the fade.
	main->SetCurrentScene(Source(0));
	main->TBarChanged(256);
	EXPECT_EQ(OnOutput().Get(), override);
	EXPECT_FLOAT_EQ(vyn_transition_get_time(override), 0.25f);
	EXPECT_EQ(LastCall(override).kind, STANDIN_TRANSITION_MANUAL_TIME);
}

TEST_F(StudioTest, QuickTransitionButtonsCarryTheRecordsTextAndMenus)
{
	main->CreateDefaultQuickTransitions();
	main->RefreshQuickTransitions();
	QStringList texts;
	for (MenuButton *button : QuickButtons())
		texts << button->text();
	EXPECT_EQ(texts, (QStringList{"Cut", "Fade (300ms)", "Fade to Black (300ms)"}));
	// They stand right before the T-bar.
	QLayout *layout = main->ProgramOptions()->layout();
	// The three buttons take places 3 to 5, directly in front of the bar at 6. A button added at
	// the end of the layout would leave the bar at 3.
	EXPECT_EQ(layout->indexOf(main->TBar()), 6);

	MenuButton *fadeButton = QuickButtons().at(1);
	QMenu *menu = fadeButton->menu();
	ASSERT_NE(menu, nullptr);
	QStringList entries;
	for (QAction *action : menu->actions())
		if (!action->isSeparator() && !action->text().isEmpty())
			entries << action->text();
	EXPECT_EQ(entries, (QStringList{"Remove", "Fade to Black", "Fade", "Cut"}));
	auto *duration = menu->findChild<QSpinBox *>();
	ASSERT_NE(duration, nullptr);
	// The new duration shows on the button at once. A Cut has no duration in its text, so after
	// the change of transition below the 1500 disappears from it.
	duration->setValue(1500);
	EXPECT_EQ(fadeButton->text(), "Fade (1500ms)");

	// Changing the transition, adding one and removing one.
	for (QAction *action : menu->actions())
		if (action->text() == "Cut")
			action->trigger();
	EXPECT_EQ(fadeButton->text(), "Cut");
	// Without a record to change, the menu adds a new one. The defaults use ids 1 to 3, so it gets
	// id 4, its own hotkey and the last button.
	QMenu *add = main->CreateTransitionMenu(main.get(), nullptr);
	for (QAction *action : add->actions())
		if (action->text() == "Fade to Black")
			action->trigger();
	delete add;
	ASSERT_NE(main->GetQuickTransition(4), nullptr);
	EXPECT_NE(main->GetQuickTransition(4)->hotkey, VYN_INVALID_HOTKEY_ID);
	EXPECT_EQ(QuickButtons().size(), 4);
	EXPECT_EQ(QuickButtons().at(3)->text(), "Fade to Black (300ms)");
	// Entry 0 is "Remove". The button and this menu are deleted from within the menu's own action,
	// so the deletion is deferred, and neither pointer may be used after the next line.
	menu->actions().at(0)->trigger();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_EQ(main->GetQuickTransition(2), nullptr);
	EXPECT_EQ(QuickButtons().size(), 3);
	main->ClearQuickTransitions();
	EXPECT_TRUE(QuickButtons().isEmpty());
}

TEST_F(StudioTest, ProgramViewKeepsAMarginAndTheCanvasShape)
{
	main->ProgramDisplay()->resize(1000, 600);
	main->ResizeProgram(1920, 1080);
	EXPECT_EQ(main->ProgramX(), 10);
	EXPECT_EQ(main->ProgramY(), 25);
	// A margin of 10 on each side leaves 980 x 580. The width is the tighter limit, since 980 /
	// 1920 = 0.510 is less than 580 / 1080 = 0.537. The picture is then 551.25 high; counted as
	// 550, it leaves 50 free, so ProgramY is 25.
	EXPECT_NEAR(main->ProgramScale(), 980.0f / 1920.0f, 1e-6f);
}

TEST_F(StudioTest, PreviewAndProgramShareTheWidthWithTheButtonsBetween)
{
	main->resize(1280, 800);
	main->show();
	// Showing and resizing post further layout events, so one pass may not be enough for the
	// geometry to settle.
	for (int i = 0; i < 3; i++)
		QCoreApplication::processEvents();
	const QRect preview = main->ui->preview->geometry();
	const QRect program = main->ProgramDisplay()->geometry();
	EXPECT_GT(preview.width(), 200);
	// Two pixels are allowed, as an odd width cannot be split evenly.
	EXPECT_LE(std::abs(preview.width() - program.width()), 2);
	EXPECT_LE(std::abs(preview.height() - program.height()), 2);
	const QRect options = main->ProgramOptions()->geometry();
	EXPECT_LT(options.height(), preview.height()) << "the buttons do not spread over the whole height";
	// A widget's geometry is relative to its parent, and these may have different parents, so
	// positions are mapped to the main window before they are compared from left to right.
	EXPECT_LT(main->ui->preview->mapTo(main.get(), QPoint()).x(),
		  main->ProgramOptions()->mapTo(main.get(), QPoint()).x());
	EXPECT_LT(main->ProgramOptions()->mapTo(main.get(), QPoint()).x(),
		  main->ProgramDisplay()->mapTo(main.get(), QPoint()).x());
}
