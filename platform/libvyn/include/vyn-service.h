#pragma once

/* Streaming services: where a stream goes and what it allows. Every call takes a null
 * service and then does nothing. */
#include "util/c99defs.h"
#include "vyn-data.h"
#include "vyn-properties.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_service vyn_service_t;
typedef struct vyn_weak_service vyn_weak_service_t;

enum vyn_service_connect_info {
	VYN_SERVICE_CONNECT_INFO_SERVER_URL = 0,
	VYN_SERVICE_CONNECT_INFO_STREAM_KEY = 2,
};

struct vyn_service_resolution {
	int32_t cx;
	int32_t cy;
};

EXPORT vyn_service_t *vyn_service_create(const char *id, const char *name, vyn_data_t *settings,
					 vyn_data_t *hotkey_data);
EXPORT vyn_service_t *vyn_service_get_ref(vyn_service_t *service);
EXPORT void vyn_service_release(vyn_service_t *service);
EXPORT vyn_weak_service_t *vyn_service_get_weak_service(vyn_service_t *service);
EXPORT vyn_service_t *vyn_weak_service_get_service(vyn_weak_service_t *weak);
EXPORT void vyn_weak_service_addref(vyn_weak_service_t *weak);
EXPORT void vyn_weak_service_release(vyn_weak_service_t *weak);

EXPORT const char *vyn_service_get_name(const vyn_service_t *service);
EXPORT const char *vyn_service_get_type(const vyn_service_t *service);
EXPORT const char *vyn_service_get_id(const vyn_service_t *service);
/* New reference to the live settings. */
EXPORT vyn_data_t *vyn_service_get_settings(const vyn_service_t *service);
EXPORT void vyn_service_update(vyn_service_t *service, vyn_data_t *settings);

EXPORT const char *vyn_service_get_protocol(const vyn_service_t *service);
EXPORT const char *vyn_service_get_preferred_output_type(const vyn_service_t *service);
EXPORT bool vyn_service_can_try_to_connect(const vyn_service_t *service);
/* Server URL (0) or stream key (2); null for other kinds. */
EXPORT const char *vyn_service_get_connect_info(const vyn_service_t *service, uint32_t type);
EXPORT const char *vyn_service_get_url(const vyn_service_t *service);
EXPORT const char *vyn_service_get_key(const vyn_service_t *service);

/* 0: no limit. */
EXPORT void vyn_service_get_max_fps(const vyn_service_t *service, int *fps);
EXPORT void vyn_service_get_max_bitrate(const vyn_service_t *service, int *video_bitrate, int *audio_bitrate);
/* resolutions is allocated with bmalloc (free with bfree); count 0 means any. */
EXPORT void vyn_service_get_supported_resolutions(const vyn_service_t *service,
						  struct vyn_service_resolution **resolutions, size_t *count);
/* Null-terminated lists owned by the service, or null when it has none. */
EXPORT const char **vyn_service_get_supported_video_codecs(const vyn_service_t *service);
EXPORT const char **vyn_service_get_supported_audio_codecs(const vyn_service_t *service);
/* Lowers "bitrate" of each settings object to the service's maximum. */
EXPORT void vyn_service_apply_encoder_settings(vyn_service_t *service, vyn_data_t *video_encoder_settings,
					       vyn_data_t *audio_encoder_settings);

EXPORT vyn_properties_t *vyn_get_service_properties(const char *id);
EXPORT bool vyn_enum_service_types(size_t idx, const char **id);

VYN_EXTERN_C_END
