/*
 * Puts sources on numbered output channels and runs transitions, which are themselves vyn_source_t
 * handles: one is given a starting source, then started towards a destination by the clock or by
 * hand.
 */
#pragma once

/* Transitions and the output channels (0 holds the program's transition, 1-6 the global
 * audio devices). */
#include "util/c99defs.h"
#include "vyn-source.h"

VYN_EXTERN_C_BEGIN

#define MAX_CHANNELS 64

enum vyn_transition_mode {
	VYN_TRANSITION_MODE_AUTO,
	VYN_TRANSITION_MODE_MANUAL,
};

/* Channels run from 0 to MAX_CHANNELS - 1, so 63 is the last. */
EXPORT void vyn_set_output_source(uint32_t channel, vyn_source_t *source);
EXPORT vyn_source_t *vyn_get_output_source(uint32_t channel);

EXPORT void vyn_transition_set(vyn_source_t *transition, vyn_source_t *source);
/* Null dest fades to black; false when the start is refused. */
EXPORT bool vyn_transition_start(vyn_source_t *transition, enum vyn_transition_mode mode, uint32_t duration_ms,
				 vyn_source_t *dest);
EXPORT float vyn_transition_get_time(vyn_source_t *transition);
EXPORT vyn_source_t *vyn_transition_get_active_source(vyn_source_t *transition);
EXPORT bool vyn_transition_fixed(vyn_source_t *transition);
EXPORT void vyn_transition_set_manual_torque(vyn_source_t *transition, float torque, float clamp);
EXPORT void vyn_transition_set_manual_time(vyn_source_t *transition, float time);
/* Begin and end bracket one swap and take the same pair, destination first; arguments in the wrong
   order still compile. */
EXPORT void vyn_transition_swap_begin(vyn_source_t *tr_dest, vyn_source_t *tr_source);
EXPORT void vyn_transition_swap_end(vyn_source_t *tr_dest, vyn_source_t *tr_source);
EXPORT void vyn_transition_clear(vyn_source_t *transition);
EXPORT void vyn_transition_force_stop(vyn_source_t *transition);

VYN_EXTERN_C_END
