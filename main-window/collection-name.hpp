#pragma once

#include <string>

// The "name" a scene collection file gives itself, read without building the collection: an
// empty text when it has none or neither the file nor its ".bak" backup reads as a JSON object.
std::string ReadCollectionName(const char *path);
