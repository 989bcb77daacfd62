#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <unordered_set>

// The output list of a Streamlabs collection conversion as it grows: the converted sources, then
// the scenes. Names and ids are looked up for every source and item, so they are kept in hash
// maps beside the list.
class SLConvertedList {
public:
	// Whether an entry already has exactly this "name".
	bool SourceNameInUse(const std::string &name) const;
	// The name itself when no entry has it, else the name followed by "(n)" with the smallest
	// n = 1, 2, ... that is free.
	std::string UniqueName(const std::string &name) const;
	// The "name" of the first entry whose "sl_id" is `slId`; null when none has it.
	const std::string *NameOfSlId(const std::string &slId) const;

	// `entry` holds its text "name" and "sl_id".
	void Append(nlohmann::json entry);
	nlohmann::json &Entries() { return entries; }

private:
	nlohmann::json entries = nlohmann::json::array();
	std::unordered_set<std::string> names;
	std::unordered_map<std::string, std::string> nameBySlId;
	// Per name, the n below which every "name(n)" was already in use: entries are never removed,
	// so a later search for the same name starts there instead of at 1.
	mutable std::unordered_map<std::string, unsigned long long> firstFreeSuffix;
};
