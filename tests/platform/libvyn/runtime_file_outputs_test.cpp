/*
 * Runs recording, replay and custom outputs end to end and reads the resulting files back with
 * libavformat to check container, codecs, size and tracks. A test builds settings and, where the
 * output needs them, encoders, then starts the output, moves the manual clock so that frames flow,
 * and stops it. Starting, stopping and saving finish asynchronously, so standin_wait_async has to
 * come before their results are checked. The output and encoders live in the fixture, so that they
 * are released even when an assertion ends the test early.
 */
#include <callback/proc.h>
#include <callback/signal.h>
#include <standin-control.h>
#include <vyn.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The defaults describe a file that could not be read. The codecs are in stream order, so
// comparing the whole list checks the track count and order as well.
struct Probe {
	bool opened = false;
	std::string format;
	std::vector<AVCodecID> codecs;
	int width = 0, height = 0;
	int64_t videoFrames = 0;
};

// Reads the file back packet by packet, as a player would.
Probe probe(const std::string &path)
{
	Probe p;
	AVFormatContext *ctx = nullptr;
	// On failure libavformat frees the context itself and leaves the pointer null, so there is
	// nothing to close here.
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return p;
	// Needed even after a successful open: formats without a global header, such as MPEG-TS,
	// reveal their streams and sizes only once packets have been examined.
	if (avformat_find_stream_info(ctx, nullptr) >= 0) {
		p.opened = true;
		p.format = ctx->iformat->name;
		for (unsigned i = 0; i < ctx->nb_streams; i++) {
			const AVCodecParameters *par = ctx->streams[i]->codecpar;
			p.codecs.push_back(par->codec_id);
			if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
				p.width = par->width;
				p.height = par->height;
			}
		}
		AVPacket *pkt = av_packet_alloc();
		// Ends on the first negative result, which covers both the end of the file and a read
		// error. Packets are counted without decoding them.
		while (av_read_frame(ctx, pkt) >= 0) {
			if (ctx->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
				p.videoFrames++;
			// The packet is reused, so its buffer has to be let go before the next read or it
			// would leak.
			av_packet_unref(pkt);
		}
		av_packet_free(&pkt);
	}
	// Also reached when the stream info could not be read, since the open itself succeeded.
	avformat_close_input(&ctx);
	return p;
}

struct FileOutputsTest : ::testing::Test {
	// Called by the framework, and again by a test that has used Release and wants to go on with
	// fresh video settings and a manual clock.
	void SetUp() override
	{
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		// Recordings run on a time the test moves.
		standin_clocks_manual(true);
	}
	void TearDown() override { Release(); }
	// Releases the output before the encoders it uses, and resets the global state last. Pointers
	// are cleared on the way, so a second call, such as TearDown after a test's own Release, does
	// not release anything twice. Members a test left unset are passed on as null.
	void Release()
	{
		vyn_output_release(out);
		out = nullptr;
		vyn_encoder_release(video);
		video = nullptr;
		for (vyn_encoder_t *a : audio)
			vyn_encoder_release(a);
		audio.clear();
		standin_reset();
	}

	// Runs the output for a few frames and stops it; the file is complete once "stop" is out.
	void Record()
	{
		// A failed ASSERT leaves only this helper, not the test that called it. The callers then
		// stop at their own check that the file could be opened.
		ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
		standin_wait_async();
		ASSERT_TRUE(vyn_output_active(out));
		// A quarter of a second at 30 frames per second is about seven frames. Tests ask for
		// fewer, for example two, so the exact number at the edges does not matter.
		standin_clocks_advance(250000000);
		vyn_output_stop(out);
		standin_wait_async();
		ASSERT_FALSE(vyn_output_active(out));
	}

	// A new folder for each test, as the fixture is built anew each time. It is deleted with the
	// fixture, after TearDown has released the output writing into it.
	QTemporaryDir dir;
	vyn_output_t *out = nullptr;
	vyn_encoder_t *video = nullptr;
	// The position in this list is also the track index given to the output.
	std::vector<vyn_encoder_t *> audio;
};

} // namespace

TEST_F(FileOutputsTest, RecordingWritesTheProgramEncodedInTheChosenContainer)
{
	// The second column is the demuxer name libavformat reports, which can cover a whole family:
	// an mkv file reads back as "matroska,webm".
	const struct {
		const char *extension;
		const char *format;
	} cases[] = {{"mkv", "matroska,webm"}, {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"}, {"flv", "flv"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.extension);
		const std::string path = dir.filePath(QString("rec.") + c.extension).toStdString();
		vyn_data_t *vs = vyn_data_create();
		vyn_data_set_int(vs, "bitrate", 500);
		video = vyn_video_encoder_create("vyn_x264", "video", vs, nullptr);
		vyn_data_release(vs);
		audio = {vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr)};
		// Fetched again in each round, because the Release at the end of the previous one reset
		// the global video and audio.
		vyn_encoder_set_video(video, vyn_get_video());
		vyn_encoder_set_audio(audio[0], vyn_get_audio());
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "path", path.c_str());
		out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
		// The output has been created with these settings, so the test's own reference can go. The
		// same pattern is used for the encoder settings.
		vyn_data_release(settings);
		vyn_output_set_video_encoder(out, video);
		vyn_output_set_audio_encoder(out, audio[0], 0);
		Record();
		EXPECT_GT(vyn_output_get_total_bytes(out), 0u);

		const Probe p = probe(path);
		ASSERT_TRUE(p.opened);
		EXPECT_EQ(p.format, c.format);
		EXPECT_EQ(p.codecs, (std::vector<AVCodecID>{AV_CODEC_ID_H264, AV_CODEC_ID_AAC}));
		EXPECT_EQ(p.width, 320);
		EXPECT_EQ(p.height, 180);
		EXPECT_GE(p.videoFrames, 2);
		// Gives the next container a new output, new encoders and a restarted clock. After the
		// last round, TearDown cleans up what this SetUp made.
		Release();
		SetUp();
	}
}

// No encoder objects are attached here: the codecs are named in the settings and the output
// encodes by itself.
TEST_F(FileOutputsTest, LosslessOutputEncodesWithTheNamedCodecsOneTrackPerMixer)
{
	const std::string path = dir.filePath("lossless.avi").toStdString();
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "url", path.c_str());
	vyn_data_set_string(settings, "format_name", "avi");
	vyn_data_set_string(settings, "video_encoder", "utvideo");
	vyn_data_set_string(settings, "audio_encoder", "pcm_s16le");
	out = vyn_output_create("ffmpeg_output", "lossless", settings, nullptr);
	vyn_data_release(settings);
	// A bit mask of mixers: 0b101 selects mixers 0 and 2, so two PCM tracks are expected after the
	// video.
	vyn_output_set_mixers(out, 0b101);
	Record();

	const Probe p = probe(path);
	ASSERT_TRUE(p.opened);
	EXPECT_EQ(p.format, "avi");
	EXPECT_EQ(p.codecs,
		  (std::vector<AVCodecID>{AV_CODEC_ID_UTVIDEO, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16LE}));
}

TEST_F(FileOutputsTest, AFileThatCannotBeWrittenRefusesTheStartWithTheCause)
{
	// Shared by both cases and released by the fixture, whereas the output is made and released
	// once per case.
	video = vyn_video_encoder_create("vyn_x264", "video", nullptr, nullptr);
	const struct {
		const char *path;
		// Only a part of the message, searched for within the full text, so the rest of the
		// wording may vary.
		const char *error;
	} cases[] = {{"", "No file path was given"}, {"/no/such/folder/rec.mkv", "Failed to open"}};
	for (const auto &c : cases) {
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "path", c.path);
		out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
		vyn_data_release(settings);
		vyn_output_set_video_encoder(out, video);
		EXPECT_FALSE(vyn_output_start(out)) << c.path;
		// Has to stop the test on null, because the next line builds a std::string from the
		// pointer.
		ASSERT_NE(vyn_output_get_last_error(out), nullptr);
		EXPECT_NE(std::string(vyn_output_get_last_error(out)).find(c.error), std::string::npos)
		    << vyn_output_get_last_error(out);
		EXPECT_FALSE(vyn_output_active(out));
		vyn_output_release(out);
		// Keeps TearDown from releasing the same output again.
		out = nullptr;
	}
}

namespace {

// Asks the output by procedure call and returns an empty string while no replay has been saved.
// The path belongs to the call data, so it is copied before that is freed.
std::string LastReplay(vyn_output_t *out)
{
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(vyn_output_get_proc_handler(out), "get_last_replay", &cd);
	const char *path = calldata_get_string(&cd, "path");
	std::string result = path ? path : "";
	calldata_free(&cd);
	return result;
}

// The signal handler may append from another thread while the test polls the size, hence the lock.
struct SplitFiles {
	std::mutex mutex;
	std::vector<std::string> paths;
};

void OnFileChanged(void *data, calldata_t *cd)
{
	auto *files = static_cast<SplitFiles *>(data);
	std::lock_guard lock(files->mutex);
	// Stores a copy, so the list does not depend on the call data outliving the signal.
	files->paths.push_back(calldata_get_string(cd, "next_file"));
}

size_t AudioStreams(const Probe &p)
{
	return size_t(std::count(p.codecs.begin(), p.codecs.end(), AV_CODEC_ID_AAC));
}

} // namespace

TEST_F(FileOutputsTest, ReplayBufferSaveWritesTheKeptSecondsIntoANamedFile)
{
	vyn_data_t *vs = vyn_data_create();
	vyn_data_set_int(vs, "bitrate", 500);
	// A key frame each second, so the five seconds kept would span several points at which a file
	// can begin.
	vyn_data_set_int(vs, "keyint_sec", 1);
	video = vyn_video_encoder_create("vyn_x264", "video", vs, nullptr);
	vyn_data_release(vs);
	audio = {vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr)};
	vyn_encoder_set_video(video, vyn_get_video());
	vyn_encoder_set_audio(audio[0], vyn_get_audio());
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "directory", dir.path().toUtf8().constData());
	// Parent parts of the name format are dropped: the replay stays in its folder.
	vyn_data_set_string(settings, "format", "../../Replay %CCYY");
	vyn_data_set_string(settings, "extension", "mkv");
	// The test records only 0.3 seconds, well within this limit, so nothing is dropped for age
	// before the save.
	vyn_data_set_int(settings, "max_time_sec", 5);
	out = vyn_output_create("replay_buffer", "replay", settings, nullptr);
	vyn_data_release(settings);
	vyn_output_set_video_encoder(out, video);
	vyn_output_set_audio_encoder(out, audio[0], 0);

	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	standin_wait_async();
	standin_clocks_advance(300000000);
	// Nothing reaches the folder until a save.
	EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
	EXPECT_EQ(LastReplay(out), "");

	calldata_t cd;
	calldata_init(&cd);
	// The save is a request whose file is finished asynchronously; the name is asked for only
	// after the wait below.
	proc_handler_call(vyn_output_get_proc_handler(out), "save", &cd);
	calldata_free(&cd);
	standin_wait_async();

	const std::string path = LastReplay(out);
	ASSERT_FALSE(path.empty());
	// Compares the folder of the saved file with the temporary one. With the "../../" of the
	// format applied, the file would lie two levels higher.
	EXPECT_EQ(QFileInfo(QString::fromStdString(path)).absolutePath(), QDir(dir.path()).absolutePath());
	EXPECT_TRUE(QString::fromStdString(path).endsWith(".mkv"));
	const Probe p = probe(path);
	ASSERT_TRUE(p.opened);
	EXPECT_EQ(p.format, "matroska,webm");
	EXPECT_EQ(p.codecs, (std::vector<AVCodecID>{AV_CODEC_ID_H264, AV_CODEC_ID_AAC}));
	EXPECT_GE(p.videoFrames, 2);

	// The buffer keeps running after a save.
	EXPECT_TRUE(vyn_output_active(out));
	vyn_output_stop(out);
	standin_wait_async();
	EXPECT_FALSE(vyn_output_active(out));
}

TEST_F(FileOutputsTest, ASplitRecordingGoesOnInNewFilesWithEveryTrack)
{
	const std::string first = dir.filePath("first.mkv").toStdString();
	video = vyn_video_encoder_create("vyn_x264", "video", nullptr, nullptr);
	audio = {vyn_audio_encoder_create("ffmpeg_aac", "track1", nullptr, 0, nullptr),
		 vyn_audio_encoder_create("ffmpeg_aac", "track2", nullptr, 1, nullptr)};
	vyn_encoder_set_video(video, vyn_get_video());
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "path", first.c_str());
	vyn_data_set_string(settings, "directory", dir.path().toUtf8().constData());
	vyn_data_set_string(settings, "format", "part %CCYY-%MM-%DD %hh-%mm-%ss");
	vyn_data_set_string(settings, "extension", "mkv");
	vyn_data_set_bool(settings, "allow_spaces", true);
	vyn_data_set_bool(settings, "split_file", true);
	// Short enough to be reached by moving the clock, yet long enough for the requested split to
	// come well before the second file meets the same limit.
	vyn_data_set_int(settings, "max_time_sec", 1);
	out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
	vyn_data_release(settings);
	vyn_output_set_video_encoder(out, video);
	// Both encoders take the same audio; the index puts them on separate tracks.
	for (size_t i = 0; i < audio.size(); i++) {
		vyn_encoder_set_audio(audio[i], vyn_get_audio());
		vyn_output_set_audio_encoder(out, audio[i], i);
	}
	SplitFiles files;
	signal_handler_connect(vyn_output_get_signal_handler(out), "file_changed", OnFileChanged, &files);

	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	standin_wait_async();
	// The one-second limit ends the first file; the split request ends the second at once.
	auto count = [&] {
		// Locked on each poll, since the handler can be appending at the same time.
		std::lock_guard lock(files.mutex);
		return files.paths.size();
	};
	// Moves 10 ms at a time for at most 3 seconds, three times the limit. It stops as soon as the
	// signal arrives, so the second file is barely begun, and a split that never comes fails at
	// the assertion and does not hang.
	for (int i = 0; i < 300 && count() < 1; i++)
		standin_clocks_advance(10000000);
	ASSERT_EQ(count(), 1u) << "the time limit starts a second file";
	// Gives the second file some frames before the requested split, and stays far below its own
	// one-second limit.
	standin_clocks_advance(150000000);
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(vyn_output_get_proc_handler(out), "split_file", &cd);
	EXPECT_TRUE(calldata_get_bool(&cd, "split_file_enabled"));
	calldata_free(&cd);
	for (int i = 0; i < 300 && count() < 2; i++)
		standin_clocks_advance(10000000);
	// Puts frames into the third file before the stop.
	standin_clocks_advance(100000000);
	vyn_output_stop(out);
	standin_wait_async();
	// The output lives until TearDown, longer than the local list, so the handler has to be
	// detached first. After this the paths are read without the lock.
	signal_handler_disconnect(vyn_output_get_signal_handler(out), "file_changed", OnFileChanged, &files);

	ASSERT_EQ(files.paths.size(), 2u);
	std::vector<std::string> all{first};
	all.insert(all.end(), files.paths.begin(), files.paths.end());
	// The name format goes down to seconds, and the two parts begin only about 0.15 seconds apart,
	// so both can ask for the same name.
	EXPECT_NE(files.paths[0], files.paths[1]) << "a name already taken is not overwritten";
	for (const std::string &path : all) {
		SCOPED_TRACE(path);
		// Searching backwards from position 0 can match only at the start, so this tests that the
		// path begins with the temporary folder.
		EXPECT_EQ(path.rfind(dir.path().toStdString(), 0), 0u);
		const Probe p = probe(path);
		ASSERT_TRUE(p.opened);
		EXPECT_EQ(p.codecs.front(), AV_CODEC_ID_H264);
		EXPECT_EQ(AudioStreams(p), 2u);
	}
}

TEST_F(FileOutputsTest, TheCustomOutputSendsToAUrlWithItsScaleAndOneTrackPerMixer)
{
	const std::string path = dir.filePath("sent.ts").toStdString();
	vyn_data_t *settings = vyn_data_create();
	// The file protocol turns the path into a URL, so the URL route is tested without a network.
	vyn_data_set_string(settings, "url", ("file:" + path).c_str());
	vyn_data_set_string(settings, "format_name", "mpegts");
	vyn_data_set_string(settings, "video_encoder", "libx264");
	vyn_data_set_string(settings, "video_settings", "preset=ultrafast");
	vyn_data_set_int(settings, "video_bitrate", 400);
	vyn_data_set_int(settings, "gop_size", 30);
	vyn_data_set_string(settings, "audio_encoder", "aac");
	vyn_data_set_int(settings, "audio_bitrate", 128);
	// Half the 320x180 set up by the fixture in both directions, so finding 160x90 in the file
	// shows that the output scaled the picture.
	vyn_data_set_int(settings, "scale_width", 160);
	vyn_data_set_int(settings, "scale_height", 90);
	out = vyn_output_create("ffmpeg_output", "custom", settings, nullptr);
	vyn_data_release(settings);
	// Mixers 0 and 1, which become two AAC tracks.
	vyn_output_set_mixers(out, 0b11);
	vyn_output_set_media(out, vyn_get_video(), vyn_get_audio());
	Record();

	const Probe p = probe(path);
	ASSERT_TRUE(p.opened);
	EXPECT_EQ(p.format, "mpegts");
	EXPECT_EQ(p.width, 160);
	EXPECT_EQ(p.height, 90);
	EXPECT_EQ(AudioStreams(p), 2u);
}

// No time limit is set, so the split comes from the request alone. No name format is given either,
// so the next name is built from the first path by adding a number.
TEST_F(FileOutputsTest, SplittingClosesThePartAndGoesOnInANewFile)
{
	const std::string path = dir.filePath("split.mkv").toStdString();
	video = vyn_video_encoder_create("vyn_x264", "video", nullptr, nullptr);
	vyn_encoder_set_video(video, vyn_get_video());
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "path", path.c_str());
	vyn_data_set_bool(settings, "split_file", true);
	out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
	vyn_data_release(settings);
	vyn_output_set_video_encoder(out, video);

	// Has no lock, unlike the list in the other split test. It is read right after the procedure
	// call without moving the clock, so the signal has to come before that call returns.
	std::string next;
	signal_handler_connect(
	    vyn_output_get_signal_handler(out), "file_changed",
	    [](void *data, calldata_t *cd) {
		    *static_cast<std::string *>(data) = calldata_get_string(cd, "next_file");
	    },
	    &next);

	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	standin_wait_async();
	standin_clocks_advance(200000000);
	calldata_t cd;
	calldata_init(&cd);
	ASSERT_TRUE(proc_handler_call(vyn_output_get_proc_handler(out), "split_file", &cd));
	EXPECT_TRUE(calldata_get_bool(&cd, "split_file_enabled"));
	calldata_free(&cd);
	EXPECT_EQ(next, dir.filePath("split (2).mkv").toStdString());

	// Read while the output is still running, so the first part has to be closed by the split and
	// not by the later stop.
	const Probe first = probe(path);
	ASSERT_TRUE(first.opened) << "the first part is complete at once";
	EXPECT_GE(first.videoFrames, 1);

	// Another 0.2 seconds, about six frames, so that the second part has video when it is read.
	standin_clocks_advance(200000000);
	vyn_output_stop(out);
	standin_wait_async();
	const Probe second = probe(next);
	ASSERT_TRUE(second.opened);
	EXPECT_GE(second.videoFrames, 1);
}
