#pragma once

/* Displays: native windows the engine renders into. */
#include "util/c99defs.h"

VYN_EXTERN_C_BEGIN

enum gs_color_format {
	GS_UNKNOWN = 0,
	GS_A8 = 1,
	GS_R8 = 2,
	GS_RGBA = 3,
	GS_BGRX = 4,
	GS_BGRA = 5,
};

enum gs_zstencil_format {
	GS_ZS_NONE = 0,
	GS_Z16 = 1,
	GS_Z24_S8 = 2,
	GS_Z32F = 3,
	GS_Z32F_S8X24 = 4,
};

struct gs_window {
	void *view; /* the native view of the window */
};

/* Zero-initialised by the caller; cx and cy in device pixels. */
struct gs_init_data {
	struct gs_window window;
	uint32_t cx, cy;
	uint32_t num_backbuffers;
	enum gs_color_format format;
	enum gs_zstencil_format zsformat;
	uint32_t adapter;
};

typedef struct vyn_display vyn_display_t;

/* background is packed 0xAABBGGRR; null on failure. */
EXPORT vyn_display_t *vyn_display_create(const struct gs_init_data *graphics_data, uint32_t background_color);
EXPORT void vyn_display_destroy(vyn_display_t *display);
EXPORT void vyn_display_resize(vyn_display_t *display, uint32_t cx, uint32_t cy);
EXPORT void vyn_display_update_color_space(vyn_display_t *display);
EXPORT void vyn_display_set_background_color(vyn_display_t *display, uint32_t color);
EXPORT void vyn_display_set_enabled(vyn_display_t *display, bool enable);
EXPORT bool vyn_display_enabled(vyn_display_t *display);
EXPORT void vyn_display_size(vyn_display_t *display, uint32_t *width, uint32_t *height);

VYN_EXTERN_C_END
