#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

// Turns the tree of ReadClassicCollection into a collection in our own format: globals first,
// then per scene its items bottom first, then the scene. Never fails; missing members read as
// empty strings, zero or null.
nlohmann::json ConvertClassicCollection(const nlohmann::json &tree);

// The older program kept text colours with red in the third byte; ours keep it in the lowest.
int32_t ClassicColorToInt(int32_t color);
