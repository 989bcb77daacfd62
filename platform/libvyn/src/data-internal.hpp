#pragma once

#include "vyn-data.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vyndata {

// Owning reference to an object or array (adds on copy, releases on destruction).
template <typename T, void (*AddRef)(T *), void (*Release)(T *)> class Ref {
public:
	Ref() = default;
	explicit Ref(T *p, bool adopt = false) : ptr(p)
	{
		if (ptr && !adopt)
			AddRef(ptr);
	}
	Ref(const Ref &o) : Ref(o.ptr) {}
	Ref(Ref &&o) noexcept : ptr(o.ptr) { o.ptr = nullptr; }
	Ref &operator=(Ref o) noexcept
	{
		std::swap(ptr, o.ptr);
		return *this;
	}
	~Ref()
	{
		if (ptr)
			Release(ptr);
	}
	T *get() const { return ptr; }
	bool operator==(const Ref &o) const { return ptr == o.ptr; }

private:
	T *ptr = nullptr;
};

using ObjRef = Ref<vyn_data_t, vyn_data_addref, vyn_data_release>;
using ArrRef = Ref<vyn_data_array_t, vyn_data_array_addref, vyn_data_array_release>;

struct Absent {
	bool operator==(const Absent &) const { return true; }
};
struct Null {
	bool operator==(const Null &) const { return true; }
};

// One value; Absent means "no value of this kind".
using Value = std::variant<Absent, Null, std::string, int64_t, double, bool, ObjRef, ArrRef>;

inline bool present(const Value &v)
{
	return !std::holds_alternative<Absent>(v);
}

// Default and autoselect values: set by sources on their settings, never read from a file.
struct Extra {
	Value def;
	Value autoselect;
};

struct Entry {
	Entry(std::string n, Value u) : name(std::move(n)), user(std::move(u)) {}
	Entry(std::string n, Value u, Value d, Value a) : name(std::move(n)), user(std::move(u))
	{
		if (present(d) || present(a))
			extra = std::make_unique<Extra>(Extra{std::move(d), std::move(a)});
	}

	const Value &def() const { return extra ? extra->def : absent(); }
	const Value &autoselect() const { return extra ? extra->autoselect : absent(); }
	// For writing: makes room for the two rarer values.
	Extra &extras()
	{
		if (!extra)
			extra = std::make_unique<Extra>();
		return *extra;
	}

	std::string name;
	Value user;
	// Apart from the user value so that an entry read from a file stays small.
	std::unique_ptr<Extra> extra;

private:
	static const Value &absent()
	{
		static const Value none;
		return none;
	}
};

// A key's hash beside its entry: looking a key up scans these few bytes in a row instead of
// the entries themselves, and reads an entry's name only when the hash matches.
struct KeySlot {
	uint32_t hash;
	Entry *entry;
};

// The length and four of the key's bytes: that tells the keys of one object apart nearly
// always, costs no loop over the key, and a clash costs only one compare of the names.
inline uint32_t keyHash(std::string_view key)
{
	const size_t n = key.size();
	uint32_t h = static_cast<uint32_t>(n) * 0x9E3779B1u;
	if (n == 0)
		return h;
	auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(key[i])); };
	return h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16 | byte(n > 1 ? n - 2 : 0) << 24);
}

// The entries of an object in insertion order, each in its own allocation, so that texts
// handed out stay put while other keys come and go; the slots beside them are what a look-up
// reads.
class EntryList {
public:
	template <typename Slot, typename E> class Iter {
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = Entry;
		using difference_type = std::ptrdiff_t;
		using pointer = E *;
		using reference = E &;
		explicit Iter(Slot *s) : slot(s) {}
		E &operator*() const { return *slot->entry; }
		E *operator->() const { return slot->entry; }
		Iter &operator++()
		{
			++slot;
			return *this;
		}
		bool operator==(const Iter &o) const { return slot == o.slot; }
		bool operator!=(const Iter &o) const { return slot != o.slot; }

	private:
		Slot *slot;
	};
	using iterator = Iter<KeySlot, Entry>;
	using const_iterator = Iter<const KeySlot, const Entry>;

	EntryList() = default;
	EntryList(const EntryList &) = delete;
	EntryList &operator=(const EntryList &) = delete;
	~EntryList()
	{
		for (KeySlot &slot : slots)
			delete slot.entry;
	}

	iterator begin() { return iterator(slots.data()); }
	iterator end() { return iterator(slots.data() + slots.size()); }
	const_iterator begin() const { return const_iterator(slots.data()); }
	const_iterator end() const { return const_iterator(slots.data() + slots.size()); }
	size_t size() const { return slots.size(); }
	bool empty() const { return slots.empty(); }
	void reserve(size_t n) { slots.reserve(n); }

	template <typename... Args> Entry &emplace_back(Args &&...args)
	{
		auto entry = std::make_unique<Entry>(std::forward<Args>(args)...);
		// Most objects hold a handful of keys: room for them in one go.
		if (slots.empty())
			slots.reserve(8);
		slots.push_back(KeySlot{keyHash(entry->name), entry.get()});
		return *entry.release();
	}

	// Takes over entries gathered elsewhere (the parser's), with their slots.
	void adopt(const std::vector<KeySlot> &gathered)
	{
		slots.reserve(slots.size() + gathered.size());
		slots.insert(slots.end(), gathered.begin(), gathered.end());
	}

	Entry *find(std::string_view key) const
	{
		const uint32_t hash = keyHash(key);
		for (const KeySlot &slot : slots)
			if (slot.hash == hash && slot.entry->name == key)
				return slot.entry;
		return nullptr;
	}

	template <typename Pred> size_t eraseIf(Pred pred)
	{
		const size_t before = slots.size();
		std::erase_if(slots, [&](KeySlot &slot) {
			if (!pred(*slot.entry))
				return false;
			delete slot.entry;
			return true;
		});
		return before - slots.size();
	}

private:
	std::vector<KeySlot> slots;
};

} // namespace vyndata

struct vyn_data {
	std::atomic<long> refs{1};
	vyndata::EntryList entries;
	// Texts handed out by the JSON getters; made on the first call, so that the many objects
	// of a loaded collection do not carry them.
	struct JsonTexts {
		std::string json;
		bool hasJson = false;
		std::string prettyJson;
	};
	std::unique_ptr<JsonTexts> texts;
};

struct vyn_data_array {
	std::atomic<long> refs{1};
	std::vector<vyndata::Value> items; // objects, or other JSON values kept for the round trip
};

struct vyn_data_item {
	vyn_data_t *parent;
	std::string name;
};

namespace vyndata {

// Deepest nesting of objects and arrays read from or written to JSON.
constexpr int kMaxJsonDepth = 512;

// Compact (indent 0) or indented JSON of the user values.
std::string toJson(const vyn_data_t *data, int indent);
// Parses an object text; null on a parse error or a non-object top level.
vyn_data_t *fromJson(const char *text);
vyn_data_t *fromJson(std::string_view text);
Value deepCopy(const Value &v);
// A copy with the default and automatic values too, for reading on another thread.
vyn_data_t *snapshot(vyn_data_t *data);
// vyn_data_apply without the named top-level values, which are neither copied nor replaced.
void applyExcept(vyn_data_t *target, vyn_data_t *source, std::initializer_list<std::string_view> skipped);

} // namespace vyndata
