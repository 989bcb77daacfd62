#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

/* Locale texts: one Key="text" per line, ";" or "#" comments, \n and \" escapes inside the
 * quotes. Keys are case-sensitive; a file added later wins for a key. */
typedef struct text_lookup text_lookup_t;

/* Lookup over one file (null path: an empty lookup); null when the file cannot be read. */
EXPORT text_lookup_t *text_lookup_create(const char *path);
EXPORT bool text_lookup_add(text_lookup_t *lookup, const char *path);
/* The text is lent: valid until the lookup is destroyed or a later file replaces the key. */
EXPORT bool text_lookup_getstr(text_lookup_t *lookup, const char *key, const char **text);
EXPORT void text_lookup_destroy(text_lookup_t *lookup);

VYN_EXTERN_C_END
