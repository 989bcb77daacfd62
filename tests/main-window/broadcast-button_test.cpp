/*
 * Clicks the main window's broadcast button and checks what it shows and what happens to the
 * stream, with no real output or dialog behind it. The fixture builds a window on its own global
 * config, then gives it a fake output handler, an account and a dialog runner that hands back the
 * fixture's choice. A test sets choice, clicks, raises the fake's streaming flag when a stream
 * should be running, and clicks again; it then reads the button, the window's broadcast flags and
 * the count of stops.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"
#include "services/auth.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/app-locale.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// An output handler whose stream is running or not as the test says.
struct FakeOutputs : BasicOutputHandler {
	explicit FakeOutputs(VYNBasic *main) : BasicOutputHandler(main) {}

	bool PrepareStreaming(vyn_service_t *) override { return true; }
	// The assignment is also the result, so a start marks the stream as running and reports
	// success.
	bool StartStreaming(vyn_service_t *) override { return streaming = true; }
	bool StartRecording() override { return false; }
	void StopStreaming(bool) override
	{
		stops++;
		streaming = false;
	}
	void StopRecording(bool) override {}
	bool StreamingActive() const override { return streaming; }
	bool RecordingActive() const override { return false; }
	void Update() override {}
	void ConnectEncoders() override {}

	bool streaming = false;
	int stops = 0;
};

// An account of a service without the broadcast API.
struct PlainAccount : Auth {
	PlainAccount() : Auth(Def{"Plain", Type::StreamKeyAccount}) {}
	void SaveInternal() override {}
	bool LoadInternal() override { return true; }
};

struct BroadcastButtonTest : TempRootTest {
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	// Not owned: SetUp moves the handler into the window, and the pointer is dead once TearDown
	// replaces the handler.
	FakeOutputs *outputs = nullptr;
	int dialogRuns = 0;
	// Left at its defaults it acts as a cancelled dialog, which the first test relies on.
	VYNBasic::BroadcastChoice choice;

	void SetUp() override
	{
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// The question before stopping must be on, or ending by hand would stop the stream without
		// the box that a test answers.
		config_set_bool(global, "BasicWindow", "WarnBeforeStoppingStream", true);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));

		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		auto handler = std::make_unique<FakeOutputs>(main.get());
		outputs = handler.get();
		main->ReplaceOutputHandler(std::move(handler));
		main->SetAccount(std::make_shared<PlainAccount>());
		// Reads choice when the dialog would run, not now, so a test can change the answer between
		// two clicks.
		main->SetBroadcastDialogRunner([this] {
			dialogRuns++;
			return choice;
		});
		main->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
		main->ResetBroadcastButtonState(true);
	}

	void TearDown() override
	{
		// The fake was built with a pointer to the window, so it is dropped while the window still
		// exists.
		main->ReplaceOutputHandler(nullptr);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	QPushButton *Button() const { return main->ui->broadcastButton; }

	// A click as the user makes it: the button toggles, then the handler runs.
	void Click()
	{
		Button()->click();
		QApplication::processEvents();
	}

	// Prepared in the dialog for a stream that is running, waiting for this button.
	void PrepareManualBroadcast(bool stopsWithStream)
	{
		choice = {true, false, stopsWithStream, false};
		Click();
		// Raised only after the click: the first click meets an idle output and opens the dialog,
		// the next one finds a prepared broadcast and a running stream.
		outputs->streaming = true;
	}
};

} // namespace

TEST_F(BroadcastButtonTest, IdleButtonOpensTheDialogAndCancellingLeavesItUnchecked)
{
	EXPECT_FALSE(Button()->isHidden());
	EXPECT_EQ(Button()->text(), "Manage Broadcast");
	EXPECT_EQ(Button()->property("broadcastState").toString(), "idle");

	Click();
	EXPECT_EQ(dialogRuns, 1);
	EXPECT_FALSE(Button()->isChecked());
	EXPECT_FALSE(main->BroadcastPrepared());

	choice = {true, false, true, false};
	Click();
	EXPECT_EQ(dialogRuns, 2);
	EXPECT_TRUE(Button()->isChecked());
	EXPECT_TRUE(main->BroadcastPrepared());
	EXPECT_FALSE(main->BroadcastStartsWithStream());
	EXPECT_TRUE(main->BroadcastStopsWithStream());
}

TEST_F(BroadcastButtonTest, GoingLiveByHandWithStopWithStreamDisablesTheButton)
{
	PrepareManualBroadcast(true);
	Click();
	// Still the one run from preparing; the click that goes live opens no dialog.
	EXPECT_EQ(dialogRuns, 1);
	EXPECT_TRUE(main->BroadcastLive());
	// Prepared as false, the flag turns true on going live by hand.
	EXPECT_TRUE(main->BroadcastStartsWithStream());
	EXPECT_EQ(Button()->text(), "(Auto Stop)");
	EXPECT_FALSE(Button()->isEnabled());
	EXPECT_EQ(Button()->property("broadcastState").toString(), "active");
	EXPECT_EQ(outputs->stops, 0);
}

TEST_F(BroadcastButtonTest, EndingByHandAsksThenStopsTheStream)
{
	PrepareManualBroadcast(false);
	Click();
	ASSERT_TRUE(main->BroadcastLive());
	EXPECT_EQ(Button()->text(), "End Broadcast");
	EXPECT_TRUE(Button()->isEnabled());

	// Declined: broadcast and stream go on, the button stays checked.
	ModalAnswerer answerer;
	answerer.press(QMessageBox::No);
	Click();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Stop Stream?");
	EXPECT_TRUE(main->BroadcastLive());
	EXPECT_TRUE(Button()->isChecked());
	EXPECT_TRUE(outputs->streaming);

	answerer.press(QMessageBox::Yes);
	Click();
	EXPECT_FALSE(main->BroadcastLive());
	EXPECT_FALSE(main->BroadcastPrepared());
	// Prepared as false, it reads true after the end, so the next broadcast does not inherit the
	// old answer.
	EXPECT_TRUE(main->BroadcastStopsWithStream());
	EXPECT_EQ(outputs->stops, 1);
	EXPECT_EQ(Button()->text(), "Manage Broadcast");
	EXPECT_EQ(Button()->property("broadcastState").toString(), "idle");
	EXPECT_FALSE(Button()->isChecked());
	EXPECT_TRUE(Button()->isEnabled());
}

TEST_F(BroadcastButtonTest, FailedApiCallsAreShownAndKeepTheRightState)
{
	auto youtube = std::make_shared<YoutubeApiWrappers>(Auth::Def{"YouTube - RTMPS", Auth::Type::LinkedAccount});
	main->SetAccount(youtube);
	PrepareManualBroadcast(false);

	// A failed start leaves the stream running and the broadcast not live.
	ModalAnswerer answerer;
	answerer.accept();
	Click();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Failed to start broadcast");
	// An account without a token makes no request and names no reason: the general API error,
	// inside the untranslated transition error.
	EXPECT_TRUE(answerer.seen()[0].text.contains("The streaming service's API reported an error."));
	EXPECT_TRUE(answerer.seen()[0].text.startsWith("Changing the broadcast"));
	EXPECT_FALSE(main->BroadcastLive());
	EXPECT_FALSE(Button()->isChecked());
	EXPECT_TRUE(outputs->streaming);

	// A failed stop still stops the stream.
	main->SetBroadcastLive(true);
	main->SetBroadcastStartsWithStream(true);
	// With the question off, the error box is the only one that opens; otherwise the question
	// would come before it and the count below would be 3.
	config_set_bool(global, "BasicWindow", "WarnBeforeStoppingStream", false);
	answerer.accept();
	Click();
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].title, "Failed to stop broadcast");
	EXPECT_EQ(outputs->stops, 1);
	EXPECT_FALSE(main->BroadcastLive());
	EXPECT_EQ(Button()->text(), "Manage Broadcast");
}

TEST_F(BroadcastButtonTest, AccountsReachTheResetByName)
{
	// Calls by name through Qt's meta-object, so this fails if the method is renamed or no longer
	// invokable; the direct connection runs it before the checks below.
	ASSERT_TRUE(QMetaObject::invokeMethod(main.get(), "ResetBroadcastButtonState", Qt::DirectConnection,
					      Q_ARG(bool, false)));
	EXPECT_TRUE(Button()->isHidden());
	EXPECT_FALSE(Button()->isEnabled());
}
