/*
 * Formats log messages and passes them to one replaceable handler, keeping copies of them while a
 * capture is on. blog packs its arguments for blogva, which first offers the message to the
 * capture and then calls the handler. The handler with its parameter and the capture state have a
 * mutex each, and neither is held while the handler runs. resetLog ends the capture and drops its
 * lines but leaves the installed handler alone.
 */
#include "util/base.h"

#include "standin-internal.hpp"
#include "standin/base-control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

void defaultHandler(int, const char *format, va_list args, void *)
{
	char text[8192];
	const int written = vsnprintf(text, sizeof(text) - 1, format, args);
	// vsnprintf returns the full length even when it cut the text, so the length is capped. A
	// message of 10000 characters leaves 8190 in the buffer, the newline goes to index 8190 and
	// 8191 bytes are written.
	const size_t length = written < 0 ? 0 : std::min(size_t(written), sizeof(text) - 2);
	text[length] = '\n';
	std::fwrite(text, 1, length + 1, stderr);
}

std::mutex handlerMutex;
log_handler_t handler = defaultHandler;
void *handlerParam = nullptr;

struct CapturedLine {
	int level;
	std::string text;
};

std::mutex captureMutex;
bool capturing = false;
int captureLevel = LOG_DEBUG;
std::vector<CapturedLine> captured;
// Snapshot lent out by standin_log_lines.
std::vector<CapturedLine> lentLines;
std::vector<standin_log_line> lentView;

std::string formatLine(const char *format, va_list args)
{
	// Measuring uses up an argument list, so it works on a copy and args is left for the second
	// pass.
	va_list copy;
	va_copy(copy, args);
	const int size = vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	std::string text(size > 0 ? size_t(size) : 0, '\0');
	if (size > 0)
		vsnprintf(text.data(), text.size() + 1, format, args);
	return text;
}

} // namespace

namespace standin {

bool logCaptureWants(int level)
{
	// Spares blogva the formatting when nobody wants the line. The lock is released before
	// logCaptureAdd, which therefore checks again.
	std::lock_guard lock(captureMutex);
	return capturing && level <= captureLevel;
}

void logCaptureAdd(int level, std::string text)
{
	std::lock_guard lock(captureMutex);
	if (capturing && level <= captureLevel)
		captured.push_back({level, std::move(text)});
}

void resetLog()
{
	std::lock_guard lock(captureMutex);
	capturing = false;
	captured.clear();
	lentLines.clear();
	lentView.clear();
}

} // namespace standin

extern "C" {

void base_set_log_handler(log_handler_t newHandler, void *param)
{
	std::lock_guard lock(handlerMutex);
	handler = newHandler ? newHandler : defaultHandler;
	handlerParam = newHandler ? param : nullptr;
}

void base_get_log_handler(log_handler_t *out, void **param)
{
	std::lock_guard lock(handlerMutex);
	if (out)
		*out = handler;
	if (param)
		*param = handlerParam;
}

void blogva(int level, const char *format, va_list args)
{
	if (!format)
		return;
	if (standin::logCaptureWants(level)) {
		// The handler below still needs args unread.
		va_list copy;
		va_copy(copy, args);
		standin::logCaptureAdd(level, formatLine(format, copy));
		va_end(copy);
	}

	log_handler_t current;
	void *param;
	{
		std::lock_guard lock(handlerMutex);
		current = handler;
		param = handlerParam;
	}
	// Called without the lock: a handler may log or swap handlers itself.
	current(level, format, args, param);
}

void blog(int level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	blogva(level, format, args);
	va_end(args);
}

void standin_log_capture_begin(int min_level)
{
	std::lock_guard lock(captureMutex);
	capturing = true;
	captureLevel = min_level;
	captured.clear();
}

size_t standin_log_lines(const struct standin_log_line **lines)
{
	std::lock_guard lock(captureMutex);
	// The view's pointers lead into this copy, not into captured, so they survive new log lines.
	// They end with the next call here or with resetLog.
	lentLines = captured;
	lentView.clear();
	for (const CapturedLine &line : lentLines)
		lentView.push_back({line.level, line.text.c_str()});
	if (lines)
		*lines = lentView.empty() ? nullptr : lentView.data();
	return lentView.size();
}

bool standin_log_find(int level, const char *text)
{
	if (!text)
		return false;
	std::lock_guard lock(captureMutex);
	// The whole text must be equal; level 0 accepts every level.
	for (const CapturedLine &line : captured)
		if ((level == 0 || line.level == level) && line.text == text)
			return true;
	return false;
}

void standin_log_capture_end(void)
{
	std::lock_guard lock(captureMutex);
	// The lines stay readable until the next begin or reset.
	capturing = false;
}
}
