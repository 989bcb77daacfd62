#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef struct vyn_data vyn_data_t;
typedef struct vyn_data_array vyn_data_array_t;

// No user names a source with more than this; a longer name is refused at load.
inline constexpr size_t kMaxSourceNameBytes = 4096;

// What loading this collection would drop because a value has the wrong type (a "sources" that is
// not an array, a scene's "items" that are not an array, an item without a text name, ...), one
// description per fault; empty for a file whose shape is sound. Linear in the file's size.
std::vector<std::string> CollectionTypeFaults(vyn_data_t *data);

// The sources without those whose name is longer than kMaxSourceNameBytes, each left out with a
// log line; the same array when there is none. Linear in the number of sources.
vyn_data_array_t *WithoutOverlongNames(vyn_data_array_t *sources);
