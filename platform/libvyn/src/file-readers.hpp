#pragma once

// Threads that read files for the render, audio and UI threads, which never wait on a file: a
// source or a filter hands its read over and picks the result up on a later frame.

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace standin {

// One piece of work handed to the readers. Its owner may give up on it at any time; the work
// looks at cancelled while it goes and stops early.
struct FileJob {
	std::atomic<bool> cancelled{false};
	std::atomic<bool> finished{false};
};

// Runs work on the readers, a few threads for the machine; a job cancelled before its turn is
// dropped. work sets job->finished (with release order) once its result is in place.
void readInBackground(std::shared_ptr<FileJob> job, std::function<void()> work);
// Waits until no read is queued or running; false when that takes longer than timeoutMs.
bool waitForReads(int timeoutMs);
// Reads handed over since the start.
uint64_t readsStarted();

// A file opened for reading: a regular file only (after symbolic links), never a FIFO, a device
// or a directory, and at most maxBytes long; read in pieces that stop once cancelled is set.
class ReadFile {
public:
	ReadFile(const std::string &path, uint64_t maxBytes, const std::atomic<bool> *cancelled);
	~ReadFile();
	ReadFile(const ReadFile &) = delete;
	ReadFile &operator=(const ReadFile &) = delete;

	bool ok() const { return fd >= 0; }
	const std::string &path() const { return name; }
	// Why the file cannot be read; empty while it can.
	const std::string &error() const { return why; }
	// The errno behind the error, 0 for a refusal of ours.
	int errorNumber() const { return number; }
	// Tells one content of the file from another: time, size and inode; empty when not opened.
	const std::string &version() const { return stamp; }
	uint64_t size() const { return bytes; }
	bool cancelled() const;

	// Up to n bytes; 0 at the end, -1 on an error or once cancelled (error() says which).
	int64_t read(char *data, size_t n);
	// The whole file; false on an error or once cancelled.
	bool readAll(QByteArray &out);

private:
	void fail(const std::string &text, int errorNumber);

	std::string name;
	const std::atomic<bool> *cancel;
	int fd = -1;
	std::string why;
	int number = 0;
	std::string stamp;
	uint64_t bytes = 0;
};

} // namespace standin
