#pragma once

/* Displays: native windows the engine renders into. Each keeps its last frame and shows it in
 * its window; the draw callbacks paint that frame on the graphics thread. */
#include "util/c99defs.h"
#include "graphics/graphics.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_display vyn_display_t;

/* background is packed 0xAABBGGRR; null on failure. */
EXPORT vyn_display_t *vyn_display_create(const struct gs_init_data *graphics_data, uint32_t background_color);
/* Waits for a frame of the display that is being drawn. */
EXPORT void vyn_display_destroy(vyn_display_t *display);
EXPORT void vyn_display_resize(vyn_display_t *display, uint32_t cx, uint32_t cy);
EXPORT void vyn_display_update_color_space(vyn_display_t *display);
EXPORT void vyn_display_set_background_color(vyn_display_t *display, uint32_t color);
EXPORT void vyn_display_set_enabled(vyn_display_t *display, bool enable);
EXPORT bool vyn_display_enabled(vyn_display_t *display);
EXPORT void vyn_display_size(vyn_display_t *display, uint32_t *width, uint32_t *height);

/* Called once per frame on the graphics thread inside the graphics lock, with the frame's size.
 * Removal waits for a frame that is running on another thread. */
EXPORT void vyn_display_add_draw_callback(vyn_display_t *display, void (*draw)(void *param, uint32_t cx, uint32_t cy),
					  void *param);
EXPORT void vyn_display_remove_draw_callback(vyn_display_t *display,
					     void (*draw)(void *param, uint32_t cx, uint32_t cy), void *param);

VYN_EXTERN_C_END
