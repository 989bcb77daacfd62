#pragma once

#include "util/c99defs.h"

VYN_EXTERN_C_BEGIN

/* Reference-counted key/value tree backed by JSON. Counts are atomic; contents are not
 * thread-safe. User values, defaults and auto-selected values are kept apart; only user
 * values are written out. */
typedef struct vyn_data vyn_data_t;
typedef struct vyn_data_array vyn_data_array_t;
typedef struct vyn_data_item vyn_data_item_t;

struct media_frames_per_second {
	uint32_t numerator;
	uint32_t denominator;
};

EXPORT vyn_data_t *vyn_data_create(void);
EXPORT vyn_data_t *vyn_data_create_from_json(const char *json);
EXPORT vyn_data_t *vyn_data_create_from_json_file(const char *path);
EXPORT vyn_data_t *vyn_data_create_from_json_file_safe(const char *path, const char *backup_ext);
EXPORT void vyn_data_addref(vyn_data_t *data);
EXPORT void vyn_data_release(vyn_data_t *data);

/* Texts owned by the object, valid until the next call of the same kind. */
EXPORT const char *vyn_data_get_json(vyn_data_t *data);
EXPORT const char *vyn_data_get_json_pretty(vyn_data_t *data);
EXPORT const char *vyn_data_get_last_json(vyn_data_t *data);

EXPORT bool vyn_data_save_json_safe(vyn_data_t *data, const char *path, const char *temp_ext, const char *backup_ext);
EXPORT bool vyn_data_save_json_pretty_safe(vyn_data_t *data, const char *path, const char *temp_ext,
					   const char *backup_ext);

EXPORT void vyn_data_apply(vyn_data_t *target, vyn_data_t *source);
EXPORT void vyn_data_clear(vyn_data_t *data);
EXPORT void vyn_data_erase(vyn_data_t *data, const char *name);
EXPORT bool vyn_data_has_user_value(vyn_data_t *data, const char *name);
EXPORT vyn_data_t *vyn_data_get_defaults(vyn_data_t *data);

EXPORT void vyn_data_set_string(vyn_data_t *data, const char *name, const char *value);
EXPORT void vyn_data_set_int(vyn_data_t *data, const char *name, int64_t value);
EXPORT void vyn_data_set_double(vyn_data_t *data, const char *name, double value);
EXPORT void vyn_data_set_bool(vyn_data_t *data, const char *name, bool value);
EXPORT void vyn_data_set_obj(vyn_data_t *data, const char *name, vyn_data_t *obj);
EXPORT void vyn_data_set_array(vyn_data_t *data, const char *name, vyn_data_array_t *array);

EXPORT void vyn_data_set_default_string(vyn_data_t *data, const char *name, const char *value);
EXPORT void vyn_data_set_default_int(vyn_data_t *data, const char *name, int64_t value);
EXPORT void vyn_data_set_default_double(vyn_data_t *data, const char *name, double value);
EXPORT void vyn_data_set_default_bool(vyn_data_t *data, const char *name, bool value);
EXPORT void vyn_data_set_default_obj(vyn_data_t *data, const char *name, vyn_data_t *obj);

EXPORT void vyn_data_set_autoselect_string(vyn_data_t *data, const char *name, const char *value);
EXPORT void vyn_data_set_autoselect_int(vyn_data_t *data, const char *name, int64_t value);
EXPORT void vyn_data_set_autoselect_double(vyn_data_t *data, const char *name, double value);
EXPORT void vyn_data_set_autoselect_bool(vyn_data_t *data, const char *name, bool value);

/* User value, else default, else 0 / false / "" (never null). */
EXPORT const char *vyn_data_get_string(vyn_data_t *data, const char *name);
EXPORT int64_t vyn_data_get_int(vyn_data_t *data, const char *name);
EXPORT double vyn_data_get_double(vyn_data_t *data, const char *name);
EXPORT bool vyn_data_get_bool(vyn_data_t *data, const char *name);
/* New reference to the live nested object or array, null when missing. */
EXPORT vyn_data_t *vyn_data_get_obj(vyn_data_t *data, const char *name);
EXPORT vyn_data_array_t *vyn_data_get_array(vyn_data_t *data, const char *name);

EXPORT bool vyn_data_has_autoselect_value(vyn_data_t *data, const char *name);
EXPORT const char *vyn_data_get_autoselect_string(vyn_data_t *data, const char *name);
EXPORT int64_t vyn_data_get_autoselect_int(vyn_data_t *data, const char *name);
EXPORT double vyn_data_get_autoselect_double(vyn_data_t *data, const char *name);
EXPORT bool vyn_data_get_autoselect_bool(vyn_data_t *data, const char *name);

enum vyn_data_type {
	VYN_DATA_NULL,
	VYN_DATA_STRING,
	VYN_DATA_NUMBER,
	VYN_DATA_BOOLEAN,
	VYN_DATA_OBJECT,
	VYN_DATA_ARRAY,
};

/* Kind of the user value of a key, else of its default; VYN_DATA_NULL when it holds neither. */
EXPORT enum vyn_data_type vyn_data_get_type(vyn_data_t *data, const char *name);

/* Item handle for one key; null when the key holds no value of any kind. */
EXPORT vyn_data_item_t *vyn_data_item_byname(vyn_data_t *data, const char *name);
EXPORT void vyn_data_item_release(vyn_data_item_t **item);
EXPORT bool vyn_data_item_get_frames_per_second(vyn_data_item_t *item, struct media_frames_per_second *fps,
						const char **option);
EXPORT bool vyn_data_item_get_autoselect_frames_per_second(vyn_data_item_t *item, struct media_frames_per_second *fps,
							   const char **option);
EXPORT void vyn_data_item_set_frames_per_second(vyn_data_item_t *item, struct media_frames_per_second fps,
						const char *option);
EXPORT void vyn_data_item_set_autoselect_frames_per_second(vyn_data_item_t *item, struct media_frames_per_second fps,
							   const char *option);

EXPORT vyn_data_array_t *vyn_data_array_create(void);
EXPORT void vyn_data_array_addref(vyn_data_array_t *array);
EXPORT void vyn_data_array_release(vyn_data_array_t *array);
EXPORT size_t vyn_data_array_count(vyn_data_array_t *array);
/* New reference; null out of range or when the element is not an object. */
EXPORT vyn_data_t *vyn_data_array_item(vyn_data_array_t *array, size_t index);
EXPORT size_t vyn_data_array_push_back(vyn_data_array_t *array, vyn_data_t *obj);

VYN_EXTERN_C_END
