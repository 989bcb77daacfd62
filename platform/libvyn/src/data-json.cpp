// JSON text and files of data objects, and the frame-rate items stored in them.
#include "data-internal.hpp"
#include "data-json-reader.hpp"
#include "row-pool.hpp"
#include "standin-internal.hpp"
#include "standin/data-control.h"
#include "util/base.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

using namespace vyndata;
namespace fs = std::filesystem;

namespace {

// Any quote, backslash, control byte or byte from 0x7f up sends the whole string through nlohmann
// for escaping. The test holds for signed and unsigned char alike: a byte such as 0xc3 is either
// negative and fails the first comparison, or too large for the second. Empty text counts as plain
// and gives "".
void writeString(std::string &out, const std::string &text)
{
	// Names, ids and most values are plain printable ASCII: they go out as they are.
	const bool plain = std::all_of(text.begin(), text.end(),
				       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
	if (plain) {
		out += '"';
		out += text;
		out += '"';
		return;
	}
	// Invalid UTF-8 is replaced so that the text always reads back.
	out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void writeDouble(std::string &out, double d)
{
	// JSON has no form for infinity or NaN, so such a value reads back as null and no longer as a
	// double.
	if (!std::isfinite(d)) {
		out += "null";
		return;
	}
	char buf[64];
	// This overload writes the shortest text that reads back to the same bits, at most 24
	// characters, so the buffer cannot run out. 0.1 gives "0.1" and 1e30 gives "1e+30", while 3.0
	// gives "3" and needs the suffix added below.
	auto res = std::to_chars(buf, buf + sizeof(buf), d);
	std::string text(buf, res.ptr);
	// Keeps the value a double when read back.
	if (text.find_first_of(".e") == std::string::npos)
		text += ".0";
	out += text;
}

void newline(std::string &out, int indent, int depth)
{
	// An indent of 0 means compact output on one line. With indent 4 and depth 2 the next text
	// starts after 8 spaces.
	if (indent > 0) {
		out += '\n';
		out.append(static_cast<size_t>(indent * depth), ' ');
	}
}

void writeValue(std::string &out, const Value &v, int indent, int depth);

// Nothing deeper reads back, and a bound keeps a chain built through the API (or one
// holding itself) from running the writer off the stack.
bool tooDeep(std::string &out, int depth)
{
	// The top object is depth 0 and each container inside adds one, so depths 0 to kMaxJsonDepth -
	// 1 are written. The null put in place of a deeper container keeps the surrounding text valid
	// JSON.
	if (depth < kMaxJsonDepth)
		return false;
	blog(LOG_WARNING, "[standin] Data nested deeper than %d levels written as null", kMaxJsonDepth);
	out += "null";
	return true;
}

// Writes user values alone: defaults and autoselect values are not saved, so whoever loads the
// text must set them again.
void writeObject(std::string &out, const vyn_data_t *data, int indent, int depth)
{
	if (tooDeep(out, depth))
		return;
	out += '{';
	// Entries without a user value are skipped, so the comma depends on what was written so far
	// and not on the position in the list.
	bool first = true;
	for (const auto &e : data->entries) {
		if (!present(e.user))
			continue;
		if (!first)
			out += ',';
		first = false;
		newline(out, indent, depth + 1);
		writeString(out, e.name);
		out += indent > 0 ? ": " : ":";
		writeValue(out, e.user, indent, depth + 1);
	}
	// Without this check an object with nothing to write would be split over two lines instead of
	// being "{}".
	if (!first)
		newline(out, indent, depth);
	out += '}';
}

// Items from the first, each after its separator.
void writeItems(std::string &out, const std::vector<Value> &items, size_t first, size_t end, int indent, int depth)
{
	for (size_t i = first; i < end; i++) {
		// The test is on the index in the whole array, not in the run. A run starting at item 128
		// therefore opens with its comma, and the runs can be joined as they are.
		if (i > 0)
			out += ',';
		newline(out, indent, depth + 1);
		writeValue(out, items[i], indent, depth + 1);
	}
}

// Arrays this long (the sources of a collection) are written in runs on several threads.
constexpr size_t kParallelWriteItems = 256;

void writeArray(std::string &out, const vyn_data_array_t *array, int indent, int depth)
{
	if (tooDeep(out, depth))
		return;
	const std::vector<Value> &items = array->items;
	out += '[';
	if (items.size() < kParallelWriteItems) {
		writeItems(out, items, 0, items.size(), indent, depth);
	} else {
		constexpr size_t minRun = kParallelWriteItems / 2;
		// One string for each run, so the threads never append to the same one. 300 items give 300
		// / 128 + 1 = 3 strings, and one left unused adds nothing to the result.
		std::vector<std::string> runs(items.size() / minRun + 1);
		standin::parallelItems(items.size(), minRun, [&](size_t run, size_t first, size_t end) {
			writeItems(runs[run], items, first, end, indent, depth);
		});
		size_t size = 0;
		for (const std::string &run : runs)
			size += run.size();
		// The opening bracket is already in out; the 2 covers the last line break and the closing
		// bracket, and the final term the spaces between them.
		out.reserve(out.size() + size + 2 + size_t(std::max(indent * depth, 0)));
		for (const std::string &run : runs)
			out += run;
	}
	if (!items.empty())
		newline(out, indent, depth);
	out += ']';
}

// Integers go out without a decimal point and doubles with a point or exponent, which is how the
// two kinds stay apart in the text. The last branch takes array references, so a kind added to
// Value needs a branch of its own before it.
void writeValue(std::string &out, const Value &v, int indent, int depth)
{
	std::visit(
	    [&](const auto &x) {
		    using T = std::decay_t<decltype(x)>;
		    if constexpr (std::is_same_v<T, Absent> || std::is_same_v<T, Null>)
			    out += "null";
		    else if constexpr (std::is_same_v<T, std::string>)
			    writeString(out, x);
		    else if constexpr (std::is_same_v<T, int64_t>)
			    out += std::to_string(x);
		    else if constexpr (std::is_same_v<T, double>)
			    writeDouble(out, x);
		    else if constexpr (std::is_same_v<T, bool>)
			    out += x ? "true" : "false";
		    else if constexpr (std::is_same_v<T, ObjRef>)
			    writeObject(out, x.get(), indent, depth);
		    else
			    writeArray(out, x.get(), indent, depth);
	    },
	    v);
}

std::string withExt(const char *path, const char *ext)
{
	// Both "bak" and ".bak" turn "a.json" into "a.json.bak". ext must not be null.
	std::string result(path);
	if (ext[0] != '.')
		result += '.';
	return result + ext;
}

// Extensions may be given with or without their dot.
const char *bareExt(const char *ext)
{
	return ext && *ext == '.' ? ext + 1 : ext;
}

bool saveSafe(const char *path, const std::string &text, const char *temp_ext, const char *backup_ext)
{
	if (!path || !*path)
		return false;
	if (!standin::writeFileSafe(path, text, bareExt(temp_ext), bareExt(backup_ext))) {
		// Logging may change errno, so it is kept here and put back for the caller, who can still
		// ask why the save failed.
		const int cause = errno;
		blog(LOG_WARNING, "[standin] Failed to write '%s': %s", path,
		     cause ? strerror(cause) : "the write was refused");
		errno = cause;
		return false;
	}
	return true;
}

// Looks the entry up by name on each call, so an item whose entry has since been erased gives
// null. The result points into the entry and must not be kept across changes to the object.
const Value *itemValue(vyn_data_item_t *item, bool autoselect)
{
	if (!item)
		return nullptr;
	for (auto &e : item->parent->entries) {
		if (e.name != item->name)
			continue;
		if (autoselect)
			return present(e.autoselect()) ? &e.autoselect() : nullptr;
		// The user value hides the default, as in the plain getters.
		return present(e.user) ? &e.user : present(e.def()) ? &e.def() : nullptr;
	}
	return nullptr;
}

// True means both numbers were found. An object holding just an option gives false with *option
// set, so a caller has to look at *option even after false; fps is then left as it was.
bool readFps(const Value *v, media_frames_per_second *fps, const char **option)
{
	if (option)
		*option = nullptr;
	auto o = v ? std::get_if<ObjRef>(v) : nullptr;
	if (!o)
		return false;
	vyn_data_t *obj = o->get();
	// The text still belongs to obj: it is valid while that value stays in place.
	if (option && vyn_data_has_user_value(obj, "option"))
		*option = vyn_data_get_string(obj, "option");
	if (!vyn_data_has_user_value(obj, "numerator") || !vyn_data_has_user_value(obj, "denominator"))
		return false;
	if (fps) {
		fps->numerator = static_cast<uint32_t>(vyn_data_get_int(obj, "numerator"));
		fps->denominator = static_cast<uint32_t>(vyn_data_get_int(obj, "denominator"));
	}
	return true;
}

// An option replaces the numbers: fps is ignored when one is given. The caller owns the returned
// reference.
vyn_data_t *fpsObject(media_frames_per_second fps, const char *option)
{
	vyn_data_t *obj = vyn_data_create();
	if (option) {
		vyn_data_set_string(obj, "option", option);
	} else {
		vyn_data_set_int(obj, "numerator", fps.numerator);
		vyn_data_set_int(obj, "denominator", fps.denominator);
	}
	return obj;
}

} // namespace

namespace vyndata {

std::string toJson(const vyn_data_t *data, int indent)
{
	std::string out;
	writeObject(out, data, indent, 0);
	return out;
}

vyn_data_t *fromJson(const char *text)
{
	// The explicit string_view selects the other overload; passing the bare pointer would call
	// this function again without end.
	return text ? fromJson(std::string_view(text)) : nullptr;
}

vyn_data_t *fromJson(std::string_view text)
{
	return readJson(text);
}

} // namespace vyndata

extern "C" {

vyn_data_t *vyn_data_create_from_json(const char *json)
{
	return fromJson(json);
}

vyn_data_t *vyn_data_create_from_json_file(const char *path)
{
	if (!path)
		return nullptr;
	auto text = standin::readFile(path);
	// An unreadable file and text that does not parse both end in null; the caller cannot tell
	// them apart.
	return text ? fromJson(std::string_view(*text)) : nullptr;
}

// The backup is tried whenever the main file gives no object, whether it is missing, unreadable or
// malformed.
vyn_data_t *vyn_data_create_from_json_file_safe(const char *path, const char *backup_ext)
{
	if (vyn_data_t *data = vyn_data_create_from_json_file(path))
		return data;
	if (!path || !backup_ext || !*backup_ext)
		return nullptr;
	std::string backup = withExt(path, backup_ext);
	std::error_code ec;
	// Needed just for the log: when neither file exists, as before a first save, null is returned
	// without a warning.
	bool mainExists = fs::exists(path, ec);
	if (!fs::exists(backup, ec)) {
		if (mainExists)
			blog(LOG_WARNING, "[standin] Failed to read '%s' and there is no backup", path);
		return nullptr;
	}
	blog(LOG_WARNING, "[standin] Failed to read '%s', reading the backup '%s'", path, backup.c_str());
	vyn_data_t *data = vyn_data_create_from_json_file(backup.c_str());
	if (!data)
		blog(LOG_WARNING, "[standin] Failed to read the backup '%s'", backup.c_str());
	return data;
}

// The text is owned by data and replaced by the next call on the same object, so the pointer is
// good until then or until data is freed. The pretty text has its own buffer and does not disturb
// it.
const char *vyn_data_get_json(vyn_data_t *data)
{
	if (!data)
		return nullptr;
	if (!data->texts)
		data->texts = std::make_unique<vyn_data::JsonTexts>();
	data->texts->json = toJson(data, 0);
	data->texts->hasJson = true;
	return data->texts->json.c_str();
}

const char *vyn_data_get_json_pretty(vyn_data_t *data)
{
	if (!data)
		return nullptr;
	if (!data->texts)
		data->texts = std::make_unique<vyn_data::JsonTexts>();
	data->texts->prettyJson = toJson(data, 4);
	return data->texts->prettyJson.c_str();
}

const char *vyn_data_get_last_json(vyn_data_t *data)
{
	// Gives the text as it was at the last vyn_data_get_json, without later edits; before the
	// first such call it is null. The pretty form does not count.
	return data && data->texts && data->texts->hasJson ? data->texts->json.c_str() : nullptr;
}

bool vyn_data_save_json_safe(vyn_data_t *data, const char *path, const char *temp_ext, const char *backup_ext)
{
	return data && saveSafe(path, toJson(data, 0), temp_ext, backup_ext);
}

bool vyn_data_save_json_pretty_safe(vyn_data_t *data, const char *path, const char *temp_ext, const char *backup_ext)
{
	return data && saveSafe(path, toJson(data, 4), temp_ext, backup_ext);
}

vyn_data_item_t *vyn_data_item_byname(vyn_data_t *data, const char *name)
{
	if (!data || !name)
		return nullptr;
	for (const auto &e : data->entries) {
		if (e.name == name) {
			// The item holds a reference so that its parent outlives it; vyn_data_item_release
			// gives it back.
			vyn_data_addref(data);
			return new vyn_data_item{data, name};
		}
	}
	return nullptr;
}

void vyn_data_item_release(vyn_data_item_t **item)
{
	if (!item || !*item)
		return;
	// Must come before the delete, since the parent pointer is read from the item. This may free
	// the parent.
	vyn_data_release((*item)->parent);
	delete *item;
	*item = nullptr;
}

bool vyn_data_item_get_frames_per_second(vyn_data_item_t *item, media_frames_per_second *fps, const char **option)
{
	return readFps(itemValue(item, false), fps, option);
}

bool vyn_data_item_get_autoselect_frames_per_second(vyn_data_item_t *item, media_frames_per_second *fps,
						    const char **option)
{
	return readFps(itemValue(item, true), fps, option);
}

void vyn_data_item_set_frames_per_second(vyn_data_item_t *item, media_frames_per_second fps, const char *option)
{
	if (!item)
		return;
	vyn_data_t *obj = fpsObject(fps, option);
	// The entry takes a reference of its own, so the one from fpsObject is released afterwards.
	vyn_data_set_obj(item->parent, item->name.c_str(), obj);
	vyn_data_release(obj);
}

void vyn_data_item_set_autoselect_frames_per_second(vyn_data_item_t *item, media_frames_per_second fps,
						    const char *option)
{
	if (!item)
		return;
	vyn_data_t *obj = fpsObject(fps, option);
	// The value goes into an existing entry; if the name is gone, the release below frees the
	// object. No cycle check is needed, since the new object holds just numbers or a string.
	for (auto &e : item->parent->entries)
		if (e.name == item->name)
			e.extras().autoselect = ObjRef(obj);
	vyn_data_release(obj);
}

} // extern "C"
