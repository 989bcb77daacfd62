#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/advanced-output.hpp"
#include "outputs/simple-output.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The profile configuration comes from the test instead of a profile folder.
class ProfileBasic : public VYNBasic {
	Q_OBJECT

public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// A handler whose recording runs until it is stopped.
class RecordingHandler : public SimpleOutput {
public:
	using SimpleOutput::SimpleOutput;
	bool StartRecording() override { return recordingActive = true; }
	void StopRecording(bool force) override
	{
		stops++;
		lastForce = force;
		recordingActive = false;
	}
	bool RecordingActive() const override { return recordingActive; }

	int stops = 0;
	// Starts as true so that finding it false later proves StopRecording(false) was really called.
	bool lastForce = true;
};

struct OutputControlsTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		config_set_string(main.profile, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
	}
	void TearDown() override
	{
		standin_reset();
		main.ReplaceOutputHandler(nullptr);
		config_close(main.profile);
		main.profile = nullptr;
		// The frontend callbacks are set by a free function and not held by the fixture, so they
		// are cleared here, before the window is destroyed.
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	// Passes ownership to the window and returns a borrowed pointer, valid until the handler is
	// next replaced, at the latest in TearDown().
	RecordingHandler *UseRecordingHandler()
	{
		auto *handler = new RecordingHandler(&main);
		main.ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler>(handler));
		return handler;
	}

	ProfileBasic main;
	QString recordings;
};

} // namespace

TEST_F(OutputControlsTest, TheProfilesModeChoosesTheHandlerUnlessAnOutputIsActive)
{
	// No mode has been written to the profile yet, so this reset shows the default choice, the
	// simple handler.
	main.ResetOutputs();
	EXPECT_NE(dynamic_cast<SimpleOutput *>(main.OutputHandler()), nullptr);

	config_set_string(main.profile, "Output", "Mode", "advanced");
	config_set_string(main.profile, "AdvOut", "Encoder", "vyn_x264");
	config_set_string(main.profile, "AdvOut", "AudioEncoder", "ffmpeg_aac");
	config_set_string(main.profile, "AdvOut", "RecEncoder", "none");
	config_set_string(main.profile, "AdvOut", "RecAudioEncoder", "none");
	main.ResetOutputs();
	EXPECT_NE(dynamic_cast<AdvancedOutput *>(main.OutputHandler()), nullptr);

	// The profile now asks for the simple mode while the advanced handler is marked active.
	// Comparing the pointers shows that ResetOutputs() left the same object in place.
	config_set_string(main.profile, "Output", "Mode", "Simple");
	main.OutputHandler()->recordingActive = true;
	BasicOutputHandler *running = main.OutputHandler();
	main.ResetOutputs();
	EXPECT_EQ(main.OutputHandler(), running) << "a running output keeps its handler";
	EXPECT_EQ(main.findChild<QPushButton *>("replayBufferButton"), nullptr) << "no replay buffer output";
}

TEST_F(OutputControlsTest, ARecordingNeedsAFolderWithRoom)
{
	RecordingHandler *handler = UseRecordingHandler();

	// The first case has 1073741824 bytes free, so it is the missing folder that gets reported.
	// The second uses the fixture's existing folder, for which null stands, with only 1048576
	// bytes free, so it is the space that gets reported.
	const struct {
		const char *folder;
		int64_t freeBytes;
		const char *title;
	} refused[] = {
	    {"/no/such/folder", 1 << 30, "Output.BadPath.Title"},
	    {nullptr, 1 << 20, "Output.RecordNoSpace.Title"},
	};
	for (const auto &c : refused) {
		const QByteArray folder = c.folder ? QByteArray(c.folder) : recordings.toUtf8();
		config_set_string(main.profile, "SimpleOutput", "FilePath", folder.constData());
		standin_set_free_disk_space(folder.constData(), c.freeBytes);
		ModalAnswerer answers;
		answers.press(QMessageBox::Ok);
		// Puts the button in the state a click would leave it in, so that the check below shows
		// the refusal setting it back.
		main.ui->recordButton->setChecked(true);
		main.StartRecording();
		EXPECT_FALSE(handler->RecordingActive()) << folder.constData();
		EXPECT_FALSE(main.ui->recordButton->isChecked());
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, c.title);
	}

	config_set_string(main.profile, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
	// This is 4294967296 bytes. The cast is needed because shifting a 32-bit int by 32 is
	// undefined.
	standin_set_free_disk_space(recordings.toUtf8().constData(), int64_t(1) << 32);
	main.StartRecording();
	EXPECT_TRUE(handler->RecordingActive());
	EXPECT_FALSE(main.DiskSpaceTimer()->isActive()) << "the check waits for the output's start";
	// The test handler's StartRecording() sets a flag and signals nothing, so the test itself
	// calls what a started output would lead to.
	main.RecordingStart();
	EXPECT_TRUE(main.DiskSpaceTimer()->isActive()) << "the recording's start starts the disk check";
	main.UpdatePause(false);
}

TEST_F(OutputControlsTest, TheDiskCheckStopsARecordingThatRunsOutOfRoom)
{
	RecordingHandler *handler = UseRecordingHandler();
	const QByteArray folder = recordings.toUtf8();
	standin_set_free_disk_space(folder.constData(), int64_t(1) << 32);
	main.StartRecording();
	ASSERT_TRUE(handler->RecordingActive());

	main.CheckDiskSpaceRemaining();
	// With 4294967296 bytes free the check must leave the recording alone. This shows that the
	// later stop comes from the lowered space and not from the check as such.
	EXPECT_EQ(handler->stops, 0);

	standin_set_free_disk_space(folder.constData(), 1000);
	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	LogCapture log;
	// The timer's own tick runs the check.
	main.DiskSpaceTimer()->start(0);
	// Waits in steps of 5 ms, which lets the event loop deliver the timer's tick, and leaves as
	// soon as a stop is counted. After 200 steps, about one second, it gives up, so a timer that
	// does not fire fails the next check instead of hanging the test.
	for (int i = 0; i < 200 && handler->stops == 0; i++)
		QTest::qWait(5);
	EXPECT_EQ(handler->stops, 1);
	// Running out of room ends the recording with an ordinary stop, not a forced one.
	EXPECT_FALSE(handler->lastForce);
	EXPECT_FALSE(main.DiskSpaceTimer()->isActive());
	EXPECT_TRUE(log.contains("Recording stopped because of low disk space"));
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, "Output.RecordNoSpace.Title");
}

TEST_F(OutputControlsTest, TheDiskCheckSaysWhenTheRecordingFolderIsGone)
{
	RecordingHandler *handler = UseRecordingHandler();
	// The folder has to exist when the recording starts, since StartRecording() refuses a missing
	// one. It is removed only afterwards, so the running check is what finds it gone.
	const QString folder = recordings + "/Today";
	ASSERT_TRUE(QDir().mkpath(folder));
	config_set_string(main.profile, "SimpleOutput", "FilePath", folder.toUtf8().constData());
	main.StartRecording();
	ASSERT_TRUE(handler->RecordingActive());

	ASSERT_TRUE(QDir(folder).removeRecursively());
	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	LogCapture log;
	main.CheckDiskSpaceRemaining();
	EXPECT_EQ(handler->stops, 1);
	EXPECT_TRUE(log.contains("Recording stopped because the recording folder is gone"));
	// A folder that is gone must be told apart from a full disk, in the log as well as in the
	// message box.
	EXPECT_FALSE(log.contains("low disk space"));
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, "Output.BadPath.Title");
	EXPECT_EQ(answers.seen()[0].text, "Output.RecordFolderGone.Msg");
}

TEST_F(OutputControlsTest, TrayMessagesNeedAVisibleTrayIcon)
{
	// No tray icon yet: nothing to show and nothing fails.
	main.SysTrayNotify("text", QSystemTrayIcon::Warning);

	main.SystemTrayInit();
	ASSERT_TRUE(main.TrayIcon());
	ASSERT_TRUE(main.TrayShowHideAction());
	// The window has not been shown, so the entry offers to show it. With no locale loaded here,
	// the text is the lookup key itself.
	EXPECT_EQ(main.TrayShowHideAction()->text(), "Basic.SystemTray.Show");
	EXPECT_EQ(main.TrayIcon()->toolTip(), "VYN Studio");
	// The tray menu repeats the texts of these two buttons, so the expected entries are read from
	// the buttons instead of being written out.
	const QString stream = main.ui->streamButton->text();
	const QString record = main.ui->recordButton->text();
	QStringList entries;
	for (QAction *action : main.TrayIcon()->contextMenu()->actions())
		if (!action->isSeparator())
			entries << action->text();
	// Comparing the whole list fixes the order of the entries as well as their texts. Separators
	// were left out above because they carry none.
	EXPECT_EQ(entries, (QStringList{"Basic.SystemTray.Show", "PreviewProjector", "StudioProgramProjector", stream,
					record, "Basic.Main.StartReplayBuffer", "Basic.Main.StartVirtualCam", "Exit"}));
	main.SysTrayNotify("text", QSystemTrayIcon::Warning);
}

#include "output-controls_test.moc"
