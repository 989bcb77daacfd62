#pragma once

/* Engine objects: sources (also scenes, groups, filters and transitions), scene items,
 * outputs, encoders and services. Every object has an atomic reference count; the last
 * release unlinks it at once and frees it (sources on the destroy thread). Weak handles hold
 * the object's control block, never the object: they answer null once it is gone. Sources
 * (scenes, groups, filters and transitions too) convert to vyn_object_t; outputs, encoders and
 * services have their own reference calls. */
#include "util/c99defs.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_object vyn_object_t;
typedef struct vyn_source vyn_source_t;
typedef struct vyn_scene vyn_scene_t;
typedef struct vyn_sceneitem vyn_sceneitem_t;
typedef struct vyn_output vyn_output_t;
typedef struct vyn_encoder vyn_encoder_t;
typedef struct vyn_service vyn_service_t;

typedef struct vyn_weak_object vyn_weak_object_t;
typedef struct vyn_weak_source vyn_weak_source_t;
typedef struct vyn_weak_output vyn_weak_output_t;
typedef struct vyn_weak_encoder vyn_weak_encoder_t;
typedef struct vyn_weak_service vyn_weak_service_t;

/* Null while the source is being destroyed. */
EXPORT vyn_source_t *vyn_source_get_ref(vyn_source_t *source);
EXPORT void vyn_source_addref(vyn_source_t *source);
EXPORT void vyn_source_release(vyn_source_t *source);

EXPORT vyn_weak_source_t *vyn_source_get_weak_source(vyn_source_t *source);
EXPORT void vyn_weak_source_addref(vyn_weak_source_t *weak);
EXPORT void vyn_weak_source_release(vyn_weak_source_t *weak);
/* New reference, or null once the source is gone. */
EXPORT vyn_source_t *vyn_weak_source_get_source(vyn_weak_source_t *weak);
// True once the source has no strong references left (also for a null reference).
EXPORT bool vyn_weak_source_expired(vyn_weak_source_t *weak);
EXPORT bool vyn_weak_source_references_source(vyn_weak_source_t *weak, vyn_source_t *source);

EXPORT vyn_weak_object_t *vyn_object_get_weak_object(vyn_object_t *object);
EXPORT void vyn_weak_object_addref(vyn_weak_object_t *weak);
EXPORT void vyn_weak_object_release(vyn_weak_object_t *weak);
EXPORT vyn_object_t *vyn_weak_object_get_object(vyn_weak_object_t *weak);
EXPORT vyn_object_t *vyn_object_get_ref(vyn_object_t *object);
EXPORT void vyn_object_release(vyn_object_t *object);

/* Type id of any generic object. */
EXPORT const char *vyn_obj_get_id(void *object);
/* True for an object whose type is unknown (its plug-in is missing). */
EXPORT bool vyn_obj_invalid(void *object);
EXPORT bool vyn_obj_is_private(void *object);

/* Gives every live source a fresh UUID (a collection duplicated in memory). */
EXPORT void vyn_reset_source_uuids(void);

/* Waits until the destroy thread has finished its queue: true when there was work to wait
 * for, false when it was already idle (or is held by a test). */
EXPORT bool vyn_wait_for_destroy_queue(void);

VYN_EXTERN_C_END
