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

/* The mixer's clock on a time of the test's own (on) or the steady clock (off, also after
 * standin_reset). Switching starts the blocks again at the current time. */
EXPORT void standin_audio_clock_manual(bool on);
/* Moves the manual time on by ns and returns once every block due by then is mixed on the audio
 * thread and heard by the outputs and listeners (at once when the clock is not manual or the
 * mixer does not run). */
EXPORT void standin_audio_clock_advance(uint64_t ns);

/* Both the frame pump's and the mixer's clocks on one manual time from the same instant, or
 * both back on the steady clock. */
EXPORT void standin_clocks_manual(bool on);
/* Moves both manual clocks on by ns in step, a block's time at most at once, and returns once
 * every frame due is drawn and every block due is mixed: picture and sound keep one time. */
EXPORT void standin_clocks_advance(uint64_t ns);

/* Media sources' file audio: while held, the readers read nothing (a slow disk); the mix
 * plays silence for a block whose sound is not read yet, and counts it (since standin_reset). */
EXPORT void standin_hold_media_audio_readers(bool held);
EXPORT uint64_t standin_media_audio_late_blocks(void);

VYN_EXTERN_C_END
