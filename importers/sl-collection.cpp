/*
 * Builds scene-collection JSON from a parsed Streamlabs root in a fixed order: sources, then
 * scenes, then transitions. Sources and scenes are appended to one SLConvertedList, whose contents
 * decide how a later entry with a taken name is renamed and which name a scene item's source id
 * resolves to. Sources must therefore be in the list before the first scene's items are converted.
 * Filters and hotkeys of sources and scenes pass through the same two helpers.
 */
#include "importers/sl-conversion.hpp"

#include "importers/sl-json-read.hpp"

using nlohmann::json;

namespace {

constexpr const char *kDefaultCollectionName = "Streamlabs Import";

// Keeps the members a filter came with and adds "id" beside them; a filter that is no object ends
// up with just the two keys set here.
json ConvertFilters(const json &filters)
{
	json converted = json::array();
	for (const json &filter : filters) {
		json entry = sl_read::Object(filter);
		// operator[] also gives a filter without "type" a null one, as the format has it.
		entry["id"] = sl_read::Text(entry["type"]);
		converted.push_back(std::move(entry));
	}
	return converted;
}

json ConvertHotkeys(const json &value)
{
	json hotkeys = json::object();
	ConvertSLHotkeys(hotkeys, sl_read::Items(value, "hotkeys", "items"), std::string());
	return hotkeys;
}

// Joins seconds and nanoseconds in a double and clamps to int, so an offset tops out at about
// 2.147 seconds: sec 1 with nsec 500000000 gives 1500000000, while sec 3 gives 2147483647.
int SyncOffset(const json &source)
{
	const json &offset = sl_read::Member(source, "syncOffset");
	return sl_read::ClampedInt(sl_read::Number(sl_read::Member(offset, "sec")) * 1000000000.0 +
				   sl_read::Number(sl_read::Member(offset, "nsec")));
}

// Their screen capture is one source for displays, windows and games; ours are three.
void MapScreenCapture(std::string &id, json &settings)
{
	const std::string list = sl_read::Text(settings, "capture_source_list");
	// The text splits at its first colon: "monitor:1" gives kind "monitor" and value "1". Without
	// a colon, substr takes the whole text as the kind and the value stays empty. A kind not
	// tested below keeps the id "screen_capture".
	const size_t colon = list.find(':');
	const std::string kind = list.substr(0, colon);
	const std::string value = colon == std::string::npos ? std::string() : list.substr(colon + 1);

	if (kind == "game") {
		id = "game_capture";
	} else if (kind == "window") {
		id = "window_capture";
		// Copied before "capture_cursor" is nulled two lines down; the other order would lose the
		// value.
		settings["cursor"] = sl_read::Member(settings, "capture_cursor");
		settings["window"] = sl_read::Text(settings, "capture_window_line");
		settings["capture_cursor"] = nullptr;
	} else if (kind == "monitor") {
		id = "monitor_capture";
		settings["monitor"] = value;
	}
	// These keys are nulled last because the code above still reads two of them. Assigning through
	// operator[] also creates a key that was absent, so each one is present and null afterwards.
	for (const char *key : {"auto_capture_rules_path", "auto_placeholder_image", "auto_placeholder_message",
				"capture_source_list", "capture_window_line"})
		settings[key] = nullptr;
}

// Asks the list for a free name but does not reserve it; the caller has to append the result
// before it converts the next source.
json ConvertSource(const json &source, const SLConvertedList &converted)
{
	std::string id = sl_read::Text(source, "type");
	json settings = sl_read::Object(sl_read::Member(source, "settings"));
	if (id == "screen_capture")
		MapScreenCapture(id, settings);
	return {
	    {"id", id},
	    {"sl_id", sl_read::Text(source, "id")},
	    {"name", converted.UniqueName(sl_read::Text(source, "name"))},
	    {"settings", std::move(settings)},
	    {"filters", ConvertFilters(sl_read::Items(source, "filters", "items"))},
	    {"hotkeys", ConvertHotkeys(source)},
	    {"sync", SyncOffset(source)},
	    {"volume", sl_read::Number(sl_read::Member(source, "volume"))},
	    {"muted", sl_read::Boolean(sl_read::Member(source, "muted"))},
	    {"monitoring_type", sl_read::Integer(sl_read::Member(source, "monitoringType"))},
	};
}

} // namespace

void ConvertSLCollection(const json &root, const std::string &name, json &out)
{
	SLConvertedList converted;
	// Each source is appended before the next is converted, so two sources named "Cam" become
	// "Cam" and "Cam(1)".
	for (const json &source : sl_read::Items(root, "sources", "items"))
		converted.Append(ConvertSource(source, converted));

	// Indexed over the whole file up front, because an item may show a scene that comes later than
	// its own.
	const SLSceneNamesById sceneNames = IndexSLScenes(root);
	std::string currentScene;
	for (const json &scene : sl_read::Items(root, "scenes", "items")) {
		json entry = {
		    {"id", "scene"},
		    {"sl_id", sl_read::Text(scene, "id")},
		    {"name", converted.UniqueName(sl_read::Text(scene, "name"))},
		    {"settings", sl_read::Member(scene, "settings")},
		    {"filters", ConvertFilters(sl_read::Items(scene, "filters", "items"))},
		    {"hotkeys", ConvertHotkeys(scene)},
		    {"volume", 1.0},
		    {"private_settings", json::object()},
		};
		// The first scene whose name is not empty becomes the current one, under its converted
		// name: "Main(1)" if a source already took "Main".
		if (currentScene.empty())
			currentScene = entry["name"].get<std::string>();
		// Must come before the append, which moves the entry away.
		ConvertSLSceneItems(sceneNames, converted, entry, sl_read::Items(scene, "sceneItems", "items"));
		converted.Append(std::move(entry));
	}

	const std::string defaultTransition =
	    sl_read::Text(sl_read::Member(root, "transitions"), "defaultTransitionId");
	std::string currentTransition;
	json transitions = json::array();
	for (const json &transition : sl_read::Items(root, "transitions", "transitions")) {
		const std::string transitionName = sl_read::Text(transition, "name");
		// The id is matched but the name is kept; if no id matches, "current_transition" stays
		// empty.
		if (sl_read::Text(transition, "id") == defaultTransition)
			currentTransition = transitionName;
		transitions.push_back({
		    {"id", sl_read::Member(transition, "type")},
		    {"settings", sl_read::Member(transition, "settings")},
		    {"name", transitionName},
		    {"duration", sl_read::Integer(sl_read::Member(transition, "duration"))},
		});
	}

	// Replaces whatever the caller had in `out`. The entries are moved out of the list, so it must
	// not be used after this.
	out = {
	    {"name", name.empty() ? kDefaultCollectionName : name},
	    {"sources", std::move(converted.Entries())},
	    {"transitions", std::move(transitions)},
	    {"current_scene", currentScene},
	    {"current_program_scene", currentScene},
	    {"current_transition", currentTransition},
	};
}
