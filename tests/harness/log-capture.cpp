/*
 * Replaces the log handler while an object lives and keeps each line, formatted, with its level;
 * lines aren't passed on to the earlier handler. Logging may come from several threads, so one
 * mutex guards the list, and readers get copies. Nested captures must end in reverse order, since
 * each puts back the handler it found.
 */
#include "log-capture.hpp"

#include <cstdio>

LogCapture::LogCapture()
{
	base_get_log_handler(&previous, &previousParam);
	base_set_log_handler(handler, this);
}

LogCapture::~LogCapture()
{
	base_set_log_handler(previous, previousParam);
}

void LogCapture::handler(int level, const char *format, va_list args, void *param)
{
	auto *self = static_cast<LogCapture *>(param);
	va_list copy;
	// Measuring uses up an argument list, so it works on a copy and leaves args for the real
	// formatting.
	va_copy(copy, args);
	const int size = vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	std::string text(size > 0 ? size_t(size) : 0, '\0');
	if (size > 0)
		vsnprintf(text.data(), text.size() + 1, format, args);
	std::lock_guard lock(self->mutex);
	self->captured.push_back({level, std::move(text)});
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
	std::lock_guard lock(mutex);
	return captured;
}

std::vector<std::string> LogCapture::texts() const
{
	std::lock_guard lock(mutex);
	std::vector<std::string> result;
	for (const Line &line : captured)
		result.push_back(line.text);
	return result;
}

bool LogCapture::contains(const std::string &fragment, int level) const
{
	// Level 0 matches lines of every level.
	std::lock_guard lock(mutex);
	for (const Line &line : captured)
		if ((level == 0 || line.level == level) && line.text.find(fragment) != std::string::npos)
			return true;
	return false;
}

size_t LogCapture::count(const std::string &fragment) const
{
	std::lock_guard lock(mutex);
	size_t n = 0;
	for (const Line &line : captured)
		if (line.text.find(fragment) != std::string::npos)
			++n;
	return n;
}

void LogCapture::clear()
{
	std::lock_guard lock(mutex);
	captured.clear();
}
