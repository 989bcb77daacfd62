/*
 * Declares printf-style logging by numeric level, with one handler and its param that can be set
 * and read back.
 */
#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

enum {
	LOG_ERROR = 100,
	LOG_WARNING = 200,
	LOG_INFO = 300,
	LOG_DEBUG = 400,
};

typedef void (*log_handler_t)(int level, const char *format, va_list args, void *param);

EXPORT void base_set_log_handler(log_handler_t handler, void *param);
EXPORT void base_get_log_handler(log_handler_t *handler, void **param);

EXPORT void blogva(int level, const char *format, va_list args);
/* Positions count from 1: format is argument 2, its values start at 3. */
EXPORT void blog(int level, const char *format, ...) VYN_PRINTF_FORMAT(2, 3);

VYN_EXTERN_C_END
