#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "platform/libvyn/recording-test-support.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/audio-encoders.hpp"
#include "outputs/simple-output.hpp"
#include "outputs/vyn-basic-status-bar.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <standin/audio-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Serves both configurations from the fixture, which opens and closes them. Q_OBJECT in a source
// file needs the generated .moc included below the class, as done further down.
class SimpleProfileBasic : public VYNBasic {
	Q_OBJECT

public:
	config_t *profile = nullptr;
	config_t *global = nullptr;
	config_t *Config() const override { return profile; }
	config_t *WindowGlobalConfig() const override { return global; }
};

// Turns a missing encoder and a missing name into "", so a comparison fails with a readable text
// instead of reading a null pointer.
std::string EncoderName(vyn_encoder_t *encoder)
{
	const char *name = encoder ? vyn_encoder_get_name(encoder) : nullptr;
	return name ? name : "";
}

// Every test gets a fresh profile in a temporary folder. SetUp stops before the outputs are built,
// because ResetOutputs reads the values a test may still want to change.
struct SimpleOutputTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		const QByteArray globalIni = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&main.global, globalIni.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		// What the profile's defaults give a new user.
		config_t *p = main.profile;
		config_set_string(p, "Output", "Mode", "Simple");
		config_set_string(p, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
		config_set_string(p, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
		config_set_string(p, "SimpleOutput", "RecFormat2", "mkv");
		config_set_int(p, "SimpleOutput", "VBitrate", 2500);
		config_set_int(p, "SimpleOutput", "ABitrate", 160);
		config_set_string(p, "SimpleOutput", "StreamEncoder", "x264");
		config_set_string(p, "SimpleOutput", "RecEncoder", "x264");
		// With "Stream" the recording shares the encoders of the stream. Tests that need separate
		// ones or the FFmpeg output change this value.
		config_set_string(p, "SimpleOutput", "RecQuality", "Stream");
		config_set_string(p, "SimpleOutput", "StreamAudioEncoder", "aac");
		config_set_string(p, "SimpleOutput", "RecAudioEncoder", "aac");
		// A bit mask of tracks: 1 is track 1 alone, 5 is tracks 1 and 3.
		config_set_int(p, "SimpleOutput", "RecTracks", 1);
		config_set_string(p, "SimpleOutput", "Preset", "veryfast");
		config_set_int(p, "Video", "OutputCX", 320);
		config_set_int(p, "Video", "OutputCY", 180);

		// The 30 frames a second are what the frame rate test expects, and they make the 6 frames
		// the recording tests wait for a fifth of a second.
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}
	// The handler goes first, while the profile it reads is still open. The pointers are cleared
	// before the last posted events are delivered, so a late call cannot get a closed
	// configuration from the window.
	void TearDown() override
	{
		main.ReplaceOutputHandler(nullptr);
		standin_reset();
		config_close(main.profile);
		config_close(main.global);
		main.profile = nullptr;
		main.global = nullptr;
		vyn_frontend_set_callbacks_internal(nullptr);
		QCoreApplication::sendPostedEvents();
	}

	// Null when there is no handler and also when the handler belongs to another output mode, so
	// tests check it after a rebuild.
	SimpleOutput *Handler() { return dynamic_cast<SimpleOutput *>(main.OutputHandler()); }

	// For waits: lets the engine's queued work and the slot calls of its signals arrive.
	static bool Drained()
	{
		// The constant result lets the call stand before && in a polled condition: each poll first
		// drains the queue, then reads the state on the right.
		standin_wait_async();
		return true;
	}

	SimpleProfileBasic main;
	QString recordings;
};

} // namespace

TEST_F(SimpleOutputTest, StartRecordingWritesAFileInTheRecordingFolderAndStopEndsIt)
{
	main.ResetOutputs();
	ASSERT_NE(Handler(), nullptr);
	EXPECT_EQ(Handler()->recordVideoEncoder.Get(), Handler()->streamVideoEncoder.Get()) << "quality Stream shares";

	main.StartRecording();
	// The button is checked by a signal that arrives later than StartRecording returns, so the
	// state is polled and not read once.
	ASSERT_EVENTUALLY(Drained() && main.ui->recordButton->isChecked(), 10000);
	EXPECT_TRUE(Handler()->recordingActive);
	EXPECT_TRUE(recordingActiveFlag);
	EXPECT_EQ(main.ui->recordButton->text(), LocaleText("Basic.Main.StopRecording"));
	EXPECT_TRUE(main.Active());
	// A few pictures are recorded.
	const uint32_t recorded = vyn_get_total_frames();
	// Waiting for six more frames, 0.2 seconds at 30 a second, makes sure the file has pictures
	// before the stop.
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= recorded + 6, 20000);

	main.StopRecording();
	ASSERT_EVENTUALLY(Drained() && !Handler()->recordingActive, 10000);
	// Waited for separately, because the handler's flag and the button need not change in the same
	// step.
	ASSERT_EVENTUALLY(Drained() && main.ui->recordButton->text() == LocaleText("Basic.Main.StartRecording"), 10000);
	EXPECT_FALSE(recordingActiveFlag);
	EXPECT_FALSE(main.ui->recordButton->isChecked());

	const QFileInfo file(QString::fromStdString(Handler()->LastRecordingPath()));
	// Both sides go through absolutePath, so a different spelling of the same folder does not fail
	// the test.
	EXPECT_EQ(file.absolutePath(), QDir(recordings).absolutePath());
	EXPECT_EQ(file.suffix(), "mkv");
	EXPECT_GT(file.size(), 0);
}

TEST_F(SimpleOutputTest, ClosingTheWindowEndsARecordingAsTheStopButtonDoes)
{
	main.ResetOutputs();
	// With the question turned off, close() does not wait for an answer that nobody gives here.
	config_set_bool(main.global, "General", "ConfirmOnExit", false);
	main.show();
	main.StartRecording();
	ASSERT_EVENTUALLY(Drained() && main.ui->recordButton->isChecked(), 10000);
	const uint32_t recorded = vyn_get_total_frames();
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= recorded + 6, 20000);

	// The capture begins after the recording has started, so the single stop line counted below
	// comes from closing the window.
	LogCapture log;
	ASSERT_TRUE(main.close());
	EXPECT_EQ(log.count("==== Recording Stop"), 1u);
	// Read without waiting: the recording has to be over by the time close() returns.
	EXPECT_FALSE(Handler()->recordingActive);
	EXPECT_FALSE(main.ui->recordButton->isChecked());

	// The summary counts what the finished file holds.
	int summarised = -1;
	// The name between the quotes is skipped without being stored, so a result of 1 means the
	// number was read. "Output 'x' stopped: 42 frames encoded" would give 42; without such a line
	// the value stays -1 and the assertion below stops the test.
	for (const std::string &line : log.texts())
		if (std::sscanf(line.c_str(), "Output '%*[^']' stopped: %d frames encoded", &summarised) == 1)
			break;
	ASSERT_GT(summarised, 0) << "no frame summary in the log";
	int packets = 0;
	// Reads the finished file back. The first callback counts packets and the second ignores the
	// decoded pictures, so the total can be held against the logged number.
	ASSERT_TRUE(decodeVideo(
	    Handler()->LastRecordingPath(), [&](const AVPacket &, double) { ++packets; }, [](const AVFrame &) {}));
	EXPECT_EQ(packets, summarised);
}

TEST_F(SimpleOutputTest, TheStatusBarsFrameRateStaysRightAcrossAnOutputModeChange)
{
	main.ResetOutputs();
	auto *fps = main.ui->statusbar->findChild<QLabel *>("fpsCurrent");
	ASSERT_NE(fps, nullptr);
	// The clocks run far ahead of the wall clock; the figure follows theirs.
	standin_clocks_manual(true);
	// Moves the clocks, refreshes at once and returns the label. No real time has to pass, so the
	// result does not depend on the speed of the machine.
	const auto refreshAfter = [&](uint64_t ns) {
		standin_clocks_advance(ns);
		main.ui->statusbar->UpdateCPUUsage();
		return fps->text().toStdString();
	};
	// Two seconds at 30 frames a second are 60 frames, which gives 30.00.
	EXPECT_EQ(refreshAfter(2000000000ull), "30.00 / 30.00 FPS");

	// The fixture fills in the keys of the simple mode, so the encoders of the advanced mode have
	// to be named before the outputs are rebuilt.
	config_t *p = main.profile;
	config_set_string(p, "Output", "Mode", "Advanced");
	config_set_string(p, "AdvOut", "Encoder", "vyn_x264");
	config_set_string(p, "AdvOut", "AudioEncoder", "ffmpeg_aac");
	config_set_string(p, "AdvOut", "RecEncoder", "vyn_x264");
	config_set_string(p, "AdvOut", "RecAudioEncoder", "ffmpeg_aac");
	main.ResetOutputs();
	ASSERT_EQ(dynamic_cast<SimpleOutput *>(main.OutputHandler()), nullptr);
	// Half a second is 15 frames. A wrong count or time carried over from the old handler would
	// show in one of the first refreshes, so several are checked.
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(refreshAfter(500000000ull), "30.00 / 30.00 FPS") << "refresh " << i;
	standin_clocks_manual(false);
}

// The same failure is met in two ways: ResetOutputs throws the text and leaves no handler, while
// ResetOutputsReported catches it, shows it in a box and returns false.
TEST_F(SimpleOutputTest, ConstructionFailuresThrowTheirTextAndAreShownAtRunTime)
{
	const struct {
		const char *failingEncoder;
		const char *failingOutput;
		bool replay;
		const char *quality;
		const char *text;
	} cases[] = {
	    {"vyn_x264", nullptr, false, "Stream", "Failed to create video streaming encoder (simple output)"},
	    {nullptr, "simple_file_output", false, "Stream", "Failed to create recording output (simple output)"},
	    {nullptr, "replay_buffer", true, "Stream", "Failed to create replay buffer output (simple output)"},
	    {nullptr, "simple_ffmpeg_output", false, "Lossless",
	     "Failed to create recording FFmpeg output (simple output)"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// Null means that no encoder fails, which is what the output cases need.
		standin_encoder_fail_create(c.failingEncoder);
		standin_output_behaviour script{};
		script.fail_create = true;
		if (c.failingOutput)
			standin_output_script(c.failingOutput, &script);
		// The profile has to ask for the part that fails: the replay buffer is built with RecRB
		// on, the FFmpeg output with the quality "Lossless".
		config_set_bool(main.profile, "SimpleOutput", "RecRB", c.replay);
		config_set_string(main.profile, "SimpleOutput", "RecQuality", c.quality);

		std::string thrown;
		try {
			main.ResetOutputs();
		} catch (const char *text) {
			thrown = text;
		}
		EXPECT_EQ(thrown, c.text);
		EXPECT_EQ(main.OutputHandler(), nullptr);

		ModalAnswerer answers;
		// The answer is arranged before the call because the box blocks inside it until someone
		// presses a button.
		answers.press(QMessageBox::Ok);
		EXPECT_FALSE(main.ResetOutputsReported());
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].text, c.text);

		// Both scripts are taken back so that the next case fails for its own reason.
		standin_encoder_fail_create(nullptr);
		if (c.failingOutput)
			standin_output_script(c.failingOutput, nullptr);
	}
	// With the scripts gone the same window can build its outputs again, so an earlier failure
	// leaves nothing behind.
	EXPECT_TRUE(main.ResetOutputsReported());
}

// The audio encoders wait for the first start (their bitrate tables open the media module); one
// that cannot be made fails that start with its text, and the next start tries again.
TEST_F(SimpleOutputTest, AudioEncodersAreMadeAtTheFirstStartAndTheirFailureIsShownThere)
{
	// The replay buffer has to be part of the handler, since one of the starts below uses it.
	config_set_bool(main.profile, "SimpleOutput", "RecRB", true);
	standin_encoder_fail_create("ffmpeg_aac");
	// Building succeeds although the audio encoder cannot be made, which shows that nothing has
	// tried to make it yet.
	EXPECT_TRUE(main.ResetOutputsReported());
	ASSERT_NE(Handler(), nullptr);
	EXPECT_EQ(Handler()->streamAudioEncoder.Get(), nullptr);

	const char *text = "Failed to create audio streaming encoder (simple output)";
	// Both starts run into the same encoder, so the text is the same and the title tells which
	// start failed. Each function looks the handler up when it is called.
	const struct {
		const char *title;
		std::function<bool()> start;
	} cases[] = {
	    {"Output.StartRecordingFailed", [&] { return Handler()->StartRecording(); }},
	    {"Output.StartReplayFailed", [&] { return Handler()->StartReplayBuffer(); }},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.title);
		LogCapture log;
		ModalAnswerer answers;
		answers.accept();
		EXPECT_FALSE(c.start());
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, LocaleText(c.title));
		EXPECT_EQ(answers.seen()[0].text, text);
		EXPECT_TRUE(log.contains(text, LOG_ERROR));
		EXPECT_FALSE(Handler()->RecordingActive());
		EXPECT_FALSE(Handler()->ReplayBufferActive());
	}
	// Preparing a stream shows no box; it returns false and leaves the text in lastStreamError for
	// the caller to show.
	EXPECT_FALSE(Handler()->PrepareStreaming(nullptr));
	EXPECT_EQ(Handler()->lastStreamError, text);

	standin_encoder_fail_create(nullptr);
	// The outputs are not rebuilt in between, so the same handler has to try the encoder again
	// after its failures.
	main.StartRecording();
	ASSERT_EVENTUALLY(Drained() && Handler()->recordingActive, 10000);
	EXPECT_EQ(EncoderName(Handler()->streamAudioEncoder), "simple_aac");
	EXPECT_EQ(Handler()->recordAudioEncoder.Get(), Handler()->streamAudioEncoder.Get()) << "quality Stream shares";
	// Sharing has to reach the output too: its first audio track is the encoder object of the
	// stream.
	EXPECT_EQ(vyn_output_get_audio_encoder(Handler()->recordOutput, 0), Handler()->streamAudioEncoder.Get());
	main.StopRecording();
	ASSERT_EVENTUALLY(Drained() && !Handler()->recordingActive, 10000);
}

TEST_F(SimpleOutputTest, ResetWhileActiveOnlyUpdatesAndTheReplayButtonFollowsTheProfile)
{
	config_set_bool(main.profile, "SimpleOutput", "RecRB", true);
	// Called before the outputs are built so that the tray action, where there is one, can follow
	// the replay setting.
	main.SystemTrayInit();
	main.ResetOutputs();
	ASSERT_TRUE(main.ReplayBufferButton());
	EXPECT_EQ(main.ReplayBufferButton()->mainButton()->text(), LocaleText("Basic.Main.StartReplayBuffer"));
	if (main.TrayReplayBufferAction()) {
		EXPECT_TRUE(main.TrayReplayBufferAction()->isEnabled());
	}

	BasicOutputHandler *running = main.OutputHandler();
	// Setting the flag by hand makes the handler count as active without starting a real output.
	running->virtualCamActive = true;
	config_set_int(main.profile, "SimpleOutput", "VBitrate", 1234);
	config_set_bool(main.profile, "SimpleOutput", "RecRB", false);
	main.ResetOutputs();
	// An active handler is kept: replacing it would pull the encoders from under a running output.
	// The new bitrate reaches the existing encoder through Update.
	EXPECT_EQ(main.OutputHandler(), running);
	VYNData settings = Adopt(vyn_encoder_get_settings(Handler()->streamVideoEncoder));
	EXPECT_EQ(vyn_data_get_int(settings, "bitrate"), 1234) << "Update ran";
	EXPECT_TRUE(main.ReplayBufferButton()) << "kept while running";

	// Once nothing is active the same call rebuilds the outputs, and the button and the tray
	// action catch up with RecRB being off.
	running->virtualCamActive = false;
	main.ResetOutputs();
	EXPECT_NE(main.OutputHandler(), nullptr);
	EXPECT_FALSE(main.ReplayBufferButton());
	if (main.TrayReplayBufferAction()) {
		EXPECT_FALSE(main.TrayReplayBufferAction()->isEnabled());
	}
}

TEST_F(SimpleOutputTest, OwnRecordingEncodersFollowTheQualityPresetAndTracks)
{
	// The quality, the encoder and the output size together give the crf: "Small" yields 21 for
	// the low CPU encoder at 1920x1080 and 17 for plain x264 at 640x360. The low CPU choice also
	// switches the preset to ultrafast.
	const struct {
		const char *quality;
		const char *encoder;
		int cx, cy;
		int crf;
		const char *preset;
	} cases[] = {
	    {"HQ", "x264", 1280, 720, 14, "veryfast"},
	    {"Small", "x264_lowcpu", 1920, 1080, 21, "ultrafast"},
	    {"Small", "x264", 640, 360, 17, "veryfast"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.quality) + " " + c.encoder);
		config_set_string(main.profile, "SimpleOutput", "RecQuality", c.quality);
		config_set_string(main.profile, "SimpleOutput", "RecEncoder", c.encoder);
		// Only the profile changes here; the engine's video stays at 320x180. The expected crf
		// therefore follows the size in the profile.
		config_set_int(main.profile, "Video", "OutputCX", c.cx);
		config_set_int(main.profile, "Video", "OutputCY", c.cy);
		// 5 is binary 101, so bits 0 and 2 are set, which are tracks 1 and 3.
		config_set_int(main.profile, "SimpleOutput", "RecTracks", 5);
		main.ResetOutputs();
		SimpleOutput *handler = Handler();
		ASSERT_NE(handler, nullptr);
		// Any quality but "Stream" in these cases needs an encoder of its own, otherwise the
		// recording's crf would change the stream too.
		EXPECT_NE(handler->recordVideoEncoder.Get(), handler->streamVideoEncoder.Get());
		// Applies the recording settings and attaches the encoders to the output, which is what
		// the checks below read.
		handler->PrepareRecording();

		VYNData settings = Adopt(vyn_encoder_get_settings(handler->recordVideoEncoder));
		EXPECT_EQ(vyn_data_get_int(settings, "crf"), c.crf);
		EXPECT_STREQ(vyn_data_get_string(settings, "preset"), c.preset);
		EXPECT_STREQ(vyn_data_get_string(settings, "rate_control"), "CRF");

		// Tracks 1 and 3 go to the file as its first two tracks.
		EXPECT_EQ(EncoderName(vyn_output_get_audio_encoder(handler->recordOutput, 0)), "simple_aac_recording0");
		// The encoder keeps the index of its track, 2, but takes the next free place in the
		// output, 1. The unused track 2 leaves no gap, so place 2 is empty.
		EXPECT_EQ(EncoderName(vyn_output_get_audio_encoder(handler->recordOutput, 1)), "simple_aac_recording2");
		EXPECT_EQ(vyn_output_get_audio_encoder(handler->recordOutput, 2), nullptr);
	}
}

TEST_F(SimpleOutputTest, RecordingPathsAndMuxerSettingsFollowTheFormat)
{
	// With automatic remuxing on, mp4 is recorded as mkv first. For fragmented mp4 the user's
	// "a=1" is added after the default flags, while a setting that brings its own movflags
	// replaces them.
	const struct {
		const char *format;
		bool autoRemux;
		const char *custom;
		const char *extension;
		const char *muxer;
	} cases[] = {
	    {"mp4", true, nullptr, "mkv", ""},
	    {"fragmented_mp4", false, "a=1", "mp4", "movflags=frag_keyframe+empty_moov+delay_moov a=1"},
	    {"fragmented_mp4", false, "movflags=faststart", "mp4", "movflags=faststart"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.format);
		config_set_string(main.profile, "SimpleOutput", "RecFormat2", c.format);
		config_set_bool(main.profile, "Video", "AutoRemux", c.autoRemux);
		// The key is removed, not set to an empty text, so a case without custom settings sees a
		// profile that does not hold the key.
		if (c.custom)
			config_set_string(main.profile, "SimpleOutput", "MuxerCustom", c.custom);
		else
			config_remove_value(main.profile, "SimpleOutput", "MuxerCustom");
		main.ResetOutputs();
		// Fills in the path and the muxer settings without starting a recording, so they can be
		// read from the output.
		Handler()->ConfigureRecording(false);
		VYNData settings = Adopt(vyn_output_get_settings(Handler()->recordOutput));
		EXPECT_EQ(QFileInfo(vyn_data_get_string(settings, "path")).suffix(), c.extension);
		EXPECT_STREQ(vyn_data_get_string(settings, "muxer_settings"), c.muxer);
	}
}

TEST_F(SimpleOutputTest, StreamOutputTypeFollowsTheProtocolAndAFailedCreationIsNotRemembered)
{
	VYNService service = Adopt(vyn_service_create("rtmp_custom", "test", nullptr, nullptr));
	ASSERT_TRUE(service);
	// A preferred output that is not registered is logged and the type for the protocol is used
	// instead; a registered one is taken as it is. Protocol names are matched by case, so "rtmp"
	// finds nothing and gives null.
	const struct {
		const char *protocol;
		const char *preferred;
		const char *type;
		const char *warning;
	} cases[] = {
	    {"RTMPS", "no_such_output", "rtmp_output", "The output 'no_such_output' is not registered"},
	    {"SRT", nullptr, "ffmpeg_mpegts_muxer", nullptr},
	    {"HLS", "ffmpeg_hls_muxer", "ffmpeg_hls_muxer", nullptr},
	    {"WHIP", nullptr, "whip_output", nullptr},
	    {"rtmp", nullptr, nullptr, "The protocol 'rtmp' is not registered"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.protocol);
		standin_service_override(service, c.protocol, c.preferred, -1);
		LogCapture log;
		const char *type = GetStreamOutputType(service);
		// EXPECT_STREQ accepts null on both sides, which the last case relies on.
		EXPECT_STREQ(type, c.type);
		if (c.warning) {
			EXPECT_TRUE(log.contains(c.warning, LOG_WARNING));
		}
	}

	main.ResetOutputs();
	// Back to a protocol that is registered, after the last case left the service with one that is
	// not.
	standin_service_override(service, "RTMP", nullptr, -1);
	standin_output_behaviour script{};
	script.fail_create = true;
	standin_output_script("simple_stream", &script);
	EXPECT_FALSE(main.OutputHandler()->PrepareStreaming(service));
	// The type is remembered only for an output that exists. Were it kept after a failure, the
	// next call could take the output for already made and skip creating it.
	EXPECT_EQ(main.OutputHandler()->streamOutputType, "");
	standin_output_script("simple_stream", nullptr);
	// The same handler and service succeed as soon as the script is removed.
	EXPECT_TRUE(main.OutputHandler()->PrepareStreaming(service));
	EXPECT_EQ(main.OutputHandler()->streamOutputType, "rtmp_output");
	EXPECT_TRUE(main.OutputHandler()->streamOutput);
}

TEST(FindEncoderIdForCodec, FirstRegisteredOfTheCodec)
{
	EXPECT_STREQ(FindEncoderIdForCodec("h264"), "vyn_x264");
	EXPECT_STREQ(FindEncoderIdForCodec("aac"), "ffmpeg_aac");
	// The codec name has to match in case, and a null name gives null like an unknown one.
	EXPECT_EQ(FindEncoderIdForCodec("H264"), nullptr);
	EXPECT_EQ(FindEncoderIdForCodec(nullptr), nullptr);
}

namespace {

// Hands the step to SteppedBitrates, whose fixed signature has no room for test data. It has to be
// set before the bitrates are read.
int stepForTest = 0;

vyn_properties_t *SteppedBitrates(void *, vyn_data_t *)
{
	// The caller gets the new properties and has to free them.
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_int(props, "bitrate", "Bitrate", 32, 96, stepForTest);
	return props;
}

vyn_properties_t *ListedBitrates(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "bitrate", "Bitrate", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	vyn_property_list_add_int(p, "64", 64);
	vyn_property_list_add_int(p, "96", 96);
	vyn_property_list_add_int(p, "128", 128);
	// Disables the second item, 96, by its index, so 64 and 128 remain.
	vyn_property_list_item_disable(p, 1, true);
	return props;
}

} // namespace

TEST(AudioEncoderBitrates, RangesListsAndTheNearestChoice)
{
	const standin_encoder_type stepped{
	    "test_stepped_aac", VYN_ENCODER_AUDIO, "aac", nullptr, 0, "{}", SteppedBitrates, nullptr};
	standin_register_encoder_type(&stepped);
	// A step of 32 gives 32, 64 and 96. Steps of 0 and -5 count as 1, since taking them literally
	// would never reach the end of the range.
	const struct {
		int step;
		std::vector<int> rates;
	} ranges[] = {{32, {32, 64, 96}}, {0, {32, 33, 34}}, {-5, {32, 33, 34}}};
	for (const auto &r : ranges) {
		stepForTest = r.step;
		std::vector<int> rates;
		PopulateEncoderBitrates("test_stepped_aac", rates);
		// For a step of 1 the list runs from 32 to 96 in 65 values, so just its start and its last
		// value are compared. The size is asserted first because the range below must not run past
		// the end.
		ASSERT_GE(rates.size(), r.rates.size()) << "step " << r.step;
		EXPECT_EQ(std::vector<int>(rates.begin(), rates.begin() + long(r.rates.size())), r.rates);
		EXPECT_EQ(rates.back(), 96) << "the range ends at its maximum";
	}

	const standin_encoder_type listed{
	    "test_listed_aac", VYN_ENCODER_AUDIO, "aac", nullptr, 0, "{}", ListedBitrates, nullptr};
	standin_register_encoder_type(&listed);
	std::vector<int> rates;
	PopulateEncoderBitrates("test_listed_aac", rates);
	EXPECT_EQ(rates, (std::vector<int>{64, 128})) << "disabled items are not offered";

	// The fallback list of "ffmpeg_aac": 32 to 320 in steps of 32.
	EXPECT_EQ(GetEncoderBitrates("ffmpeg_opus"), GetEncoderBitrates("none"));
	// 150 is 10 away from 160 and 22 from 128, so it becomes 160. Requests outside the list end at
	// its limits: 500 becomes 320 and 1 becomes 32.
	const struct {
		int request, nearest;
	} nearest[] = {{160, 160}, {150, 160}, {500, 320}, {96, 96}, {1, 32}};
	for (const auto &n : nearest)
		EXPECT_EQ(FindClosestEncoderBitrate("none", n.request), n.nearest) << n.request;
	EXPECT_STREQ(GetAACEncoderForBitrate(FindNearestAACBitrate(160)), "ffmpeg_aac");
	// The lookup wants an exact bitrate from the table and does not round, so callers pass the
	// value through FindNearestAACBitrate first.
	EXPECT_EQ(GetAACEncoderForBitrate(161), nullptr);

	// Both test types claim the codec "aac", so they are taken out again before other tests look
	// encoders up by codec.
	standin_unregister_encoder_type("test_stepped_aac");
	standin_unregister_encoder_type("test_listed_aac");
}

#include "simple-output_test.moc"

// Bitrates a hand-edited profile holds that the settings would never write are replaced, each with
// one line naming the key, what it held and what is used.
TEST_F(SimpleOutputTest, UnusableBitratesAreReplacedWithALineEach)
{
	// Zero, negative numbers, text and a number too large for 64 bits fall back to 2500 for video
	// and 160 for audio. Usable values stay as they are and log nothing.
	const struct {
		const char *key, *value;
		int64_t expected;
		const char *used; // null: the value stands
	} cases[] = {
	    {"VBitrate", "0", 2500, "2500"},     {"VBitrate", "-5", 2500, "2500"},
	    {"VBitrate", "fast", 2500, "2500"},  {"VBitrate", "99999999999999999999", 2500, "2500"},
	    {"VBitrate", "6000", 6000, nullptr}, {"ABitrate", "loud", 160, "160"},
	    {"ABitrate", "-128", 160, "160"},    {"ABitrate", "128", 128, nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.value);
		// Written as text, because an integer setter could not put "fast" or the oversized number
		// into the profile.
		config_set_string(main.profile, "SimpleOutput", c.key, c.value);
		LogCapture log;
		main.ResetOutputs();
		ASSERT_NE(Handler(), nullptr);
		// Puts the profile's bitrates into the encoder settings read below. The capture is already
		// running, so the line is found whether this call or the rebuild writes it.
		Handler()->Update();
		vyn_encoder_t *encoder = strcmp(c.key, "VBitrate") == 0 ? Handler()->streamVideoEncoder.Get()
									: Handler()->streamAudioEncoder.Get();
		VYNData settings = Adopt(vyn_encoder_get_settings(encoder));
		EXPECT_EQ(vyn_data_get_int(settings, "bitrate"), c.expected);
		const std::string line =
		    std::string("Profile value SimpleOutput/") + c.key + " '" + c.value + "' is not usable: using ";
		if (c.used) {
			EXPECT_TRUE(log.contains(line + c.used, LOG_WARNING));
		} else {
			// Searches for the general phrase, so a warning about either key fails the case.
			EXPECT_FALSE(log.contains("is not usable"));
		}
		// Both keys go back to usable numbers, so each case holds at most one bad value.
		config_set_int(main.profile, "SimpleOutput", "VBitrate", 2500);
		config_set_int(main.profile, "SimpleOutput", "ABitrate", 160);
	}
}

TEST_F(SimpleOutputTest, FailedStartsShowTheEngineErrorAndLogTheOutputInWords)
{
	config_set_bool(main.profile, "SimpleOutput", "RecRB", true);
	main.ResetOutputs();
	ASSERT_NE(Handler(), nullptr);
	standin_output_behaviour failing{};
	// Creating the outputs still works; the failure comes at the start, with this text as the
	// engine's last error.
	failing.fail_start = true;
	failing.start_error = "the disk went away";
	standin_output_script("ffmpeg_muxer", &failing);
	standin_output_script("replay_buffer", &failing);

	// The titles are bare locale keys because this fixture loads no locale, so the key itself
	// appears in the box. The log lines carry the engine's error for both outputs, even where the
	// box shows the generic text.
	struct Case {
		const char *title;
		const char *text; // the replay buffer of this mode always shows the generic text
		const char *logLine;
		std::function<bool()> start;
	} cases[] = {
	    {"Output.StartRecordingFailed", "the disk went away",
	     "Recording output type 'ffmpeg_muxer' failed to start!  Last Error: the disk went away",
	     [&] { return Handler()->StartRecording(); }},
	    {"Output.StartReplayFailed", "Output.StartFailedGeneric",
	     "Replay buffer output type 'replay_buffer' failed to start!  Last Error: the disk went away",
	     [&] { return Handler()->StartReplayBuffer(); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.title);
		LogCapture log;
		ModalAnswerer answers;
		// Has to be ready before the start, since the box opens and is answered inside that call.
		answers.accept();
		EXPECT_FALSE(c.start());
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, c.title);
		EXPECT_EQ(answers.seen()[0].text, c.text);
		EXPECT_TRUE(log.contains(c.logLine, LOG_WARNING)) << testing::PrintToString(log.texts());
		EXPECT_FALSE(log.contains(c.title)) << "no locale key in the log";
	}
}
