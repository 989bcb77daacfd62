// A program whose sources, items and filters all stayed is not drawn again: views keep showing
// it and outputs still get it every frame. Each kind of change draws it anew, and what is not
// known to stay still is drawn every frame.
#include "graphics-test-support.hpp"
#include "harness/eventually.hpp"
#include "recording-test-support.hpp"

#include <QImage>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The settings object holds just the one named key. The value is a long long because a colour such
// as 0xFFFFFFFF would turn negative in a 32-bit int.
void update(vyn_source_t *source, const char *name, long long value)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, name, value);
	vyn_source_update(source, settings);
	vyn_data_release(settings);
}

// The size of 200 x 200 is relied on: SetUp checks the width, and the pixel checks expect the
// picture at canvas 1000..1200 x 0..200. Returns false when the file can't be written.
bool writePng(const QString &path, QRgb colour)
{
	QImage image(200, 200, QImage::Format_RGB32);
	image.fill(colour);
	return image.save(path, "PNG");
}

// The main preview: the canvas (1920 x 1080) fitted into the display, ten canvas pixels to one.
void drawProgram(void *, uint32_t cx, uint32_t cy)
{
	gs_viewport_push();
	gs_projection_push();
	// The projection is fixed at 1920 x 1080 units whatever the canvas measures, so on the 192 x
	// 108 display canvas point (1100, 100) lands on pixel (110, 10).
	gs_ortho(0.0f, 1920.0f, 0.0f, 1080.0f, -100.0f, 100.0f);
	gs_set_viewport(0, 0, int(cx), int(cy));
	vyn_render_main_texture();
	gs_projection_pop();
	gs_viewport_pop();
}

// SetUp builds one scene and a display showing the program, and the tests then make a change and
// call frame() to learn whether it caused a new drawing. The pixels of the latest frame stay in
// shown.
class GraphicsChanges : public GraphicsTest {
protected:
	void SetUp() override
	{
		GraphicsTest::SetUp();
		ASSERT_TRUE(dir.isValid());
		imagePath = dir.filePath("picture.png");
		ASSERT_TRUE(writePng(imagePath, qRgb(255, 0, 0)));

		scene = vyn_scene_create("Scene");
		// Red at 0..400 x 0..400, blue above it at 200..600 x 0..400, the picture at
		// 1000..1200 x 0..200, white below them all at 0..1920 x 600..1080.
		red = colorSource("Red", 0xFF0000FF, 400, 400);
		blue = colorSource("Blue", 0xFFFF0000, 400, 400);
		white = colorSource("White", 0xFFFFFFFF, 1920, 480);
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "file", imagePath.toUtf8().constData());
		image = vyn_source_create("image_source", "Picture", settings, nullptr);
		vyn_data_release(settings);
		// Items added later lie above earlier ones, so where red and blue overlap, at canvas
		// 200..400, blue is seen.
		whiteItem = place(scene, white, 0, 600);
		redItem = place(scene, red, 0, 0);
		blueItem = place(scene, blue, 200, 0);
		imageItem = place(scene, image, 1000, 0);
		// The picture has to be loaded before the first frame. Arriving later, it would count as a
		// change and upset the numbers of drawings the tests expect.
		ASSERT_EQ(madeWidth(image), 200u);
		// The white one is tinted; the tint is white, so it shows as it is.
		tint = vyn_source_create("standin_tint_filter", "Tint", nullptr, nullptr);
		update(tint, "color", 0xFFFFFFFF);
		vyn_source_filter_add(white, tint);
		vyn_set_output_source(0, vyn_scene_get_source(scene));

		display = makeDisplay(192, 108);
		ASSERT_NE(display, nullptr);
		vyn_display_add_draw_callback(display, drawProgram, nullptr);
	}

	void TearDown() override
	{
		// A failed assertion in SetUp skips the test but still runs TearDown, so the display may
		// not exist here.
		if (display) {
			vyn_display_remove_draw_callback(display, drawProgram, nullptr);
			vyn_display_destroy(display);
		}
		vyn_set_output_source(0, nullptr);
		for (vyn_source_t *source : {red, blue, white, image, tint})
			vyn_source_release(source);
		vyn_scene_release(scene);
		GraphicsTest::TearDown();
	}

	// One frame of the display; the programs drawn for it.
	uint64_t frame()
	{
		// The counter keeps running across frames, so the difference is returned: 1 when this
		// frame drew the program anew, 0 when it reused the earlier drawing.
		const uint64_t before = standin_program_render_count();
		standin_render_frame(display, 0, 0);
		shown = displayFrame(display);
		return standin_program_render_count() - before;
	}

	QTemporaryDir dir;
	QString imagePath;
	vyn_scene_t *scene = nullptr;
	vyn_source_t *red = nullptr, *blue = nullptr, *white = nullptr, *image = nullptr, *tint = nullptr;
	vyn_sceneitem_t *redItem = nullptr, *blueItem = nullptr, *whiteItem = nullptr, *imageItem = nullptr;
	vyn_display_t *display = nullptr;
	Frame shown;
};

// Pixels read back are 0xRRGGBBAA while colour settings are 0xAABBGGRR. Blue is therefore set as
// 0xFFFF0000 and read as 0x0000FFFF; opaque red is 0xFF0000FF in both.
constexpr uint32_t black = 0x000000FF, redPixel = 0xFF0000FF, bluePixel = 0x0000FFFF, whitePixel = 0xFFFFFFFF;

} // namespace

TEST_F(GraphicsChanges, AnUnchangedProgramIsDrawnOnceAndShownEveryFrame)
{
	EXPECT_EQ(frame(), 1u);
	for (int i = 0; i < 10; i++) {
		SCOPED_TRACE(i);
		ASSERT_EQ(frame(), 0u) << "nothing changed";
		ASSERT_EQ(shown.cx, 192u);
		EXPECT_EQ(shown.rgba(10, 20), redPixel);
		// Canvas (300, 200) lies in both the red and the blue item, so this also checks their
		// order.
		EXPECT_EQ(shown.rgba(30, 20), bluePixel);
		EXPECT_EQ(shown.rgba(110, 10), redPixel) << "the picture";
		EXPECT_EQ(shown.rgba(100, 80), whitePixel);
		EXPECT_EQ(shown.rgba(150, 40), black);
	}
}

TEST_F(GraphicsChanges, EachKindOfChangeDrawsTheProgramAgain)
{
	struct Case {
		const char *what;
		std::function<void()> change;
		uint32_t x, y; // display pixel that shows it
		uint32_t before, after;
	};
	// The cases share one scene and run in this order, each starting from what the last one left.
	// Red turns green in the first case, which is why later cases expect 0x00FF00FF from the red
	// item.
	const Case cases[] = {
	    {"colour setting", [&] { update(red, "color", 0xFF00FF00); }, 10, 20, redPixel, 0x00FF00FF},
	    {"item moved",
	     [&] {
		     // The item now covers canvas 0..400 x 400..800, so display pixel (10, 50), canvas
		     // (100, 500), goes from black to green.
		     const vec2 pos{0, 400};
		     vyn_sceneitem_set_pos(redItem, &pos);
	     },
	     10, 50, black, 0x00FF00FF},
	    {"item hidden", [&] { vyn_sceneitem_set_visible(blueItem, false); }, 30, 20, bluePixel, black},
	    {"item shown", [&] { vyn_sceneitem_set_visible(blueItem, true); }, 30, 20, black, bluePixel},
	    {"order",
	     [&] {
		     // At x 100..500 the item still overlaps blue at canvas (300, 200), and the move to
		     // the top is what makes it visible there. Both calls come before the next frame and
		     // cost one drawing.
		     const vec2 pos{100, 0};
		     vyn_sceneitem_set_pos(redItem, &pos);
		     vyn_sceneitem_set_order(redItem, VYN_ORDER_MOVE_TOP);
	     },
	     30, 20, bluePixel, 0x00FF00FF},
	    {"crop",
	     [&] {
		     vyn_sceneitem_crop crop{};
		     // Cutting 200 rows off the top leaves a picture 200 high that starts at the item's
		     // position, so blue now ends at y 200 and canvas (550, 300) is black. The green item
		     // ends at x 500 and doesn't reach that point.
		     crop.top = 200;
		     vyn_sceneitem_set_crop(blueItem, &crop);
	     },
	     55, 30, bluePixel, black},
	    {"filter setting", [&] { update(tint, "color", 0xFF0000FF); }, 100, 80, whitePixel, redPixel},
	    {"filter off", [&] { vyn_source_set_enabled(tint, false); }, 100, 80, redPixel, whitePixel},
	    {"source off", [&] { vyn_source_set_enabled(white, false); }, 100, 80, whitePixel, black},
	};
	ASSERT_EQ(frame(), 1u);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The program must be still before each change, or the drawing counted afterwards could
		// belong to something earlier.
		ASSERT_EQ(frame(), 0u);
		EXPECT_EQ(shown.rgba(c.x, c.y), c.before);
		c.change();
		EXPECT_EQ(frame(), 1u);
		EXPECT_EQ(shown.rgba(c.x, c.y), c.after);
		EXPECT_EQ(frame(), 0u) << "and once only";
	}
}

TEST_F(GraphicsChanges, AReplacedImageFileAndANewCanvasShow)
{
	ASSERT_EQ(frame(), 1u);
	ASSERT_EQ(shown.rgba(110, 10), redPixel);
	// Written beside it and moved over it, as an editor saves.
	const QString next = dir.filePath("next.png");
	ASSERT_TRUE(writePng(next, qRgb(0, 0, 255)));
	// The path in the source's settings stays the same, so the new picture can be noticed only
	// through the file itself.
	ASSERT_EQ(std::rename(next.toUtf8().constData(), imagePath.toUtf8().constData()), 0);
	// The file is looked at again within a quarter of a second.
	ASSERT_EVENTUALLY((frame(), shown.rgba(110, 10) == bluePixel), 30000);
	// The wait above calls frame() on each try, so the drawing that brought in the blue picture
	// has already happened.
	EXPECT_EQ(frame(), 0u);

	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 960;
	ovi.base_height = ovi.output_height = 540;
	ovi.output_format = VIDEO_FORMAT_NV12;
	// No source or item changes here; the new canvas size alone must cause the next drawing.
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	EXPECT_EQ(frame(), 1u);
	// The preview here keeps drawing 1920 x 1080 units: the canvas fills the top left quarter.
	EXPECT_EQ(shown.rgba(40, 20), bluePixel);
	// Pixel (100, 80) stands for unit (1000, 800), outside the 960 x 540 canvas, which ends at
	// pixel (96, 54).
	EXPECT_EQ(shown.rgba(100, 80), 0x4C4C4CFFu) << "the display's background beside the canvas";
	EXPECT_EQ(frame(), 0u);
}

TEST_F(GraphicsChanges, WhatMayMoveByItselfIsDrawnEveryFrame)
{
	vyn_source_t *scroll = vyn_source_create("scroll_filter", "Scroll", nullptr, nullptr);
	vyn_source_t *slides = vyn_source_create("slideshow", "Slides", nullptr, nullptr);
	vyn_source_t *fade = vyn_source_create_private("fade_transition", "Fade", nullptr);
	vyn_scene_t *other = vyn_scene_create("Other");
	// Set by the start step of the slideshow case and used by its stop step, so it has to outlive
	// both lambdas.
	vyn_sceneitem_t *slidesItem = nullptr;
	struct Case {
		const char *what;
		std::function<void()> start, stop;
	};
	const Case cases[] = {
	    {"a moving filter", [&] { vyn_source_filter_add(red, scroll); },
	     [&] { vyn_source_filter_remove(red, scroll); }},
	    {"a source of a type that does not tell its changes", [&] { slidesItem = vyn_scene_add(scene, slides); },
	     [&] { vyn_sceneitem_remove(slidesItem); }},
	    {"a running transition",
	     [&] {
		     vyn_transition_set(fade, vyn_scene_get_source(scene));
		     vyn_set_output_source(0, fade);
		     ASSERT_TRUE(
			 vyn_transition_start(fade, VYN_TRANSITION_MODE_MANUAL, 0, vyn_scene_get_source(other)));
		     // The position is set once and stays at one half, yet each of the three frames must
		     // be drawn: a running transition counts as moving even when its time stands still.
		     vyn_transition_set_manual_time(fade, 0.5f);
	     },
	     [&] {
		     // The transition remains the output source after this. Stopped and set to the scene,
		     // it must let the program be still again.
		     vyn_transition_force_stop(fade);
		     vyn_transition_set(fade, vyn_scene_get_source(scene));
	     }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// This frame takes up changes still pending from the setup or the previous case, and its
		// count is ignored. The next one must draw nothing.
		frame();
		ASSERT_EQ(frame(), 0u);
		c.start();
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(frame(), 1u) << "frame " << i;
		c.stop();
		// Taking the cause away is itself a change and may cost one drawing, so only the frame
		// after it is checked.
		frame();
		EXPECT_EQ(frame(), 0u) << "still again once it is gone";
	}
	// The output goes back from the transition to the scene before the transition is released.
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	vyn_source_release(scroll);
	vyn_source_release(slides);
	vyn_source_release(fade);
	vyn_scene_release(other);
}

// Packet times and the centre's Y and Cr of each decoded frame, in decoding order.
struct Played {
	std::vector<int64_t> times;
	std::vector<std::pair<int, int>> centres;
};

Played play(const std::string &path)
{
	Played played;
	decodeVideo(
	    path, [&](const AVPacket &packet, double) { played.times.push_back(packet.pts); },
	    [&](const AVFrame &frame) {
		    // Y is read from plane 0 at full size and Cr from plane 2 at half size both ways,
		    // which fits planar 4:2:0 frames only. Rows are found by linesize, since they may be
		    // padded beyond the width.
		    const int x = frame.width / 2, y = frame.height / 2;
		    played.centres.emplace_back(frame.data[0][y * frame.linesize[0] + x],
						frame.data[2][(y / 2) * frame.linesize[2] + x / 2]);
	    });
	return played;
}

TEST(GraphicsChangesRecording, AnUnchangedProgramStillGoesToTheRecordingEveryFrame)
{
	standin_reset();
	standin_frame_clock_manual(true);
	QTemporaryDir dir;
	const std::string path = dir.filePath("still.mkv").toStdString();
	ColourRecording recording;
	ASSERT_TRUE(recording.make("Red", 0xFF0000FF, path));
	vyn_output_t *out = recording.out;
	// A thirtieth of a second is 33333333.3 ns. Rounded up to 33333334, each advance reaches the
	// next frame, and the surplus over the 36 steps is far too small to add another.
	const uint64_t period = 1000000000ULL / 30 + 1;
	standin_frame_clock_advance(0);
	standin_wait_async();

	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	standin_wait_async();
	// Frames are counted from this value, as the output may have taken some while starting.
	const int before = vyn_output_get_total_frames(out);
	int sent = 0;
	auto advance = [&](int frames) {
		for (int i = 0; i < frames; i++) {
			standin_frame_clock_advance(period);
			standin_wait_async();
			sent++;
			// Each frame is encoded before the next comes, so that none is dropped.
			ASSERT_EVENTUALLY(vyn_output_get_total_frames(out) >= before + sent, 30000);
		}
	};
	// The first frame may draw the program, so the drawings are counted from after it.
	advance(1);
	const uint64_t rendered = standin_program_render_count();
	advance(30);
	EXPECT_EQ(standin_program_render_count(), rendered) << "the program was drawn again unchanged";
	// A change reaches the file at the next frame.
	update(recording.colour, "color", 0xFFFF0000);
	advance(5);
	// Five frames were sent for one drawing: the first draws the blue program and the other four
	// reuse it.
	EXPECT_EQ(standin_program_render_count(), rendered + 1);
	vyn_output_stop(out);
	standin_wait_async();
	ASSERT_FALSE(vyn_output_active(out));
	// Read once the output has stopped, so that frames encoded during the stop are included. This
	// is why the file may hold more than were sent.
	const int encoded = vyn_output_get_total_frames(out);
	EXPECT_EQ(vyn_output_get_frames_dropped(out), 0);
	recording.release();
	standin_reset();

	const Played file = play(path);
	EXPECT_EQ(int(file.times.size()), encoded);
	EXPECT_GE(int(file.times.size()), sent);
	std::vector<int64_t> times = file.times;
	// Packets come in decoding order, where times can go back and forth. Sorting puts equal times
	// side by side for adjacent_find.
	std::sort(times.begin(), times.end());
	EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end()) << "a frame time repeats";
	// Limited-range BT.709: red, then blue for the last five frames.
	ASSERT_GE(file.centres.size(), 6u);
	// Red has Y = 16 + 219 x 0.2126, about 63, and Cr at its maximum of 240. Blue has Y = 16 + 219
	// x 0.0722, about 32, and Cr about 118. The margins allow for encoding loss.
	int reds = 0, blues = 0;
	for (const auto &[y, cr] : file.centres) {
		if (std::abs(y - 63) <= 4 && std::abs(cr - 240) <= 4)
			reds++;
		else if (std::abs(y - 32) <= 4 && std::abs(cr - 118) <= 6)
			blues++;
	}
	EXPECT_EQ(blues, 5);
	// Each decoded frame must be one of the two colours, so a black or mixed frame fails here.
	EXPECT_EQ(reds + blues, int(file.centres.size()));
}
