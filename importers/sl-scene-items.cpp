/*
 * Converts a scene's items and resolves the source id of each to the name its source has in the
 * converted collection. Names come from the list of converted entries first and from the index of
 * all scenes second. The items' hotkeys are merged into the scene's own, and both results are
 * written back to the scene entry at the end.
 */
#include "importers/sl-conversion.hpp"

#include "importers/sl-json-read.hpp"

using nlohmann::json;

namespace {

// The name the item's source has, or will have once a later scene is converted.
std::string ResolveItemName(const SLSceneNamesById &scenes, const SLConvertedList &converted,
			    const std::string &sourceId)
{
	// An item without a source id shows nothing, even when some source lacks an id too.
	if (sourceId.empty())
		return std::string();
	// Converted entries go first because their names are final, including any "(n)" they were
	// given.
	if (const std::string *name = converted.NameOfSlId(sourceId))
		return *name;
	auto scene = scenes.find(sourceId);
	// The index holds the file's names, so the name goes through UniqueName: a later scene "Main"
	// resolves to "Main(1)" when a source is already called "Main".
	if (scene != scenes.end())
		return converted.UniqueName(scene->second);
	return std::string();
}

} // namespace

SLSceneNamesById IndexSLScenes(const json &root)
{
	SLSceneNamesById scenes;
	// The first scene with an id wins, the same rule NameOfSlId follows.
	for (const json &scene : sl_read::Items(root, "scenes", "items"))
		scenes.try_emplace(sl_read::Text(scene, "id"), sl_read::Text(scene, "name"));
	return scenes;
}

void ConvertSLSceneItems(const SLSceneNamesById &scenes, const SLConvertedList &converted, json &scene,
			 const json &items)
{
	json hotkeys = sl_read::Object(sl_read::Member(scene, "hotkeys"));
	json converted_items = json::array();
	if (items.is_array()) {
		for (const json &item : items) {
			const std::string name = ResolveItemName(scenes, converted, sl_read::Text(item, "sourceId"));
			// The item's name ends its visibility hotkeys, so for two items of one source in a
			// scene the later item's bindings replace the earlier ones.
			ConvertSLHotkeys(hotkeys, sl_read::Items(item, "hotkeys", "items"), name);
			const json &crop = sl_read::Member(item, "crop");
			// "id" is the array's size before the push, so ids run 0, 1, 2 in item order.
			converted_items.push_back({
			    {"name", name},
			    {"id", converted_items.size()},
			    {"pos", {{"x", sl_read::Member(item, "x")}, {"y", sl_read::Member(item, "y")}}},
			    {"scale", {{"x", sl_read::Member(item, "scaleX")}, {"y", sl_read::Member(item, "scaleY")}}},
			    {"rot", sl_read::Member(item, "rotation")},
			    {"visible", sl_read::Member(item, "visible")},
			    {"crop_top", sl_read::Member(crop, "top")},
			    {"crop_bottom", sl_read::Member(crop, "bottom")},
			    {"crop_left", sl_read::Member(crop, "left")},
			    {"crop_right", sl_read::Member(crop, "right")},
			});
		}
	}
	// Taken before the array is moved away below. Three items have ids 0 to 2 and leave
	// "id_counter" at 3, the next free id.
	const size_t count = converted_items.size();
	if (!scene.is_object())
		scene = json::object();
	scene["hotkeys"] = std::move(hotkeys);
	scene["settings"] = {{"items", std::move(converted_items)}, {"id_counter", count}};
}
