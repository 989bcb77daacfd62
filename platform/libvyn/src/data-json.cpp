// JSON text and files of data objects, and the frame-rate items stored in them.
#include "data-internal.hpp"
#include "standin-internal.hpp"
#include "standin/data-control.h"
#include "util/base.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace vyndata;
namespace fs = std::filesystem;

namespace {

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
	if (!std::isfinite(d)) {
		out += "null";
		return;
	}
	char buf[64];
	auto res = std::to_chars(buf, buf + sizeof(buf), d);
	std::string text(buf, res.ptr);
	// Keeps the value a double when read back.
	if (text.find_first_of(".e") == std::string::npos)
		text += ".0";
	out += text;
}

void newline(std::string &out, int indent, int depth)
{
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
	if (depth < kMaxJsonDepth)
		return false;
	blog(LOG_WARNING, "[standin] Data nested deeper than %d levels written as null", kMaxJsonDepth);
	out += "null";
	return true;
}

void writeObject(std::string &out, const vyn_data_t *data, int indent, int depth)
{
	if (tooDeep(out, depth))
		return;
	out += '{';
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
	if (!first)
		newline(out, indent, depth);
	out += '}';
}

void writeArray(std::string &out, const vyn_data_array_t *array, int indent, int depth)
{
	if (tooDeep(out, depth))
		return;
	out += '[';
	bool first = true;
	for (const auto &item : array->items) {
		if (!first)
			out += ',';
		first = false;
		newline(out, indent, depth + 1);
		writeValue(out, item, indent, depth + 1);
	}
	if (!first)
		newline(out, indent, depth);
	out += ']';
}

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

// Builds data objects straight from the parser's events, without a document tree in between:
// a collection of thousands of sources would otherwise be held, copied and freed twice.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
	// The top-level object, or null when the text was not one.
	vyn_data_t *take()
	{
		auto *obj = std::get_if<ObjRef>(&top);
		if (!obj || failed)
			return nullptr;
		vyn_data_t *data = obj->get();
		vyn_data_addref(data);
		return data;
	}

	bool null() override { return add(Null{}); }
	bool boolean(bool val) override { return add(val); }
	bool number_integer(number_integer_t val) override { return add(int64_t(val)); }
	bool number_unsigned(number_unsigned_t val) override
	{
		if (val <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
			return add(static_cast<int64_t>(val));
		return add(static_cast<double>(val));
	}
	bool number_float(number_float_t val, const string_t &) override { return add(double(val)); }
	bool string(string_t &val) override { return add(std::move(val)); }
	bool binary(binary_t &) override { return add(Null{}); }

	bool start_object(std::size_t) override
	{
		if (stack.empty() && present(top))
			return false;
		if (refuseDeeper())
			return false;
		const size_t depth = stack.size();
		if (keyScratch.size() <= depth)
			keyScratch.resize(depth + 1);
		stack.push_back(Frame{ObjRef(vyn_data_create(), true), {}, {}, {}, depth});
		return true;
	}
	bool key(string_t &val) override
	{
		stack.back().key = std::move(val);
		return true;
	}
	bool end_object() override { return finish(); }
	bool start_array(std::size_t) override
	{
		if (stack.empty())
			return false; // the top level must be an object
		if (refuseDeeper())
			return false;
		stack.push_back(Frame{{}, ArrRef(vyn_data_array_create(), true), {}, {}, stack.size()});
		return true;
	}
	bool end_array() override { return finish(); }
	bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
	{
		failed = true;
		return false;
	}

	// Freeing, copying and writing data objects go once per level: what no real file holds
	// is refused while reading.
	bool tooDeep = false;

private:
	bool refuseDeeper()
	{
		if (stack.size() < size_t(kMaxJsonDepth))
			return false;
		tooDeep = true;
		return true;
	}

	struct Frame {
		ObjRef object;
		ArrRef array;
		std::string key;
		// Keys seen (views of the entries' names), once an object is large enough for a
		// look along its key slots to cost.
		std::unordered_map<std::string_view, Entry *> index;
		size_t depth;
	};

	bool add(Value v)
	{
		if (stack.empty())
			return false; // a bare value at the top level
		Frame &frame = stack.back();
		if (vyn_data_array_t *array = frame.array.get()) {
			array->items.push_back(std::move(v));
			return true;
		}
		// A repeated key keeps its first place and takes the last value.
		std::vector<KeySlot> &keys = keyScratch[frame.depth];
		const uint32_t hash = keyHash(frame.key);
		if (Entry *same = find(frame, keys, hash)) {
			same->user = std::move(v);
			return true;
		}
		// Held by the slot until the object takes its slots over when it ends.
		Entry *added = new Entry(std::move(frame.key), std::move(v));
		keys.push_back(KeySlot{hash, added});
		if (!frame.index.empty() || keys.size() > 32) {
			if (frame.index.empty())
				for (const KeySlot &slot : keys)
					frame.index.emplace(std::string_view(slot.entry->name), slot.entry);
			else
				frame.index.emplace(std::string_view(added->name), added);
		}
		return true;
	}

	static Entry *find(Frame &frame, const std::vector<KeySlot> &keys, uint32_t hash)
	{
		if (!frame.index.empty()) {
			auto found = frame.index.find(std::string_view(frame.key));
			return found == frame.index.end() ? nullptr : found->second;
		}
		for (const KeySlot &slot : keys)
			if (slot.hash == hash && slot.entry->name == frame.key)
				return slot.entry;
		return nullptr;
	}

	bool finish()
	{
		ObjRef object = std::move(stack.back().object);
		ArrRef array = std::move(stack.back().array);
		// The entries gathered while parsing go to their object, their slots copied once at
		// their final size.
		if (object.get()) {
			std::vector<KeySlot> &keys = keyScratch[stack.back().depth];
			object.get()->entries.adopt(keys);
			keys.clear();
		}
		stack.pop_back();
		if (stack.empty()) {
			if (object.get())
				top.emplace<ObjRef>(std::move(object));
			return true;
		}
		if (array.get())
			return add(Value(std::in_place_type<ArrRef>, std::move(array)));
		return add(Value(std::in_place_type<ObjRef>, std::move(object)));
	}

	// Entries and key slots of the object being read at each depth; kept between objects, so
	// that their room is made once. What an unfinished parse leaves is freed with the builder.
	struct Scratch : std::vector<KeySlot> {
		Scratch() = default;
		Scratch(Scratch &&) noexcept = default;
		Scratch &operator=(Scratch &&) noexcept = default;
		~Scratch()
		{
			for (KeySlot &slot : *this)
				delete slot.entry;
		}
	};
	std::vector<Scratch> keyScratch;
	std::vector<Frame> stack;
	Value top;
	bool failed = false;
};

// The file in one read into a buffer of its size; a collection is tens of megabytes, and a
// buffer grown while reading would be copied over and over.
std::optional<std::string> readWhole(const char *path)
{
	const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::nullopt;
	struct stat info {};
	if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		::close(fd);
		return standin::readFile(path);
	}
	// One byte more than the size, so that a file that grew meanwhile shows and is read on.
	std::string text(size_t(info.st_size) + 1, '\0');
	size_t done = 0;
	for (;;) {
		if (done == text.size())
			text.resize(text.size() * 2);
		const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			::close(fd);
			return std::nullopt;
		}
		if (n == 0)
			break;
		done += size_t(n);
	}
	::close(fd);
	text.resize(done);
	return text;
}

std::string withExt(const char *path, const char *ext)
{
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
		blog(LOG_WARNING, "[standin] Failed to write '%s'", path);
		return false;
	}
	return true;
}

const Value *itemValue(vyn_data_item_t *item, bool autoselect)
{
	if (!item)
		return nullptr;
	for (auto &e : item->parent->entries) {
		if (e.name != item->name)
			continue;
		if (autoselect)
			return present(e.autoselect()) ? &e.autoselect() : nullptr;
		return present(e.user) ? &e.user : present(e.def()) ? &e.def() : nullptr;
	}
	return nullptr;
}

bool readFps(const Value *v, media_frames_per_second *fps, const char **option)
{
	if (option)
		*option = nullptr;
	auto o = v ? std::get_if<ObjRef>(v) : nullptr;
	if (!o)
		return false;
	vyn_data_t *obj = o->get();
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
	return text ? fromJson(std::string_view(text)) : nullptr;
}

vyn_data_t *fromJson(std::string_view text)
{
	Builder builder;
	const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
	if (builder.tooDeep) {
		blog(LOG_WARNING, "[standin] JSON nested deeper than %d levels refused", kMaxJsonDepth);
		return nullptr;
	}
	return parsed ? builder.take() : nullptr;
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
	auto text = readWhole(path);
	return text ? fromJson(std::string_view(*text)) : nullptr;
}

vyn_data_t *vyn_data_create_from_json_file_safe(const char *path, const char *backup_ext)
{
	if (vyn_data_t *data = vyn_data_create_from_json_file(path))
		return data;
	if (!path || !backup_ext || !*backup_ext)
		return nullptr;
	std::string backup = withExt(path, backup_ext);
	std::error_code ec;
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
	vyn_data_set_obj(item->parent, item->name.c_str(), obj);
	vyn_data_release(obj);
}

void vyn_data_item_set_autoselect_frames_per_second(vyn_data_item_t *item, media_frames_per_second fps,
						    const char *option)
{
	if (!item)
		return;
	vyn_data_t *obj = fpsObject(fps, option);
	for (auto &e : item->parent->entries)
		if (e.name == item->name)
			e.extras().autoselect = ObjRef(obj);
	vyn_data_release(obj);
}

} // extern "C"
