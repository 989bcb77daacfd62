#pragma once

// Parts of the engine that bring heavy libraries along live in modules beside it, opened the
// first time one of them is needed.

namespace standin {

// Opens file from the engine's own folder and returns what its entry function gives; a module
// that cannot be opened ends the program, since the engine was installed without a part of itself.
// The time it took goes to the log as "[tag] what loaded in N ms".
const void *openEngineModule(const char *file, const char *entry, const char *tag, const char *what);

} // namespace standin
