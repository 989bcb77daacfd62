#pragma once

#include <string>
#include <vector>

typedef struct vyn_data vyn_data_t;

// What loading this collection would drop because a value has the wrong type (a "sources" that is
// not an array, a scene's "items" that are not an array, an item without a text name, ...), one
// description per fault; empty for a file whose shape is sound. Linear in the file's size.
std::vector<std::string> CollectionTypeFaults(vyn_data_t *data);
