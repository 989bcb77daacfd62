/*
 * Turns the tree of a parsed classic collection into one flat list of sources, in which a scene is
 * a source whose items refer to others by name. Convert takes the globals, then each scene from
 * its last item to its first; ConvertBlock maps one block to an id and settings, and Append stores
 * the result. The list and its name index are shared state: a block must be appended before the
 * next is converted, or UniqueName and the GlobalSource lookup would miss it.
 */
#include "importers/classic-conversion.hpp"

#include "importers/import-file-reader.hpp"
#include "importers/sl-json-read.hpp"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <optional>
#include <unordered_map>
#include <unordered_set>

using nlohmann::json;

namespace {

using sl_read::Member;
using sl_read::Text;

// Out-of-range numbers are clamped, so 3000000000 gives 2147483647, and fractions are cut toward
// zero, so 12.9 gives 12.
int Int(const json &object, const char *key)
{
	const json &value = Member(object, key);
	if (value.is_number_integer()) {
		const long long number = value.get<long long>();
		return int(std::clamp<long long>(number, INT_MIN, INT_MAX));
	}
	if (value.is_number_float()) {
		const double number = value.get<double>();
		// Clamping lets NaN through, and converting NaN to int is undefined; infinities give 0
		// here too.
		if (!std::isfinite(number))
			return 0;
		return int(std::clamp<double>(number, INT_MIN, INT_MAX));
	}
	return 0;
}

// Only 1 counts as set: 2, -1 and a missing member are all false.
bool Flag(const json &object, const char *key)
{
	return Int(object, key) == 1;
}

// Matches are taken left to right and replaced text is not searched again, so three backslashes,
// with a pair mapped to "/", give "/" and one backslash. `from` must not be empty, as `start`
// would then never advance.
std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
	std::string result;
	result.reserve(text.size());
	size_t start = 0;
	for (size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
		result.append(text, start, found - start);
		result.append(to);
	}
	result.append(text, start, std::string::npos);
	return result;
}

json TextSettings(const json &data)
{
	const bool bold = Flag(data, "bold");
	const bool italic = Flag(data, "italic");
	const bool underline = Flag(data, "underline");
	const char *style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
	const int align = Int(data, "align");
	// Bold with underline gives flags 5 but style "Bold": underline shows only in the flags.
	json font = {{"face", Member(data, "font")},
		     {"size", Int(data, "fontSize")},
		     {"flags", (bold ? 1 : 0) + (italic ? 2 : 0) + (underline ? 4 : 0)},
		     {"style", style}};
	return json{{"color", ClassicColorToInt(Int(data, "color"))},
		    {"bk_color", ClassicColorToInt(Int(data, "backgroundColor"))},
		    {"outline_color", ClassicColorToInt(Int(data, "outlineColor"))},
		    {"text", Member(data, "text")},
		    {"bk_opacity", Int(data, "backgroundOpacity")},
		    {"vertical", Flag(data, "vertical")},
		    {"opacity", Int(data, "textOpacity")},
		    {"outline", Flag(data, "useOutline")},
		    {"outline_opacity", Int(data, "outlineOpacity")},
		    {"outline_size", Int(data, "outlineSize")},
		    {"extents", Flag(data, "useTextExtents")},
		    {"extents_cx", Int(data, "extentWidth")},
		    {"extents_cy", Int(data, "extentHeight")},
		    {"read_from_file", Flag(data, "mode")},
		    {"extents_wrap", Flag(data, "wrap")},
		    {"file", ReplaceAll(Text(data, "file"), "\\\\", "/")},
		    {"align", align == 0   ? "left"
			      : align == 1 ? "center"
					   : "right"},
		    {"font", std::move(font)}};
}

// Browser settings were stored as Base64 of a JSON text; none when that does not decode.
std::optional<json> BrowserSettings(const json &data)
{
	const QByteArray encoded = QByteArray::fromStdString(Text(data, "sourceSettings"));
	// Without this option Qt skips characters outside the Base64 alphabet, and damaged text would
	// decode to something else instead of being refused.
	const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
	if (!decoded)
		return std::nullopt;
	const std::optional<json> settings = ParseImportJson(decoded.decoded.toStdString());
	if (!settings)
		return std::nullopt;
	return json{{"css", Member(*settings, "CSS")},
		    {"url", Member(*settings, "Url")},
		    {"height", Int(*settings, "Height")},
		    {"width", Int(*settings, "Width")}};
}

json SlideShowFiles(const json &bitmap)
{
	if (bitmap.is_array())
		return bitmap;
	// A single bitmap is a plain string in the tree; the slide show lists {"value"} objects.
	if (bitmap.is_string())
		return json::array({json{{"value", bitmap}}});
	return json::array();
}

// A colon separates the fields, so colons inside them become #3A: title "Notes: 1" with class
// "Edit" gives "Notes#3A 1:Edit:", the last field staying empty. The reader turned pairs of
// backslashes into "/", which is undone here for the title.
std::string WindowCaptureWindow(const json &data)
{
	const std::string title = ReplaceAll(ReplaceAll(Text(data, "window"), "/", "\\\\"), ":", "#3A");
	const std::string windowClass = ReplaceAll(Text(data, "windowClass"), ":", "#3A");
	return title + ":" + windowClass + ":";
}

class ClassicConversion {
public:
	json Convert(const json &tree);

private:
	json sources = json::array();
	// Beside the array: the first source of each name, and the next number to try per base name.
	std::unordered_map<std::string, size_t> firstByName;
	std::unordered_map<std::string, unsigned long long> nextSuffix;

	json ConvertBlock(const json &block);
	std::string UniqueName(const std::string &base);
	void Append(json source);
};

// Returns the plain name if it is free, otherwise a numbered one: with "Cam" and "Cam1" taken it
// gives "Cam2", and the next search for "Cam" starts at 3. The result is not reserved; only Append
// records it.
std::string ClassicConversion::UniqueName(const std::string &base)
{
	if (!firstByName.count(base))
		return base;
	// Names only ever get added, so a number found taken stays taken.
	unsigned long long &suffix = nextSuffix.try_emplace(base, 1).first->second;
	std::string candidate;
	do
		candidate = base + std::to_string(suffix++);
	while (firstByName.count(candidate));
	return candidate;
}

// `name` points into `source`, so it is used before the move. If a name repeats, the index keeps
// the position of the first source that had it.
void ClassicConversion::Append(json source)
{
	const json &name = Member(source, "name");
	if (name.is_string())
		firstByName.try_emplace(name.get<std::string>(), sources.size());
	sources.push_back(std::move(source));
}

json ClassicConversion::ConvertBlock(const json &block)
{
	const std::string cls = Text(block, "class");
	const std::string name = Text(block, "name");
	// A reference to a source already stored under that name comes back as a copy marked
	// "preexist", from which the scene loop makes an item but no second source.
	if (cls == "GlobalSource") {
		auto it = firstByName.find(name);
		if (it != firstByName.end()) {
			json copy = sources[it->second];
			copy["preexist"] = true;
			return copy;
		}
	}

	json source = json::object();
	source["name"] = UniqueName(name);
	const json &data = Member(block, "data");
	json settings = json::object();
	if (cls == "DeviceCapture") {
		source["id"] = "dshow_input";
		settings["video_device_id"] = Text(data, "deviceName") + ":" + Text(data, "deviceID");
		settings["resolution"] =
		    std::to_string(Int(data, "resolutionWidth")) + "x" + std::to_string(Int(data, "resolutionHeight"));
	} else if (cls == "GraphicsCapture") {
		source["id"] = "game_capture";
		settings["capture_mode"] = Flag(data, "useHotkey") ? "hotkey" : "window";
		settings["window"] = ":" + Text(data, "windowClass") + ":" + Text(data, "executable");
		settings["capture_cursor"] = Flag(data, "captureMouse");
	} else if (cls == "CLRBrowserSource") {
		// Settings that do not decode leave the source with none, so that the scene keeps it.
		source["id"] = "browser_source";
		if (std::optional<json> browser = BrowserSettings(data))
			settings = std::move(*browser);
	} else if (cls == "MonitorCaptureSource") {
		source["id"] = "monitor_capture";
		settings["monitor"] = Int(data, "monitor");
		settings["capture_cursor"] = Flag(data, "captureMouse");
	} else if (cls == "TextSource") {
		source["id"] = "text_gdiplus";
		settings = TextSettings(data);
	} else if (cls == "BitmapImageSource") {
		source["id"] = "image_source";
		settings["file"] = ReplaceAll(Text(data, "path"), "\\\\", "/");
	} else if (cls == "BitmapTransitionSource") {
		source["id"] = "slideshow";
		settings["files"] = SlideShowFiles(Member(data, "bitmap"));
	} else if (cls == "WindowCaptureSource") {
		source["id"] = "window_capture";
		settings["window"] = WindowCaptureWindow(data);
		settings["priority"] = 0;
	}
	// A class that no branch matches arrives without an "id" and with empty settings, and is still
	// returned so that its scene item has a source to name.
	source["settings"] = std::move(settings);
	return source;
}

json ClassicConversion::Convert(const json &tree)
{
	const json &globals = Member(tree, "globals");
	if (globals.is_array())
		for (const json &block : globals)
			Append(ConvertBlock(block));

	std::string current;
	const json &scenes = Member(tree, "scenes");
	if (scenes.is_array()) {
		for (const json &scene : scenes) {
			const std::string sceneName = Text(scene, "name");
			if (current.empty())
				current = sceneName;
			json items = json::array();
			const json &list = Member(scene, "sources");
			if (list.is_array()) {
				// Testing before decrementing ends an empty list at once, though `i` is unsigned.
				// Each item's id is its index in the old list, so three items are pushed with ids
				// 2, 1 and 0.
				for (size_t i = list.size(); i-- > 0;) {
					const json &block = list[i];
					json source = ConvertBlock(block);
					items.push_back(
					    json{{"name", Text(source, "name")},
						 {"id", i},
						 {"pos", {{"x", Int(block, "x")}, {"y", Int(block, "y")}}},
						 {"bounds", {{"x", Int(block, "cx")}, {"y", Int(block, "cy")}}},
						 {"bounds_type", 2},
						 {"visible", true},
						 {"crop_top", Int(block, "crop.top")},
						 {"crop_bottom", Int(block, "crop.bottom")},
						 {"crop_left", Int(block, "crop.left")},
						 {"crop_right", Int(block, "crop.right")}});
					if (!source.contains("preexist"))
						Append(std::move(source));
				}
			}
			// Taken before `items` is moved from below. With ids 0 to 2 it is 3, the next unused
			// id.
			const size_t count = items.size();
			Append(json{{"id", "scene"},
				    {"name", sceneName},
				    {"settings", {{"items", std::move(items)}, {"id_counter", count}}}});
		}
	}

	return json{{"name", Member(tree, "name")},
		    {"current_scene", current},
		    {"current_program_scene", current},
		    {"sources", std::move(sources)}};
}

} // namespace

int32_t ClassicColorToInt(int32_t color)
{
	// Two's complement with wrap-around, as the older program computed it.
	const int32_t x = int32_t(uint32_t(color) + 16777216u);
	// When the top byte is 0xFF, the addition above wraps it to zero, so this is the third byte
	// alone.
	const int32_t r = x / 65536;
	const int32_t b = x % 256;
	// Swaps the lowest and third bytes by adding their differences, leaving the second byte alone:
	// 0xFFFF0000 has r = 255 and b = 0 and becomes 0xFF0000FF.
	const uint32_t result = uint32_t(color) - uint32_t(b) + uint32_t(r) + ((uint32_t(b) - uint32_t(r)) << 16);
	return int32_t(result);
}

json ConvertClassicCollection(const json &tree)
{
	return ClassicConversion().Convert(tree);
}
