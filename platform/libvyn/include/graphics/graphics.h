#pragma once

/* The graphics layer: render targets, matrices, effects and immediate-mode drawing. Every call
 * runs on the graphics thread inside the graphics context (vyn_enter_graphics). Drawing is done
 * in software into real pixel buffers. */
#include "../util/c99defs.h"
#include "../vyn-math.h"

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

enum gs_color_space {
	GS_CS_SRGB = 0,
	GS_CS_SRGB_16F = 1,
	GS_CS_709_EXTENDED = 2,
	GS_CS_709_SCRGB = 3,
};

enum gs_draw_mode {
	GS_POINTS = 0,
	GS_LINES = 1,
	GS_LINESTRIP = 2,
	GS_TRIS = 3,
	GS_TRISTRIP = 4,
};

enum gs_blend_type {
	GS_BLEND_ZERO = 0,
	GS_BLEND_ONE = 1,
	GS_BLEND_SRCCOLOR = 2,
	GS_BLEND_INVSRCCOLOR = 3,
	GS_BLEND_SRCALPHA = 4,
	GS_BLEND_INVSRCALPHA = 5,
	GS_BLEND_DSTCOLOR = 6,
	GS_BLEND_INVDSTCOLOR = 7,
	GS_BLEND_DSTALPHA = 8,
	GS_BLEND_INVDSTALPHA = 9,
	GS_BLEND_SRCALPHASAT = 10,
};

#define GS_CLEAR_COLOR (1 << 0)
#define GS_CLEAR_DEPTH (1 << 1)
#define GS_CLEAR_STENCIL (1 << 2)

#define GS_FLIP_U (1 << 0)
#define GS_FLIP_V (1 << 1)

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

typedef struct gs_texture gs_texture_t;
typedef struct gs_texrender gs_texrender_t;
typedef struct gs_stage_surface gs_stagesurf_t;
typedef struct gs_vertex_buffer gs_vertbuffer_t;
typedef struct gs_effect gs_effect_t;
typedef struct gs_effect_param gs_eparam_t;
typedef struct gs_effect_technique gs_technique_t;

/* Render targets. */
EXPORT gs_texrender_t *gs_texrender_create(enum gs_color_format format, enum gs_zstencil_format zsformat);
EXPORT void gs_texrender_destroy(gs_texrender_t *texrender);
/* Makes the texrender (cx by cy) the target, with a full viewport and an orthographic
 * projection 0..cx, 0..cy; false for a zero size. */
EXPORT bool gs_texrender_begin_with_color_space(gs_texrender_t *texrender, uint32_t cx, uint32_t cy,
						enum gs_color_space space);
EXPORT void gs_texrender_end(gs_texrender_t *texrender);
/* Borrowed; null before the first render. */
EXPORT gs_texture_t *gs_texrender_get_texture(const gs_texrender_t *texrender);

/* Textures. */
EXPORT gs_texture_t *gs_texture_create_from_file(const char *path);
#define GS_DYNAMIC (1 << 1)
/* A width by height texture; GS_BGRA (premultiplied) only, data may be null. */
EXPORT gs_texture_t *gs_texture_create(uint32_t width, uint32_t height, enum gs_color_format color_format,
				       uint32_t levels, const uint8_t **data, uint32_t flags);
EXPORT uint32_t gs_texture_get_width(const gs_texture_t *tex);
EXPORT uint32_t gs_texture_get_height(const gs_texture_t *tex);
/* Replaces the picture with rows of linesize bytes, the bottom row first when invert. */
EXPORT void gs_texture_set_image(gs_texture_t *tex, const uint8_t *data, uint32_t linesize, bool invert);
EXPORT void gs_texture_destroy(gs_texture_t *texture);

/* CPU read-back: rows of cx * 4 bytes in the surface's format. */
EXPORT gs_stagesurf_t *gs_stagesurface_create(uint32_t width, uint32_t height, enum gs_color_format format);
EXPORT void gs_stagesurface_destroy(gs_stagesurf_t *stagesurf);
EXPORT void gs_stage_texture(gs_stagesurf_t *dst, gs_texture_t *src);
EXPORT bool gs_stagesurface_map(gs_stagesurf_t *stagesurf, uint8_t **data, uint32_t *linesize);
EXPORT void gs_stagesurface_unmap(gs_stagesurf_t *stagesurf);

/* color is (r, g, b, a) from 0 to 1. */
EXPORT void gs_clear(uint32_t clear_flags, const struct vec4 *color, float depth, uint8_t stencil);

/* Projection, viewport and blending, with their stacks. */
EXPORT void gs_ortho(float left, float right, float top, float bottom, float znear, float zfar);
EXPORT void gs_projection_push(void);
EXPORT void gs_projection_pop(void);
EXPORT void gs_set_viewport(int x, int y, int width, int height);
EXPORT void gs_reset_viewport(void);
EXPORT void gs_viewport_push(void);
EXPORT void gs_viewport_pop(void);
EXPORT void gs_blend_function(enum gs_blend_type src, enum gs_blend_type dest);
EXPORT void gs_blend_state_push(void);
EXPORT void gs_blend_state_pop(void);
/* Returns the previous state. */
EXPORT bool gs_set_linear_srgb(bool linear_srgb);
EXPORT bool gs_get_linear_srgb(void);

/* The matrix stack; the current matrix maps drawn coordinates into projection space. */
EXPORT void gs_matrix_push(void);
EXPORT void gs_matrix_pop(void);
EXPORT void gs_matrix_identity(void);
EXPORT void gs_matrix_get(struct matrix4 *dst);
/* The operations below act on the point before the current matrix does. */
EXPORT void gs_matrix_mul(const struct matrix4 *matrix);
EXPORT void gs_matrix_translate3f(float x, float y, float z);
EXPORT void gs_matrix_scale3f(float x, float y, float z);
EXPORT void gs_matrix_rotaa4f(float x, float y, float z, float angle);

/* Immediate-mode vertex buffers. */
EXPORT void gs_render_start(bool b_new);
EXPORT void gs_vertex2f(float x, float y);
EXPORT gs_vertbuffer_t *gs_render_save(void);
EXPORT void gs_vertexbuffer_destroy(gs_vertbuffer_t *vertbuffer);
EXPORT void gs_load_vertexbuffer(gs_vertbuffer_t *vertbuffer);
/* Draws the loaded vertex buffer (count 0: all of it from start) in the current effect. */
EXPORT void gs_draw(enum gs_draw_mode draw_mode, uint32_t start_vert, uint32_t num_verts);
/* A cx by cy rectangle (0: the texture's size) showing the texture, or the effect's colour. */
EXPORT void gs_draw_sprite(gs_texture_t *texture, uint32_t flip, uint32_t width, uint32_t height);

/* Effects: every parameter and technique name is known to the stand-in's effects. */
EXPORT gs_eparam_t *gs_effect_get_param_by_name(const gs_effect_t *effect, const char *name);
EXPORT void gs_effect_set_vec2(gs_eparam_t *param, const struct vec2 *value);
EXPORT void gs_effect_set_vec4(gs_eparam_t *param, const struct vec4 *value);
/* argb is 0xAARRGGBB. */
EXPORT void gs_effect_set_color(gs_eparam_t *param, uint32_t argb);
EXPORT void gs_effect_set_texture(gs_eparam_t *param, gs_texture_t *texture);
EXPORT gs_technique_t *gs_effect_get_technique(const gs_effect_t *effect, const char *name);
/* Returns the number of passes. */
EXPORT size_t gs_technique_begin(gs_technique_t *technique);
EXPORT bool gs_technique_begin_pass(gs_technique_t *technique, size_t pass);
EXPORT void gs_technique_end_pass(gs_technique_t *technique);
EXPORT void gs_technique_end(gs_technique_t *technique);
/* True once for each pass of the named technique, then false (the technique is ended). */
EXPORT bool gs_effect_loop(gs_effect_t *effect, const char *technique_name);

VYN_EXTERN_C_END
