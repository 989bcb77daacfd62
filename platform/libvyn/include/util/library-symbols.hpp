#pragma once

// A shared library opened for the rest of the process, and its functions resolved by name, for
// code that uses a library only where it is installed.

#include <dlfcn.h>

#include <string>

namespace util {

class LibrarySymbols {
public:
	// Opened with its own symbols kept to itself (RTLD_LOCAL); never closed.
	explicit LibrarySymbols(const char *file) : handle(dlopen(file, RTLD_NOW | RTLD_LOCAL))
	{
		if (!handle) {
			const char *why = dlerror();
			why_ = why ? why : std::string(file) + " cannot be opened";
		}
	}

	// Sets function to the library's symbol name; a missing one makes the whole set fail.
	template <typename Function> LibrarySymbols &resolve(const char *name, Function &function)
	{
		function = handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
		if (!function && why_.empty())
			why_ = std::string(name) + " is missing";
		return *this;
	}

	// Whether the library opened and every function asked for so far was found.
	bool ok() const { return handle && why_.empty(); }
	// What failed first: the dynamic linker's words, or the missing function.
	const std::string &why() const { return why_; }

private:
	void *handle;
	std::string why_;
};

} // namespace util
