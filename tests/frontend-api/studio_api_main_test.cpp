/*
 * Checks how library calls travel through the window's own API object to the window, and how
 * events travel back to a registered callback. A window subclass logs the slots that are invoked,
 * while plain functions log events and undo steps in vectors shared by the tests. The fixture
 * clears those vectors and makes a new window for each test.
 */
#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"

#include <vyn-frontend-api.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the main window's output slots, which the API reaches by name only.
class SlotBasic : public VYNBasic {
	Q_OBJECT

public:
	QStringList calls;

public slots:
	// The names must match what the API invokes exactly, since a lookup by name can fail only at
	// run time.
	void StartStreaming() { calls << "StartStreaming"; }
	void PauseRecording() { calls << "PauseRecording"; }
	void UnpauseRecording() { calls << "UnpauseRecording"; }
};

std::vector<int> events;

void RecordEvent(enum vyn_frontend_event event, void *)
{
	events.push_back(int(event));
}

std::vector<std::string> undoCalls;

void PluginUndo(const char *data)
{
	undoCalls.push_back(std::string("undo:") + data);
}

void PluginRedo(const char *data)
{
	undoCalls.push_back(std::string("redo:") + data);
}

struct StudioApiMainTest : ::testing::Test {
	// Must be declared before the API pointer, which is taken from it during initialization and
	// borrowed from the window.
	std::unique_ptr<SlotBasic> main = std::make_unique<SlotBasic>();
	VYNStudioAPI *api = main->FrontendApi();

	void SetUp() override
	{
		events.clear();
		undoCalls.clear();
	}
	// These windows never run their shutdown, which would unregister the API.
	void TearDown() override { vyn_frontend_set_callbacks_internal(nullptr); }
};

} // namespace

TEST_F(StudioApiMainTest, WhileSavingIsHeldOnlyExitAndCleanupGoOut)
{
	ASSERT_NE(api, nullptr);
	vyn_frontend_add_event_callback(RecordEvent, nullptr);

	main->SetSaveHoldCount(1);
	// Of the four events sent, only exit (17) and collection cleanup (25) arrive, in the order
	// they were sent.
	for (auto event : {VYN_FRONTEND_EVENT_SCENE_CHANGED, VYN_FRONTEND_EVENT_EXIT,
			   VYN_FRONTEND_EVENT_PROFILE_CHANGED, VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP})
		api->on_event(event);
	EXPECT_EQ(events, (std::vector<int>{17, 25}));

	events.clear();
	main->SetSaveHoldCount(0);
	api->on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	EXPECT_EQ(events, (std::vector<int>{8}));
	vyn_frontend_remove_event_callback(RecordEvent, nullptr);
}

TEST_F(StudioApiMainTest, PluginUndoActionsGoOnTheMainWindowsStack)
{
	// The undo callback gets the first string and the redo callback the second. Adding the action
	// calls neither, so the log holds just the two later steps.
	vyn_frontend_add_undo_redo_action("Plug-in edit", PluginUndo, PluginRedo, "before", "after", false);
	main->UndoStack().undo();
	main->UndoStack().redo();
	EXPECT_EQ(undoCalls, (std::vector<std::string>{"undo:before", "redo:after"}));
}

TEST_F(StudioApiMainTest, OutputRequestsReachTheMainWindowsSlotsAndFlagsAnswerQueries)
{
	vyn_frontend_streaming_start();
	vyn_frontend_recording_pause(true);
	vyn_frontend_recording_pause(false);
	EXPECT_EQ(main->calls, (QStringList{"StartStreaming", "PauseRecording", "UnpauseRecording"}));

	EXPECT_FALSE(vyn_frontend_streaming_active());
	// Set by hand, without an output running, and reset afterwards because the flag outlives the
	// window.
	streamingActiveFlag = true;
	EXPECT_TRUE(vyn_frontend_streaming_active());
	streamingActiveFlag = false;

	// A paused recording never splits.
	recordingActiveFlag = true;
	recordingPausedFlag = true;
	EXPECT_FALSE(vyn_frontend_recording_split_file());
	recordingActiveFlag = false;
	recordingPausedFlag = false;
}

TEST_F(StudioApiMainTest, HandlesAreTheMainWindowsOwn)
{
	// The cast takes the address of the QMainWindow base, which C++ does not promise to equal that
	// of the derived object.
	EXPECT_EQ(vyn_frontend_get_main_window(), static_cast<QMainWindow *>(main.get()));
	EXPECT_EQ(vyn_frontend_get_profile_config(), main->Config());
	EXPECT_FALSE(vyn_frontend_preview_program_mode_active());
	main->SetStudioModeFlag(true);
	EXPECT_TRUE(vyn_frontend_preview_program_mode_active());
	main->SetStudioModeFlag(false);
}

#include "studio_api_main_test.moc"
