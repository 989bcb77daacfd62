#pragma once

#include "c99defs.h"
#include "strref.h"

VYN_EXTERN_C_BEGIN

/* Configuration-file lexer: names, numbers, quoted strings, single punctuation characters,
 * runs of blanks and line breaks. Comments ("/" "*" ... "*" "/" and "//" to the line's end)
 * are dropped. */
enum cf_token_type {
	CFTOKEN_NONE, /* end marker */
	CFTOKEN_NAME,
	CFTOKEN_NUM,
	CFTOKEN_SPACETAB,
	CFTOKEN_NEWLINE,
	CFTOKEN_STRING,
	CFTOKEN_OTHER,
};

struct cf_token {
	struct strref str;
	enum cf_token_type type;
	uint32_t row;    /* 1-based */
	uint32_t column; /* 1-based, in bytes */
};

struct cf_lexer {
	char *file;
	char *text; /* private copy the tokens point into */
	struct cf_token *tokens;
	size_t num_tokens; /* without the end marker */
};

EXPORT void cf_lexer_init(struct cf_lexer *lex);
EXPORT void cf_lexer_free(struct cf_lexer *lex);
/* false on an unterminated string or comment */
EXPORT bool cf_lexer_lex(struct cf_lexer *lex, const char *text, const char *file);

/* Problems found while preprocessing; collected, never logged. */
struct error_item {
	char *text;
	char *file;
	uint32_t row;
	uint32_t column;
};

struct error_data {
	struct error_item *array;
	size_t num;
};

EXPORT void error_data_init(struct error_data *errors);
EXPORT void error_data_free(struct error_data *errors);

struct cf_preprocessor {
	struct cf_token *tokens;
	size_t num_tokens;
};

EXPORT void cf_preprocessor_init(struct cf_preprocessor *pp);
EXPORT void cf_preprocessor_free(struct cf_preprocessor *pp);
/* Takes over the lexer's tokens; false (and an entry in errors) when the lexer holds none.
 * The tokens point into the lexer's text: keep the lexer until the tokens are done. */
EXPORT bool cf_preprocess(struct cf_preprocessor *pp, const struct cf_lexer *lex, struct error_data *errors);
/* Tokens ending with a CFTOKEN_NONE token (a lone end marker before any preprocessing). */
EXPORT const struct cf_token *cf_preprocessor_get_tokens(const struct cf_preprocessor *pp);

/* With *cursor on an `open` token, moves it past the matching `close` token (nested pairs
 * counted) and returns true. Returns false, with *cursor on the end marker, when the text
 * ends first, and false without moving when *cursor is not on `open`. */
EXPORT bool cf_pass_pair(const struct cf_token **cursor, char open, char close);

/* Text of a string literal without its quotes and with its escapes resolved (\n, \t, \r,
 * \\, \", \'); other text is copied unchanged. New text, freed with bfree. */
EXPORT char *cf_literal_to_str(const char *text, size_t len);

VYN_EXTERN_C_END
