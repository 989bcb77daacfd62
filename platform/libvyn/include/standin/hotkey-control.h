#pragma once

/* Test controls of hotkeys; the system never calls them. */
#include "../util/c99defs.h"
#include "../vyn-hotkeys.h"
#include "thread-choice.h"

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

/* Presses a hotkey as a key press would: through the routing function when rerouting is on,
 * else its own callback. thread STANDIN_CALLER means the hotkey thread. */
EXPORT void standin_press_hotkey(vyn_hotkey_id id, bool pressed, int thread);
/* half 0 or 1 of a pair. */
EXPORT void standin_press_pair(vyn_hotkey_pair_id id, int half, bool pressed, int thread);
/* Presses every hotkey bound to the combination (what vyn_hotkey_inject_event does, on the
 * hotkey thread without waiting). */
EXPORT void standin_press_combination(vyn_key_combination_t combination, bool pressed, int thread);
EXPORT bool standin_background_press_enabled(void);
/* Raises the global "hotkey_layout_change". */
EXPORT void standin_hotkey_layout_changed(int thread);
/* Whether a source's push-to-mute or push-to-talk hotkey is held down now. */
EXPORT bool standin_push_to_mute_held(struct vyn_source *source);
EXPORT bool standin_push_to_talk_held(struct vyn_source *source);
/* Descriptions of the engine's own source hotkeys: mute, unmute, push-to-mute, push-to-talk,
 * show, hide. Valid until the next call or reset. */
EXPORT size_t standin_object_hotkey_texts(const char *const **texts);

/* Registers a hotkey under an output, encoder, service or source (type says which object is
 * passed), as a plug-in would: it holds only the object's weak reference, so it stays listed after
 * the object is gone, with a registerer that no longer resolves, until it is unregistered or the
 * stand-in is reset. */
EXPORT vyn_hotkey_id standin_register_object_hotkey(enum vyn_hotkey_registerer_type type, void *object,
						    const char *name, const char *description);

VYN_EXTERN_C_END
