#pragma once

/* Vectors and 4x4 matrices of the scene transforms. Matrices hold column vectors x, y, z and
 * the translation t; a point p maps to x*p.x + y*p.y + z*p.z + t. */
#include "util/c99defs.h"

VYN_EXTERN_C_BEGIN

#define RAD(val) ((val)*0.017453292f)
#define DEG(val) ((val)*57.29578f)

struct vec2 {
	float x, y;
};

/* Padded to 16 bytes like the other vector types. */
struct vec3 {
	float x, y, z, pad;
};

struct vec4 {
	float x, y, z, w;
};

struct axisang {
	float x, y, z, w;
};

struct matrix4 {
	struct vec4 x, y, z, t;
};

EXPORT void vec2_set(struct vec2 *dst, float x, float y);
EXPORT void vec3_set(struct vec3 *dst, float x, float y, float z);
EXPORT void vec4_set(struct vec4 *dst, float x, float y, float z, float w);
EXPORT void axisang_set(struct axisang *dst, float x, float y, float z, float w);

EXPORT void matrix4_identity(struct matrix4 *dst);
/* dst = a then b: a point goes through a first. */
EXPORT void matrix4_mul(struct matrix4 *dst, const struct matrix4 *a, const struct matrix4 *b);
/* False (dst untouched) when m is singular. */
EXPORT bool matrix4_inv(struct matrix4 *dst, const struct matrix4 *m);

/* The operations below apply m first, then the rotation, translation or scale. */
EXPORT void matrix4_rotate_aa(struct matrix4 *dst, const struct matrix4 *m, const struct axisang *aa);
EXPORT void matrix4_rotate_aa4f(struct matrix4 *dst, const struct matrix4 *m, float x, float y, float z, float rad);
EXPORT void matrix4_translate3v(struct matrix4 *dst, const struct matrix4 *m, const struct vec3 *v);
EXPORT void matrix4_translate3f(struct matrix4 *dst, const struct matrix4 *m, float x, float y, float z);
EXPORT void matrix4_scale3f(struct matrix4 *dst, const struct matrix4 *m, float x, float y, float z);

/* Point (w = 1) through m. */
EXPORT void vec3_transform(struct vec3 *dst, const struct vec3 *v, const struct matrix4 *m);

VYN_EXTERN_C_END
