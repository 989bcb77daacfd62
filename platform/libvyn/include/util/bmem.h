#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

/* Engine allocations: every block handed to a caller is freed with bfree. */
EXPORT void *bmalloc(size_t size);
EXPORT void *bzalloc(size_t size);
EXPORT void *brealloc(void *ptr, size_t size);
EXPORT void bfree(void *ptr);
EXPORT char *bstrdup(const char *text);
EXPORT char *bstrdup_n(const char *text, size_t n);
EXPORT long bnum_allocs(void);

/* ASCII comparisons; a null text sorts before any text, two nulls are equal. */
EXPORT int astrcmpi(const char *a, const char *b);
EXPORT int astrcmp_n(const char *a, const char *b, size_t n);

/* Splits text at every separator into a null-terminated array held in one allocation
 * (free it with strlist_free or bfree). Empty parts are kept only with include_empty. */
EXPORT char **strlist_split(const char *text, char separator, bool include_empty);
EXPORT void strlist_free(char **list);

/* A fresh value in [0, 1) when positive_only, else in [-1, 1). */
EXPORT float rand_float(int positive_only);

VYN_EXTERN_C_END
