/*
 * Plays generated clips through an "ffmpeg_source" and watches its state, time, duration and
 * signals. Local playback is moved by a media clock that the test advances, while opening and
 * decoding finish in their own time and are polled with the EVENTUALLY macros. Tests that need
 * pictures put the source into a program scene and render it frame by frame. A source must be
 * shown, directly or through that scene, before the tests expect its file to be opened or an error
 * to be reported.
 */
#include "scene-test-support.hpp"
#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"

#include <standin/graphics-control.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

using MediaPlaybackTest = SceneTest;

// The caller owns the returned source and releases it. The settings can be released as soon as the
// source is created. An empty path is allowed and gives a source with no media.
vyn_source_t *MediaOn(const std::string &path)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", path.c_str());
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Clip", settings, nullptr);
	vyn_data_release(settings);
	return media;
}

} // namespace

TEST_F(MediaPlaybackTest, LocalFilePlaysOnTheClockToItsEnd)
{
	QTemporaryDir dir;
	const std::string path = dir.filePath("clip.mkv").toStdString();
	ASSERT_TRUE(standin_make_media_file(path.c_str(), "matroska", 2.0, STANDIN_MEDIA_VIDEO));

	vyn_source_t *media = MediaOn(path);
	SignalRecorder rec;
	// Watching starts after creation, so a signal sent while the source was being created is not
	// in the list compared below.
	rec.watchAll(vyn_source_get_signal_handler(media), {"media_play", "media_pause", "media_ended"});
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PLAYING);
	// Its length is known once it is shown and its decoder opened the file.
	vyn_source_inc_showing(media);
	ASSERT_EVENTUALLY(vyn_source_media_get_duration(media) > 0, 10000);
	EXPECT_NEAR(double(vyn_source_media_get_duration(media)), 2000.0, 150.0);

	// From about 0, an advance of 500 must land in 500 to 999. The upper bound catches a clock
	// that counts the step twice.
	standin_media_clock_advance(500);
	EXPECT_GE(vyn_source_media_get_time(media), 500);
	EXPECT_LT(vyn_source_media_get_time(media), 1000);

	// Paused time stands still.
	vyn_source_media_play_pause(media, true);
	const int64_t paused = vyn_source_media_get_time(media);
	standin_media_clock_advance(700);
	EXPECT_EQ(vyn_source_media_get_time(media), paused);

	vyn_source_media_set_time(media, 1000);
	vyn_source_media_play_pause(media, false);
	// From 1000, a step of 5000 goes far past the length of about 2000. The time must stop at the
	// duration and not run on to 6000.
	standin_media_clock_advance(5000);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_ENDED);
	EXPECT_EQ(vyn_source_media_get_time(media), vyn_source_media_get_duration(media));
	// Pausing, resuming and reaching the end give one signal each, in that order. The seek to 1000
	// adds none of the watched ones.
	EXPECT_EQ(rec.names(), (std::vector<std::string>{"media_pause", "media_play", "media_ended"}));

	vyn_source_media_restart(media);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PLAYING);
	// A restart from the ended state begins near zero again and needs no separate play call.
	EXPECT_LT(vyn_source_media_get_time(media), 100);
	vyn_source_media_stop(media);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_STOPPED);
	vyn_source_dec_showing(media);
	vyn_source_release(media);
}

TEST_F(MediaPlaybackTest, UnreadableFileIsAnErrorAndNoFileIsNothing)
{
	vyn_source_t *missing = MediaOn("/nonexistent/clip.mkv");
	vyn_source_inc_showing(missing);
	EXPECT_EVENTUALLY(vyn_source_media_get_state(missing) == VYN_MEDIA_STATE_ERROR, 10000);
	EXPECT_EQ(vyn_source_media_get_duration(missing), 0);
	vyn_source_dec_showing(missing);
	vyn_source_release(missing);

	// With no path there is nothing to open, so the state is NONE at once, without showing the
	// source or waiting.
	vyn_source_t *empty = MediaOn("");
	EXPECT_EQ(vyn_source_media_get_state(empty), VYN_MEDIA_STATE_NONE);
	vyn_source_release(empty);
}

namespace {

// The program shows one scene holding the source, rendered by hand.
struct ProgramOf {
	// This initializer runs before the constructor's body, so the scene exists when the source is
	// added to it. The scene is released in the destructor, after output 0 has let go of it.
	vyn_scene_t *scene = vyn_scene_create("Program");

	explicit ProgramOf(vyn_source_t *source)
	{
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		// Base and output sizes are equal, so a picture is not scaled on its way to the output.
		ovi.base_width = ovi.output_width = 64;
		ovi.base_height = ovi.output_height = 48;
		ovi.output_format = VIDEO_FORMAT_NV12;
		EXPECT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		vyn_scene_add(scene, source);
		vyn_set_output_source(0, vyn_scene_get_source(scene));
	}
	~ProgramOf()
	{
		vyn_set_output_source(0, nullptr);
		vyn_scene_release(scene);
	}
	// Each call renders on the calling thread, so the test decides how many frames a source gets
	// to react in.
	static void render(int frames)
	{
		for (int i = 0; i < frames; i++)
			standin_render_main(0, 0);
	}
};

// The info texts of the source's properties.
std::string propertiesInfo(vyn_source_t *source)
{
	// Joins the descriptions of the error texts only. An empty result therefore means that the
	// source reports no error, which is how the test of a repaired file uses it.
	std::string info;
	vyn_properties_t *props = vyn_source_properties(source);
	for (vyn_property_t *p = vyn_properties_first(props); p; vyn_property_next(&p))
		if (vyn_property_get_type(p) == VYN_PROPERTY_TEXT && vyn_property_text_type(p) == VYN_TEXT_INFO &&
		    vyn_property_text_info_type(p) == VYN_TEXT_INFO_ERROR)
			info += vyn_property_description(p);
	vyn_properties_destroy(props);
	return info;
}

} // namespace

TEST_F(MediaPlaybackTest, AnInputThatCannotPlayIsToldOnceAndNotTriedEveryFrame)
{
	QTemporaryDir dir;
	const std::string good = dir.filePath("good.mkv").toStdString();
	ASSERT_TRUE(standin_make_media_file(good.c_str(), "matroska", 2.0, STANDIN_MEDIA_VIDEO));
	// A file that can't be opened yields an empty array, which the size check below turns into a
	// failure before any broken copy is made.
	const QByteArray bytes = [&] {
		QFile file(QString::fromStdString(good));
		return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
	}();
	ASSERT_GT(bytes.size(), 1000);
	auto write = [&](const char *name, const QByteArray &data) {
		const QString path = dir.filePath(name);
		QFile file(path);
		EXPECT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(data);
		return path.toStdString();
	};
	// The first 200 bytes keep the start of a real clip, while the corrupt file holds one repeated
	// byte and has no valid header at all.
	const std::string truncated = write("truncated.mkv", bytes.left(200));
	const std::string corrupt = write("corrupt.mkv", QByteArray(4096, '\x5a'));
	const std::string locked = write("locked.mkv", bytes);
	QFile::setPermissions(QString::fromStdString(locked), QFileDevice::Permissions());
	const std::string folder = dir.filePath("folder.mkv").toStdString();
	ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
	// Opening a FIFO for reading normally blocks until a writer comes, and none comes here. The
	// source has to turn it down by its file type, which the expected open count of 0 confirms.
	const std::string fifo = dir.filePath("fifo.mkv").toStdString();
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

	const struct {
		std::string path;
		const char *reason; // in the log and the properties
		size_t opens;       // paths that are not regular files are never opened
	} cases[] = {
	    {dir.filePath("missing.mkv").toStdString(), "No such file or directory", 0},
	    {truncated, "", 1},
	    {corrupt, "Invalid data found when processing input", 1},
	    // Root reads any file whatever its mode.
	    {locked, geteuid() == 0 ? "" : "Permission denied", 1},
	    {folder, "it is a folder", 0},
	    {fifo, "it is not a regular file", 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		if (c.path == locked && geteuid() == 0)
			continue;
		LogCapture log;
		vyn_source_t *media = MediaOn(c.path);
		{
			ProgramOf program(media);
			// The comma expression renders one frame per poll and then tests the state. Without
			// the rendering the source would get no frames while the test waits.
			ASSERT_EVENTUALLY(
			    (program.render(1), vyn_source_media_get_state(media) == VYN_MEDIA_STATE_ERROR), 10000);
			// Thirty more frames after the error give a source that retries per frame the chance
			// to show it: the open count and the single log line must not grow.
			program.render(30);
			EXPECT_EQ(standin_media_open_count(c.path.c_str()), c.opens);
			EXPECT_EQ(log.count("cannot play '" + c.path + "': " + c.reason), 1u);
			EXPECT_NE(propertiesInfo(media).find(c.path), std::string::npos);
			EXPECT_NE(propertiesInfo(media).find(c.reason), std::string::npos);
		}
		vyn_source_release(media);
	}

	// Set again once the file is good, the same path plays.
	vyn_source_t *media = MediaOn(corrupt);
	ProgramOf program(media);
	ASSERT_EVENTUALLY((program.render(1), vyn_source_media_get_state(media) == VYN_MEDIA_STATE_ERROR), 10000);
	// Replacing the bytes alone is not what the test relies on: the update that follows, with
	// unchanged settings, asks the source to try the same path again.
	write("corrupt.mkv", bytes);
	vyn_data_t *settings = vyn_source_get_settings(media);
	vyn_source_update(media, settings);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY((program.render(1), vyn_source_media_get_duration(media) > 0), 10000);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PLAYING);
	// The old error must also leave the properties once the file plays.
	EXPECT_EQ(propertiesInfo(media), "");
	vyn_source_release(media);
}

TEST_F(MediaPlaybackTest, ANetworkInputPlaysItsPicturesIntoTheProgram)
{
	QTemporaryDir dir;
	const std::string path = dir.filePath("clip.ts").toStdString();
	ASSERT_TRUE(standin_make_media_file(path.c_str(), "mpegts", 2.0, STANDIN_MEDIA_VIDEO));
	QFile file(QString::fromStdString(path));
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	HttpTestServer server;
	HttpTestServer::Response clip;
	clip.headers = {"Content-Type: video/mp2t"};
	clip.body = file.readAll().toStdString();
	server.respond("/clip.ts", clip);

	vyn_data_t *settings = vyn_data_create();
	// With is_local_file off, the address comes from "input" and not from "local_file".
	vyn_data_set_bool(settings, "is_local_file", false);
	vyn_data_set_string(settings, "input", server.url("/clip.ts").c_str());
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Stream", settings, nullptr);
	vyn_data_release(settings);
	{
		ProgramOf program(media);
		// The clip's grey ramp over the program's black, red, green and blue alike.
		auto centre = [&] {
			program.render(1);
			std::vector<uint8_t> rgba(64 * 48 * 4);
			uint32_t cx = 0, cy = 0;
			// A frame that is missing or has another size counts as black, so the wait below keeps
			// polling instead of failing.
			if (!standin_main_frame(rgba.data(), 64 * 4, &cx, &cy) || cx != 64 || cy != 48)
				return std::array<int, 3>{0, 0, 0};
			// Four bytes per pixel, row 24, column 32: (24 * 64 + 32) * 4 = 6272, the middle of
			// the 64x48 picture.
			const uint8_t *p = &rgba[(24 * 64 + 32) * 4];
			return std::array<int, 3>{p[0], p[1], p[2]};
		};
		// An empty program is black, so a value above 40 shows that a picture from the server has
		// arrived. The next lines then check that it is grey, with green and blue within 8 of red.
		ASSERT_EVENTUALLY(centre()[0] > 40, 20000);
		const std::array<int, 3> seen = centre();
		EXPECT_NEAR(seen[1], seen[0], 8);
		EXPECT_NEAR(seen[2], seen[0], 8);
		EXPECT_GE(server.requestCount(), 1u);
		EXPECT_EQ(vyn_source_get_width(media), 64u);
	}
	vyn_source_release(media);
}
