// Call data: entries packed one after another as
// [name length][name + 0][type][value length][value bytes].
#include "callback/calldata.h"
#include "util/base.h"
#include "util/bmem.h"

#include <cstring>

namespace {

// One byte wide, as set stores it in a single byte of the entry.
enum Type : uint8_t { TypeInt, TypeFloat, TypeBool, TypeString, TypeData };

// Offsets into the stack, not pointers, so that they still hold after reserve has moved the
// buffer. With an 8-byte size_t, an int named "id" stored first has its name length 3 at 0, the
// type at 11, the value length at 12, the value at 20 and its end at 28.
struct Found {
	size_t start = 0;    // offset of the entry
	size_t valueAt = 0;  // offset of the value bytes
	size_t valueLen = 0; // length of the value bytes
	size_t end = 0;      // offset after the entry
	Type type = TypeInt;
};

size_t readSize(const uint8_t *p)
{
	// Entries are packed without padding, so a length can sit at an unaligned address and must be
	// copied out.
	size_t v;
	std::memcpy(&v, p, sizeof(v));
	return v;
}

bool find(const calldata_t *cd, const char *name, Found &out)
{
	if (!cd || !name || !cd->stack)
		return false;
	const size_t nameLen = std::strlen(name) + 1;
	size_t pos = 0;
	// There is no index: each lookup steps from entry to entry by the stored lengths. On a miss
	// out is left as it was.
	while (pos < cd->size) {
		size_t len = readSize(cd->stack + pos);
		const uint8_t *entryName = cd->stack + pos + sizeof(size_t);
		size_t typeAt = pos + sizeof(size_t) + len;
		size_t valueLen = readSize(cd->stack + typeAt + 1);
		size_t valueAt = typeAt + 1 + sizeof(size_t);
		// Both lengths include the terminator, so a name that is only the beginning of another
		// does not match.
		if (len == nameLen && std::memcmp(entryName, name, len) == 0) {
			out = {pos, valueAt, valueLen, valueAt + valueLen, static_cast<Type>(cd->stack[typeAt])};
			return true;
		}
		pos = valueAt + valueLen;
	}
	return false;
}

bool reserve(calldata_t *cd, size_t needed, const char *name)
{
	// needed is the total size of the buffer, not the extra room.
	if (needed <= cd->capacity)
		return true;
	if (cd->fixed) {
		blog(LOG_WARNING, "[standin] calldata: no room for '%s' in the fixed buffer, value dropped", name);
		return false;
	}
	// Doubling from 128 keeps repeated sets cheap: a need of 300 gives 128, 256, then 512.
	size_t capacity = cd->capacity ? cd->capacity : 128;
	while (capacity < needed)
		capacity *= 2;
	cd->stack = static_cast<uint8_t *>(brealloc(cd->stack, capacity));
	cd->capacity = capacity;
	return true;
}

void set(calldata_t *cd, const char *name, Type type, const void *value, size_t len)
{
	if (!cd || !name || !*name)
		return;
	const size_t nameLen = std::strlen(name) + 1;
	const size_t entryLen = sizeof(size_t) + nameLen + 1 + sizeof(size_t) + len;
	Found f;
	const bool exists = find(cd, name, f);
	// A value of the same length is overwritten where it is. The type byte is written too, since
	// an int can replace a float of the same 8 bytes; it lies just before the value length.
	if (exists && f.valueLen == len) {
		cd->stack[f.valueAt - sizeof(size_t) - 1] = type;
		if (len)
			std::memcpy(cd->stack + f.valueAt, value, len);
		return;
	}
	// Room is checked first so that a value that does not fit leaves the old one in place.
	const size_t oldLen = exists ? f.end - f.start : 0;
	if (!reserve(cd, cd->size - oldLen + entryLen, name))
		return;
	if (exists) {
		// Closes the gap of the old entry, and the new one is appended at the end. Entries behind
		// it move, so string pointers handed out earlier no longer hold.
		std::memmove(cd->stack + f.start, cd->stack + f.end, cd->size - f.end);
		cd->size -= oldLen;
	}

	uint8_t *p = cd->stack + cd->size;
	std::memcpy(p, &nameLen, sizeof(size_t));
	p += sizeof(size_t);
	std::memcpy(p, name, nameLen);
	p += nameLen;
	*p++ = type;
	std::memcpy(p, &len, sizeof(size_t));
	p += sizeof(size_t);
	// A null text arrives as a null pointer with length 0, which memcpy must not be given.
	if (len)
		std::memcpy(p, value, len);
	cd->size += entryLen;
}

template <typename T> T readValue(const calldata_t *cd, const Found &f)
{
	// A stored length other than that of T reads as zero.
	T v{};
	if (f.valueLen == sizeof(T))
		std::memcpy(&v, cd->stack + f.valueAt, sizeof(T));
	return v;
}

} // namespace

extern "C" {

void calldata_init(calldata_t *cd)
{
	if (cd)
		*cd = calldata_t{nullptr, 0, 0, false};
}

void calldata_init_fixed(calldata_t *cd, uint8_t *buffer, size_t size)
{
	// A null buffer gets capacity 0, so every set is dropped with the warning.
	if (cd)
		*cd = calldata_t{buffer, 0, buffer ? size : 0, true};
}

void calldata_free(calldata_t *cd)
{
	if (!cd)
		return;
	// A fixed buffer belongs to the caller. The flag stays set, so a fixed calldata takes no
	// values after this, while a growing one can be filled again.
	if (!cd->fixed)
		bfree(cd->stack);
	cd->stack = nullptr;
	cd->size = 0;
	cd->capacity = 0;
}

void calldata_set_int(calldata_t *cd, const char *name, int64_t value)
{
	set(cd, name, TypeInt, &value, sizeof(value));
}

void calldata_set_float(calldata_t *cd, const char *name, double value)
{
	set(cd, name, TypeFloat, &value, sizeof(value));
}

void calldata_set_bool(calldata_t *cd, const char *name, bool value)
{
	set(cd, name, TypeBool, &value, sizeof(value));
}

void calldata_set_string(calldata_t *cd, const char *name, const char *text)
{
	// A null text is kept as present-but-null.
	set(cd, name, TypeString, text, text ? std::strlen(text) + 1 : 0);
}

void calldata_set_data(calldata_t *cd, const char *name, void *ptr)
{
	set(cd, name, TypeData, &ptr, sizeof(ptr));
}

bool calldata_has(const calldata_t *cd, const char *name)
{
	Found f;
	// A string set to null counts as present here, though calldata_get_string returns null for it.
	return find(cd, name, f);
}

int64_t calldata_get_int(const calldata_t *cd, const char *name)
{
	Found f;
	if (!find(cd, name, f))
		return 0;
	switch (f.type) {
	case TypeInt:
		return readValue<int64_t>(cd, f);
	case TypeFloat:
		// The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
		return static_cast<int64_t>(readValue<double>(cd, f));
	case TypeBool:
		return readValue<bool>(cd, f) ? 1 : 0;
	default:
		return 0;
	}
}

int64_t calldata_int(const calldata_t *cd, const char *name)
{
	return calldata_get_int(cd, name);
}

double calldata_get_float(const calldata_t *cd, const char *name)
{
	Found f;
	if (!find(cd, name, f))
		return 0.0;
	if (f.type == TypeFloat)
		return readValue<double>(cd, f);
	// Ints convert, but a bool reads as 0.0 here, unlike in calldata_get_int.
	if (f.type == TypeInt)
		return static_cast<double>(readValue<int64_t>(cd, f));
	return 0.0;
}

bool calldata_get_bool(const calldata_t *cd, const char *name)
{
	Found f;
	if (!find(cd, name, f))
		return false;
	if (f.type == TypeBool)
		return readValue<bool>(cd, f);
	// A float is not converted and reads as false.
	if (f.type == TypeInt)
		return readValue<int64_t>(cd, f) != 0;
	return false;
}

const char *calldata_get_string(const calldata_t *cd, const char *name)
{
	Found f;
	if (!find(cd, name, f) || f.type != TypeString || f.valueLen == 0)
		return nullptr;
	// Points into the stack itself, so it holds only until the calldata is next changed or freed.
	return reinterpret_cast<const char *>(cd->stack + f.valueAt);
}

void *calldata_get_data(const calldata_t *cd, const char *name)
{
	Found f;
	if (!find(cd, name, f) || f.type != TypeData)
		return nullptr;
	return readValue<void *>(cd, f);
}

} // extern "C"
