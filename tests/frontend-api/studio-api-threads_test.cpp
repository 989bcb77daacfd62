/*
 * Checks which front-end calls wait for the UI thread and which only queue their work, and what
 * the queries for scenes, transitions, recording and paths answer. Two helpers run a function on a
 * worker thread, one with the UI thread handling events and one with it blocked. A registered
 * callback stores event numbers in a shared vector and raises an atomic count beside it, and the
 * tests compare these with the state of the window.
 */
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "harness/idle-output-handler.hpp"
#include "outputs/basic-output-handler.hpp"
#include "ui_VYNBasic.h"

#include <callback/proc.h>
#include <standin-control.h>
#include <util/bmem.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the events on the UI thread; a worker reads them only after the UI thread is idle.
std::vector<int> events;
// Atomic because a worker reads it while the UI thread may be recording; the vector has no such
// protection.
std::atomic<int> eventCount{0};

// Stores the event before raising the count, so a thread that sees the count go up can rely on the
// entry being there.
void RecordEvent(enum vyn_frontend_event event, void *)
{
	events.push_back(int(event));
	eventCount++;
}

// Runs fn on a worker while the UI thread keeps handling events, as a plug-in's thread would.
void OnWorkerWithLiveUi(const std::function<void()> &fn)
{
	std::atomic<bool> done{false};
	std::thread worker([&] {
		fn();
		done = true;
	});
	// Each round handles events for at most about 5 ms before looking at the flag again. Calls
	// from the worker that wait for the UI thread are served here.
	while (!done)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
	worker.join();
	// Handles what the worker queued just before it set the flag, after which the loop may have
	// ended without another round.
	QCoreApplication::processEvents();
}

// Runs fn on a worker while the UI thread does nothing; calls that wait for it would hang.
void OnWorkerWithIdleUi(const std::function<void()> &fn)
{
	// The UI thread is blocked in the join, so work that fn queues for the window stays queued
	// until the test handles events itself.
	std::thread worker(fn);
	worker.join();
}

// Takes over the caller's reference and releases it after copying the name, so pass only a source
// you own. A null source gives "(null)", which lets expected values be plain strings.
std::string Name(vyn_source_t *source)
{
	std::string name = source ? vyn_source_get_name(source) : "(null)";
	vyn_source_release(source);
	return name;
}

// A window with two scenes and the default transitions, whose events are not held.
struct StudioApiThreadsTest : TempRootTest {
	std::unique_ptr<VYNBasic> main;
	VYNScene intro, game;

	void SetUp() override
	{
		standin_reset();
		events.clear();
		eventCount = 0;
		main = std::make_unique<VYNBasic>();
		main->InitDefaultTransitions();
		main->SetTransition(VYNSource(main->FindTransition("Cut")));
		intro = AddScene("Intro");
		game = AddScene("Game");
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(intro)), true);
		main->SetSaveHoldCount(0);
		// Added last, so the events of the set-up itself are not recorded.
		vyn_frontend_add_event_callback(RecordEvent, nullptr);
	}
	void TearDown() override
	{
		vyn_frontend_remove_event_callback(RecordEvent, nullptr);
		// These flags live outside the fixture, so a test that stops half way would otherwise
		// leave them set for the next one.
		recordingActiveFlag = false;
		recordingPausedFlag = false;
		// The fixture's own references must go before the destroy queue is waited for, or the
		// scenes would still be held at that point.
		intro = nullptr;
		game = nullptr;
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	VYNScene AddScene(const char *name)
	{
		VYNScene scene = Adopt(vyn_scene_create(name));
		auto *item = new QListWidgetItem(QString::fromUtf8(name), main->ui->scenes);
		// The variant stores its own copy of the handle, so the list item holds the scene
		// independently of the returned one.
		item->setData(Qt::UserRole, QVariant::fromValue(scene));
		return scene;
	}
	// Returns a borrowed pointer: the tests do not release it, and it is good only as long as the
	// scene is held.
	vyn_source_t *Source(const VYNScene &scene) const { return vyn_scene_get_source(scene); }
};

} // namespace

TEST_F(StudioApiThreadsTest, SettingTheSceneWaitsForTheWindowAndTheSwitchesDoNot)
{
	bool sceneSetOnReturn = false;
	OnWorkerWithLiveUi([&] {
		vyn_frontend_set_current_scene(Source(game));
		// Read on the worker as soon as the call returns, so a count above 0 means the UI thread
		// had already made the switch.
		sceneSetOnReturn = eventCount.load() > 0;
	});
	EXPECT_TRUE(sceneSetOnReturn);
	// Detach gives up the handle's reference, which Name then releases.
	EXPECT_EQ(Name(main->GetCurrentSceneSource().Detach()), "Game");

	events.clear();
	eventCount = 0;
	int seenOnReturn = -1;
	// If one of these calls waited for the window, the test would hang here. Instead they return
	// with no event recorded and "Cut" still selected.
	OnWorkerWithIdleUi([&] {
		vyn_frontend_set_current_transition(main->FindTransition("Fade"));
		vyn_frontend_set_transition_duration(700);
		vyn_frontend_set_preview_program_mode(true);
		vyn_frontend_set_preview_enabled(false);
		seenOnReturn = eventCount.load();
	});
	EXPECT_EQ(seenOnReturn, 0);
	EXPECT_EQ(main->ui->transitions->currentText(), "Cut");
	EXPECT_FALSE(main->IsPreviewProgramMode());

	QCoreApplication::processEvents();
	// Four requests give three events, in the order of the calls; 29 is the one for the duration,
	// as the clamping test shows.
	EXPECT_EQ(events, (std::vector<int>{10, 29, 22}));
	EXPECT_EQ(main->ui->transitions->currentText(), "Fade");
	EXPECT_TRUE(main->IsPreviewProgramMode());
	EXPECT_FALSE(main->PreviewDisplayOn());
	EXPECT_FALSE(vyn_frontend_preview_enabled());
}

TEST_F(StudioApiThreadsTest, WidgetQueriesFromAWorkerAnswerWhatTheUiThreadSees)
{
	main->ui->transitionDuration->setValue(1250);
	main->SetTransition(VYNSource(main->FindTransition("Fade")));

	std::vector<std::string> scenes, transitions;
	int duration = 0;
	std::string current;
	OnWorkerWithLiveUi([&] {
		vyn_frontend_source_list list = {};
		vyn_frontend_get_scenes(&list);
		for (size_t i = 0; i < list.num; i++)
			scenes.emplace_back(vyn_source_get_name(list.array[i]));
		vyn_frontend_source_list_free(&list);
		// The freed list starts again from zero entries, so the second loop sees only transitions.
		vyn_frontend_get_transitions(&list);
		for (size_t i = 0; i < list.num; i++)
			transitions.emplace_back(vyn_source_get_name(list.array[i]));
		vyn_frontend_source_list_free(&list);
		duration = vyn_frontend_get_transition_duration();
		current = Name(vyn_frontend_get_current_transition());
	});
	EXPECT_EQ(scenes, (std::vector<std::string>{"Intro", "Game"}));
	EXPECT_EQ(transitions.size(), size_t(main->ui->transitions->count()));
	EXPECT_EQ(duration, 1250);
	EXPECT_EQ(current, "Fade");
}

TEST_F(StudioApiThreadsTest, ScenesFollowStudioMode)
{
	// The strings are the names expected after each step, with "(null)" meaning that there is no
	// preview scene.
	struct Case {
		bool studio;
		std::string current, preview, afterSetPreview, afterSetScene;
	};
	// With one view, setting the preview leaves "Intro" current and setting the scene makes it
	// "Game". In studio mode the preview becomes "Game" while the current scene, which is the
	// program, stays "Intro" until the scene is set.
	for (const Case &c :
	     {Case{false, "Intro", "(null)", "Intro", "Game"}, Case{true, "Intro", "Intro", "Intro", "Game"}}) {
		SCOPED_TRACE(c.studio ? "studio mode" : "one view");
		main->SetCurrentScene(VYNSource(Source(intro)), true);
		main->SetPreviewProgramMode(c.studio);

		EXPECT_EQ(Name(vyn_frontend_get_current_scene()), c.current);
		EXPECT_EQ(Name(vyn_frontend_get_current_preview_scene()), c.preview);

		// Outside studio mode setting the preview scene does nothing.
		vyn_frontend_set_current_preview_scene(Source(game));
		QCoreApplication::processEvents();
		EXPECT_EQ(Name(vyn_frontend_get_current_scene()), c.afterSetPreview);
		if (c.studio) {
			EXPECT_EQ(Name(vyn_frontend_get_current_preview_scene()), "Game");
		}

		// In studio mode the scene goes to program; otherwise it becomes current.
		main->SetCurrentScene(VYNSource(Source(intro)), true);
		vyn_frontend_set_current_scene(Source(game));
		QCoreApplication::processEvents();
		EXPECT_EQ(Name(vyn_frontend_get_current_scene()), c.afterSetScene);
		// Leaves studio mode so that the next case starts from one view.
		main->SetPreviewProgramMode(false);
	}

	// Once the program scene is gone, studio mode has no current scene.
	main->SetPreviewProgramMode(true);
	{
		// The window gets only a weak reference, so the scene loses its last strong one at the end
		// of this block. The wait that follows lets the destruction finish before the query.
		VYNScene gone = Adopt(vyn_scene_create("Gone"));
		main->SetProgramScene(Adopt(vyn_source_get_weak_source(vyn_scene_get_source(gone))));
	}
	vyn_wait_for_destroy_queue();
	EXPECT_EQ(vyn_frontend_get_current_scene(), nullptr);
	main->SetPreviewProgramMode(false);
}

TEST_F(StudioApiThreadsTest, ListsAppendOneReferencePerEntryAndSkipEmptyTransitionItems)
{
	const long introRefs = standin_source_ref_count(Source(intro));
	vyn_frontend_source_list list = {};
	vyn_frontend_get_scenes(&list);
	vyn_frontend_get_scenes(&list); // appended after what the list already holds
	// Two calls for two scenes give Intro, Game, Intro, Game. Index 2 is therefore Intro again,
	// and its reference count has risen by 2.
	ASSERT_EQ(list.num, 4u);
	EXPECT_GE(list.capacity, list.num);
	EXPECT_EQ(list.array[2], Source(intro));
	EXPECT_EQ(standin_source_ref_count(Source(intro)), introRefs + 2);
	vyn_frontend_source_list_free(&list);
	EXPECT_EQ(standin_source_ref_count(Source(intro)), introRefs);

	// Counted before the item without a transition is added, so the list must still have this
	// length afterwards.
	const int withHandles = main->ui->transitions->count();
	main->ui->transitions->addItem("No transition here");
	vyn_source_t *fade = main->FindTransition("Fade");
	const long fadeRefs = standin_source_ref_count(fade);
	vyn_frontend_get_transitions(&list);
	EXPECT_EQ(list.num, size_t(withHandles));
	EXPECT_EQ(standin_source_ref_count(fade), fadeRefs + 1);
	vyn_frontend_source_list_free(&list);
	EXPECT_EQ(standin_source_ref_count(fade), fadeRefs);
}

TEST_F(StudioApiThreadsTest, DurationIsClampedAndAnnounced)
{
	// Asking for 10 keeps 50, asking for 20001 keeps 20000, and 650 passes unchanged. Starting
	// from 300 makes each case a real change, and clearing the events after that leaves only the
	// announcement of the call under test.
	for (auto [asked, kept] : {std::pair{10, 50}, {650, 650}, {20001, 20000}, {999999, 20000}}) {
		SCOPED_TRACE(asked);
		main->ui->transitionDuration->setValue(300);
		events.clear();
		vyn_frontend_set_transition_duration(asked);
		EXPECT_EQ(vyn_frontend_get_transition_duration(), kept);
		EXPECT_EQ(events, std::vector<int>{29});
	}
}

TEST_F(StudioApiThreadsTest, TheSelectedTransitionStaysCurrentWhenTheOutputsIsCleared)
{
	main->SetTransition(VYNSource(main->FindTransition("Fade")));
	vyn_frontend_set_current_transition(nullptr);
	EXPECT_EQ(Name(vyn_frontend_get_current_transition()), "Fade");
}

TEST_F(StudioApiThreadsTest, PreviewEnabledAnswersWhatThePreviewShows)
{
	ASSERT_TRUE(vyn_frontend_preview_enabled());
	vyn_frontend_set_preview_enabled(false);
	EXPECT_FALSE(vyn_frontend_preview_enabled());
	// isVisibleTo tells whether the widget would show if the window did, so the window itself need
	// not be on screen.
	EXPECT_TRUE(main->ui->previewDisabledWidget->isVisibleTo(main.get()));
	vyn_frontend_set_preview_enabled(true);
	EXPECT_TRUE(vyn_frontend_preview_enabled());
	EXPECT_FALSE(main->ui->previewDisabledWidget->isVisibleTo(main.get()));
}

TEST_F(StudioApiThreadsTest, SplitFileAsksTheFileOutputOnlyWhileRecordingUnpaused)
{
	auto *handler = new IdleOutputHandler(main.get());
	handler->recordOutput = Adopt(vyn_output_create("ffmpeg_muxer", "record", nullptr, nullptr));
	// Ownership passes to the window here; the raw pointer stays usable until the handler is
	// replaced at the end.
	main->ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler>(handler));
	// The output is set to report success, so the false answers below do not come from the output.
	standin_output_set_split_result(handler->recordOutput, true);
	proc_handler_t *procs = vyn_output_get_proc_handler(handler->recordOutput);

	struct Case {
		bool recording, paused, split;
		size_t calls;
	};
	// The call count adds up over the cases, so the one case that reaches the output comes last:
	// 0, 0, then 1.
	for (Case c : {Case{false, false, false, 0}, Case{true, true, false, 0}, Case{true, false, true, 1}}) {
		SCOPED_TRACE(std::to_string(c.recording) + std::to_string(c.paused));
		recordingActiveFlag = c.recording;
		recordingPausedFlag = c.paused;
		EXPECT_EQ(vyn_frontend_recording_split_file(), c.split);
		const char *const *names = nullptr;
		EXPECT_EQ(standin_proc_calls(procs, &names), c.calls);
	}
	main->ReplaceOutputHandler(nullptr);
}

TEST_F(StudioApiThreadsTest, ServiceAndPathsAreNeverNull)
{
	vyn_service_t *service = vyn_frontend_get_streaming_service();
	ASSERT_NE(service, nullptr);
	EXPECT_STREQ(vyn_service_get_type(service), "rtmp_common");
	vyn_frontend_set_streaming_service(nullptr);
	// A null service is ignored, and the same pointer as before comes back.
	EXPECT_EQ(vyn_frontend_get_streaming_service(), service);

	// Each path is a string handed over to the caller, so it is given back with bfree even though
	// nothing was recorded.
	for (char *path : {vyn_frontend_get_last_recording(), vyn_frontend_get_last_replay()}) {
		ASSERT_NE(path, nullptr);
		EXPECT_STREQ(path, "");
		bfree(path);
	}
}
