#pragma once

#include <util/base.h>

#include <mutex>
#include <string>
#include <vector>

// Collects the engine log lines written while it lives (from any thread), then puts the
// previous log handler back.
class LogCapture {
public:
	struct Line {
		int level;
		std::string text;
	};

	LogCapture();
	~LogCapture();
	LogCapture(const LogCapture &) = delete;
	LogCapture &operator=(const LogCapture &) = delete;

	std::vector<Line> lines() const;
	std::vector<std::string> texts() const;
	bool contains(const std::string &fragment, int level = 0) const;
	size_t count(const std::string &fragment) const;
	void clear();

private:
	static void handler(int level, const char *format, va_list args, void *param);

	mutable std::mutex mutex;
	std::vector<Line> captured;
	log_handler_t previous = nullptr;
	void *previousParam = nullptr;
};
