/*
 * Closes the main window in different states and checks what the exit does: retrying while
 * blocking work runs, asking for confirmation, telling plugins, saving the layout and the scene
 * collection, and waiting for a request still under way. Each test gets a shown window with its
 * own global config, and a fake output handler reports whatever activity the test sets. The retry
 * delay, BlockingWaitCount and the restart flags live outside the window, so TearDown puts them
 * back for the next test.
 */
#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/idle-output-handler.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/blocking-task.hpp"
#include "shell/launch-state.hpp"
#include "shell/remote-text-thread.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <util/config-file.h>
#include <vyn-data.h>
#include <vyn-frontend-api.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Lets the window work on a config opened by the test. The pointer stays null until NewWindow
// opens it, and DropWindow closes it.
class ShutdownBasic : public VYNBasic {
public:
	config_t *global = nullptr;
	config_t *WindowGlobalConfig() const override { return global; }
};

// An output handler whose activity is whatever the test says.
class FlagsHandler : public IdleOutputHandler {
public:
	explicit FlagsHandler(VYNBasic *main) : IdleOutputHandler(main) {}
	bool StreamingActive() const override { return streamingActive; }
	bool RecordingActive() const override { return recordingActive; }
	bool VirtualCamActive() const override { return virtualCamActive; }
	// Only counts, and leaves virtualCamActive set, so a shutdown that asked twice would show as
	// 2.
	void StopVirtualCam() override { ++virtualCamStops; }
	// Stopped at once, as the engine would tell it.
	void StopRecording(bool) override { recordingActive = false; }
	int virtualCamStops = 0;
};

// The root is declared before the window, so it is destroyed after it and the config's folder
// outlives its user.
struct ShutdownTest : ::testing::Test {
	TempRoot root;
	std::unique_ptr<ShutdownBasic> main;
	std::vector<vyn_frontend_event> events;

	void SetUp() override
	{
		// With 10 ms instead of the 1000 ms that TearDown restores, a refused close is tried again
		// several times within a short Spin.
		VYNBasic::SetRetryDelayMs(10);
		NewWindow();
	}

	void TearDown() override
	{
		VYNBasic::SetRetryDelayMs(1000);
		// A test that stopped early may have left the count at 1, so it is cleared before the
		// window goes.
		BlockingWaitCount = 0;
		Launch().restartRequested = false;
		Launch().restartSafeRequested = false;
		DropWindow();
		// The queued quit of a finished shutdown has nothing to end here.
		QCoreApplication::sendPostedEvents();
	}

	// May be called repeatedly: the former window and its config are dropped first, and the new
	// window opens the same global.ini.
	void NewWindow()
	{
		DropWindow();
		main = std::make_unique<ShutdownBasic>();
		config_open(&main->global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		vyn_frontend_add_event_callback(
		    [](vyn_frontend_event event, void *data) {
			    static_cast<ShutdownTest *>(data)->events.push_back(event);
		    },
		    this);
		// Forgets what a former window sent, so the list starts with the events of this one.
		events.clear();
		main->show();
	}

	// The order matters. The config pointer is read while the window still exists, the window is
	// destroyed while its config is still open, and only then is the config closed. Without a
	// window there is nothing to do, which is the case on the first NewWindow.
	void DropWindow()
	{
		if (!main)
			return;
		config_t *global = main->global;
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	// The window owns the handler. The returned pointer is just for setting flags and reading
	// counts, and it dies with the window or when another handler replaces it.
	FlagsHandler *Handler()
	{
		auto *handler = new FlagsHandler(main.get());
		main->ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler>(handler));
		return handler;
	}

	// Runs the event loop for at least the given time, so timers such as the close retry can fire,
	// which a plain sleep would prevent.
	static void Spin(int ms)
	{
		QElapsedTimer timer;
		timer.start();
		while (timer.elapsed() < ms)
			QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
	}
};

} // namespace

TEST_F(ShutdownTest, CloseIsRetriedWhileBlockingWorkRunsAndSucceedsAfterwards)
{
	LogCapture log;
	BlockingWaitCount = 1;

	EXPECT_FALSE(main->close());
	// 60 ms at a retry delay of 10 ms leaves room for several attempts, and each has to be turned
	// down while the count is 1.
	Spin(60);
	EXPECT_TRUE(main->isVisible());
	EXPECT_FALSE(main->Closing());
	EXPECT_FALSE(log.contains("Shutting down"));

	BlockingWaitCount = 0;
	// Nobody calls close() again here, so the window can only get to Closing() through its own
	// retry.
	ASSERT_EVENTUALLY(main->Closing(), 10000);
	EXPECT_FALSE(main->isVisible());
	EXPECT_TRUE(log.contains("==== Shutting down ==================================================", LOG_INFO));
}

TEST_F(ShutdownTest, ExitConfirmationIsAskedOnlyWhileAnOutputIsActive)
{
	// One way of closing. The activity is applied only where handler is true, and asked says
	// whether the exit question must appear.
	struct Row {
		const char *what;
		bool confirmOnExit;
		bool handler;
		std::function<void(FlagsHandler &)> activity;
		bool clearLeak;
		bool asked;
	};
	auto idle = [](FlagsHandler &) {};
	// The last two rows have an active output and still expect no question: one because
	// confirmation is switched off, the other because a detected leak overrides it.
	const Row rows[] = {
	    {"no handler", true, false, idle, false, false},
	    {"nothing active", true, true, idle, false, false},
	    {"streaming", true, true, [](FlagsHandler &h) { h.streamingActive = true; }, false, true},
	    {"recording", true, true, [](FlagsHandler &h) { h.recordingActive = true; }, false, true},
	    {"stream delay", true, true, [](FlagsHandler &h) { h.streamDelayActive = true; }, false, true},
	    {"replay buffer", true, true, [](FlagsHandler &h) { h.replayBufferActive = true; }, false, true},
	    {"only the virtual camera", true, true, [](FlagsHandler &h) { h.virtualCamActive = true; }, false, true},
	    {"confirmation off", false, true, [](FlagsHandler &h) { h.streamingActive = true; }, false, false},
	    {"sources left behind", true, true, [](FlagsHandler &h) { h.recordingActive = true; }, true, false},
	};

	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// A row that went through leaves its window shut down, so each row needs a new one.
		NewWindow();
		config_set_bool(main->global, "General", "ConfirmOnExit", row.confirmOnExit);
		if (row.handler)
			row.activity(*Handler());
		main->SetClearLeakDetected(row.clearLeak);
		// Both flags are set before the close, so that a refusal can be seen to clear them and a
		// completed exit to keep them.
		Launch().restartRequested = true;
		Launch().restartSafeRequested = true;

		// The answer is prepared before close(), because the question is answered from within that
		// call.
		ModalAnswerer answerer;
		if (row.asked)
			answerer.press(QMessageBox::No);
		main->close();

		if (row.asked) {
			// A fatal check, since the next line reads the first entry.
			ASSERT_EQ(answerer.seen().size(), 1);
			EXPECT_EQ(answerer.seen()[0].className, "QMessageBox");
			// Refused: the window stays and no restart is left behind for a later exit.
			EXPECT_FALSE(main->Closing());
			EXPECT_TRUE(main->isVisible());
			EXPECT_FALSE(Launch().restartRequested);
			EXPECT_FALSE(Launch().restartSafeRequested);
		} else {
			EXPECT_TRUE(answerer.seen().isEmpty());
			EXPECT_TRUE(main->Closing());
			EXPECT_TRUE(Launch().restartRequested);
			EXPECT_TRUE(Launch().restartSafeRequested);
		}
	}
}

TEST_F(ShutdownTest, ShutdownStopsTheVirtualCameraTellsPluginsInOrderAndSavesTheLayout)
{
	FlagsHandler *handler = Handler();
	handler->virtualCamActive = true;
	config_set_bool(main->global, "General", "ConfirmOnExit", false);
	// Starting from zero, the non-zero count checked after the close must come from the shutdown
	// itself.
	main->SetSaveHoldCount(0);

	main->close();

	EXPECT_EQ(handler->virtualCamStops, 1);
	const std::vector<vyn_frontend_event> expected = {
	    VYN_FRONTEND_EVENT_SHUTTING_DOWN, VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP, VYN_FRONTEND_EVENT_EXIT};
	// Comparing whole vectors checks the order and also that no other event was sent.
	EXPECT_EQ(events, expected);
	EXPECT_EQ(main->FrontendApi(), nullptr);
	EXPECT_NE(main->SaveHoldCount(), 0);
	// These strings are pointers, so the check is that a value exists, not what it holds.
	EXPECT_TRUE(config_get_string(main->global, "BasicWindow", "geometry"));
	EXPECT_TRUE(config_get_string(main->global, "BasicWindow", "DockState"));
	// The engine display is gone for good.
	EXPECT_EQ(main->ui->preview->GetDisplay(), nullptr);
}

TEST_F(ShutdownTest, ExitSavesTheWholeCollection)
{
	// More sources than an array holds before its freeing goes to the destroy thread.
	constexpr int colours = 300;
	// Colour i gets the name "Colour i", the width i and the item id i, so name and width can be
	// matched after the save. Each colour ends with a comma because the scene is appended last and
	// closes the list.
	std::string items, sources;
	for (int i = 1; i <= colours; i++) {
		const std::string name = "Colour " + std::to_string(i);
		items +=
		    (i > 1 ? "," : "") + std::string(R"({"name":")") + name + R"(","id":)" + std::to_string(i) + "}";
		sources += R"({"id":"color_source","name":")" + name + R"(","settings":{"width":)" + std::to_string(i) +
			   R"(,"height":90}},)";
	}
	sources += R"({"id":"scene","name":"Scene","settings":{"items":[)" + items + "]}}";
	const QString path = root.userPath("basic/scenes/Exit.json");
	ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
	ASSERT_TRUE(TempRoot::writeFile(
	    path, QByteArray::fromStdString(
		      R"({"name":"Exit","current_scene":"Scene","scene_order":[{"name":"Scene"}],"sources":[)" +
		      sources + "]}")));
	// The window keeps the loaded scenes through the engine's signals, as the program's does.
	main->InitVYNCallbacks();
	main->Load(path.toUtf8().constData());
	config_set_string(main->global, "Basic", "SceneCollectionFile", "Exit");
	config_set_bool(main->global, "General", "ConfirmOnExit", false);
	main->SetSaveHoldCount(0);

	main->close();

	ASSERT_TRUE(main->Closing());
	vyn_data_t *saved = vyn_data_create_from_json_file(path.toUtf8().constData());
	ASSERT_NE(saved, nullptr);
	// Written by the exit, not the file as it was loaded.
	EXPECT_TRUE(vyn_data_has_user_value(saved, "preview_locked"));
	vyn_data_array_t *array = vyn_data_get_array(saved, "sources");
	// 300 colours and the scene itself make 301 sources.
	ASSERT_EQ(vyn_data_array_count(array), size_t(colours + 1));
	int found = 0;
	for (size_t i = 0; i < vyn_data_array_count(array); i++) {
		// These are raw references, not handles, so each object taken in the loop is released
		// before the next round.
		vyn_data_t *source = vyn_data_array_item(array, i);
		vyn_data_t *settings = vyn_data_get_obj(source, "settings");
		const std::string name = vyn_data_get_string(source, "name");
		if (name == "Scene") {
			vyn_data_array_t *savedItems = vyn_data_get_array(settings, "items");
			EXPECT_EQ(vyn_data_array_count(savedItems), size_t(colours));
			vyn_data_array_release(savedItems);
		} else if (name == "Colour " + std::to_string(vyn_data_get_int(settings, "width"))) {
			// "Colour 7" counts only if its saved width is 7, so mixed-up settings are noticed as
			// well as lost sources.
			found++;
		}
		vyn_data_release(settings);
		vyn_data_release(source);
	}
	EXPECT_EQ(found, colours);
	vyn_data_array_release(array);
	vyn_data_release(saved);
}

TEST_F(ShutdownTest, ShutdownWaitsForTheRequestsTheWindowOwns)
{
	HttpTestServer server;
	// The 200 ms delay keeps the request unanswered when close() is called, so there is something
	// to wait for.
	server.respond("/patreon/about-box.json",
		       HttpTestServer::Response{200, {}, "[]", std::chrono::milliseconds(200)});
	auto *request = new RemoteTextThread(server.url("/patreon/about-box.json"));
	// A QPointer turns null when its object is destroyed, so a null guard after close() shows that
	// the thread was finished and deleted by then.
	QPointer<RemoteTextThread> guard(request);
	main->SetPatronJsonThread(request);
	request->start();
	config_set_bool(main->global, "General", "ConfirmOnExit", false);

	main->close();

	EXPECT_TRUE(main->Closing());
	EXPECT_FALSE(guard);
	EXPECT_EQ(server.requestCount(), 1u);
}
