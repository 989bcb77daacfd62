#pragma once

#include "../util/c99defs.h"

VYN_EXTERN_C_BEGIN

/* Named parameters of a signal or procedure call, packed into one buffer. calldata_init
 * grows it on the heap; calldata_init_fixed uses the caller's buffer and drops (with a
 * warning) a value that does not fit. */
struct calldata {
	uint8_t *stack;
	size_t size;
	size_t capacity;
	bool fixed;
};
typedef struct calldata calldata_t;

EXPORT void calldata_init(calldata_t *cd);
EXPORT void calldata_init_fixed(calldata_t *cd, uint8_t *buffer, size_t size);
EXPORT void calldata_free(calldata_t *cd);

EXPORT void calldata_set_int(calldata_t *cd, const char *name, int64_t value);
EXPORT void calldata_set_float(calldata_t *cd, const char *name, double value);
EXPORT void calldata_set_bool(calldata_t *cd, const char *name, bool value);
EXPORT void calldata_set_string(calldata_t *cd, const char *name, const char *text);
EXPORT void calldata_set_data(calldata_t *cd, const char *name, void *ptr);

EXPORT bool calldata_has(const calldata_t *cd, const char *name);
EXPORT int64_t calldata_get_int(const calldata_t *cd, const char *name);
EXPORT int64_t calldata_int(const calldata_t *cd, const char *name);
EXPORT double calldata_get_float(const calldata_t *cd, const char *name);
EXPORT bool calldata_get_bool(const calldata_t *cd, const char *name);
/* Text inside the call data; null when absent. */
EXPORT const char *calldata_get_string(const calldata_t *cd, const char *name);
EXPORT void *calldata_get_data(const calldata_t *cd, const char *name);

VYN_EXTERN_C_END
