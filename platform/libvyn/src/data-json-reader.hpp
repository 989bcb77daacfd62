#pragma once

#include "vyn-data.h"

#include <string_view>

namespace vyndata {

// Data objects from JSON text in one pass over it; null on a parse error, a non-object top
// level or nesting deeper than kMaxJsonDepth (which is logged).
vyn_data_t *readJson(std::string_view text);

// The same through nlohmann's SAX parser and the same builder: what readJson must agree with.
// For tests and the fuzzer only.
vyn_data_t *readJsonReference(std::string_view text);
// Whether two objects hold the same values in the same order, down to the kind of each value
// and the bits of each double (a text would hide some): how readJson is checked against the
// reference.
bool sameJsonValues(const vyn_data_t *a, const vyn_data_t *b);

} // namespace vyndata
