// Scene switches while recording: a Cut, a Fade and a stinger between two scenes that each hold a
// looping media source keep every frame, and the scene switched to shows its media picture from
// its first frame on, though its source was not shown before the switch.
#include "harness/eventually.hpp"
#include "recording-test-support.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint64_t period = 1000000000ull / 30;

// Where a frame is sampled: a corner of the scene's fill and the middle of its media source.
struct Sample {
	int cornerCb, cornerCr, mediaCb, mediaCr;
};

// A 320x180 scene of one colour with a looping media source of the clip over (80, 30)-(240, 150).
struct MediaScene {
	vyn_scene_t *scene = nullptr;
	vyn_source_t *fill = nullptr;
	vyn_source_t *media = nullptr;

	void make(const char *name, uint32_t abgr, const std::string &clip)
	{
		scene = vyn_scene_create(name);
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_int(settings, "color", abgr);
		vyn_data_set_int(settings, "width", 320);
		vyn_data_set_int(settings, "height", 180);
		fill = vyn_source_create("color_source", (std::string(name) + " fill").c_str(), settings, nullptr);
		vyn_data_release(settings);
		vyn_scene_add(scene, fill);
		settings = vyn_data_create();
		vyn_data_set_bool(settings, "is_local_file", true);
		vyn_data_set_string(settings, "local_file", clip.c_str());
		vyn_data_set_bool(settings, "looping", true);
		media = vyn_source_create("ffmpeg_source", (std::string(name) + " clip").c_str(), settings, nullptr);
		vyn_data_release(settings);
		vyn_sceneitem_t *item = vyn_scene_add(scene, media);
		// The clip is 64x48.
		const vec2 pos{80.0f, 30.0f}, scale{2.5f, 2.5f};
		vyn_sceneitem_set_pos(item, &pos);
		vyn_sceneitem_set_scale(item, &scale);
	}

	vyn_source_t *source() const { return vyn_scene_get_source(scene); }

	void release()
	{
		vyn_source_release(media);
		vyn_source_release(fill);
		vyn_scene_release(scene);
	}
};

vyn_source_t *makeTransition(const char *type, const std::string &stingerFile = {})
{
	vyn_data_t *settings = vyn_data_create();
	if (!stingerFile.empty()) {
		vyn_data_set_string(settings, "path", stingerFile.c_str());
		vyn_data_set_int(settings, "transition_point", 200);
	}
	vyn_source_t *transition = vyn_source_create_private(type, type, settings);
	vyn_data_release(settings);
	return transition;
}

// The clip's chroma is grey; the red fill's Cr and the blue fill's Cb are far above it.
bool grey(int cb, int cr)
{
	return std::abs(cb - 128) <= 14 && std::abs(cr - 128) <= 14;
}

class SceneSwitchTest : public ::testing::Test {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};

} // namespace

// On the hand-moved clocks the frames come far faster than the decoders' real time, so a source
// that is not ready when its scene is switched to shows as a frame without its picture.
TEST_F(SceneSwitchTest, SwitchesKeepEveryFrameAndShowTheMediaOfTheSceneSwitchedTo)
{
	QTemporaryDir dir;
	const std::string clip = dir.filePath("clip.mkv").toStdString();
	const std::string stingerClip = dir.filePath("stinger.mkv").toStdString();
	ASSERT_TRUE(standin_make_media_file(clip.c_str(), "matroska", 1.0, STANDIN_MEDIA_VIDEO));
	ASSERT_TRUE(standin_make_media_file(stingerClip.c_str(), "matroska", 0.5, STANDIN_MEDIA_VIDEO));
	const std::string path = dir.filePath("switches.mkv").toStdString();

	ColourRecording recording;
	ASSERT_TRUE(recording.make("Unused", 0xFF000000, path));
	MediaScene red, blue;
	red.make("Red", 0xFF0000FF, clip);
	blue.make("Blue", 0xFFFF0000, clip);
	vyn_source_t *cut = makeTransition("cut_transition");
	vyn_source_t *fade = makeTransition("fade_transition");
	vyn_source_t *stinger = makeTransition("vyn_stinger_transition", stingerClip);
	vyn_transition_set(cut, red.source());
	vyn_set_output_source(0, cut);

	standin_clocks_manual(true);
	auto frames = [](int n) {
		for (int i = 0; i < n; i++)
			standin_clocks_advance(period);
	};
	ASSERT_EVENTUALLY((frames(1), vyn_source_get_width(red.media) == 64u), 20000);

	ASSERT_TRUE(vyn_output_start(recording.out)) << vyn_output_get_last_error(recording.out);
	standin_wait_async();
	ASSERT_EVENTUALLY((frames(1), vyn_output_get_total_frames(recording.out) >= 10), 20000);

	// Red to blue by a cut, back by a fade, to blue again by the stinger: the source switched
	// to was hidden until its switch each time.
	ASSERT_TRUE(vyn_transition_start(cut, VYN_TRANSITION_MODE_AUTO, 0, blue.source()));
	frames(20);
	vyn_transition_set(fade, blue.source());
	vyn_set_output_source(0, fade);
	ASSERT_TRUE(vyn_transition_start(fade, VYN_TRANSITION_MODE_AUTO, 300, red.source()));
	frames(30);
	vyn_transition_set(stinger, red.source());
	vyn_set_output_source(0, stinger);
	ASSERT_TRUE(vyn_transition_start(stinger, VYN_TRANSITION_MODE_AUTO, 300, blue.source()));
	frames(40);
	vyn_output_stop(recording.out);
	standin_wait_async();
	ASSERT_EVENTUALLY(!vyn_output_active(recording.out), 20000);

	std::vector<double> times; // in frames
	std::vector<Sample> samples;
	ASSERT_TRUE(decodeVideo(
	    path, [&](const AVPacket &packet, double base) { times.push_back(double(packet.pts) * base * 30.0); },
	    [&](const AVFrame &frame) {
		    auto at = [&](int plane, int x, int y) {
			    return int(frame.data[plane][y * frame.linesize[plane] + x]);
		    };
		    samples.push_back({at(1, 4, 4), at(2, 4, 4), at(1, 80, 45), at(2, 80, 45)});
	    }));
	std::sort(times.begin(), times.end());
	ASSERT_GE(times.size(), 90u);
	for (size_t i = 1; i < times.size(); i++)
		EXPECT_LE(times[i] - times[i - 1], 1.5) << "frames lost before frame " << i;

	// Every frame shows the clip where the media sources are, and the fills go red, blue, red,
	// blue (the stinger's own frames cover the whole picture).
	std::string scenes;
	for (size_t i = 0; i < samples.size(); i++) {
		const Sample &s = samples[i];
		EXPECT_TRUE(grey(s.mediaCb, s.mediaCr))
		    << "frame " << i << " of " << samples.size() << " has no media picture (Cb " << s.mediaCb << ", Cr "
		    << s.mediaCr << ")";
		const char scene = s.cornerCr > 200 ? 'r' : s.cornerCb > 200 ? 'b' : '-';
		if (scene != '-' && (scenes.empty() || scenes.back() != scene))
			scenes += scene;
	}
	EXPECT_EQ(scenes, "rbrb");

	vyn_set_output_source(0, nullptr);
	vyn_source_release(cut);
	vyn_source_release(fade);
	vyn_source_release(stinger);
	red.release();
	blue.release();
	recording.release();
}
