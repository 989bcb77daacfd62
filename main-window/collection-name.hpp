#pragma once

#include <string>

// The "name" a scene collection file gives itself, read without building the collection: an
// empty text when it has none or neither the file nor its ".bak" backup reads as a JSON object. Names are cached by
// path, size and modification time, so only files that changed are read again.
std::string ReadCollectionName(const char *path);

// Records the name of a collection file just read or written whole, so that listing the
// collections does not parse it again while its size and modification time stay the same.
void RememberCollectionName(const char *path, const std::string &name);
