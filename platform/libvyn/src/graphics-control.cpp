// Test controls of the graphics side: ticks and main renders by hand, the frame pump's mode and
// clock, the last main render read back, the program renders counted, the test filters, and
// textures and views that fail.
#include "filters/video-filter.hpp"
#include "graphics-internal.hpp"
#include "standin-internal.hpp"

#include "standin/graphics-control.h"
#include "standin/scene-control.h"

using namespace standin::graphics;

extern "C" {

void standin_gs_draw_in_bands(bool on)
{
	drawInBands(on);
}

void standin_tick(float seconds)
{
	tickOnGraphicsThread(seconds);
}

void standin_render_main(uint32_t cx, uint32_t cy)
{
	renderMainOnGraphicsThread(cx, cy);
}

void standin_set_frame_pump(int mode)
{
	setPumpMode(mode);
}

void standin_frame_clock_manual(bool on)
{
	setManualFrameClock(on, standin::steadyNs());
}

void standin_frame_clock_advance(uint64_t ns)
{
	advanceManualFrameClock(ns);
}

bool standin_frame_pump_running(void)
{
	return pumpRunning();
}

bool standin_main_frame(uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy)
{
	return copyMainFrame(data, linesize, cx, cy);
}

uint64_t standin_program_render_count(void)
{
	return programRenderCount();
}

void standin_register_test_filter_types(void)
{
	registerTestFilters();
}

void standin_texture_fail(const char *path)
{
	failTexturesOf(path);
}

void standin_view_fail_add(void)
{
	failNextViewAdd();
}

size_t standin_view_count(void)
{
	return viewCount();
}
}
