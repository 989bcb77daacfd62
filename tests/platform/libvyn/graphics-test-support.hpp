#pragma once

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Pixels of a frame read back from the stand-in, RGBA with straight alpha.
struct Frame {
	uint32_t cx = 0, cy = 0;
	std::vector<uint8_t> bytes;

	uint32_t rgba(uint32_t x, uint32_t y) const
	{
		const uint8_t *p = bytes.data() + (size_t(y) * cx + x) * 4;
		return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
	}
};

inline Frame displayFrame(vyn_display_t *display)
{
	Frame f;
	if (!standin_display_frame(display, nullptr, 0, &f.cx, &f.cy))
		return f;
	f.bytes.resize(size_t(f.cx) * f.cy * 4);
	standin_display_frame(display, f.bytes.data(), f.cx * 4, &f.cx, &f.cy);
	return f;
}

inline Frame mainFrame()
{
	Frame f;
	if (!standin_main_frame(nullptr, 0, &f.cx, &f.cy))
		return f;
	f.bytes.resize(size_t(f.cx) * f.cy * 4);
	standin_main_frame(f.bytes.data(), f.cx * 4, &f.cx, &f.cy);
	return f;
}

inline vyn_display_t *makeDisplay(uint32_t cx, uint32_t cy, uint32_t background = 0xFF4C4C4C, void *view = nullptr)
{
	gs_init_data init = {};
	init.window.view = view;
	init.cx = cx;
	init.cy = cy;
	init.format = GS_BGRA;
	return vyn_display_create(&init, background);
}

// Images are read and texts laid out off the caller's thread: asks for the source's size, waits
// until what that started is made, and gives the size then.
inline uint32_t madeWidth(vyn_source_t *source)
{
	vyn_source_get_width(source);
	EXPECT_TRUE(standin_wait_file_reads(20000));
	return vyn_source_get_width(source);
}

// A colour source of cx by cy.
inline vyn_source_t *colorSource(const char *name, uint32_t abgr, int cx, int cy)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "color", abgr);
	vyn_data_set_int(settings, "width", cx);
	vyn_data_set_int(settings, "height", cy);
	vyn_source_t *source = vyn_source_create("color_source", name, settings, nullptr);
	vyn_data_release(settings);
	return source;
}

// Adds source to scene at (x, y), scaled evenly.
inline vyn_sceneitem_t *place(vyn_scene_t *scene, vyn_source_t *source, float x, float y, float scale = 1.0f)
{
	vyn_sceneitem_t *item = vyn_scene_add(scene, source);
	const vec2 pos{x, y};
	const vec2 s{scale, scale};
	vyn_sceneitem_set_pos(item, &pos);
	vyn_sceneitem_set_scale(item, &s);
	return item;
}

// Fills a w by h rectangle at the origin of the current matrix with a solid colour.
inline void fillSolid(float w, float h, uint32_t argb)
{
	gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
	gs_effect_set_color(gs_effect_get_param_by_name(solid, "color"), argb);
	while (gs_effect_loop(solid, "Solid"))
		gs_draw_sprite(nullptr, 0, uint32_t(w), uint32_t(h));
}

class GraphicsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_reset();
		standin_register_test_filter_types();
		// Frames are drawn by hand.
		standin_set_frame_pump(0);
	}
	void TearDown() override { standin_reset(); }
};
