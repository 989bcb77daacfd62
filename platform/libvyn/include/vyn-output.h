#pragma once

/* Outputs: streams, recordings, the replay buffer and the virtual camera. Each goes through
 * idle -> starting -> active -> stopping -> idle; its signals ("starting", "activate",
 * "start", "stopping", "stop" {code, last_error}, "deactivate") arrive on the output thread.
 * Every call takes a null output and then does nothing. */
#include "util/c99defs.h"
#include "callback/proc.h"
#include "callback/signal.h"
#include "vyn-data.h"
#include "vyn-engine.h"
#include "vyn-properties.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_output vyn_output_t;
typedef struct vyn_weak_output vyn_weak_output_t;
typedef struct vyn_encoder vyn_encoder_t;
typedef struct vyn_service vyn_service_t;

/* Type flags. */
#define VYN_OUTPUT_VIDEO (1 << 0)
#define VYN_OUTPUT_AUDIO (1 << 1)
#define VYN_OUTPUT_AV (VYN_OUTPUT_VIDEO | VYN_OUTPUT_AUDIO)
#define VYN_OUTPUT_ENCODED (1 << 2)
#define VYN_OUTPUT_SERVICE (1 << 3)
#define VYN_OUTPUT_MULTI_TRACK (1 << 4)

/* Stop codes ("code" of "stop"). */
#define VYN_OUTPUT_SUCCESS 0
#define VYN_OUTPUT_BAD_PATH -1
#define VYN_OUTPUT_CONNECT_FAILED -2
#define VYN_OUTPUT_INVALID_STREAM -3
#define VYN_OUTPUT_ERROR -4
#define VYN_OUTPUT_DISCONNECTED -5
#define VYN_OUTPUT_UNSUPPORTED -6
#define VYN_OUTPUT_NO_SPACE -7
#define VYN_OUTPUT_ENCODE_ERROR -8
#define VYN_OUTPUT_HDR_DISABLED -9

#define VYN_OUTPUT_DELAY_PRESERVE (1 << 0)

#define MAX_AUDIO_MIXES 6

EXPORT vyn_output_t *vyn_output_create(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkey_data);
EXPORT vyn_output_t *vyn_output_get_ref(vyn_output_t *output);
EXPORT void vyn_output_release(vyn_output_t *output);
EXPORT vyn_weak_output_t *vyn_output_get_weak_output(vyn_output_t *output);
EXPORT vyn_output_t *vyn_weak_output_get_output(vyn_weak_output_t *weak);
EXPORT void vyn_weak_output_addref(vyn_weak_output_t *weak);
EXPORT void vyn_weak_output_release(vyn_weak_output_t *weak);

EXPORT const char *vyn_output_get_name(const vyn_output_t *output);
EXPORT const char *vyn_output_get_id(const vyn_output_t *output);

/* True when the start was accepted; the signals follow on the output thread. */
EXPORT bool vyn_output_start(vyn_output_t *output);
EXPORT void vyn_output_stop(vyn_output_t *output);
EXPORT void vyn_output_force_stop(vyn_output_t *output);
EXPORT bool vyn_output_active(const vyn_output_t *output);
EXPORT bool vyn_output_pause(vyn_output_t *output, bool pause);
EXPORT bool vyn_output_paused(const vyn_output_t *output);

/* Merges settings into the output's own. */
EXPORT void vyn_output_update(vyn_output_t *output, vyn_data_t *settings);
/* New reference to the output's settings. */
EXPORT vyn_data_t *vyn_output_get_settings(const vyn_output_t *output);
EXPORT void vyn_output_set_delay(vyn_output_t *output, uint32_t delay_sec, uint32_t flags);
EXPORT uint32_t vyn_output_get_delay(const vyn_output_t *output);
/* The delay while starting or active, else 0. */
EXPORT uint32_t vyn_output_get_active_delay(const vyn_output_t *output);
EXPORT void vyn_output_set_reconnect_settings(vyn_output_t *output, int retry_count, int retry_sec);

EXPORT void vyn_output_set_video_encoder(vyn_output_t *output, vyn_encoder_t *encoder);
/* A null encoder clears the track. */
EXPORT void vyn_output_set_audio_encoder(vyn_output_t *output, vyn_encoder_t *encoder, size_t idx);
/* Borrowed. */
EXPORT vyn_encoder_t *vyn_output_get_video_encoder(const vyn_output_t *output);
EXPORT vyn_encoder_t *vyn_output_get_audio_encoder(const vyn_output_t *output, size_t idx);
EXPORT void vyn_output_set_service(vyn_output_t *output, vyn_service_t *service);
EXPORT vyn_service_t *vyn_output_get_service(const vyn_output_t *output);
EXPORT void vyn_output_set_media(vyn_output_t *output, video_t *video, audio_t *audio);
EXPORT void vyn_output_set_mixers(vyn_output_t *output, size_t mixers);
EXPORT size_t vyn_output_get_mixers(const vyn_output_t *output);

/* Null when none. */
EXPORT const char *vyn_output_get_last_error(vyn_output_t *output);

EXPORT uint64_t vyn_output_get_total_bytes(const vyn_output_t *output);
EXPORT int vyn_output_get_frames_dropped(const vyn_output_t *output);
EXPORT int vyn_output_get_total_frames(const vyn_output_t *output);
EXPORT float vyn_output_get_congestion(vyn_output_t *output);
EXPORT bool vyn_output_reconnecting(const vyn_output_t *output);
EXPORT int vyn_output_get_connect_time_ms(vyn_output_t *output);

/* ";"-separated codec names of the output's type; null means any. */
EXPORT const char *vyn_output_get_supported_video_codecs(const vyn_output_t *output);
EXPORT const char *vyn_output_get_supported_audio_codecs(const vyn_output_t *output);

EXPORT signal_handler_t *vyn_output_get_signal_handler(const vyn_output_t *output);
EXPORT proc_handler_t *vyn_output_get_proc_handler(const vyn_output_t *output);

/* Types. */
EXPORT uint32_t vyn_get_output_flags(const char *id);
EXPORT bool vyn_is_output_protocol_registered(const char *protocol);
EXPORT void vyn_enum_output_types_with_protocol(const char *protocol, void *data,
						bool (*enum_cb)(void *data, const char *id));
EXPORT bool vyn_enum_output_types(size_t idx, const char **id);
EXPORT const char *vyn_get_output_supported_video_codecs(const char *id);
EXPORT const char *vyn_get_output_supported_audio_codecs(const char *id);
/* New property set of the type, null when it has none. */
EXPORT vyn_properties_t *vyn_get_output_properties(const char *id);

VYN_EXTERN_C_END
