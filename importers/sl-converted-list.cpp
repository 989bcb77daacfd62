/*
 * Keeps the entry array and its lookup maps in step: Append updates them together, and the lookups
 * never scan the array.
 */
#include "importers/sl-converted-list.hpp"

#include "importers/sl-json-read.hpp"

bool SLConvertedList::SourceNameInUse(const std::string &name) const
{
	return names.count(name) != 0;
}

std::string SLConvertedList::UniqueName(const std::string &name) const
{
	if (!SourceNameInUse(name))
		return name;
	// With "Cam" and "Cam(1)" in use, n stops at 2 and stays there, so asking again before an
	// Append gives "Cam(2)" again.
	unsigned long long &n = firstFreeSuffix.try_emplace(name, 1).first->second;
	std::string candidate;
	for (;; n++) {
		candidate = name + "(" + std::to_string(n) + ")";
		if (!SourceNameInUse(candidate))
			return candidate;
	}
}

const std::string *SLConvertedList::NameOfSlId(const std::string &slId) const
{
	auto it = nameBySlId.find(slId);
	return it != nameBySlId.end() ? &it->second : nullptr;
}

void SLConvertedList::Append(nlohmann::json entry)
{
	std::string name = sl_read::Text(entry, "name");
	// try_emplace leaves an id's first name in place when the id repeats.
	nameBySlId.try_emplace(sl_read::Text(entry, "sl_id"), name);
	names.insert(std::move(name));
	entries.push_back(std::move(entry));
}
