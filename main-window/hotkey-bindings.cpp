/*
 * Turns hotkey bindings stored as JSON text into engine arrays and loads them into registered
 * hotkeys. Both loading functions go through BindingsArray, which leaves the parsing to
 * ReadBindingsObject; an absent or empty text gives an empty reference, not an error.
 */
#include "main-window/hotkey-bindings.hpp"

#include <util/config-file.h>

#include <string>

namespace {

VYNDataArray BindingsArray(config_t *config, const char *name)
{
	VYNData data = ReadBindingsObject(config, name);
	if (!data)
		return {};
	return Adopt(vyn_data_get_array(data, "bindings"));
}

} // namespace

VYNData ReadBindingsObject(config_t *config, const char *name)
{
	const char *json = config_get_string(config, "Hotkeys", name);
	if (!json || !*json)
		return {};
	return Adopt(vyn_data_create_from_json(json));
}

void ApplySingleBindings(config_t *config, vyn_hotkey_id id, const char *name)
{
	VYNDataArray bindings = BindingsArray(config, name);
	vyn_hotkey_load(id, bindings);
}

void ApplyPairBindings(config_t *config, vyn_hotkey_pair_id id, const char *name0, const char *name1,
		       const char *legacyName)
{
	// The legacy text overwrites both halves; removing its key afterwards keeps the next call from
	// overwriting bindings the user has changed since.
	if (legacyName) {
		const char *legacy = config_get_string(config, "Hotkeys", legacyName);
		if (legacy && *legacy) {
			// Copied first: the setters may free the text the engine handed out.
			const std::string value = legacy;
			config_set_string(config, "Hotkeys", name0, value.c_str());
			config_set_string(config, "Hotkeys", name1, value.c_str());
			config_remove_value(config, "Hotkeys", legacyName);
			config_save(config);
		}
	}
	VYNDataArray bindings0 = BindingsArray(config, name0);
	VYNDataArray bindings1 = BindingsArray(config, name1);
	vyn_hotkey_pair_load(id, bindings0, bindings1);
}
