#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn-hotkeys.h>

typedef struct config_data config_t;

// Hotkey bindings as the profile keeps them: section "Hotkeys", one key per hotkey name, whose
// value is the JSON text of {"bindings": [...]} in the engine's own binding format.

// The stored object of one hotkey; empty when there is none or it is not valid JSON.
VYNData ReadBindingsObject(config_t *config, const char *name);
// Loads the stored bindings of one hotkey; missing or malformed ones load as none.
void ApplySingleBindings(config_t *config, vyn_hotkey_id id, const char *name);
// Loads both halves of a pair. A stored legacy toggle binding is first moved to both halves and
// the profile saved, once.
void ApplyPairBindings(config_t *config, vyn_hotkey_pair_id id, const char *name0, const char *name1,
		       const char *legacyName);
