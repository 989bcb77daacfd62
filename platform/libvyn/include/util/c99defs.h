/*
 * Gives C and C++ headers shared basic types, linkage, visibility and format-check macros.
 */
#pragma once

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* Without C linkage, C++ callers would look for mangled names. */
#define VYN_EXTERN_C_BEGIN extern "C" {
#define VYN_EXTERN_C_END }
#else
#define VYN_EXTERN_C_BEGIN
#define VYN_EXTERN_C_END
#endif

#define EXPORT __attribute__((visibility("default")))

#if defined(__GNUC__)
#define VYN_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define VYN_PRINTF_FORMAT(fmt, first)
#endif
