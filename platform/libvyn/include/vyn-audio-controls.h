#pragma once

/* Volume meters, faders, audio monitoring devices and dB maths. */
#include "util/c99defs.h"
#include "vyn-source.h"

VYN_EXTERN_C_BEGIN

#define MAX_AUDIO_CHANNELS 8

/* mul <= 0 gives -infinity; -infinity gives 0. */
EXPORT float vyn_mul_to_db(float mul);
EXPORT float vyn_db_to_mul(float db);

enum vyn_fader_type {
	VYN_FADER_CUBIC = 0,
	VYN_FADER_IEC = 1,
	VYN_FADER_LOG = 2,
};

enum vyn_peak_meter_type {
	VYN_SAMPLE_PEAK_METER = 0,
	VYN_TRUE_PEAK_METER = 1,
};

/* Where in a source's path a meter listens: after the fader (the default), before the filters,
 * or after the filters but before the fader. The input peak is always the source's own. */
enum vyn_volmeter_kind {
	VYN_VOLMETER_POST_FADER = 0,
	VYN_VOLMETER_PRE_FADER = 1,
	VYN_VOLMETER_PRE_FADER_POST_FILTER = 2,
};

typedef struct vyn_fader vyn_fader_t;
typedef struct vyn_volmeter vyn_volmeter_t;

typedef void (*vyn_fader_changed_t)(void *data, float db);
/* dBFS per channel. */
typedef void (*vyn_volmeter_updated_t)(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
				       const float peak[MAX_AUDIO_CHANNELS],
				       const float input_peak[MAX_AUDIO_CHANNELS]);

/* Only the logarithmic type: deflection 0 is -infinity dB, else dB = -96 (1 - deflection)^2. */
EXPORT vyn_fader_t *vyn_fader_create(enum vyn_fader_type type);
EXPORT void vyn_fader_destroy(vyn_fader_t *fader);
/* Follows the source's volume; setting the deflection sets the volume. */
EXPORT bool vyn_fader_attach_source(vyn_fader_t *fader, vyn_source_t *source);
EXPORT void vyn_fader_detach_source(vyn_fader_t *fader);
EXPORT void vyn_fader_add_callback(vyn_fader_t *fader, vyn_fader_changed_t callback, void *data);
EXPORT void vyn_fader_remove_callback(vyn_fader_t *fader, vyn_fader_changed_t callback, void *data);
EXPORT bool vyn_fader_set_deflection(vyn_fader_t *fader, float def);
EXPORT float vyn_fader_get_deflection(const vyn_fader_t *fader);
EXPORT bool vyn_fader_set_db(vyn_fader_t *fader, float db);
EXPORT float vyn_fader_get_db(const vyn_fader_t *fader);

EXPORT vyn_volmeter_t *vyn_volmeter_create(enum vyn_fader_type type);
EXPORT void vyn_volmeter_destroy(vyn_volmeter_t *volmeter);
EXPORT bool vyn_volmeter_attach_source(vyn_volmeter_t *volmeter, vyn_source_t *source);
EXPORT void vyn_volmeter_detach_source(vyn_volmeter_t *volmeter);
/* Levels arrive on the audio thread. */
EXPORT void vyn_volmeter_add_callback(vyn_volmeter_t *volmeter, vyn_volmeter_updated_t callback, void *data);
EXPORT void vyn_volmeter_remove_callback(vyn_volmeter_t *volmeter, vyn_volmeter_updated_t callback, void *data);
/* 1 for a mono layout, else 2, unless set by the engine. */
EXPORT int vyn_volmeter_get_nr_channels(vyn_volmeter_t *volmeter);
EXPORT void vyn_volmeter_set_kind(vyn_volmeter_t *volmeter, enum vyn_volmeter_kind kind);
EXPORT void vyn_volmeter_set_peak_meter_type(vyn_volmeter_t *volmeter, enum vyn_peak_meter_type type);

EXPORT bool vyn_audio_monitoring_available(void);
typedef bool (*vyn_enum_audio_device_cb)(void *data, const char *name, const char *id);
EXPORT void vyn_enum_audio_monitoring_devices(vyn_enum_audio_device_cb cb, void *data);
EXPORT bool vyn_set_audio_monitoring_device(const char *name, const char *id);

VYN_EXTERN_C_END
