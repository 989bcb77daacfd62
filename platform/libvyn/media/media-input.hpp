#pragma once

// Opening what a media source reads, on the thread that will read it: local paths only when
// they are regular files (a FIFO or a device would block the reader for good), network inputs
// with a bound on every wait and a way to stop them at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

struct AVFormatContext;

namespace standin::media {

// FFmpeg's text for an error code.
std::string avErrorText(int code);

// Why a local path is not read, before anything opens it; empty when it is a regular file.
std::string refuseLocalPath(const std::string &path);

// Answers FFmpeg's interrupt callback: true once stop is set or, while armed, the deadline
// has passed.
struct InputInterrupt {
	const std::atomic<bool> *stop = nullptr;
	std::atomic<int64_t> deadlineNs{0}; // steady clock; 0: none
	void arm(std::chrono::milliseconds within);
	void disarm() { deadlineNs = 0; }
	static int callback(void *self);
};

// Opens input into format and reads its stream information; error says why not. The
// interrupt must outlive format.
bool openInput(AVFormatContext *&format, const std::string &input, bool local, InputInterrupt &interrupt,
	       std::string &error);

} // namespace standin::media
