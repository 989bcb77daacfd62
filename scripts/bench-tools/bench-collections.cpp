/*
 * Builds scene collections as JSON text and edits the ini files that select a collection and set
 * the video and recording options. Small builders make the records of sources, filters and scene
 * items, and OneScene or CollectionFile wraps them into a whole file. A source and its item are
 * tied together by a number that Uuid turns into the same identifier on both sides, so within one
 * collection each record needs its own number and an item must repeat its source's. The collection
 * functions only return text, while UseCollection and UseMediaProfile rewrite files under the
 * given home.
 */
#include "bench-collections.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

namespace bench {

namespace {

// --- ini files ---

// Sets key=value in [section] of an ini file, adding either where missing.
void SetIni(const fs::path &path, const std::string &section, const std::string &key, const std::string &value)
{
	std::istringstream in(ReadFile(path));
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	const std::string header = "[" + section + "]";
	auto start = std::find(lines.begin(), lines.end(), header);
	// A missing section is appended at the end of the file together with its key.
	if (start == lines.end()) {
		lines.push_back(header);
		lines.push_back(key + "=" + value);
	} else {
		auto it = start + 1;
		// The search ends at the next header, so an equal key in another section stays as it is.
		for (; it != lines.end() && !(it->size() && it->front() == '['); ++it) {
			// The match must begin at the first character and include the equals sign: "Mode" does
			// not match a line "Mode2=x".
			if (it->rfind(key + "=", 0) == 0) {
				*it = key + "=" + value;
				break;
			}
		}
		// After a hit, the iterator rests on the replaced line and nothing is inserted. Otherwise
		// it is at the end or on the next header, and the key goes in just before that: adding y=2
		// to A in "[A]", "x=1", "[B]" gives "[A]", "x=1", "y=2", "[B]".
		if (it == lines.end() || it->empty() || it->front() == '[')
			lines.insert(it, key + "=" + value);
	}
	std::string out;
	for (const std::string &line : lines)
		out += line + "\n";
	WriteFile(path, out);
}

// --- records of a collection file ---

std::string Uuid(uint64_t n)
{
	// The same number gives the same text, which is how items find their sources: 10 ends in
	// 00000000000a. Numbers below 2^48 keep the last group at twelve digits and the whole at 36
	// characters, within the buffer.
	char text[40];
	std::snprintf(text, sizeof(text), "be4c0000-0000-4000-8000-%012llx", (unsigned long long)n);
	return text;
}

// Scenes, sources and filters share this record. The filter list starts empty, and Source puts its
// own in afterwards.
json SourceRecord(const std::string &id, const std::string &versioned, const std::string &name, const std::string &uuid,
		  json settings, json hotkeys)
{
	return {{"id", id},
		{"versioned_id", versioned},
		{"name", name},
		{"uuid", uuid},
		{"settings", std::move(settings)},
		{"private_settings", json::object()},
		{"volume", 1.0},
		{"balance", 0.5},
		{"muted", false},
		{"mixers", 63},
		{"sync", 0},
		{"flags", 0},
		{"enabled", true},
		{"monitoring_type", 0},
		{"push-to-mute", false},
		{"push-to-mute-delay", 0},
		{"push-to-talk", false},
		{"push-to-talk-delay", 0},
		{"deinterlace_mode", 0},
		{"deinterlace_field_order", 0},
		{"hotkeys", std::move(hotkeys)},
		{"filters", json::array()}};
}

json Vec(double x, double y)
{
	return {{"x", x}, {"y", y}};
}

// The default position steps with the id, so item 3 lies at 120, 90 and items do not cover each
// other exactly; Placed overwrites position and scale. Ids need to be unique within their scene
// only.
json ItemRecord(const std::string &name, const std::string &uuid, int id)
{
	return {{"name", name},
		{"source_uuid", uuid},
		{"id", id},
		{"visible", true},
		{"locked", false},
		{"pos", Vec(40.0 * id, 30.0 * id)},
		{"rot", 0.0},
		{"scale", Vec(1.0, 1.0)},
		{"align", 5},
		{"bounds_type", 0},
		{"bounds_align", 0},
		{"bounds", Vec(0.0, 0.0)},
		{"crop_left", 0},
		{"crop_top", 0},
		{"crop_right", 0},
		{"crop_bottom", 0},
		{"scale_filter", 0},
		{"blend_method", 0},
		{"blend_type", 0},
		{"private_settings", json::object()},
		{"show_transition", json::object()},
		{"hide_transition", json::object()}};
}

json SceneRecord(const std::string &name, uint64_t n, json items)
{
	// Counted before the move empties items. Callers number their items from 1 without gaps, so
	// the count is also the highest id in use.
	const size_t count = items.size();
	return SourceRecord("scene", "scene", name, Uuid(n), {{"items", std::move(items)}, {"id_counter", count}},
			    {{"VYNBasic.SelectScene", json::array()}});
}

// The whole file: `sources` already holds the scenes, `order` names them, the first is current.
std::string CollectionFile(const std::string &name, json sources, json order)
{
	// Copied before order is moved into the record below. With no scenes the current name is empty
	// instead of an access to a missing first element.
	const std::string current = order.empty() ? std::string() : order[0]["name"].get<std::string>();
	json data = {{"current_scene", current},
		     {"current_program_scene", current},
		     {"scene_order", std::move(order)},
		     {"name", name},
		     {"sources", std::move(sources)},
		     {"groups", json::array()},
		     {"quick_transitions", json::array()},
		     {"transitions", json::array()},
		     {"saved_projectors", json::array()},
		     {"current_transition", "Fade"},
		     {"transition_duration", 300},
		     {"preview_locked", false},
		     {"scaling_enabled", false},
		     {"scaling_level", 0},
		     {"scaling_off_x", 0.0},
		     {"scaling_off_y", 0.0},
		     {"modules", json::object()}};
	// Throws if a string is not valid UTF-8, which can concern names and file paths alike.
	return data.dump(4);
}

// One scene named "Scene" of the given sources' items.
std::string OneScene(const std::string &name, json sources, json items)
{
	// 999 belongs to the scene, so the sources and filters passed in must keep off it.
	// BusyCollection goes up to 128, and WallCollection uses 1 to count, which therefore has to
	// stay below 999.
	sources.push_back(SceneRecord("Scene", 999, std::move(items)));
	// json::array keeps the outer list an array; the braces inside it make one object with a
	// single "name" pair.
	return CollectionFile(name, std::move(sources), json::array({{{"name", "Scene"}}}));
}

json Source(const std::string &id, const std::string &versioned, const std::string &name, uint64_t n, json settings,
	    json filters = json::array())
{
	json record = SourceRecord(id, versioned, name, Uuid(n), std::move(settings), json::object());
	record["filters"] = std::move(filters);
	return record;
}

json Filter(const std::string &id, const std::string &name, uint64_t n, json settings)
{
	return SourceRecord(id, id, name, Uuid(n), std::move(settings), json::object());
}

// n must be the number the source was made with, while id counts the items of the scene. One scale
// serves both axes, so the shape is kept.
json Placed(const std::string &name, uint64_t n, int id, double x, double y, double scale = 1.0)
{
	json item = ItemRecord(name, Uuid(n), id);
	item["pos"] = Vec(x, y);
	item["scale"] = Vec(scale, scale);
	return item;
}

// Looping keeps a clip that is shorter than the run playing to its end.
json Media(const std::string &name, const fs::path &file, uint64_t n)
{
	return Source("ffmpeg_source", "ffmpeg_source", name, n,
		      {{"is_local_file", true}, {"local_file", file.string()}, {"looping", true}});
}

json Text(const std::string &name, uint64_t n, const std::string &text)
{
	return Source("text_ft2_source", "text_ft2_source_v2", name, n,
		      {{"text", text}, {"font", {{"face", "Sans Serif"}, {"size", 72}, {"flags", 0}}}});
}

// Read from the top byte down, 0xFF402010 is alpha FF, blue 40, green 20 and red 10.
json Colour(const std::string &name, uint64_t n, uint32_t abgr, int cx, int cy, json filters = json::array())
{
	return Source("color_source", "color_source_v3", name, n, {{"color", abgr}, {"width", cx}, {"height", cy}},
		      std::move(filters));
}

} // namespace

void UseCollection(const fs::path &home, const std::string &name)
{
	const fs::path ini = ConfigDir(home) / "global.ini";
	std::istringstream in(ReadFile(ini));
	std::string out, line;
	while (std::getline(in, line)) {
		// The equals sign is part of the match because "SceneCollection" also begins
		// "SceneCollectionFile". Only lines already present are changed, in whatever section they
		// stand; a missing key is not added. Title and file entry get the same text, so the name
		// must also do as a file name.
		if (line.rfind("SceneCollection=", 0) == 0)
			line = "SceneCollection=" + name;
		else if (line.rfind("SceneCollectionFile=", 0) == 0)
			line = "SceneCollectionFile=" + name;
		out += line + "\n";
	}
	WriteFile(ini, out);
}

void UseMediaProfile(const fs::path &home, const fs::path &recordings)
{
	const fs::path ini = ConfigDir(home) / "basic" / "profiles" / "Untitled" / "basic.ini";
	// Each SetIni call reads and writes the whole file, so later keys build on earlier ones, and a
	// second run replaces the values without adding lines.
	for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{{"BaseCX", "1920"},
											 {"BaseCY", "1080"},
											 {"OutputCX", "1920"},
											 {"OutputCY", "1080"},
											 {"FPSType", "0"},
											 {"FPSCommon", "30"}})
		SetIni(ini, "Video", key, value);
	SetIni(ini, "Output", "Mode", "Simple");
	for (const auto &[key, value] :
	     std::vector<std::pair<std::string, std::string>>{{"FilePath", recordings.string()},
							      {"RecFormat2", "mkv"},
							      {"RecQuality", "Stream"},
							      {"VBitrate", "2500"},
							      {"StreamEncoder", "x264"},
							      {"RecEncoder", "x264"},
							      {"UseAdvanced", "true"},
							      {"Preset", "veryfast"}})
		SetIni(ini, "SimpleOutput", key, value);
}

std::string ColourCollection(const std::string &name, int scenes, int perScene)
{
	json sources = json::array(), order = json::array();
	// One counter numbers sources and scenes alike: with three items per scene the first scene's
	// sources are 1 to 3 and the scene itself 4, and the next source is 5.
	uint64_t serial = 0;
	for (int s = 1; s <= scenes; s++) {
		json items = json::array();
		for (int i = 1; i <= perScene; i++) {
			const std::string sourceName = "Colour " + std::to_string(s) + "." + std::to_string(i);
			const std::string uuid = Uuid(++serial);
			// The multipliers spread the colours, the mask keeps 24 bits and the top byte makes
			// them opaque: scene 1, item 1 gives 112648, or 0x01B808, and so 0xFF01B808.
			const uint32_t colour = 0xFF000000u | uint32_t((s * 7919u + i * 104729u) & 0xFFFFFFu);
			sources.push_back(SourceRecord("color_source", "color_source_v3", sourceName, uuid,
						       {{"color", colour}, {"width", 160}, {"height", 90}},
						       json::object()));
			// The item carries the uuid of the source just added, while its id starts again at 1
			// in each scene.
			items.push_back(ItemRecord(sourceName, uuid, i));
		}
		const std::string sceneName = "Scene " + std::to_string(s);
		sources.push_back(SceneRecord(sceneName, ++serial, std::move(items)));
		order.push_back({{"name", sceneName}});
	}
	return CollectionFile(name, std::move(sources), std::move(order));
}

std::string RecordCollection(const fs::path &video)
{
	json sources = json::array({Colour("Backdrop", 1, 0xFF402010u, 1920, 1080), Media("Video", video, 2),
				    Text("Title", 3, "VYN Studio benchmark")});
	// Placed takes the source's number and then the item's id; both run 1, 2, 3 here, matching the
	// numbers given to the sources above.
	json items =
	    json::array({Placed("Backdrop", 1, 1, 0, 0), Placed("Video", 2, 2, 0, 0), Placed("Title", 3, 3, 80, 60)});
	return OneScene("Record", sources, items);
}

std::string BusyCollection(const fs::path &picture, bool plain)
{
	json sources = json::array(), items = json::array();
	uint64_t n = 1;
	// n stays one ahead of i, so the sources are numbered 1 to 30 and each item id equals its
	// source's number.
	for (int i = 0; i < 30; i++, n++) {
		const std::string name = "Source " + std::to_string(i + 1);
		// Six columns 300 apart and five rows 200 apart: i = 7 lies at 360, 240 and the last, i =
		// 29, at 1560, 840. The colours are 480 by 270 and so reach into neighbouring cells.
		const double x = 60.0 + (i % 6) * 300.0, y = 40.0 + (i / 6) * 200.0;
		// Filters go to multiples of three: 0 scrolls, the odd ones 3, 9, 15, 21 and 27 sharpen,
		// and 6, 12, 18 and 24 correct colour, ten in all. Their numbers, 100 + n, lie above those
		// of the thirty sources.
		json filters = json::array();
		// Filters a user has; the first scrolls, so that the program is drawn anew every frame
		// (an unchanged one is drawn once) and the frame time is that of drawing all of them.
		if (i == 0 && !plain)
			filters.push_back(Filter("scroll_filter", "Scroll", 100 + n, {{"speed_x", 120.0}}));
		else if (i % 3 == 0 && !plain)
			filters.push_back(i % 2 ? Filter("sharpness_filter", "Sharpen", 100 + n, json::object())
						: Filter("color_filter", "Color Correction", 100 + n,
							 {{"gamma", 0.2}, {"saturation", 0.3}, {"opacity", 70}}));
		// The same test as for the filters, so only colour sources carry them. The largest
		// product, 27 times 0x070B13, still fits in 24 bits and leaves the alpha byte at FF.
		if (i % 3 == 0)
			sources.push_back(Colour(name, n, 0xFF000000u | uint32_t(i * 0x070B13), 480, 270, filters));
		else if (i % 3 == 1)
			sources.push_back(Text(name, n, "Source " + std::to_string(i + 1)));
		else
			sources.push_back(
			    Source("image_source", "image_source", name, n, {{"file", picture.string()}}));
		items.push_back(Placed(name, n, i + 1, x, y));
	}
	return OneScene(plain ? "Plain" : "Busy", sources, items);
}

std::string VideoCollection(const fs::path &video)
{
	return OneScene("Video", json::array({Media("Video", video, 1)}), json::array({Placed("Video", 1, 1, 0, 0)}));
}

std::string SwitchCollection(const fs::path &video)
{
	json sources = json::array(), order = json::array();
	for (int s = 1; s <= 2; s++) {
		const std::string backdrop = "Backdrop " + std::to_string(s), media = "Video " + std::to_string(s);
		// Steps of ten leave room for the three records of a scene: 10, 11 and 12 for backdrop,
		// video and scene, then 20, 21 and 22.
		const uint64_t n = uint64_t(10 * s);
		sources.push_back(Colour(backdrop, n, s == 1 ? 0xFF402010u : 0xFF102040u, 1920, 1080));
		sources.push_back(Media(media, video, n + 1));
		// The second scene's video is smaller, so a switch changes what is drawn.
		json items = json::array({Placed(backdrop, n, 1, 0, 0), Placed(media, n + 1, 2, s == 1 ? 0 : 320,
									       s == 1 ? 0 : 180, s == 1 ? 1.0 : 0.6)});
		const std::string scene = "Scene " + std::to_string(s);
		sources.push_back(SceneRecord(scene, n + 2, std::move(items)));
		order.push_back({{"name", scene}});
	}
	return CollectionFile("Switch", std::move(sources), std::move(order));
}

std::string WallCollection(const fs::path &video, int count)
{
	// Columns and rows enough for `count` cells of the canvas's own shape.
	int columns = 1;
	// Finds the smallest square grid that holds them all: 5 videos need 3 columns. Starting at 1
	// keeps the division below valid even for a count of 0.
	while (columns * columns < count)
		columns++;
	const double scale = 1.0 / columns;
	json sources = json::array(), items = json::array();
	// Cells fill row by row, the remainder giving the column and the quotient the row: with 3
	// columns, i = 4 lies at 640, 360. A clip of 1920 by 1080 fills its cell exactly at this
	// scale.
	for (int i = 0; i < count; i++) {
		const std::string name = "Video " + std::to_string(i + 1);
		const uint64_t n = uint64_t(i + 1);
		sources.push_back(Media(name, video, n));
		items.push_back(
		    Placed(name, n, i + 1, 1920.0 * scale * (i % columns), 1080.0 * scale * (i / columns), scale));
	}
	return OneScene("Wall", sources, items);
}

std::string MediaScenesCollection(const fs::path &video, int count)
{
	json sources = json::array(), order = json::array();
	for (int s = 1; s <= count; s++) {
		const std::string media = "Video " + std::to_string(s), scene = "Scene " + std::to_string(s);
		// Even numbers go to the videos and the odd one after each to its scene: 2 and 3, then 4
		// and 5.
		const uint64_t n = uint64_t(2 * s);
		sources.push_back(Media(media, video, n));
		sources.push_back(SceneRecord(scene, n + 1, json::array({Placed(media, n, 1, 0, 0)})));
		order.push_back({{"name", scene}});
	}
	return CollectionFile("MediaScenes", std::move(sources), std::move(order));
}

} // namespace bench
