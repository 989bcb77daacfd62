#pragma once

/* Test controls of displays; the system never calls them. */
#include "../util/c99defs.h"
#include "../vyn-display.h"

VYN_EXTERN_C_BEGIN

struct standin_display_info {
	void *view;
	uint32_t cx, cy;
	uint32_t num_backbuffers;
	uint32_t format;
	uint32_t zsformat;
	uint32_t adapter;
	uint32_t background_color;
	bool enabled;
	uint32_t resize_calls;
	uint32_t background_calls;
	uint32_t color_space_updates;
};

/* The next vyn_display_create returns null. Cleared by standin_reset. */
EXPORT void standin_display_fail_next_create(void);
/* Live displays in creation order: fills up to capacity, returns how many there are. */
EXPORT size_t standin_displays(vyn_display_t **displays, size_t capacity);
/* State of a live display; false when it does not exist (any more). */
EXPORT bool standin_display_get_info(const vyn_display_t *display, struct standin_display_info *info);

VYN_EXTERN_C_END
