#pragma once

/* Views: a second set of output channels (the virtual camera's picture). */
#include "util/c99defs.h"
#include "vyn-engine.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_view vyn_view_t;
typedef struct vyn_source vyn_source_t;

#define VYN_VIEW_CHANNELS 64

EXPORT vyn_view_t *vyn_view_create(void);
/* Releases the sources on its channels. */
EXPORT void vyn_view_destroy(vyn_view_t *view);
/* Starts rendering the view; the video it renders into, or null on failure. */
EXPORT video_t *vyn_view_add(vyn_view_t *view);
EXPORT void vyn_view_remove(vyn_view_t *view);
/* The view keeps its own reference; null clears the channel. */
EXPORT void vyn_view_set_source(vyn_view_t *view, uint32_t channel, vyn_source_t *source);
/* New reference, or null. */
EXPORT vyn_source_t *vyn_view_get_source(vyn_view_t *view, uint32_t channel);

VYN_EXTERN_C_END
