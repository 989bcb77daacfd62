/*
 * Arranges sources on a canvas: a scene holds ordered items, and each item refers to a source and
 * carries its placement, crop, blending, visibility and transitions. Groups are scenes too,
 * reached through an item of the scene above, so their contents are handled with the same types.
 * Setters on an item lead to recomputed matrices, which the transform getters hand out for drawing
 * and hit tests. Scenes and items are reference counted separately, and several transform changes
 * belong between a deferred update's begin and end.
 */
#pragma once

/* Scenes, groups and scene items with their transforms. Item enumerations and order entries
 * run bottom-most first. */
#include "util/c99defs.h"
#include "vyn-math.h"
#include "vyn-source.h"
#include "vyn-engine.h" /* enum vyn_scale_type */

VYN_EXTERN_C_BEGIN

#define VYN_ALIGN_CENTER (0)
#define VYN_ALIGN_LEFT (1 << 0)
#define VYN_ALIGN_RIGHT (1 << 1)
#define VYN_ALIGN_TOP (1 << 2)
#define VYN_ALIGN_BOTTOM (1 << 3)

enum vyn_bounds_type {
	/* Value 0, so a zeroed struct vyn_transform_info asks for no bounds; its scale is then 0 as
	   well and has to be filled in. */
	VYN_BOUNDS_NONE,
	VYN_BOUNDS_STRETCH,
	VYN_BOUNDS_SCALE_INNER,
	VYN_BOUNDS_SCALE_OUTER,
	VYN_BOUNDS_SCALE_TO_WIDTH,
	VYN_BOUNDS_SCALE_TO_HEIGHT,
	VYN_BOUNDS_MAX_ONLY,
};

/* Folds two choices into one value: references or copies of the sources, and an ordinary or a
   private result. */
enum vyn_scene_duplicate_type {
	VYN_SCENE_DUP_REFS,
	VYN_SCENE_DUP_COPY,
	VYN_SCENE_DUP_PRIVATE_REFS,
	VYN_SCENE_DUP_PRIVATE_COPY,
};

enum vyn_blending_method {
	VYN_BLEND_METHOD_DEFAULT,
	VYN_BLEND_METHOD_SRGB_OFF,
};

/* Independent of enum vyn_blending_method, and set through vyn_sceneitem_set_blending_mode, whose
   name says mode where the type says type. */
enum vyn_blending_type {
	VYN_BLEND_NORMAL,
	VYN_BLEND_ADDITIVE,
	VYN_BLEND_SUBTRACT,
	VYN_BLEND_SCREEN,
	VYN_BLEND_MULTIPLY,
	VYN_BLEND_LIGHTEN,
	VYN_BLEND_DARKEN,
};

/* The placement of an item in one piece, without its crop, which has calls of its own. To change
   one field, fill the struct with vyn_sceneitem_get_info first, so that the others keep their
   values. */
struct vyn_transform_info {
	struct vec2 pos;
	/* In degrees, as in vyn_sceneitem_set_rot. matrix4_rotate_aa4f wants radians, so convert with
	   RAD: 90 becomes about 1.5708. */
	float rot;
	struct vec2 scale;
	/* VYN_ALIGN_* bits: top left is 4 | 1 = 5, and 4 alone is top with horizontal centring. Centre
	   is 0, the absence of bits, so it cannot be tested with &. */
	uint32_t alignment;
	/* Holds a value of enum vyn_bounds_type, stored as uint32_t; C++ code needs a cast to turn it
	   back into the enum. */
	uint32_t bounds_type;
	uint32_t bounds_alignment;
	struct vec2 bounds;
};

/* The order is left, top, right, bottom, not left, right, top, bottom: an initialiser {10, 20, 30,
   40} crops 20 at the top and 30 at the right. */
struct vyn_sceneitem_crop {
	int left, top, right, bottom;
};

/* Pairs an item with its group, so that one flat array can describe the order inside groups too. */
struct vyn_sceneitem_order_info {
	vyn_sceneitem_t *group;
	vyn_sceneitem_t *item;
};

typedef bool (*vyn_scene_enum_cb)(vyn_scene_t *scene, vyn_sceneitem_t *item, void *data);
/* Takes data first and the scene second, the reverse of vyn_scene_enum_cb, which ends with data. */
typedef void (*vyn_scene_atomic_update_func)(void *data, vyn_scene_t *scene);

EXPORT vyn_scene_t *vyn_scene_create(const char *name);
EXPORT vyn_scene_t *vyn_scene_create_private(const char *name);
EXPORT vyn_scene_t *vyn_scene_duplicate(vyn_scene_t *scene, const char *name, enum vyn_scene_duplicate_type type);
/* A scene and its source share one reference count. */
EXPORT vyn_scene_t *vyn_scene_get_ref(vyn_scene_t *scene);
/* Returns nothing, so it cannot report that the scene is going away; use it only while already
   holding a reference. */
EXPORT void vyn_scene_addref(vyn_scene_t *scene);
EXPORT void vyn_scene_release(vyn_scene_t *scene);
/* Because of the shared count, a reference held through the source keeps the scene alive as well,
   and releasing both handles for one reference would be one release too many. */
EXPORT vyn_source_t *vyn_scene_get_source(const vyn_scene_t *scene);
EXPORT vyn_scene_t *vyn_scene_from_source(const vyn_source_t *source);
EXPORT vyn_scene_t *vyn_group_from_source(const vyn_source_t *source);
EXPORT bool vyn_scene_is_group(const vyn_scene_t *scene);

EXPORT void vyn_scene_enum_items(vyn_scene_t *scene, vyn_scene_enum_cb cb, void *data);
EXPORT void vyn_sceneitem_group_enum_items(vyn_sceneitem_t *group, vyn_scene_enum_cb cb, void *data);
EXPORT vyn_sceneitem_t *vyn_scene_find_source(vyn_scene_t *scene, const char *name);
EXPORT vyn_sceneitem_t *vyn_scene_find_source_recursive(vyn_scene_t *scene, const char *name);
EXPORT vyn_sceneitem_t *vyn_scene_find_sceneitem_by_id(vyn_scene_t *scene, int64_t id);
EXPORT vyn_sceneitem_t *vyn_scene_sceneitem_from_source(vyn_scene_t *scene, vyn_source_t *source);
EXPORT vyn_sceneitem_t *vyn_scene_get_group(vyn_scene_t *scene, const char *name);

EXPORT vyn_sceneitem_t *vyn_scene_add(vyn_scene_t *scene, vyn_source_t *source);
EXPORT vyn_sceneitem_t *vyn_scene_add_group(vyn_scene_t *scene, const char *name);
EXPORT vyn_sceneitem_t *vyn_scene_insert_group(vyn_scene_t *scene, const char *name, vyn_sceneitem_t **items,
					       size_t count);
EXPORT void vyn_sceneitem_group_ungroup(vyn_sceneitem_t *group);
EXPORT bool vyn_sceneitem_is_group(vyn_sceneitem_t *item);
/* Goes from the group's item in its parent to the scene holding the group's contents. */
EXPORT vyn_scene_t *vyn_sceneitem_group_get_scene(const vyn_sceneitem_t *group);
EXPORT vyn_sceneitem_t *vyn_sceneitem_get_group(vyn_scene_t *scene, vyn_sceneitem_t *item);
/* Ends the item's place in its scene; a reference taken with vyn_sceneitem_addref still has to be
   given back with vyn_sceneitem_release. */
EXPORT void vyn_sceneitem_remove(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitems_add(vyn_scene_t *scene, vyn_data_array_t *items);
EXPORT void vyn_scene_prune_sources(vyn_scene_t *scene);
EXPORT void vyn_sceneitem_set_order(vyn_sceneitem_t *item, enum vyn_order_movement movement);
EXPORT void vyn_sceneitem_set_order_position(vyn_sceneitem_t *item, int position);
EXPORT int vyn_sceneitem_get_order_position(vyn_sceneitem_t *item);
EXPORT bool vyn_scene_reorder_items2(vyn_scene_t *scene, struct vyn_sceneitem_order_info *items, size_t count);
EXPORT void vyn_scene_atomic_update(vyn_scene_t *scene, vyn_scene_atomic_update_func func, void *data);

EXPORT void vyn_sceneitem_addref(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_release(vyn_sceneitem_t *item);
EXPORT int64_t vyn_sceneitem_get_id(const vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_id(vyn_sceneitem_t *item, int64_t id);
EXPORT vyn_scene_t *vyn_sceneitem_get_scene(const vyn_sceneitem_t *item);
EXPORT vyn_source_t *vyn_sceneitem_get_source(const vyn_sceneitem_t *item);
EXPORT bool vyn_sceneitem_select(vyn_sceneitem_t *item, bool select);
EXPORT bool vyn_sceneitem_selected(const vyn_sceneitem_t *item);
EXPORT bool vyn_sceneitem_set_visible(vyn_sceneitem_t *item, bool visible);
EXPORT bool vyn_sceneitem_visible(const vyn_sceneitem_t *item);
EXPORT bool vyn_sceneitem_set_locked(vyn_sceneitem_t *item, bool locked);
EXPORT bool vyn_sceneitem_locked(const vyn_sceneitem_t *item);
EXPORT vyn_data_t *vyn_sceneitem_get_private_settings(vyn_sceneitem_t *item);

/* Transform: every change recomputes the matrices and emits "item_transform" (once at the
 * outermost end of a deferred update). */
EXPORT void vyn_sceneitem_get_info(const vyn_sceneitem_t *item, struct vyn_transform_info *info);
/* Hands over the whole placement in one call, where the single setters would each count as a
   change of their own. */
EXPORT void vyn_sceneitem_set_info(vyn_sceneitem_t *item, const struct vyn_transform_info *info);
EXPORT void vyn_sceneitem_get_crop(const vyn_sceneitem_t *item, struct vyn_sceneitem_crop *crop);
EXPORT void vyn_sceneitem_set_crop(vyn_sceneitem_t *item, const struct vyn_sceneitem_crop *crop);
EXPORT void vyn_sceneitem_get_pos(const vyn_sceneitem_t *item, struct vec2 *pos);
EXPORT void vyn_sceneitem_set_pos(vyn_sceneitem_t *item, const struct vec2 *pos);
EXPORT float vyn_sceneitem_get_rot(const vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_rot(vyn_sceneitem_t *item, float rot_deg);
EXPORT void vyn_sceneitem_get_scale(const vyn_sceneitem_t *item, struct vec2 *scale);
EXPORT void vyn_sceneitem_set_scale(vyn_sceneitem_t *item, const struct vec2 *scale);
EXPORT uint32_t vyn_sceneitem_get_alignment(const vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_alignment(vyn_sceneitem_t *item, uint32_t alignment);
EXPORT enum vyn_bounds_type vyn_sceneitem_get_bounds_type(const vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_bounds_type(vyn_sceneitem_t *item, enum vyn_bounds_type type);
EXPORT uint32_t vyn_sceneitem_get_bounds_alignment(const vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_bounds_alignment(vyn_sceneitem_t *item, uint32_t alignment);
EXPORT void vyn_sceneitem_get_bounds(const vyn_sceneitem_t *item, struct vec2 *bounds);
EXPORT void vyn_sceneitem_set_bounds(vyn_sceneitem_t *item, const struct vec2 *bounds);
/* Apply the matrix with vec3_transform; the point (0, 0, 0) lands on its translation t. */
EXPORT void vyn_sceneitem_get_box_transform(const vyn_sceneitem_t *item, struct matrix4 *transform);
EXPORT void vyn_sceneitem_get_draw_transform(const vyn_sceneitem_t *item, struct matrix4 *transform);
EXPORT void vyn_sceneitem_get_box_scale(const vyn_sceneitem_t *item, struct vec2 *scale);
EXPORT void vyn_sceneitem_force_update_transform(vyn_sceneitem_t *item);
/* Three setters in a row emit "item_transform" three times, but only once between begin and end.
   Pairs may nest, so each begin needs its own end; a missing one keeps the update pending. */
EXPORT void vyn_sceneitem_defer_update_begin(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_defer_update_end(vyn_sceneitem_t *item);
/* A separate pair from vyn_sceneitem_defer_update_begin and end; closing one does not close the
   other. */
EXPORT void vyn_sceneitem_defer_group_resize_begin(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_defer_group_resize_end(vyn_sceneitem_t *item);
EXPORT vyn_data_t *vyn_scene_save_transform_states(vyn_scene_t *scene, bool all_items);
/* Takes text while the save call returns a vyn_data_t, so the data must be converted to text in
   between. No scene is passed, so the state itself has to say which scenes it concerns. */
EXPORT void vyn_scene_load_transform_states(const char *state);

EXPORT enum vyn_scale_type vyn_sceneitem_get_scale_filter(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_scale_filter(vyn_sceneitem_t *item, enum vyn_scale_type filter);
EXPORT enum vyn_blending_method vyn_sceneitem_get_blending_method(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_blending_method(vyn_sceneitem_t *item, enum vyn_blending_method method);
EXPORT enum vyn_blending_type vyn_sceneitem_get_blending_mode(vyn_sceneitem_t *item);
EXPORT void vyn_sceneitem_set_blending_mode(vyn_sceneitem_t *item, enum vyn_blending_type type);

/* Show (true) and hide (false) transitions of an item. */
EXPORT vyn_source_t *vyn_sceneitem_get_transition(const vyn_sceneitem_t *item, bool show);
/* show selects one of two slots, so an item can have different transitions for appearing and
   disappearing; duration, save and load use the same switch. */
EXPORT void vyn_sceneitem_set_transition(vyn_sceneitem_t *item, bool show, vyn_source_t *transition);
EXPORT uint32_t vyn_sceneitem_get_transition_duration(vyn_sceneitem_t *item, bool show);
EXPORT void vyn_sceneitem_set_transition_duration(vyn_sceneitem_t *item, bool show, uint32_t duration_ms);
EXPORT vyn_data_t *vyn_sceneitem_transition_save(vyn_sceneitem_t *item, bool show);
EXPORT void vyn_sceneitem_transition_load(vyn_sceneitem_t *item, vyn_data_t *data, bool show);

VYN_EXTERN_C_END
