#include "graphics-test-support.hpp"

#include <algorithm>
#include <string>

namespace {

using GraphicsFilters = GraphicsTest;

vyn_source_t *addFilter(vyn_source_t *source, const char *type, const char *name, const char *key = nullptr,
			long long value = 0)
{
	vyn_data_t *settings = vyn_data_create();
	if (key)
		vyn_data_set_int(settings, key, value);
	vyn_source_t *filter = vyn_source_create(type, name, settings, nullptr);
	vyn_data_release(settings);
	vyn_source_filter_add(source, filter);
	return filter;
}

// The program's pixel at (x, y) with the source alone on the canvas at the origin.
uint32_t programPixel(uint32_t x, uint32_t y)
{
	standin_render_main(0, 0);
	return mainFrame().rgba(x, y);
}

} // namespace

TEST_F(GraphicsFilters, EnabledFiltersChangeThePictureInTheirOrder)
{
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "color", 0xFFFFFFFF);
	vyn_data_set_int(settings, "width", 100);
	vyn_data_set_int(settings, "height", 100);
	vyn_source_t *white = vyn_source_create("color_source", "White", settings, nullptr);
	vyn_data_release(settings);
	vyn_scene_add(scene, white);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	ASSERT_EQ(programPixel(50, 50), 0xFFFFFFFFu);

	// A tint multiplies: red only.
	vyn_source_t *tint = addFilter(white, "standin_tint_filter", "Tint", "color", 0xFF0000FF);
	EXPECT_EQ(programPixel(50, 50), 0xFF0000FFu);
	EXPECT_EQ(programPixel(150, 50), 0x000000FFu) << "only the source's own rectangle changes";

	// Half opacity over the black program.
	vyn_source_t *fade = addFilter(white, "standin_video_filter", "Fade", "opacity", 50);
	const uint32_t faded = programPixel(50, 50);
	EXPECT_NEAR(int(faded >> 24), 0x7F, 1);
	EXPECT_EQ((faded >> 8) & 0xFFFF, 0u);

	// A disabled filter is skipped.
	vyn_source_set_enabled(fade, false);
	EXPECT_EQ(programPixel(50, 50), 0xFF0000FFu);
	vyn_source_set_enabled(tint, false);
	EXPECT_EQ(programPixel(50, 50), 0xFFFFFFFFu);

	// Asynchronous filters leave a source alone whose video is not asynchronous.
	vyn_source_t *grey = addFilter(white, "standin_async_filter", "Grey");
	vyn_source_set_enabled(tint, true);
	EXPECT_EQ(programPixel(50, 50), 0xFF0000FFu);

	for (vyn_source_t *f : {tint, fade, grey})
		vyn_source_release(f);
	vyn_source_release(white);
	vyn_scene_release(scene);
}

TEST_F(GraphicsFilters, AsynchronousFiltersChangeWhatAnAsynchronousSourceShows)
{
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_source_t *camera = vyn_source_create("av_capture_input_v2", "Camera", nullptr, nullptr);
	standin_source_set_color(camera, 0xFFFF0000); // ARGB red
	vyn_scene_add(scene, camera);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	ASSERT_EQ(programPixel(10, 10), 0xFF0000FFu);

	vyn_source_t *grey = addFilter(camera, "standin_async_filter", "Grey");
	const uint32_t p = programPixel(10, 10);
	const uint32_t r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
	EXPECT_EQ(r, g);
	EXPECT_EQ(g, b);
	EXPECT_GT(r, 0u);

	vyn_data_t *half = vyn_data_create();
	vyn_data_set_int(half, "saturation", 100);
	vyn_source_update(grey, half);
	vyn_data_release(half);
	EXPECT_EQ(programPixel(10, 10), 0xFF0000FFu) << "full saturation keeps the colours";

	vyn_source_release(grey);
	vyn_source_release(camera);
	vyn_scene_release(scene);
}

namespace {

struct Views {
	vyn_source_t *scene;
	uint32_t cx, cy;
};

// What the preview in studio mode draws: the scene over the canvas.
void drawScene(void *param, uint32_t, uint32_t)
{
	const auto *v = static_cast<Views *>(param);
	gs_ortho(0.0f, float(v->cx), 0.0f, float(v->cy), -100.0f, 100.0f);
	vyn_source_video_render(v->scene);
}

// What the program pane, program projectors and the multiview's program cell draw.
void drawMain(void *param, uint32_t, uint32_t)
{
	const auto *v = static_cast<Views *>(param);
	gs_ortho(0.0f, float(v->cx), 0.0f, float(v->cy), -100.0f, 100.0f);
	vyn_render_main_texture();
}

// A screenshot of the program: a texture render read back, in a tick as screenshots are taken.
struct Shot {
	Views *views;
	Frame frame;
};

void takeShot(void *param, float)
{
	auto *shot = static_cast<Shot *>(param);
	const uint32_t cx = shot->views->cx, cy = shot->views->cy;
	vyn_enter_graphics();
	gs_texrender_t *tr = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
	gs_stagesurf_t *ss = gs_stagesurface_create(cx, cy, GS_RGBA);
	if (gs_texrender_begin_with_color_space(tr, cx, cy, GS_CS_SRGB)) {
		gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
		gs_blend_state_push();
		gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
		vyn_render_main_texture();
		gs_blend_state_pop();
		gs_texrender_end(tr);
	}
	gs_stage_texture(ss, gs_texrender_get_texture(tr));
	uint8_t *data = nullptr;
	uint32_t linesize = 0;
	if (gs_stagesurface_map(ss, &data, &linesize)) {
		shot->frame.cx = cx;
		shot->frame.cy = cy;
		for (uint32_t y = 0; y < cy; y++)
			shot->frame.bytes.insert(shot->frame.bytes.end(), data + size_t(y) * linesize,
						 data + size_t(y) * linesize + size_t(cx) * 4);
		gs_stagesurface_unmap(ss);
	}
	gs_stagesurface_destroy(ss);
	gs_texrender_destroy(tr);
	vyn_leave_graphics();
}

size_t rendersOf(const void *source)
{
	std::vector<standin_gs_command> list(standin_gs_commands(nullptr, 0));
	standin_gs_commands(list.data(), list.size());
	return size_t(std::count_if(list.begin(), list.end(), [source](const standin_gs_command &c) {
		return std::string(c.name) == "vyn_source_video_render" && c.object == source;
	}));
}

} // namespace

// The preview, the program pane, a projector and a screenshot of one frame show one picture,
// filters included, and the program is drawn once for all of them.
TEST_F(GraphicsFilters, EveryViewOfAFrameShowsTheSameFilteredPicture)
{
	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 160;
	ovi.base_height = ovi.output_height = 90;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	standin_set_frame_pump(0);

	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "color", 0xFFFFFFFF);
	vyn_data_set_int(settings, "width", 160);
	vyn_data_set_int(settings, "height", 90);
	vyn_source_t *white = vyn_source_create("color_source", "White", settings, nullptr);
	vyn_data_set_string(settings, "text", "Views");
	vyn_source_t *text = vyn_source_create("text_ft2_source", "Text", settings, nullptr);
	vyn_data_release(settings);
	vyn_scene_add(scene, white);
	vyn_scene_add(scene, text);
	vyn_source_t *tint = addFilter(white, "standin_tint_filter", "Tint", "color", 0xFF2080E0);
	vyn_source_t *fade = addFilter(text, "standin_video_filter", "Fade", "opacity", 60);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	// The text is laid out before the frame, so that every view of it holds the text.
	ASSERT_GT(madeWidth(text), 0u);

	Views views{vyn_scene_get_source(scene), 160, 90};
	vyn_display_t *preview = makeDisplay(160, 90);
	vyn_display_t *program = makeDisplay(160, 90);
	vyn_display_t *projector = makeDisplay(160, 90);
	vyn_display_add_draw_callback(preview, drawScene, &views);
	vyn_display_add_draw_callback(program, drawMain, &views);
	vyn_display_add_draw_callback(projector, drawMain, &views);
	Shot shot{&views, {}};
	vyn_add_tick_callback(takeShot, &shot);

	standin_gs_record(true);
	standin_tick(0.033f);
	standin_render_all_displays();
	standin_gs_record(false);

	const Frame seen = displayFrame(preview);
	ASSERT_EQ(seen.cx, 160u);
	EXPECT_EQ(seen.rgba(150, 85), 0xE08020FFu) << "the tinted colour";
	EXPECT_EQ(displayFrame(program).bytes, seen.bytes);
	EXPECT_EQ(displayFrame(projector).bytes, seen.bytes);
	ASSERT_EQ(shot.frame.cx, 160u);
	EXPECT_EQ(shot.frame.bytes, seen.bytes);
	// Two frames (the tick's and the displays'), each composing the scene once.
	EXPECT_EQ(rendersOf(white), 2u);

	vyn_remove_tick_callback(takeShot, &shot);
	vyn_display_destroy(projector);
	vyn_display_destroy(program);
	vyn_display_destroy(preview);
	vyn_set_output_source(0, nullptr);
	vyn_source_release(fade);
	vyn_source_release(tint);
	vyn_source_release(text);
	vyn_source_release(white);
	vyn_scene_release(scene);
}
