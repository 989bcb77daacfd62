// Test controls of displays: a creation that fails, the live displays and what was asked of
// them, their frames drawn by hand and read back, and their draw callbacks counted.
#include "display-internal.hpp"
#include "graphics-internal.hpp"

#include "standin/display-control.h"
#include "standin/graphics-control.h"

using namespace standin::graphics;

extern "C" {

void standin_display_fail_next_create(void)
{
	failNextDisplayCreate();
}

size_t standin_displays(vyn_display_t **displays, size_t capacity)
{
	return displayList(displays, capacity);
}

bool standin_display_get_info(const vyn_display_t *display, struct standin_display_info *info)
{
	return displayInfo(display, info);
}

void standin_render_frame(vyn_display_t *display, uint32_t cx, uint32_t cy)
{
	renderDisplayOnGraphicsThread(display, cx, cy);
}

void standin_render_all_displays(void)
{
	renderAllDisplaysOnGraphicsThread();
}

bool standin_display_frame(vyn_display_t *display, uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy)
{
	return copyDisplayFrame(display, data, linesize, cx, cy);
}

uint32_t standin_display_presented(vyn_display_t *display)
{
	return displayPresented(display);
}

size_t standin_display_draw_callback_count(vyn_display_t *display)
{
	return displayDrawCallbackCount(display);
}
}
