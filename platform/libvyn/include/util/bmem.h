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

VYN_EXTERN_C_END
