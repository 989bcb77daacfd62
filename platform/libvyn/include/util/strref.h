#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

/* A piece of a text: not zero-terminated. */
struct strref {
	const char *array;
	size_t len;
};

static inline void strref_set(struct strref *ref, const char *array, size_t len)
{
	ref->array = array;
	ref->len = len;
}

static inline bool strref_is_empty(const struct strref *ref)
{
	return !ref || !ref->array || !ref->len;
}

/* Compare a token with a zero-terminated text: < 0, 0 when equal, > 0. */
EXPORT int strref_cmp(const struct strref *ref, const char *text);
EXPORT int strref_cmpi(const struct strref *ref, const char *text);

VYN_EXTERN_C_END
