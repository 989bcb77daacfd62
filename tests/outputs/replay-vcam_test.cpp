/*
 * Drives the window's replay buffer and virtual camera, and the camera's configuration dialog,
 * with a temporary profile and small video output. A typical test sets its options, calls
 * ResetOutputs() so that a handler is there, triggers a slot or button, and polls until the
 * engine's signals have reached the window. It then compares the button, the tray action, the log
 * and the files written. Clicks, accessible actions and the front-end API are all used as ways
 * into the same start, stop and save operations. The dialog tests need no running output: they
 * emit the button box's signal and record which of two signals the dialog answers with.
 */
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/simple-output.hpp"
#include "outputs/vyn-remux.hpp"
#include "outputs/vyn-basic-vcam-config.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "ui_VYNBasicVCamConfig.h"
#include "widgets/button-accessible-interface.hpp"

#include <standin-control.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Lets the window read the fixture's profile; the pointer is null until SetUp and is closed by
// TearDown. Q_OBJECT in a source file is why the .moc file is included further down.
class ReplayProfileBasic : public VYNBasic {
	Q_OBJECT

public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// Video packets of a file, read back as a player would; -1 when it does not open.
int64_t VideoPackets(const QString &path)
{
	AVFormatContext *ctx = nullptr;
	// FFmpeg frees the context when opening fails, so nothing is left to close on this path.
	if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
		return -1;
	int64_t video = 0;
	if (avformat_find_stream_info(ctx, nullptr) >= 0) {
		AVPacket *pkt = av_packet_alloc();
		while (av_read_frame(ctx, pkt) >= 0) {
			// The comparison adds 1 for a video packet and 0 for any other. The packet is reused,
			// so its data must be released before the next read.
			video += ctx->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
			av_packet_unref(pkt);
		}
		av_packet_free(&pkt);
	}
	avformat_close_input(&ctx);
	return video;
}

// A remux dialog is found as a child of the window. The answer is also false before one has been
// made, so a wait for the end of a job must check its file too.
bool RemuxRunning(const VYNBasic &window)
{
	for (const VYNRemux *remux : window.findChildren<VYNRemux *>())
		if (remux->Running())
			return true;
	return false;
}

// Provides a window with the replay buffer enabled and automatic remuxing left unset. Tests that
// need other settings change the profile before ResetOutputs(), and those that need the window to
// be reachable globally register it themselves.
struct ReplayVCamTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		config_t *p = main.profile;
		config_set_string(p, "Output", "Mode", "Simple");
		config_set_string(p, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
		config_set_string(p, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
		config_set_string(p, "SimpleOutput", "RecFormat2", "mkv");
		config_set_int(p, "SimpleOutput", "VBitrate", 500);
		config_set_int(p, "SimpleOutput", "ABitrate", 160);
		config_set_string(p, "SimpleOutput", "StreamEncoder", "x264");
		config_set_string(p, "SimpleOutput", "RecEncoder", "x264");
		config_set_string(p, "SimpleOutput", "RecQuality", "Stream");
		config_set_string(p, "SimpleOutput", "StreamAudioEncoder", "aac");
		config_set_string(p, "SimpleOutput", "RecAudioEncoder", "aac");
		config_set_int(p, "SimpleOutput", "RecTracks", 1);
		config_set_string(p, "SimpleOutput", "Preset", "veryfast");
		config_set_bool(p, "SimpleOutput", "RecRB", true);
		// The buffer holds five seconds, far more than the nine frames, about 0.3 seconds at 30
		// per second, that the tests wait for.
		config_set_int(p, "SimpleOutput", "RecRBTime", 5);
		config_set_int(p, "Video", "OutputCX", 320);
		config_set_int(p, "Video", "OutputCY", 180);

		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}
	void TearDown() override
	{
		// Repeated here because a failed ASSERT leaves a test before its own cleanup. The window
		// is unregistered first, then its handler is dropped, and only then are the engine reset
		// and the profile closed. The pointer is cleared because the window member outlives this
		// method.
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.hide();
		main.ReplaceOutputHandler(nullptr);
		standin_reset();
		config_close(main.profile);
		main.profile = nullptr;
	}

	// For waits: lets the engine's queued work and the slot calls of its signals arrive.
	static bool Drained()
	{
		standin_wait_async();
		return true;
	}

	// A file stands in for the camera device.
	void UseCameraFile()
	{
		// The handler and its camera output must exist, so this comes after ResetOutputs() and
		// before the camera is started.
		ASSERT_TRUE(main.OutputHandler() && main.OutputHandler()->virtualCamOutput);
		const QString device = root.userPath("camera-device");
		ASSERT_TRUE(TempRoot::writeFile(device, ""));
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "device", device.toUtf8().constData());
		vyn_output_update(main.OutputHandler()->virtualCamOutput, settings);
	}

	// As the program start does, before the window makes its buttons.
	const bool buttonInterfaces = (QAccessible::installFactory(ButtonAccessibleInterface::Factory), true);
	// Must stay declared below buttonInterfaces: members are initialised in declaration order, and
	// that is what installs the accessibility factory before the window is built.
	ReplayProfileBasic main;
	QString recordings;
};

} // namespace

// Follows one replay from start to stop, checking at both ends that the button, the tray action
// and the log agree, and that the save button exists only while the buffer runs.
TEST_F(ReplayVCamTest, ReplayBufferStartsSavesAFileAndStops)
{
	LogCapture log;
	main.SystemTrayInit();
	main.ResetOutputs();
	ASSERT_TRUE(main.ReplayBufferButton());
	QPushButton *button = main.ReplayBufferButton()->mainButton();

	main.ReplayBufferClicked();
	ASSERT_EVENTUALLY(Drained() && button->isChecked(), 10000);
	EXPECT_EQ(button->text(), "Basic.Main.StopReplayBuffer");
	EXPECT_EQ(main.TrayReplayBufferAction()->text(), "Basic.Main.StopReplayBuffer");
	ASSERT_NE(main.ReplayBufferButton()->iconButton(), nullptr) << "the save button";
	EXPECT_TRUE(log.contains("==== Replay Buffer Start"));

	// Some pictures in the buffer.
	const uint32_t buffered = vyn_get_total_frames();
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= buffered + 9, 20000);
	// As a plug-in saves it: through the front-end API, which reaches the slot by name.
	VYNStudioAPI api{&main};
	// The engine's front-end functions now go to this local object, so they must be detached again
	// before it leaves scope.
	vyn_frontend_set_callbacks_internal(&api);
	// Plug-ins hear of the file through the window's own registration; a started window holds
	// no saves, so its events go out.
	int savedEvents = 0;
	// It captures nothing, so it converts to a plain function pointer; the counter travels through
	// the void pointer instead. The same pair of function and pointer is given again to unregister
	// it.
	const auto countSaved = [](vyn_frontend_event event, void *count) {
		if (event == VYN_FRONTEND_EVENT_REPLAY_BUFFER_SAVED)
			++*static_cast<int *>(count);
	};
	main.FrontendApi()->vyn_frontend_add_event_callback(countSaved, &savedEvents);
	main.SetSaveHoldCount(0);
	vyn_frontend_replay_buffer_save();
	ASSERT_EVENTUALLY(Drained() && !main.LastReplay().empty(), 10000) << testing::PrintToString(log.texts());
	// Events are held back again before the callback is removed, as they were before the count was
	// set to 0.
	main.SetSaveHoldCount(1);
	main.FrontendApi()->vyn_frontend_remove_event_callback(countSaved, &savedEvents);
	EXPECT_EQ(savedEvents, 1);
	// The returned string belongs to the caller and is freed with bfree. A null result is compared
	// as an empty string, which would fail against the path just saved.
	char *apiPath = vyn_frontend_get_last_replay();
	EXPECT_EQ(std::string(apiPath ? apiPath : ""), main.LastReplay());
	bfree(apiPath);
	vyn_frontend_set_callbacks_internal(nullptr);
	const QFileInfo file(QString::fromStdString(main.LastReplay()));
	EXPECT_TRUE(file.exists());
	EXPECT_GT(file.size(), 0);
	EXPECT_EQ(file.absolutePath(), QDir(recordings).absolutePath());
	EXPECT_EQ(main.ui->statusbar->CurrentMessage(), QString("Basic.StatusBar.ReplayBufferSavedTo"));

	main.ReplayBufferClicked();
	ASSERT_EVENTUALLY(Drained() && !button->isChecked(), 10000);
	EXPECT_EQ(button->text(), "Basic.Main.StartReplayBuffer");
	EXPECT_EQ(main.TrayReplayBufferAction()->text(), "Basic.Main.StartReplayBuffer");
	EXPECT_EQ(main.ReplayBufferButton()->iconButton(), nullptr);
	EXPECT_TRUE(log.contains("==== Replay Buffer Stop"));

	// Saving while stopped asks nothing of the engine.
	const std::string last = main.LastReplay();
	main.ReplayBufferSave();
	// First the engine finishes its work, then the slot calls it may have queued are run; only
	// after both can an unchanged path count as proof.
	standin_wait_async();
	QCoreApplication::processEvents();
	EXPECT_EQ(main.LastReplay(), last);
}

// The profile's option is set before ResetOutputs(), and saving goes straight to the window's slot
// rather than through the front-end API.
TEST_F(ReplayVCamTest, ASavedReplayIsRemuxedBesideItselfWhenAutoRemuxIsOn)
{
	config_set_bool(main.profile, "Video", "AutoRemux", true);
	main.ResetOutputs();
	ASSERT_TRUE(main.ReplayBufferButton());
	main.ReplayBufferClicked();
	ASSERT_EVENTUALLY(Drained() && main.ReplayBufferButton()->mainButton()->isChecked(), 10000);

	const uint32_t buffered = vyn_get_total_frames();
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= buffered + 9, 20000);
	main.ReplayBufferSave();
	ASSERT_EVENTUALLY(Drained() && !main.LastReplay().empty(), 10000);

	const QFileInfo replay(QString::fromStdString(main.LastReplay()));
	ASSERT_EQ(replay.suffix(), "mkv");
	// Just the last suffix is replaced, so a replay named x.y.mkv would be expected as x.y.mp4 in
	// the same folder.
	const QString target = replay.absolutePath() + "/" + replay.completeBaseName() + ".mp4";
	// Neither half is enough alone: no dialog runs before the job begins, and a file being written
	// may already hold packets.
	ASSERT_EVENTUALLY(!RemuxRunning(main) && VideoPackets(target) > 0, 20000) << target.toStdString();
	EXPECT_EQ(VideoPackets(target), VideoPackets(replay.absoluteFilePath()));

	main.ReplayBufferClicked();
	ASSERT_EVENTUALLY(Drained() && !main.ReplayBufferButton()->mainButton()->isChecked(), 10000);
}

// Fires the accessible toggle action on three buttons in turn. For each, the output's real state
// and the button's checked state must change together, first on and then off.
TEST_F(ReplayVCamTest, TheOutputButtonsAccessibleActionsStartAndStopAsAClickDoes)
{
	// The controls' buttons reach the window's slots through it.
	VYNBasic::SetStandaloneInstance(&main, nullptr);
	// Order matters from here: availability is set first, ResetOutputs() provides the camera
	// output, UseCameraFile() gives it a device, and only then are the camera's buttons made and
	// their pointers read for the table.
	main.SetVirtualCamAvailable(true);
	main.SystemTrayInit();
	main.ResetOutputs();
	UseCameraFile();
	main.CreateVirtualCamButtons();
	ASSERT_TRUE(main.ReplayBufferButton() && main.VirtualCamButton());

	// The stream and studio-mode buttons act on a click too; theirs is the same interface.
	for (QPushButton *button : {main.ui->streamButton, main.ui->modeSwitch})
		EXPECT_TRUE(dynamic_cast<ButtonAccessibleInterface *>(QAccessible::queryAccessibleInterface(button)))
		    << button->objectName().toStdString();

	// The predicate asks for the state of the output itself, so a button that only changes its
	// look does not pass.
	struct Case {
		const char *what;
		QPushButton *button;
		std::function<bool()> active;
	} cases[] = {
	    {"replay buffer", main.ReplayBufferButton()->mainButton(), [this] { return main.ReplayBufferActive(); }},
	    {"record", main.ui->recordButton, [this] { return main.OutputHandler()->RecordingActive(); }},
	    {"virtual camera", main.VirtualCamButton()->mainButton(), [this] { return main.VirtualCamActive(); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Qt keeps the interface in its own cache and owns it, so it is not deleted here.
		QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c.button);
		ASSERT_TRUE(iface && iface->actionInterface());
		QAccessibleActionInterface *actions = iface->actionInterface();
		const QString toggle = QAccessibleActionInterface::toggleAction();
		ASSERT_TRUE(actions->actionNames().contains(toggle));
		EXPECT_TRUE(iface->state().checkable);
		EXPECT_EQ(iface->text(QAccessible::Name), c.button->text());

		actions->doAction(toggle);
		ASSERT_EVENTUALLY(Drained() && c.active() && c.button->isChecked(), 20000) << "started";
		EXPECT_TRUE(iface->state().checked);
		const uint32_t recorded = vyn_get_total_frames();
		// Gives the output nine frames before it is stopped, so that the recording has content for
		// the size check at the end.
		ASSERT_EVENTUALLY(vyn_get_total_frames() >= recorded + 9, 20000);
		actions->doAction(toggle);
		ASSERT_EVENTUALLY(Drained() && !c.active() && !c.button->isChecked(), 20000) << "stopped";
	}
	// The replay buffer was never told to save and the camera writes to its device elsewhere, so
	// one file is all that may be in the folder.
	const QFileInfoList files = QDir(recordings).entryInfoList(QDir::Files);
	ASSERT_EQ(files.size(), 1) << "the recording";
	EXPECT_GT(files[0].size(), 0);
}

// Checks the warning on the first pause, that its check box is stored, and that the second pause
// stays silent. The save button must be disabled during each pause and usable after resuming.
TEST_F(ReplayVCamTest, PausingWhileTheReplayBufferRunsWarnsUntilToldNotTo)
{
	config_t *global = nullptr;
	ASSERT_EQ(config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
		  CONFIG_SUCCESS);
	VYNBasic::SetStandaloneInstance(&main, global);
	// Changed before ResetOutputs(), so the outputs are set up with this quality instead of the
	// fixture's "Stream".
	config_set_string(main.profile, "SimpleOutput", "RecQuality", "Small");
	main.ResetOutputs();
	ASSERT_TRUE(main.ReplayBufferButton());
	main.StartReplayBuffer();
	// The save button is part of the wait because it is used through its pointer below and exists
	// only while the buffer runs.
	ASSERT_EVENTUALLY(Drained() && main.ReplayBufferActive() && main.ReplayBufferButton()->iconButton(), 10000);
	main.StartRecording();
	ASSERT_EVENTUALLY(Drained() && main.PauseButton() != nullptr, 10000);

	ModalAnswerer answers;
	// The box must be ticked before Ok is clicked, since the click closes it. An ASSERT in here
	// returns from the lambda only, not from the test.
	answers.then([](QWidget *window) {
		auto *box = qobject_cast<QMessageBox *>(window);
		ASSERT_NE(box, nullptr);
		ASSERT_NE(box->checkBox(), nullptr);
		EXPECT_EQ(box->checkBox()->text(), "DoNotShowAgain");
		box->checkBox()->setChecked(true);
		box->button(QMessageBox::Ok)->click();
	});
	main.PauseRecording();
	// Checked straight after the call: the save button is disabled at once, while the warning may
	// arrive later through the event queue and is waited for below.
	EXPECT_FALSE(main.ReplayBufferButton()->iconButton()->isEnabled()) << "no replay is saved while paused";
	ASSERT_EVENTUALLY(Drained() && answers.seen().size() == 1, 10000);
	EXPECT_EQ(answers.seen()[0].title, "Output.ReplayBuffer.PauseWarning.Title");
	EXPECT_EQ(answers.seen()[0].text, "Output.ReplayBuffer.PauseWarning.Text");
	EXPECT_TRUE(config_get_bool(global, "General", "WarnedAboutReplayBufferPausing"));
	config_t *saved = nullptr;
	// Opening the file a second time reads what is on disk, which shows that the choice was saved
	// and not just changed in memory.
	ASSERT_EQ(config_open(&saved, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING),
		  CONFIG_SUCCESS);
	EXPECT_TRUE(config_get_bool(saved, "General", "WarnedAboutReplayBufferPausing"));
	config_close(saved);

	// Told not to: the next pause asks nothing.
	main.UnpauseRecording();
	EXPECT_TRUE(main.ReplayBufferButton()->iconButton()->isEnabled());
	main.PauseRecording();
	ASSERT_TRUE(recordingPausedFlag.load());
	// A box the pause asked for would be queued by now.
	for (int round = 0; round < 5; round++)
		QCoreApplication::processEvents();
	// Still the one box from the first pause; the flag checked above shows that the second pause
	// really took effect.
	EXPECT_EQ(answers.seen().size(), 1);

	main.StopRecording();
	main.StopReplayBuffer();
	ASSERT_EVENTUALLY(Drained() && !main.OutputHandler()->RecordingActive() && !main.ReplayBufferActive(), 10000);
	// The window is unregistered before the global configuration is closed, so it is not left
	// registered with a closed one.
	VYNBasic::SetStandaloneInstance(nullptr, nullptr);
	config_close(global);
}

// Calls the stop slot directly with each code, without running the buffer. Code 0 is a normal stop
// and opens no box; -7 and -6 have titles of their own, and -4 gets the general error title.
TEST_F(ReplayVCamTest, ReplayStopCodesAreReportedByKind)
{
	main.ResetOutputs();
	main.show();
	const struct {
		int code;
		const char *title;
	} cases[] = {{0, nullptr},
		     {-7, "Output.RecordNoSpace.Title"},
		     {-6, "Output.RecordFail.Title"},
		     {-4, "Output.RecordError.Title"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		// A new answerer for each code starts the list of seen boxes at zero, so one box per
		// failing code can be checked exactly.
		ModalAnswerer answers;
		if (c.title)
			answers.press(QMessageBox::Ok);
		main.ReplayBufferStop(c.code);
		if (!c.title) {
			EXPECT_TRUE(answers.seen().isEmpty());
			continue;
		}
		// No wait is needed, as the box is opened and answered before the slot returns.
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, c.title);
	}
}

// The option is turned off before ResetOutputs(), so no replay output is set up. Start, save and
// even the started notification must then leave the state and the tray text as they were.
TEST_F(ReplayVCamTest, WithoutAReplayBufferItsSlotsDoNothingAndTheTrayActionIsOff)
{
	config_set_bool(main.profile, "SimpleOutput", "RecRB", false);
	main.ResetOutputs();
	main.SystemTrayInit();
	EXPECT_FALSE(main.TrayReplayBufferAction()->isEnabled());
	main.StartReplayBuffer();
	main.ReplayBufferSave();
	main.ReplayBufferStart();
	standin_wait_async();
	EXPECT_FALSE(main.ReplayBufferActive());
	EXPECT_EQ(main.TrayReplayBufferAction()->text(), "Basic.Main.StartReplayBuffer");
}

// A restart stops and starts the camera to apply a choice, while an update changes the running
// camera in place. The log tells them apart: "Starting" for the first, "Changing" for the second.
TEST_F(ReplayVCamTest, VirtualCameraStartsRestartsWithTheNewChoiceAndStops)
{
	LogCapture log;
	main.SetVirtualCamAvailable(true);
	main.ResetOutputs();
	UseCameraFile();
	main.CreateVirtualCamButtons();
	ASSERT_TRUE(main.VirtualCamButton());
	ASSERT_NE(main.VirtualCamButton()->iconButton(), nullptr) << "the configuration button";
	QPushButton *button = main.VirtualCamButton()->mainButton();

	main.VCamButtonClicked();
	ASSERT_EVENTUALLY(Drained() && button->isChecked(), 10000);
	EXPECT_EQ(button->text(), "Basic.Main.StopVirtualCam");
	EXPECT_TRUE(log.contains("Starting Virtual Camera output to Program"));

	main.RestartVirtualCam({PreviewOutput, "", ""});
	// The new choice is stored at once, although the restart itself finishes later.
	EXPECT_EQ(main.VirtualCamConfig().type, PreviewOutput);
	// The camera was active and its button checked before the restart, so the end of the
	// restarting state is what separates the new run from the old one.
	ASSERT_EVENTUALLY(Drained() && !main.VirtualCamRestarting() && main.VirtualCamActive() && button->isChecked(),
			  10000);
	EXPECT_TRUE(log.contains("Starting Virtual Camera output to Preview"));

	main.UpdateVirtualCamConfig({ProgramView, "", ""});
	EXPECT_TRUE(log.contains("Changing Virtual Camera output to Program"));

	main.VCamButtonClicked();
	ASSERT_EVENTUALLY(Drained() && !button->isChecked(), 10000);
	EXPECT_EQ(button->text(), "Basic.Main.StartVirtualCam");
	EXPECT_FALSE(main.VirtualCamActive());
}

// The button is still created without a device, but it is disabled, and the reason is given as the
// tool tip on both the button and the tray action.
TEST_F(ReplayVCamTest, WithoutACameraDeviceTheButtonIsThereDisabledAndSaysWhy)
{
	main.SetVirtualCamAvailable(false);
	main.ResetOutputs();
	main.SystemTrayInit();
	main.CreateVirtualCamButtons();
	ASSERT_TRUE(main.VirtualCamButton());
	QPushButton *button = main.VirtualCamButton()->mainButton();
	EXPECT_EQ(button->text(), "Basic.Main.StartVirtualCam");
	EXPECT_FALSE(button->isEnabled());
	EXPECT_EQ(button->toolTip(), "Basic.Main.VirtualCam.NoDevice");
	EXPECT_FALSE(main.TrayVirtualCamAction()->isEnabled());
	EXPECT_EQ(main.TrayVirtualCamAction()->toolTip(), "Basic.Main.VirtualCam.NoDevice");
	EXPECT_FALSE(main.VirtualCamActive());
}

TEST_F(ReplayVCamTest, ARestartAskedWhileTheCameraIsOffLeavesNothingPending)
{
	main.SetVirtualCamAvailable(true);
	main.ResetOutputs();
	UseCameraFile();
	main.CreateVirtualCamButtons();
	// With the camera off there is no stop to wait for: the choice is kept for the next start, and
	// the restarting mark must not stay set.
	main.RestartVirtualCam({PreviewOutput, "", ""});
	EXPECT_FALSE(main.VirtualCamRestarting());
	EXPECT_EQ(main.VirtualCamConfig().type, PreviewOutput);

	// A full start and stop follows because a mark left behind would only show its effect at the
	// next stop.
	main.StartVirtualCam();
	ASSERT_EVENTUALLY(Drained() && main.VirtualCamButton()->mainButton()->isChecked(), 10000);
	main.StopVirtualCam();
	ASSERT_EVENTUALLY(Drained() && !main.VirtualCamButton()->mainButton()->isChecked(), 10000);
	// A stop while a restart is pending starts the camera again on a timer: none is pending.
	EXPECT_FALSE(main.VirtualCamRestarting()) << "a later stop starts the camera again";
	standin_wait_async();
	QCoreApplication::processEvents();
	EXPECT_FALSE(main.VirtualCamActive()) << "a later stop started the camera again";
}

namespace {

// Counters rather than flags, so a signal sent twice would be noticed.
struct DialogResult {
	int accepted = 0, restart = 0;
	VCamConfig config;
};

// Runs the dialog's OK path after choosing type (no change when 0).
DialogResult Confirm(VYNBasicVCamConfig &dialog, int type)
{
	DialogResult result;
	QObject::connect(&dialog, &VYNBasicVCamConfig::Accepted, [&](VCamConfig c) {
		result.accepted++;
		result.config = c;
	});
	QObject::connect(&dialog, &VYNBasicVCamConfig::AcceptedAndRestart, [&](VCamConfig c) {
		result.restart++;
		result.config = c;
	});
	auto *types = dialog.findChild<QComboBox *>("outputType");
	// The entry is looked up by its stored type value, so the order of the list does not matter.
	if (type)
		types->setCurrentIndex(types->findData(type));
	// Emitting the button box's signal runs the dialog's OK handling directly, without showing the
	// dialog, and the result is complete when the emit returns.
	emit dialog.findChild<QDialogButtonBox *>("buttonBox")->accepted();
	return result;
}

} // namespace

TEST_F(ReplayVCamTest, ConfigDialogAsksForARestartOnlyAcrossTheProgram)
{
	// A restart is asked for when the camera runs and exactly one of the old and new types is
	// ProgramView. Program to Scene gives a restart; Scene to Source gives a plain accept, as does
	// Program to Scene with the camera off. In the last row nothing is chosen and neither signal
	// is sent.
	const struct {
		int running;
		bool cameraRunning;
		int chosen;
		int accepted, restart;
	} cases[] = {
	    {ProgramView, true, SceneOutput, 0, 1},  {ProgramView, true, ProgramView, 1, 0},
	    {SceneOutput, true, SourceOutput, 1, 0}, {SceneOutput, true, PreviewOutput, 1, 0},
	    {SceneOutput, true, ProgramView, 0, 1},  {ProgramView, false, SceneOutput, 1, 0},
	    {InternalOutput, false, 0, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.running << " -> " << c.chosen << " running " << c.cameraRunning);
		VYNBasicVCamConfig dialog({c.running, "gone", "gone"}, c.cameraRunning);
		const DialogResult r = Confirm(dialog, c.chosen);
		EXPECT_EQ(r.accepted, c.accepted);
		EXPECT_EQ(r.restart, c.restart);
		// The dialog is never shown, so isVisible() would be false in any case; isVisibleTo()
		// tells whether the label would appear with it.
		EXPECT_EQ(dialog.findChild<QLabel *>("warningLabel")->isVisibleTo(&dialog), c.restart == 1);
		// With no choice made no signal came, so there is no reported type to compare.
		if (c.chosen) {
			EXPECT_EQ(r.config.type, c.chosen);
		}
	}
}

TEST_F(ReplayVCamTest, ConfigDialogListsVideoSourcesByteOrderAndKeepsOtherNames)
{
	// This source has no video and must be missing from the list, while the two colour sources
	// appear.
	VYNSource audio = Adopt(vyn_source_create("coreaudio_input_capture", "audio", nullptr, nullptr));
	VYNSource cam = Adopt(vyn_source_create("color_source", "Cam", nullptr, nullptr));
	VYNSource board = Adopt(vyn_source_create("color_source", "board", nullptr, nullptr));

	// The program output needs no selection, so the list is disabled and shows a placeholder even
	// though a scene and a source name were passed in.
	VYNBasicVCamConfig program({ProgramView, "Intro", "board"}, false);
	auto *selection = program.findChild<QComboBox *>("outputSelection");
	EXPECT_FALSE(selection->isEnabled());
	EXPECT_EQ(selection->currentText(), "Basic.VCam.OutputSelection.NoSelection");
	EXPECT_EQ(program.findChild<QComboBox *>("outputType")->currentText(), "Basic.VCam.OutputType.Program");

	VYNBasicVCamConfig dialog({SourceOutput, "Intro", "board"}, false);
	selection = dialog.findChild<QComboBox *>("outputSelection");
	QStringList names;
	for (int i = 0; i < selection->count(); i++)
		names << selection->itemText(i);
	// Byte order puts "Cam" before "board", because upper-case C (67) is lower than lower-case b
	// (98); an order that ignores case would reverse them.
	EXPECT_EQ(names, (QStringList{"Cam", "board"}));
	EXPECT_EQ(selection->currentText(), "board");
	// Type 0 leaves the dialog as it opened, so the source stays selected and the scene name is
	// passed through.
	const DialogResult r = Confirm(dialog, 0);
	EXPECT_EQ(r.config.source, "board");
	EXPECT_EQ(r.config.scene, "Intro") << "the other name stays";

	// No scenes at all: an empty scene name.
	VYNBasicVCamConfig scenes({SourceOutput, "Intro", "board"}, false);
	const DialogResult s = Confirm(scenes, SceneOutput);
	EXPECT_EQ(s.config.type, SceneOutput);
	// Choosing the scene type takes the name from the scene list, which is empty here, so "Intro"
	// is replaced by an empty name while the source is kept.
	EXPECT_EQ(s.config.scene, "");
	EXPECT_EQ(s.config.source, "board");
}

#include "replay-vcam_test.moc"

// A narrow Controls dock cuts the buttons' texts in the middle, not at both ends.
TEST_F(ReplayVCamTest, ANarrowControlsDockElidesTheButtonsTexts)
{
	VYNBasic::SetStandaloneInstance(&main, nullptr);
	main.SetVirtualCamAvailable(true);
	main.ResetOutputs();
	main.CreateVirtualCamButtons();
	ASSERT_TRUE(main.VirtualCamButton());

	for (QPushButton *button :
	     std::initializer_list<QPushButton *>{main.ui->streamButton, main.VirtualCamButton()->mainButton()}) {
		SCOPED_TRACE(button->text().toStdString());
		// Drawn alone at half the width its text needs.
		QWidget *parent = button->parentWidget();
		QWidget holder;
		// The button's own minimum width would prevent the narrow size, so it is lifted for the
		// drawing and put back afterwards.
		const int minimumWidth = button->minimumWidth();
		button->setParent(&holder);
		button->setMinimumWidth(0);
		button->resize(button->fontMetrics().horizontalAdvance(button->text()) / 2,
			       button->sizeHint().height());
		// Both pictures are converted to the same pixel format so that they can be compared point
		// by point.
		const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);

		QStyleOptionButton option;
		option.initFrom(button);
		// The style's padding makes the contents narrower than the button, so the text has to be
		// cut to this width and not to the button's.
		const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
		// The reference is an ordinary button given text already cut in the middle, with the same
		// font, size, checked and enabled state, so that the text is what can differ.
		QPushButton expected(button->fontMetrics().elidedText(button->text(), Qt::ElideMiddle, area.width()));
		expected.setFont(button->font());
		expected.setCheckable(true);
		expected.setChecked(button->isChecked());
		expected.setEnabled(button->isEnabled());
		expected.resize(button->size());
		const QImage want = expected.grab().toImage().convertToFormat(QImage::Format_RGB32);
		ASSERT_EQ(shown.size(), want.size());
		// Counts pixels whose grey values differ by more than 64 of 255, which ignores slight
		// smoothing differences. Fewer than one in fifty may do so: in a picture of 100 by 30,
		// that is fewer than 60 of 3000.
		int differing = 0;
		for (int y = 0; y < shown.height(); y++)
			for (int x = 0; x < shown.width(); x++)
				differing += qAbs(qGray(shown.pixel(x, y)) - qGray(want.pixel(x, y))) > 64;
		EXPECT_LT(differing, shown.width() * shown.height() / 50);
		EXPECT_EQ(button->toolTip(), button->text()) << "the whole text while it is cut";
		// Must happen before holder is destroyed, since a widget deletes its children and the
		// window would lose its button.
		button->setParent(parent);
		button->setMinimumWidth(minimumWidth);
	}
}
