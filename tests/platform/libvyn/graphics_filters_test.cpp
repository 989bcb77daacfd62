#include "graphics-test-support.hpp"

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
