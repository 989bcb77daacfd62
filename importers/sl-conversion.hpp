#pragma once

#include "importers/sl-converted-list.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

// Conversion of a parsed Streamlabs collection file into our scene-collection JSON. Pure
// functions over JSON values: no file, no engine, no failure. Whatever the input lacks reads as
// the empty text, 0, false, an empty array or null.

// The hotkey name of a Streamlabs action; "" for an action we have no hotkey for. The suffix
// ends the two scene-item visibility names.
std::string SLHotkeyName(const std::string &actionName, const std::string &suffix);
// Our key name for a Streamlabs key name; "IGNORE" for the empty key, "" for one we do not know.
std::string SLKeyName(const std::string &key);

// Adds the hotkeys of a Streamlabs "hotkeys"."items" array to `target` (hotkey name -> bindings);
// an entry replaces what its hotkey name held before.
void ConvertSLHotkeys(nlohmann::json &target, const nlohmann::json &hotkeys, const std::string &suffix);

// Name of the first scene of the file with each Streamlabs id.
using SLSceneNamesById = std::unordered_map<std::string, std::string>;
SLSceneNamesById IndexSLScenes(const nlohmann::json &root);

// Writes the scene entry's "settings" from the Streamlabs scene's items and adds the items'
// hotkeys to its "hotkeys". `converted` holds the sources and the scenes before this one.
void ConvertSLSceneItems(const SLSceneNamesById &scenes, const SLConvertedList &converted, nlohmann::json &scene,
			 const nlohmann::json &items);

// Overwrites `out` with the collection; an empty name becomes "Streamlabs Import".
void ConvertSLCollection(const nlohmann::json &root, const std::string &name, nlohmann::json &out);
