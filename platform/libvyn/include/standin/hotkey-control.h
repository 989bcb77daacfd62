#pragma once

/* Test controls of hotkeys; the system never calls them. */
#include "../util/c99defs.h"
#include "../vyn-hotkeys.h"

VYN_EXTERN_C_BEGIN

struct standin_injected_event {
	vyn_key_combination_t combination;
	bool pressed;
};

/* Events given to vyn_hotkey_inject_event since the last reset, oldest first: fills up to
 * capacity, returns how many there are. Cleared by standin_reset. */
EXPORT size_t standin_injected_events(struct standin_injected_event *events, size_t capacity);
EXPORT void standin_clear_injected_events(void);

/* The native virtual key code of an engine key, from the table vyn_key_from_virtual_key uses;
 * -1 when the key has none. */
EXPORT int standin_virtual_key_for(vyn_key_t key);

VYN_EXTERN_C_END
