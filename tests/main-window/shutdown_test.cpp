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
	void StopVirtualCam() override { ++virtualCamStops; }
	int virtualCamStops = 0;
};

struct ShutdownTest : ::testing::Test {
	TempRoot root;
	std::unique_ptr<ShutdownBasic> main;
	std::vector<vyn_frontend_event> events;

	void SetUp() override
	{
		VYNBasic::SetRetryDelayMs(10);
		NewWindow();
	}

	void TearDown() override
	{
		VYNBasic::SetRetryDelayMs(1000);
		BlockingWaitCount = 0;
		Launch().restartRequested = false;
		Launch().restartSafeRequested = false;
		DropWindow();
		// The queued quit of a finished shutdown has nothing to end here.
		QCoreApplication::sendPostedEvents();
	}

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
		events.clear();
		main->show();
	}

	void DropWindow()
	{
		if (!main)
			return;
		config_t *global = main->global;
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	FlagsHandler *Handler()
	{
		auto *handler = new FlagsHandler(main.get());
		main->ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler>(handler));
		return handler;
	}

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
	Spin(60);
	EXPECT_TRUE(main->isVisible());
	EXPECT_FALSE(main->Closing());
	EXPECT_FALSE(log.contains("Shutting down"));

	BlockingWaitCount = 0;
	ASSERT_EVENTUALLY(main->Closing(), 10000);
	EXPECT_FALSE(main->isVisible());
	EXPECT_TRUE(log.contains("==== Shutting down ==================================================", LOG_INFO));
}

TEST_F(ShutdownTest, ExitConfirmationIsAskedOnlyWhileAnOutputIsActive)
{
	struct Row {
		const char *what;
		bool confirmOnExit;
		bool handler;
		std::function<void(FlagsHandler &)> activity;
		bool clearLeak;
		bool asked;
	};
	auto idle = [](FlagsHandler &) {};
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
		NewWindow();
		config_set_bool(main->global, "General", "ConfirmOnExit", row.confirmOnExit);
		if (row.handler)
			row.activity(*Handler());
		main->SetClearLeakDetected(row.clearLeak);
		Launch().restartRequested = true;
		Launch().restartSafeRequested = true;

		ModalAnswerer answerer;
		if (row.asked)
			answerer.press(QMessageBox::No);
		main->close();

		if (row.asked) {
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
	main->SetSaveHoldCount(0);

	main->close();

	EXPECT_EQ(handler->virtualCamStops, 1);
	const std::vector<vyn_frontend_event> expected = {
	    VYN_FRONTEND_EVENT_SHUTTING_DOWN, VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP, VYN_FRONTEND_EVENT_EXIT};
	EXPECT_EQ(events, expected);
	EXPECT_EQ(main->FrontendApi(), nullptr);
	EXPECT_NE(main->SaveHoldCount(), 0);
	EXPECT_TRUE(config_get_string(main->global, "BasicWindow", "geometry"));
	EXPECT_TRUE(config_get_string(main->global, "BasicWindow", "DockState"));
	// The engine display is gone for good.
	EXPECT_EQ(main->ui->preview->GetDisplay(), nullptr);
}

TEST_F(ShutdownTest, ShutdownWaitsForTheRequestsTheWindowOwns)
{
	HttpTestServer server;
	server.respond("/patreon/about-box.json",
		       HttpTestServer::Response{200, {}, "[]", std::chrono::milliseconds(200)});
	auto *request = new RemoteTextThread(server.url("/patreon/about-box.json"));
	QPointer<RemoteTextThread> guard(request);
	main->SetPatronJsonThread(request);
	request->start();
	config_set_bool(main->global, "General", "ConfirmOnExit", false);

	main->close();

	EXPECT_TRUE(main->Closing());
	EXPECT_FALSE(guard);
	EXPECT_EQ(server.requestCount(), 1u);
}
