/*
 * Declares a growable text buffer with calls to set up, replace, append, format and free it.
 */
#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

/* Growing text; array is null while empty and allocated with bmalloc otherwise. */
struct dstr {
	char *array;
	size_t len;
	size_t capacity;
};

EXPORT void dstr_init(struct dstr *str);
EXPORT void dstr_free(struct dstr *str);
EXPORT void dstr_copy(struct dstr *str, const char *text);
EXPORT void dstr_cat(struct dstr *str, const char *text);
EXPORT void dstr_ncat(struct dstr *str, const char *text, size_t len);
EXPORT void dstr_printf(struct dstr *str, const char *format, ...) VYN_PRINTF_FORMAT(2, 3);
/* args is indeterminate afterwards; a caller needing it twice passes a va_copy. */
EXPORT void dstr_vprintf(struct dstr *str, const char *format, va_list args);
EXPORT void dstr_catf(struct dstr *str, const char *format, ...) VYN_PRINTF_FORMAT(2, 3);

static inline bool dstr_is_empty(const struct dstr *str)
{
	/* The null test comes first so str is not dereferenced when null; capacity 64 with len 0 still
	   counts as empty. */
	return !str || !str->array || !str->len;
}

VYN_EXTERN_C_END
