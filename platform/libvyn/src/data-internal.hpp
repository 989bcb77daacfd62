#pragma once

#include "vyn-data.h"

#include <atomic>
#include <list>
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

} // namespace vyndata

struct vyn_data {
	std::atomic<long> refs{1};
	// Insertion order; a list, so texts handed out stay put while other keys are added.
	std::list<vyndata::Entry> entries;
	std::string json;
	bool hasJson = false;
	std::string prettyJson;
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
Value deepCopy(const Value &v);
// vyn_data_apply without the named top-level values, which are neither copied nor replaced.
void applyExcept(vyn_data_t *target, vyn_data_t *source, std::initializer_list<std::string_view> skipped);

} // namespace vyndata
