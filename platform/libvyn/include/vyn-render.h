#pragma once

/* The engine's rendering: the graphics lock, tick and main render callbacks, the program
 * output and the base effects. Callbacks run on the graphics thread. */
#include "util/c99defs.h"
#include "graphics/graphics.h"

VYN_EXTERN_C_BEGIN

/* Recursive; shared with the frame and tick pumps. */
EXPORT void vyn_enter_graphics(void);
EXPORT void vyn_leave_graphics(void);

/* Once per engine tick, inside the graphics lock. Removal is allowed from inside the callback
 * and from another thread (it waits for a running tick). */
EXPORT void vyn_add_tick_callback(void (*tick)(void *param, float seconds), void *param);
EXPORT void vyn_remove_tick_callback(void (*tick)(void *param, float seconds), void *param);

/* Once per frame of the main output, after the program has been drawn into it. */
EXPORT void vyn_add_main_render_callback(void (*draw)(void *param, uint32_t cx, uint32_t cy), void *param);
EXPORT void vyn_remove_main_render_callback(void (*draw)(void *param, uint32_t cx, uint32_t cy), void *param);

/* Draws the program output (channel 0's source) at canvas size through the current matrix,
 * projection and viewport. */
EXPORT void vyn_render_main_texture(void);
EXPORT void vyn_render_main_texture_src_color_only(void);

typedef struct vyn_source vyn_source_t;

/* Draws the source's video at its own size, (0, 0) to (width, height), through the current
 * matrix, projection and viewport into the bound target. */
EXPORT void vyn_source_video_render(vyn_source_t *source);

enum vyn_base_effect {
	VYN_EFFECT_DEFAULT = 0,
	VYN_EFFECT_DEFAULT_RECT = 1,
	VYN_EFFECT_OPAQUE = 2,
	VYN_EFFECT_SOLID = 3,
	VYN_EFFECT_BICUBIC = 4,
	VYN_EFFECT_LANCZOS = 5,
	VYN_EFFECT_BILINEAR_LOWRES = 6,
	VYN_EFFECT_PREMULTIPLIED_ALPHA = 7,
	VYN_EFFECT_REPEAT = 8,
	VYN_EFFECT_AREA = 9,
};

/* Solid: parameter "color", technique "Solid". Repeat: "image" and "scale", technique "Draw".
 * Every effect also answers other names ("randomvals1", technique "Random", ...). */
EXPORT gs_effect_t *vyn_get_base_effect(enum vyn_base_effect effect);

VYN_EXTERN_C_END
