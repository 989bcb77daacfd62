// JSON text into data objects: a reader that walks the text once and a builder that makes the
// objects from its events.
#include "data-json-reader.hpp"
#include "data-internal.hpp"
#include "standin-internal.hpp"
#include "util/base.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

using namespace vyndata;

namespace {

// Builds data objects straight from the reader's events, without a document tree in between:
// a collection of thousands of sources would otherwise be held, copied and freed twice. An
// event returning false stops the reading.
class Builder {
public:
	// The top-level object, or null when the text was not one.
	vyn_data_t *take()
	{
		auto *obj = std::get_if<ObjRef>(&top);
		if (!obj)
			return nullptr;
		vyn_data_t *data = obj->get();
		vyn_data_addref(data);
		return data;
	}

	bool null() { return put<Null>(); }
	bool boolean(bool val) { return put<bool>(val); }
	bool number_integer(int64_t val) { return put<int64_t>(val); }
	bool number_unsigned(uint64_t val)
	{
		if (val <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
			return put<int64_t>(static_cast<int64_t>(val));
		return put<double>(static_cast<double>(val));
	}
	bool number_float(double val) { return put<double>(val); }
	bool string(std::string_view val) { return put<std::string>(val); }

	bool start_object()
	{
		if (stack.empty() && present(top))
			return false;
		if (refuseDeeper())
			return false;
		const size_t depth = stack.size();
		if (keyScratch.size() <= depth)
			keyScratch.resize(depth + 1);
		stack.push_back(Frame{ObjRef(vyn_data_create(), true), {}, nullptr, {}, depth});
		return true;
	}
	bool key(std::string_view name);
	bool end_object() { return finish(); }
	bool start_array()
	{
		if (stack.empty())
			return false; // the top level must be an object
		if (refuseDeeper())
			return false;
		stack.push_back(Frame{{}, ArrRef(vyn_data_array_create(), true), nullptr, {}, stack.size()});
		return true;
	}
	bool end_array() { return finish(); }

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
		// The entry of the last key, which the next value goes to.
		Entry *target;
		// Keys seen (views of the entries' names), once an object is large enough for a
		// look along its key slots to cost.
		std::unordered_map<std::string_view, Entry *> index;
		size_t depth;
	};

	// The value made in its place: the end of the array, or the entry of the last key.
	template <typename T, typename... Args> bool put(Args &&...args)
	{
		if (stack.empty())
			return false; // a bare value at the top level
		Frame &frame = stack.back();
		if (vyn_data_array_t *array = frame.array.get()) {
			array->items.emplace_back(std::in_place_type<T>, std::forward<Args>(args)...);
			return true;
		}
		if (!frame.target)
			return false;
		frame.target->user.emplace<T>(std::forward<Args>(args)...);
		frame.target = nullptr;
		return true;
	}

	static Entry *find(Frame &frame, const std::vector<KeySlot> &keys, std::string_view name, uint32_t hash)
	{
		if (!frame.index.empty()) {
			auto found = frame.index.find(name);
			return found == frame.index.end() ? nullptr : found->second;
		}
		for (const KeySlot &slot : keys)
			if (slot.hash == hash && slot.entry->name == name)
				return slot.entry;
		return nullptr;
	}

	bool finish()
	{
		ObjRef object = std::move(stack.back().object);
		ArrRef array = std::move(stack.back().array);
		// The entries gathered while reading go to their object, their slots copied once at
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
			return put<ArrRef>(std::move(array));
		return put<ObjRef>(std::move(object));
	}

	// Entries and key slots of the object being read at each depth; kept between objects, so
	// that their room is made once. What an unfinished read leaves is freed with the builder.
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
};

// The entry is made when its key is read, so that the name is copied once from the text. A
// repeated key keeps its first place and takes the last value.
bool Builder::key(std::string_view name)
{
	if (stack.empty() || !stack.back().object.get())
		return false;
	Frame &frame = stack.back();
	std::vector<KeySlot> &keys = keyScratch[frame.depth];
	const uint32_t hash = keyHash(name);
	if (Entry *same = find(frame, keys, name, hash)) {
		frame.target = same;
		return true;
	}
	// Held by the slot until the object takes its slots over when it ends.
	Entry *added = new Entry(std::string(name), Value{});
	keys.push_back(KeySlot{hash, added});
	if (!frame.index.empty() || keys.size() > 32) {
		if (frame.index.empty())
			for (const KeySlot &slot : keys)
				frame.index.emplace(std::string_view(slot.entry->name), slot.entry);
		else
			frame.index.emplace(std::string_view(added->name), added);
	}
	frame.target = added;
	return true;
}

bool isDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Bytes that stand for themselves inside a string.
constexpr bool plainByte(unsigned char c)
{
	return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Past the run of plain bytes starting at p, eight at a time where the bytes allow.
const char *plainRun(const char *p, const char *end)
{
	if constexpr (std::endian::native == std::endian::little) {
		constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
		while (end - p >= 8) {
			uint64_t w;
			std::memcpy(&w, p, sizeof(w));
			const uint64_t quote = w ^ (ones * '"'), backslash = w ^ (ones * '\\');
			// Top bit of each byte that is a control byte, a quote, a backslash or not ASCII;
			// borrows may mark bytes above the first, never below it.
			const uint64_t stop = (((w - ones * 0x20) & ~w) | ((quote - ones) & ~quote) |
					       ((backslash - ones) & ~backslash) | w) &
					      high;
			if (stop)
				return p + std::countr_zero(stop) / 8;
			p += 8;
		}
	}
	while (p != end && plainByte(static_cast<unsigned char>(*p)))
		++p;
	return p;
}

int hexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// Whether a number that from_chars found out of range is too large (rather than too small):
// the decimal exponent of its first significant digit tells.
bool tooLarge(const char *p, const char *end)
{
	if (*p == '-')
		++p;
	bool point = false;
	int64_t intDigits = 0, index = 0, first = -1;
	for (; p != end && *p != 'e' && *p != 'E'; ++p) {
		if (*p == '.') {
			point = true;
			continue;
		}
		if (!point)
			++intDigits;
		if (first < 0 && *p != '0')
			first = index;
		++index;
	}
	int64_t exponent = 0;
	if (p != end) {
		++p;
		const bool negative = *p == '-';
		if (*p == '-' || *p == '+')
			++p;
		for (; p != end; ++p)
			exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
		if (negative)
			exponent = -exponent;
	}
	return first >= 0 && intDigits - 1 - first + exponent > 0;
}

// One pass over the text, no recursion: the open containers are a stack on the heap.
class Reader {
public:
	Reader(std::string_view text, Builder &builder) : p(text.data()), end(text.data() + text.size()), out(builder)
	{
	}

	bool run();

private:
	void skipSpace()
	{
		constexpr uint64_t blanks = 0x2020202020202020ull;
		while (p != end) {
			const char c = *p;
			if (c == ' ') {
				++p;
				// Indentation comes in runs: eight blanks at a time.
				uint64_t w;
				while (end - p >= 8 && (std::memcpy(&w, p, sizeof(w)), w == blanks))
					p += 8;
			} else if (c == '\n' || c == '\r' || c == '\t') {
				++p;
			} else {
				return;
			}
		}
	}
	bool literal(std::string_view word)
	{
		if (size_t(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
			return false;
		p += word.size();
		return true;
	}
	bool member();
	bool readString(std::string_view &text);
	bool escape();
	bool unicodeEscape();
	int hex4();
	bool multiByte();
	bool number();

	const char *p;
	const char *end;
	Builder &out;
	// Strings holding escapes, decoded; views of the text stand for all others.
	std::string decoded;
};

bool Reader::run()
{
	// A byte order mark may open the text, whole or not at all.
	if (p != end && static_cast<unsigned char>(*p) == 0xEF) {
		if (end - p < 3 || static_cast<unsigned char>(p[1]) != 0xBB || static_cast<unsigned char>(p[2]) != 0xBF)
			return false;
		p += 3;
	}
	// For each open container, whether it is an object.
	std::vector<char> objects;
	for (;;) {
		skipSpace();
		if (p == end)
			return false;
		switch (*p) {
		case '{':
			++p;
			if (!out.start_object())
				return false;
			skipSpace();
			if (p != end && *p == '}') {
				++p;
				if (!out.end_object())
					return false;
				break;
			}
			objects.push_back(1);
			if (!member())
				return false;
			continue;
		case '[':
			++p;
			if (!out.start_array())
				return false;
			skipSpace();
			if (p != end && *p == ']') {
				++p;
				if (!out.end_array())
					return false;
				break;
			}
			objects.push_back(0);
			continue;
		case '"': {
			std::string_view text;
			if (!readString(text) || !out.string(text))
				return false;
			break;
		}
		case 't':
			if (!literal("true") || !out.boolean(true))
				return false;
			break;
		case 'f':
			if (!literal("false") || !out.boolean(false))
				return false;
			break;
		case 'n':
			if (!literal("null") || !out.null())
				return false;
			break;
		default:
			if (*p != '-' && !isDigit(*p))
				return false;
			if (!number())
				return false;
			break;
		}
		// After a value: the next one, the ends of containers, or the end of the text.
		for (;;) {
			skipSpace();
			// A NUL byte ends the text as its end would: that is how the text reads as
			// a C string, and what files read before this reader were held to.
			if (objects.empty())
				return p == end || *p == '\0';
			if (p == end)
				return false;
			const bool inObject = objects.back() != 0;
			const char c = *p++;
			if (c == ',') {
				if (inObject && !member())
					return false;
				break;
			}
			if (c != (inObject ? '}' : ']'))
				return false;
			objects.pop_back();
			if (!(inObject ? out.end_object() : out.end_array()))
				return false;
		}
	}
}

// A key and its colon.
bool Reader::member()
{
	skipSpace();
	if (p == end || *p != '"')
		return false;
	std::string_view name;
	if (!readString(name) || !out.key(name))
		return false;
	skipSpace();
	if (p == end || *p != ':')
		return false;
	++p;
	return true;
}

bool Reader::readString(std::string_view &text)
{
	const char *start = ++p;
	bool escaped = false;
	for (;;) {
		p = plainRun(p, end);
		if (p == end)
			return false;
		const auto c = static_cast<unsigned char>(*p);
		if (c == '"') {
			if (escaped) {
				decoded.append(start, p);
				text = decoded;
			} else {
				text = std::string_view(start, size_t(p - start));
			}
			++p;
			return true;
		}
		if (c == '\\') {
			if (!escaped)
				decoded.clear();
			escaped = true;
			decoded.append(start, p);
			if (!escape())
				return false;
			start = p;
		} else if (c < 0x20 || !multiByte()) {
			return false;
		}
	}
}

bool Reader::escape()
{
	if (end - p < 2)
		return false;
	const char c = p[1];
	p += 2;
	switch (c) {
	case '"':
	case '\\':
	case '/':
		decoded += c;
		return true;
	case 'b':
		decoded += '\b';
		return true;
	case 'f':
		decoded += '\f';
		return true;
	case 'n':
		decoded += '\n';
		return true;
	case 'r':
		decoded += '\r';
		return true;
	case 't':
		decoded += '\t';
		return true;
	case 'u':
		return unicodeEscape();
	default:
		return false;
	}
}

int Reader::hex4()
{
	if (end - p < 4)
		return -1;
	int value = 0;
	for (int i = 0; i < 4; i++) {
		const int digit = hexDigit(p[i]);
		if (digit < 0)
			return -1;
		value = value << 4 | digit;
	}
	p += 4;
	return value;
}

// A surrogate pair makes one code point; a lone or misordered half is refused.
bool Reader::unicodeEscape()
{
	int code = hex4();
	if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF))
		return false;
	if (code >= 0xD800 && code <= 0xDBFF) {
		if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
			return false;
		p += 2;
		const int low = hex4();
		if (low < 0xDC00 || low > 0xDFFF)
			return false;
		code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
	}
	char bytes[4];
	const size_t n = standin::encodeUtf8(static_cast<char32_t>(code), bytes);
	decoded.append(bytes, n);
	return true;
}

// One well-formed UTF-8 sequence of two to four bytes.
bool Reader::multiByte()
{
	auto *at = reinterpret_cast<const unsigned char *>(p);
	char32_t code;
	if (!standin::decodeUtf8(at, reinterpret_cast<const unsigned char *>(end), code))
		return false;
	p = reinterpret_cast<const char *>(at);
	return true;
}

// Whole numbers are integers while they fit 64 bits, signed or not, else doubles; a double too
// large for its type is refused, one too small is zero.
bool Reader::number()
{
	const char *start = p;
	const bool negative = *p == '-';
	if (negative)
		++p;
	if (p == end)
		return false;
	uint64_t magnitude = 0;
	bool overflow = false;
	if (*p == '0') {
		++p;
	} else if (isDigit(*p)) {
		constexpr uint64_t limit = std::numeric_limits<uint64_t>::max() / 10;
		do {
			const auto digit = static_cast<unsigned>(*p - '0');
			if (magnitude > limit || (magnitude == limit && digit > 5))
				overflow = true;
			magnitude = magnitude * 10 + digit;
			++p;
		} while (p != end && isDigit(*p));
	} else {
		return false;
	}
	bool whole = true;
	if (p != end && *p == '.') {
		++p;
		if (p == end || !isDigit(*p))
			return false;
		while (p != end && isDigit(*p))
			++p;
		whole = false;
	}
	if (p != end && (*p == 'e' || *p == 'E')) {
		++p;
		if (p != end && (*p == '+' || *p == '-'))
			++p;
		if (p == end || !isDigit(*p))
			return false;
		while (p != end && isDigit(*p))
			++p;
		whole = false;
	}
	if (whole && !overflow) {
		constexpr auto maxSigned = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
		if (!negative)
			return magnitude <= maxSigned ? out.number_integer(static_cast<int64_t>(magnitude))
						      : out.number_unsigned(magnitude);
		if (magnitude <= maxSigned + 1)
			return out.number_integer(static_cast<int64_t>(0 - magnitude));
	}
	double value = 0;
	const auto [stop, ec] = std::from_chars(start, p, value);
	if (ec == std::errc::result_out_of_range) {
		if (tooLarge(start, p))
			return false;
		value = negative ? -0.0 : 0.0;
	} else if (ec != std::errc() || stop != p || !std::isfinite(value)) {
		return false;
	}
	return out.number_float(value);
}

// nlohmann's SAX events passed on to the builder.
struct ReferenceEvents {
	using json = nlohmann::json;
	Builder &builder;

	bool null() { return builder.null(); }
	bool boolean(bool val) { return builder.boolean(val); }
	bool number_integer(json::number_integer_t val) { return builder.number_integer(val); }
	bool number_unsigned(json::number_unsigned_t val) { return builder.number_unsigned(val); }
	bool number_float(json::number_float_t val, const json::string_t &) { return builder.number_float(val); }
	bool string(json::string_t &val) { return builder.string(val); }
	bool binary(json::binary_t &) { return builder.null(); }
	bool start_object(std::size_t) { return builder.start_object(); }
	bool key(json::string_t &val) { return builder.key(val); }
	bool end_object() { return builder.end_object(); }
	bool start_array(std::size_t) { return builder.start_array(); }
	bool end_array() { return builder.end_array(); }
	bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }
};

vyn_data_t *result(Builder &builder, bool parsed)
{
	if (builder.tooDeep) {
		blog(LOG_WARNING, "[standin] JSON nested deeper than %d levels refused", kMaxJsonDepth);
		return nullptr;
	}
	return parsed ? builder.take() : nullptr;
}

bool sameValue(const Value &a, const Value &b)
{
	if (a.index() != b.index())
		return false;
	if (auto *d = std::get_if<double>(&a))
		return std::bit_cast<uint64_t>(*d) == std::bit_cast<uint64_t>(std::get<double>(b));
	if (auto *o = std::get_if<ObjRef>(&a))
		return sameJsonValues(o->get(), std::get<ObjRef>(b).get());
	if (auto *arr = std::get_if<ArrRef>(&a)) {
		const auto &items = arr->get()->items, &others = std::get<ArrRef>(b).get()->items;
		if (items.size() != others.size())
			return false;
		for (size_t i = 0; i < items.size(); i++)
			if (!sameValue(items[i], others[i]))
				return false;
		return true;
	}
	return a == b;
}

} // namespace

namespace vyndata {

vyn_data_t *readJson(std::string_view text)
{
	Builder builder;
	Reader reader(text, builder);
	const bool parsed = reader.run();
	return result(builder, parsed);
}

vyn_data_t *readJsonReference(std::string_view text)
{
	Builder builder;
	ReferenceEvents events{builder};
	const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &events);
	return result(builder, parsed);
}

bool sameJsonValues(const vyn_data_t *a, const vyn_data_t *b)
{
	if (a->entries.size() != b->entries.size())
		return false;
	auto other = b->entries.begin();
	for (const Entry &entry : a->entries) {
		if (entry.name != other->name || !sameValue(entry.user, other->user))
			return false;
		++other;
	}
	return true;
}

} // namespace vyndata
