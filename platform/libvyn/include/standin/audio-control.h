#pragma once

/* Test controls of the engine's audio: tones in place of a source's own sound, and the mix
 * as the outputs hear it. Used only by tests; the system never calls them. */
#include "../util/c99defs.h"
#include "../vyn-source.h"

VYN_EXTERN_C_BEGIN

/* The source sounds a sine of hz at dbfs on every channel instead of its own audio; hz 0
 * gives it its own audio back. */
EXPORT void standin_source_set_tone(vyn_source_t *source, double hz, float dbfs);

/* Called on the audio thread with every mixed block of one track: planar float samples at
 * the audio reset's rate and channel count. Null callback: stops listening. */
typedef void (*standin_track_cb)(void *data, size_t track, const float *const *planes, uint32_t frames,
				 uint32_t channels);
EXPORT void standin_listen_track(size_t track, standin_track_cb cb, void *data);

/* Frames of every mixed block. */
EXPORT uint32_t standin_audio_block_frames(void);

VYN_EXTERN_C_END
