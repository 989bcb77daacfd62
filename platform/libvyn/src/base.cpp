#include "util/base.h"

#include <cstdio>
#include <mutex>

namespace {

void defaultHandler(int level, const char *format, va_list args, void *)
{
	char text[8192];
	vsnprintf(text, sizeof(text), format, args);
	std::fprintf(level <= LOG_WARNING ? stderr : stdout, "%s\n", text);
}

std::mutex handlerMutex;
log_handler_t handler = defaultHandler;
void *handlerParam = nullptr;

} // namespace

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
	log_handler_t current;
	void *param;
	{
		std::lock_guard lock(handlerMutex);
		current = handler;
		param = handlerParam;
	}
	current(level, format, args, param);
}

void blog(int level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	blogva(level, format, args);
	va_end(args);
}
}
