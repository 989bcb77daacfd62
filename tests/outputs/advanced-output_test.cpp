/*
 * Builds the advanced output handler from a profile in a temporary directory and checks which
 * encoders, tracks, sizes and settings come out of it. The fixture writes the profile keys and
 * starts a small video mix; a test then changes some keys or writes encoder JSON files, and makes
 * the handler either through ResetOutputs or directly on the stack. Most checks read back the
 * handler's encoders and outputs. The last test records for real, so it has to wait for signals
 * that the engine delivers later.
 */
#include "harness/english-locale.hpp"
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/advanced-output.hpp"
#include "settings/encoder-compat.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Leads the main window's config and profile paths to the fixture's directory. Q_OBJECT in a
// source file needs the .moc include at the end of the file, or the class does not link.
class AdvancedProfileBasic : public VYNBasic {
	Q_OBJECT

public:
	config_t *profile = nullptr;
	QString profileDir;
	config_t *Config() const override { return profile; }
	// Returns what snprintf returns: the full length without the terminator, even when the buffer
	// was too small.
	int GetProfilePath(char *path, size_t size, const char *file) const override
	{
		return snprintf(path, size, "%s/%s", profileDir.toUtf8().constData(), file);
	}
};

// A missing encoder or name becomes "", so a comparison fails with a readable message instead of
// building a string from null.
std::string EncoderName(vyn_encoder_t *encoder)
{
	const char *name = encoder ? vyn_encoder_get_name(encoder) : nullptr;
	return name ? name : "";
}

struct AdvancedOutputTest : TempRootTest {
	void SetUp() override
	{
		main.profileDir = root.userPath("basic/profiles/Untitled");
		QDir().mkpath(main.profileDir);
		const QByteArray ini = QFile::encodeName(main.profileDir + "/basic.ini");
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		// The keys the settings dialog would write for a new advanced profile.
		config_t *p = main.profile;
		config_set_string(p, "Output", "Mode", "Advanced");
		config_set_string(p, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
		config_set_string(p, "AdvOut", "RecType", "Standard");
		config_set_string(p, "AdvOut", "Encoder", "vyn_x264");
		config_set_string(p, "AdvOut", "AudioEncoder", "ffmpeg_aac");
		config_set_string(p, "AdvOut", "RecEncoder", "none");
		config_set_string(p, "AdvOut", "RecAudioEncoder", "none");
		config_set_string(p, "AdvOut", "RecFilePath", recordings.toUtf8().constData());
		config_set_string(p, "AdvOut", "RecFormat2", "mkv");
		// RecTracks is a bit mask in which 1 means track 1 alone, while the three track keys after
		// it hold track numbers counted from 1.
		config_set_int(p, "AdvOut", "RecTracks", 1);
		config_set_int(p, "AdvOut", "FLVTrack", 1);
		config_set_int(p, "AdvOut", "TrackIndex", 1);
		config_set_int(p, "AdvOut", "VodTrackIndex", 2);
		config_set_bool(p, "AdvOut", "ApplyServiceSettings", true);
		config_set_bool(p, "AdvOut", "FFOutputToFile", true);
		// Fills Track1Bitrate to Track6Bitrate. The 160 comes back in the service test as the
		// audio bitrate that applies when the service's advice is ignored.
		for (int n = 1; n <= 6; n++)
			config_set_int(p, "AdvOut", ("Track" + std::to_string(n) + "Bitrate").c_str(), 160);

		// 320x180 is also the size the encoders report when a rescale setting is not usable.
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
		// The handler goes first, since it holds encoders and outputs of the engine that is reset
		// two steps later. The config stays open until nothing is left that was built on it.
		main.ReplaceOutputHandler(nullptr);
		standin_service_apply_hook(nullptr);
		standin_reset();
		config_close(main.profile);
		main.profile = nullptr;
	}

	// Null when there is no handler or it is of another mode, so tests that go through
	// ResetOutputs check the result first.
	AdvancedOutput *Handler() { return dynamic_cast<AdvancedOutput *>(main.OutputHandler()); }

	void WriteProfileFile(const char *name, const QByteArray &text)
	{
		ASSERT_TRUE(TempRoot::writeFile(main.profileDir + "/" + name, text));
	}

	// Empty slots are skipped, so the list tells which tracks are attached and in what order, but
	// not in which slot each one sits.
	std::vector<std::string> AudioTrackNames(vyn_output_t *output)
	{
		std::vector<std::string> names;
		for (size_t i = 0; i < 6; i++)
			if (vyn_encoder_t *encoder = vyn_output_get_audio_encoder(output, i))
				names.push_back(EncoderName(encoder));
		return names;
	}

	// For waits: lets the engine's queued work and the slot calls of its signals arrive.
	static bool Drained()
	{
		// The result is constantly true, so the call can stand in front of && in a wait condition
		// and drain the engine before each look at the handler's state.
		standin_wait_async();
		return true;
	}

	AdvancedProfileBasic main;
	QString recordings;
};

} // namespace

TEST_F(AdvancedOutputTest, EncodersComeFromTheProfileAndItsSettingsFiles)
{
	config_set_string(main.profile, "AdvOut", "RecEncoder", "vyn_x264");
	config_set_string(main.profile, "AdvOut", "Track2Name", "Game");
	// An empty name counts as no name: the encoder is expected to be called "Track3".
	config_set_string(main.profile, "AdvOut", "Track3Name", "");
	config_set_int(main.profile, "AdvOut", "TrackIndex", 3);
	WriteProfileFile("streamEncoder.json", R"({"bitrate": 4500, "rate_control": "CBR", "keyint_sec": 2})");
	// A settings file that cannot be parsed must not stop the handler from being built; the
	// recording encoder is still created.
	WriteProfileFile("recordEncoder.json", "{ not json");
	main.ResetOutputs();
	AdvancedOutput *handler = Handler();
	ASSERT_NE(handler, nullptr);
	EXPECT_FALSE(handler->Active());
	EXPECT_EQ(EncoderName(handler->streamVideoEncoder), "advanced_video_stream");
	EXPECT_EQ(EncoderName(handler->recordVideoEncoder), "advanced_video_recording");
	EXPECT_EQ(handler->replayOutput, nullptr) << "no replay buffer without RecRB";
	EXPECT_FALSE(handler->bitrateRateControl) << "the broken record file has no rate control";
	// Track numbers count from 1 and mixer indexes from 0: TrackIndex 3 gives mixer 2, and
	// VodTrackIndex 2 from the fixture gives mixer 1.
	EXPECT_EQ(vyn_encoder_get_mixer_index(handler->streamAudioEncoder), 2u);
	EXPECT_EQ(vyn_encoder_get_mixer_index(handler->archiveAudioEncoder), 1u);

	handler->Update();
	VYNData stream = Adopt(vyn_encoder_get_settings(handler->streamVideoEncoder));
	EXPECT_EQ(vyn_data_get_int(stream, "bitrate"), 4500);
	const std::vector<std::string> names = {"Track1", "Game", "Track3", "Track4", "Track5", "Track6"};
	// All six track encoders exist, whatever RecTracks selects, and encoder i always reads mixer
	// i. So the name given to track 2 is found at index 1.
	for (size_t i = 0; i < names.size(); i++) {
		EXPECT_EQ(EncoderName(handler->recordTrackEncoders[i]), names[i]);
		EXPECT_EQ(vyn_encoder_get_mixer_index(handler->recordTrackEncoders[i]), i);
	}

	// Any signalled output counts as active, as for the other mode.
	handler->recordingActive = true;
	EXPECT_TRUE(handler->Active());
	handler->recordingActive = false;
}

// An id the engine lacks (another system's, a removed plugin's) must not keep the program from
// starting: the default encoder takes its place and the user is told which id it was.
TEST_F(AdvancedOutputTest, UnknownEncoderIdsFallBackToTheDefaultsWithAWarning)
{
	// The titles and texts below are compared in English, so the locale must be loaded before a
	// warning appears.
	EnglishLocale locale(root.home());
	ASSERT_TRUE(locale.loaded());
	const struct {
		const char *key, *value;
		// Fetches the encoder that the key decides. It takes the handler as an argument because
		// each round makes a new one.
		std::function<vyn_encoder_t *(AdvancedOutput *)> encoder;
		const char *used;
	} cases[] = {
	    {"Encoder", "hevc_elsewhere", [](AdvancedOutput *h) { return h->streamVideoEncoder.Get(); }, "vyn_x264"},
	    {"RecEncoder", "av1_gone", [](AdvancedOutput *h) { return h->recordVideoEncoder.Get(); }, "vyn_x264"},
	    {"AudioEncoder", "aac_gone", [](AdvancedOutput *h) { return h->streamAudioEncoder.Get(); },
	     DefaultAacEncoder()},
	    {"RecAudioEncoder", "opus_gone", [](AdvancedOutput *h) { return h->recordTrackEncoders[0].Get(); },
	     DefaultAacEncoder()},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.key);
		// Copied into a string, because the pointer belongs to the config and the value is
		// overwritten on the next line.
		const std::string before = config_get_string(main.profile, "AdvOut", c.key);
		config_set_string(main.profile, "AdvOut", c.key, c.value);
		LogCapture log;
		ModalAnswerer answerer;
		// The warning is a modal box, which would hold up ResetOutputs until someone pressed OK.
		answerer.press(QMessageBox::Ok);
		// A text thrown while the handler is built is reported as a failure of this case, and the
		// loop goes on to the next key.
		try {
			main.ResetOutputs();
		} catch (const char *text) {
			ADD_FAILURE() << text;
			continue;
		}
		ASSERT_NE(Handler(), nullptr);
		EXPECT_STREQ(vyn_encoder_get_id(c.encoder(Handler())), c.used);
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].title, "Unknown Encoder");
		EXPECT_TRUE(answerer.seen()[0].text.contains(QString("'%1'").arg(c.value)));
		EXPECT_TRUE(answerer.seen()[0].text.contains(QString("'%1'").arg(c.used)));
		EXPECT_TRUE(log.contains(std::string("Encoder '") + c.value + "' of AdvOut/" + c.key +
					     " is not available: using '" + c.used + "'",
					 LOG_WARNING));
		EXPECT_STREQ(config_get_string(main.profile, "AdvOut", c.key), c.value)
		    << "the profile is left as it is";
		// Puts the known id back, so that the next round has a single unknown id and its count of
		// one warning holds.
		config_set_string(main.profile, "AdvOut", c.key, before.c_str());
	}

	// One id in two places is one warning.
	config_set_string(main.profile, "AdvOut", "Encoder", "hevc_elsewhere");
	config_set_string(main.profile, "AdvOut", "RecEncoder", "hevc_elsewhere");
	ModalAnswerer answerer;
	answerer.press(QMessageBox::Ok);
	main.ResetOutputs();
	EXPECT_EQ(answerer.seen().size(), 1);
}

TEST_F(AdvancedOutputTest, RecordingTracksFollowTheMaskOrTheFlvTrackNumber)
{
	// For mkv the mask decides: 0b000101 has bits 0 and 2 set, which gives Track1 and Track3. For
	// flv only FLVTrack counts, so the full mask 0b111111 with track number 2 still records Track2
	// alone.
	const struct {
		const char *format;
		int64_t recTracks, flvTrack, trackIndex;
		std::vector<std::string> expected;
	} cases[] = {
	    {"mkv", 0b000101, 1, 1, {"Track1", "Track3"}},
	    {"mkv", 0, 1, 2, {"Track2"}}, // no tracks chosen: the stream track's number stands in
	    {"flv", 0b111111, 2, 1, {"Track2"}},
	    {"flv", 1, 9, 1, {}}, // a track number outside 1 to 6 records no audio
	    {"flv", 1, -1, 1, {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.flvTrack));
		config_set_string(main.profile, "AdvOut", "RecFormat2", c.format);
		config_set_int(main.profile, "AdvOut", "RecTracks", c.recTracks);
		config_set_int(main.profile, "AdvOut", "FLVTrack", c.flvTrack);
		config_set_int(main.profile, "AdvOut", "TrackIndex", c.trackIndex);
		// A handler of its own for each round reads the keys just set and is destroyed at the end
		// of the round, without going through the main window.
		AdvancedOutput handler(&main);
		handler.UpdateAudioSettings();
		handler.ConnectEncoders();
		EXPECT_EQ(AudioTrackNames(handler.recordOutput), c.expected);
		// RecEncoder is "none" in the fixture's profile, which makes the recording share the
		// stream's video encoder.
		EXPECT_EQ(vyn_output_get_video_encoder(handler.recordOutput), handler.streamVideoEncoder.Get());
	}
}

TEST_F(AdvancedOutputTest, RescaleSizesNeedBothNumbers)
{
	// Gives the recording a video encoder of its own. With "none" it would share the stream's, and
	// RecRescale could not be checked apart.
	config_set_string(main.profile, "AdvOut", "RecEncoder", "vyn_x264");
	config_set_bool(main.profile, "AdvOut", "Rescale", true);
	config_set_bool(main.profile, "AdvOut", "RecRescale", true);
	const struct {
		const char *text;
		// "160x90" is taken as it is. "1280x" has no height, so it is ignored as a whole, like the
		// empty text, and the encoder keeps 320x180 instead of taking a width of 1280.
		uint32_t cx, cy;
	} cases[] = {{"160x90", 160, 90}, {"1280x", 320, 180}, {"", 320, 180}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		config_set_string(main.profile, "AdvOut", "RescaleRes", c.text);
		config_set_string(main.profile, "AdvOut", "RecRescaleRes", c.text);
		AdvancedOutput handler(&main);
		handler.ConnectEncoders();
		EXPECT_EQ(vyn_encoder_get_width(handler.streamVideoEncoder), c.cx);
		EXPECT_EQ(vyn_encoder_get_height(handler.streamVideoEncoder), c.cy);
		EXPECT_EQ(vyn_encoder_get_width(handler.recordVideoEncoder), c.cx);
		EXPECT_EQ(vyn_encoder_get_height(handler.recordVideoEncoder), c.cy);
	}
}

TEST_F(AdvancedOutputTest, ServiceSettingsMayShortenTheKeyframeIntervalOnly)
{
	// A static variable can be used in the lambda without a capture, and a lambda without captures
	// converts to a plain function pointer. The loop changes the value between rounds.
	static int64_t serviceKeyint = 0;
	standin_service_apply_hook([](vyn_service_t *, vyn_data_t *video, vyn_data_t *audio) {
		// Either argument may be null, so each one is checked before it is written to.
		if (video) {
			vyn_data_set_int(video, "keyint_sec", serviceKeyint);
			vyn_data_set_int(video, "bitrate", 1000);
		}
		if (audio)
			vyn_data_set_int(audio, "bitrate", 96);
	});
	WriteProfileFile("streamEncoder.json", R"({"bitrate": 6000, "keyint_sec": 4})");
	config_set_string(main.profile, "AdvOut", "Encoder", "vyn_x264");
	AdvancedOutput handler(&main);
	// The file asks for a keyframe interval of 4 and a bitrate of 6000. A service interval of 8 is
	// longer, so 4 stays; 2 is shorter and wins. In the last row the service's advice is ignored,
	// so the bitrates are the profile's 6000 and 160 again, yet the shorter interval still
	// applies.
	const struct {
		int64_t service;
		bool ignore;
		int64_t keyint, bitrate, audio;
	} cases[] = {{8, false, 4, 1000, 96}, {2, false, 2, 1000, 96}, {2, true, 2, 6000, 160}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.service);
		serviceKeyint = c.service;
		config_set_bool(main.profile, "Stream1", "IgnoreRecommended", c.ignore);
		// The same handler serves all rounds. The 6000 expected in the last one, after two rounds
		// at 1000, shows that Update starts again from the profile and does not build on what the
		// service set before.
		handler.Update();
		VYNData video = Adopt(vyn_encoder_get_settings(handler.streamVideoEncoder));
		EXPECT_EQ(vyn_data_get_int(video, "keyint_sec"), c.keyint);
		EXPECT_EQ(vyn_data_get_int(video, "bitrate"), c.bitrate);
		VYNData audio = Adopt(vyn_encoder_get_settings(handler.streamAudioEncoder));
		EXPECT_EQ(vyn_data_get_int(audio, "bitrate"), c.audio);
		// The archive track's encoder must follow the same bitrate as the stream's, with the
		// service's advice and without it.
		VYNData archive = Adopt(vyn_encoder_get_settings(handler.archiveAudioEncoder));
		EXPECT_EQ(vyn_data_get_int(archive, "bitrate"), c.audio);
	}
}

TEST_F(AdvancedOutputTest, SplitRecordingOnTwoTracksWritesFilesWithBothAudioStreams)
{
	config_set_int(main.profile, "AdvOut", "RecTracks", 0b11);
	config_set_bool(main.profile, "AdvOut", "RecSplitFile", true);
	config_set_string(main.profile, "AdvOut", "RecSplitFileType", "size");
	config_set_int(main.profile, "AdvOut", "RecSplitFileSize", 2048);
	main.ResetOutputs();
	AdvancedOutput *handler = Handler();
	ASSERT_NE(handler, nullptr);

	main.StartRecording();
	// Recording counts as started only once the engine's signal has reached the handler, which
	// happens after StartRecording returns.
	ASSERT_EVENTUALLY(Drained() && handler->recordingActive.load(), 10000);
	VYNData settings = Adopt(vyn_output_get_settings(handler->recordOutput));
	EXPECT_EQ(vyn_data_get_int(settings, "max_size_mb"), 2048);
	// Splitting by size sets only the size limit; a time limit of 0 stands beside it.
	EXPECT_EQ(vyn_data_get_int(settings, "max_time_sec"), 0);
	EXPECT_EQ(std::string(vyn_data_get_string(settings, "extension")), "mkv");
	EXPECT_EQ(AudioTrackNames(handler->recordOutput), (std::vector<std::string>{"Track1", "Track2"}));

	// A split by hand: the file_changed signal moves the recording path on.
	const std::string first = handler->LastRecordingPath();
	// Gives the first file time to receive frames, about three at 30 per second. The second wait
	// does the same for the new file, since both sizes must be above zero.
	QTest::qWait(100);
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(vyn_output_get_proc_handler(handler->recordOutput), "split_file", &cd);
	calldata_free(&cd);
	// The split is finished later than the call, so the test waits until the path differs from the
	// copy taken before it.
	ASSERT_EVENTUALLY(Drained() && handler->LastRecordingPath() != first, 10000);
	QTest::qWait(100);
	main.StopRecording();
	ASSERT_EVENTUALLY(Drained() && !handler->recordingActive, 10000);

	// Once the recording has stopped, the handler still reports the last file, so both halves of
	// the split can be checked here.
	for (const std::string &path : {first, handler->LastRecordingPath()}) {
		SCOPED_TRACE(path);
		const QFileInfo file(QString::fromStdString(path));
		EXPECT_EQ(file.absolutePath(), QDir(recordings).absolutePath());
		EXPECT_GT(file.size(), 0);
	}
}

#include "advanced-output_test.moc"
