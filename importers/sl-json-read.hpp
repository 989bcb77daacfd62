#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// Lenient reads for the importers' conversions: a collection file is outside input, so a key that
// is absent or of another type reads as the empty text, 0, false, an empty array or null, and
// nothing here throws.
namespace sl_read {

inline const nlohmann::json &NullValue()
{
	static const nlohmann::json null;
	return null;
}

inline const nlohmann::json &Member(const nlohmann::json &value, const char *key)
{
	if (!value.is_object())
		return NullValue();
	auto it = value.find(key);
	return it != value.end() ? *it : NullValue();
}

inline std::string Text(const nlohmann::json &value)
{
	return value.is_string() ? value.get<std::string>() : std::string();
}

inline std::string Text(const nlohmann::json &value, const char *key)
{
	return Text(Member(value, key));
}

inline const nlohmann::json &EmptyArray()
{
	static const nlohmann::json empty = nlohmann::json::array();
	return empty;
}

// value[outer][inner] as an array.
inline const nlohmann::json &Items(const nlohmann::json &value, const char *outer, const char *inner)
{
	const nlohmann::json &items = Member(Member(value, outer), inner);
	return items.is_array() ? items : EmptyArray();
}

inline nlohmann::json Object(const nlohmann::json &value)
{
	return value.is_object() ? value : nlohmann::json::object();
}

inline double Number(const nlohmann::json &value)
{
	return value.is_number() ? value.get<double>() : 0.0;
}

// Truncated toward zero and clamped, so no file can make a conversion overflow.
inline int ClampedInt(double value)
{
	if (std::isnan(value))
		return 0;
	if (value >= double(std::numeric_limits<int32_t>::max()))
		return std::numeric_limits<int32_t>::max();
	if (value <= double(std::numeric_limits<int32_t>::min()))
		return std::numeric_limits<int32_t>::min();
	return int(value);
}

inline int Integer(const nlohmann::json &value)
{
	constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
	constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
	if (value.is_number_unsigned()) {
		const uint64_t number = value.get<uint64_t>();
		return number > uint64_t(kMax) ? int(kMax) : int(number);
	}
	if (value.is_number_integer()) {
		const int64_t number = value.get<int64_t>();
		return number > kMax ? int(kMax) : number < kMin ? int(kMin) : int(number);
	}
	return ClampedInt(Number(value));
}

inline bool Boolean(const nlohmann::json &value)
{
	return value.is_boolean() && value.get<bool>();
}

} // namespace sl_read
