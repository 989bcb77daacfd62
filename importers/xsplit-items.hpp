#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QXmlStreamAttributes>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The collection's sources array while an XSplit file is converted, with what the item
// conversion looks up in it kept beside it: the first element per "src_id" and the names in use.
class XSplitSources {
public:
	void Append(nlohmann::json source);
	// Also known as FindSourceBySrcId.
	const nlohmann::json *FindBySrcId(const std::string &srcId) const;
	// The base name, else the base name, a space and 0, 1, ... whichever is free first.
	std::string UniqueName(const std::string &base);

	nlohmann::json &At(size_t index) { return sources[index]; }
	size_t Size() const { return sources.size(); }
	nlohmann::json Take() { return std::move(sources); }

private:
	nlohmann::json sources = nlohmann::json::array();
	std::unordered_map<std::string, size_t> firstBySrcId;
	std::unordered_set<std::string> names;
	std::unordered_map<std::string, unsigned long long> nextSuffix;
};

// Appends one scene item per item (the attributes of a placement's child elements) to `items`,
// and a source to `sources` for every item whose "srcid" is new.
void ConvertXSplitItems(const std::vector<QXmlStreamAttributes> &itemNodes, nlohmann::json &items,
			XSplitSources &sources);

// "#RRGGBB" and the like; upper- and lower-case digits count alike, any other character gives 0.
int32_t HexColorToInt(const QString &text);
