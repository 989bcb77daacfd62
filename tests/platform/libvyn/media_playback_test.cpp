#include "scene-test-support.hpp"

#include <standin/graphics-control.h>

#include <QTemporaryDir>

#include <string>

namespace {

using MediaPlaybackTest = SceneTest;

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
	rec.watchAll(vyn_source_get_signal_handler(media), {"media_play", "media_pause", "media_ended"});
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PLAYING);
	EXPECT_NEAR(double(vyn_source_media_get_duration(media)), 2000.0, 150.0);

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
	standin_media_clock_advance(5000);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_ENDED);
	EXPECT_EQ(vyn_source_media_get_time(media), vyn_source_media_get_duration(media));
	EXPECT_EQ(rec.names(), (std::vector<std::string>{"media_pause", "media_play", "media_ended"}));

	vyn_source_media_restart(media);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PLAYING);
	EXPECT_LT(vyn_source_media_get_time(media), 100);
	vyn_source_media_stop(media);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_STOPPED);
	vyn_source_release(media);
}

TEST_F(MediaPlaybackTest, UnreadableFileIsAnErrorAndNoFileIsNothing)
{
	vyn_source_t *missing = MediaOn("/nonexistent/clip.mkv");
	EXPECT_EQ(vyn_source_media_get_state(missing), VYN_MEDIA_STATE_ERROR);
	EXPECT_EQ(vyn_source_media_get_duration(missing), 0);
	vyn_source_release(missing);

	vyn_source_t *empty = MediaOn("");
	EXPECT_EQ(vyn_source_media_get_state(empty), VYN_MEDIA_STATE_NONE);
	vyn_source_release(empty);
}
