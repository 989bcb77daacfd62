#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Reads the older program's collection text (nested "key : value" blocks) into a tree:
// {"name", "scenes": [blocks], "globals": [blocks], "sources": the last of the two}. Each block
// holds its members and its "name"; a string key repeated turns into an array of {"value"}.
// Malformed text never fails: whatever was read is returned.
nlohmann::json ReadClassicCollection(std::string_view text, const std::string &name);

// The name before " : " of a block's opening line or of a member line, after leading spaces.
std::string ClassicLineName(std::string_view line);
