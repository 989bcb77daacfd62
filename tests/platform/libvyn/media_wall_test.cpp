// A wall of media sources of one clip: every source keeps its decoder while it is shown, the
// recording keeps its frames and every tile shows the clip.
#include "harness/eventually.hpp"
#include "recording-test-support.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Tile {
	int x, y;
};

// A 320x180 program of n looping media sources of the clip in a grid over a red fill, recorded.
struct MediaWall {
	ColourRecording recording;
	std::vector<vyn_source_t *> media;
	std::vector<Tile> tiles; // the centre of each source in the program

	bool make(int n, const std::string &clip, const std::string &path)
	{
		if (!recording.make("Red", 0xFF0000FF, path))
			return false;
		const int columns = int(std::ceil(std::sqrt(double(n))));
		const float cell = 320.0f / float(columns);
		for (int i = 0; i < n; i++) {
			vyn_data_t *settings = vyn_data_create();
			vyn_data_set_bool(settings, "is_local_file", true);
			vyn_data_set_string(settings, "local_file", clip.c_str());
			vyn_data_set_bool(settings, "looping", true);
			vyn_source_t *source = vyn_source_create("ffmpeg_source", ("Clip " + std::to_string(i)).c_str(),
								 settings, nullptr);
			vyn_data_release(settings);
			vyn_sceneitem_t *item = vyn_scene_add(recording.scene, source);
			// The clip is 64x48: scaled into its cell.
			const float scale = cell / 64.0f;
			const vec2 pos{float(i % columns) * cell, float(i / columns) * cell * 0.75f};
			const vec2 size{scale, scale};
			vyn_sceneitem_set_pos(item, &pos);
			vyn_sceneitem_set_scale(item, &size);
			media.push_back(source);
			tiles.push_back({int(pos.x + cell / 2), int(pos.y + cell * 0.375f)});
		}
		return true;
	}

	void release()
	{
		recording.release();
		for (vyn_source_t *source : media)
			vyn_source_release(source);
		media.clear();
	}
};

struct ReadBack {
	std::vector<double> frameTimes;    // in frames
	std::vector<std::vector<int>> crs; // the Cr of each tile's centre, by frame
};

ReadBack readBack(const std::string &path, const std::vector<Tile> &tiles)
{
	ReadBack r;
	decodeVideo(
	    path,
	    [&](const AVPacket &packet, double base) { r.frameTimes.push_back(double(packet.pts) * base * 30.0); },
	    [&](const AVFrame &frame) {
		    std::vector<int> crs;
		    for (const Tile &t : tiles)
			    crs.push_back(frame.data[2][(t.y / 2) * frame.linesize[2] + t.x / 2]);
		    r.crs.push_back(crs);
	    });
	std::sort(r.frameTimes.begin(), r.frameTimes.end());
	return r;
}

class MediaWallTest : public ::testing::TestWithParam<int> {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};

} // namespace

// Five seconds of the hand-driven clock: each source opens its file once, and at the end every
// tile shows the clip's grey instead of the red beneath.
TEST_P(MediaWallTest, EachSourceOpensItsFileOnceAndEveryTileShowsTheClip)
{
	const int n = GetParam();
	QTemporaryDir dir;
	const std::string clip = dir.filePath("clip.mkv").toStdString();
	ASSERT_TRUE(standin_make_media_file(clip.c_str(), "matroska", 1.0, STANDIN_MEDIA_VIDEO));
	const std::string path = dir.filePath("wall.mkv").toStdString();
	standin_frame_clock_manual(true);
	MediaWall wall;
	ASSERT_TRUE(wall.make(n, clip, path));
	ASSERT_EVENTUALLY(vyn_source_get_width(wall.media.back()) == 64u, 20000);

	ASSERT_TRUE(vyn_output_start(wall.recording.out)) << vyn_output_get_last_error(wall.recording.out);
	standin_wait_async();
	const uint64_t period = 1000000000ull / 30;
	for (int i = 0; i < 150; i++) {
		standin_frame_clock_advance(period);
		standin_wait_async();
	}
	// The last frames once every decoder had its picture.
	ASSERT_EVENTUALLY((standin_frame_clock_advance(period), standin_wait_async(),
			   vyn_output_get_total_frames(wall.recording.out) >= 150),
			  30000);
	vyn_output_stop(wall.recording.out);
	standin_wait_async();
	EXPECT_EQ(standin_media_open_count(clip.c_str()), size_t(n)) << "every source opened its file once";

	const ReadBack file = readBack(path, wall.tiles);
	ASSERT_GE(file.crs.size(), 150u);
	for (size_t i = 0; i < wall.tiles.size(); i++)
		EXPECT_NEAR(file.crs.back()[i], 128, 12) << "tile " << i << " shows the clip's grey";
	wall.release();
}

// The wall against the real clock: the recording keeps 99 % of its frames (ctest label soak).
TEST_P(MediaWallTest, SoakARecordingOfTheWallKeepsItsFrames)
{
	const int n = GetParam();
	QTemporaryDir dir;
	const std::string clip = dir.filePath("clip.mkv").toStdString();
	ASSERT_TRUE(standin_make_media_file(clip.c_str(), "matroska", 1.0, STANDIN_MEDIA_VIDEO));
	const std::string path = dir.filePath("wall.mkv").toStdString();
	MediaWall wall;
	ASSERT_TRUE(wall.make(n, clip, path));
	standin_set_frame_pump(1);
	ASSERT_EVENTUALLY(vyn_source_get_width(wall.media.back()) == 64u, 20000);

	ASSERT_TRUE(vyn_output_start(wall.recording.out)) << vyn_output_get_last_error(wall.recording.out);
	standin_wait_async();
	ASSERT_EVENTUALLY(vyn_output_get_total_frames(wall.recording.out) >= 150, 60000);
	vyn_output_stop(wall.recording.out);
	standin_wait_async();
	standin_set_frame_pump(0);

	const ReadBack file = readBack(path, wall.tiles);
	ASSERT_GE(file.frameTimes.size(), 150u);
	const double span = std::round(file.frameTimes.back() - file.frameTimes.front()) + 1.0;
	EXPECT_GE(double(file.frameTimes.size()), 0.99 * span) << file.frameTimes.size() << " of " << span;
	wall.release();
}

INSTANTIATE_TEST_SUITE_P(Sources, MediaWallTest, ::testing::Values(17, 40));
