#pragma once

// What a source or a filter makes of a file (a table, a mask, decoded frames), read and made on
// the readers and kept; the thread that draws only ever looks at what is there.

#include "file-readers.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace standin {

class KeptFile {
public:
	using Value = std::shared_ptr<const void>;
	// Makes the value of an opened file on a reader; null with error set when it cannot.
	using Parse = std::function<Value(ReadFile &file, std::string &error)>;
	// Told once per file version and cause why a file gives no value; errorNumber as ReadFile's.
	using Warn = void (*)(const std::string &path, const std::string &why, int errorNumber);

	KeptFile(uint64_t maxBytes, Parse parse, Warn warn);
	~KeptFile();
	KeptFile(const KeptFile &) = delete;
	KeptFile &operator=(const KeptFile &) = delete;

	// The latest value made of path, at once: null while its first read goes on and when it
	// failed. Starts a read for a new path and, every little while, one that looks whether the
	// file changed. The caller serialises the calls.
	Value get(const std::string &path);
	// Whether a read is on its way.
	bool reading() const { return job != nullptr; }

private:
	struct Job;
	void start();
	void pickUp();

	const uint64_t maxBytes;
	const Parse parse;
	const Warn warn;
	std::string path;
	std::string version; // of the value, or of the failure that was told
	std::string failure; // told for version
	Value value;
	std::shared_ptr<Job> job;
	uint64_t checkedNs = 0;
};

} // namespace standin
