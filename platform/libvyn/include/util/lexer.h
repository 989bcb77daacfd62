#pragma once

#include "c99defs.h"
#include "strref.h"

VYN_EXTERN_C_BEGIN

/* Base lexer: splits a text into runs of digits, runs of letters, runs of blanks and
 * single other characters (a multi-byte UTF-8 character counts as one). */
enum base_token_type {
	BASETOKEN_NONE,
	BASETOKEN_ALPHA,
	BASETOKEN_DIGIT,
	BASETOKEN_WHITESPACE,
	BASETOKEN_OTHER,
};

enum ignore_whitespace {
	PARSE_WHITESPACE,
	IGNORE_WHITESPACE,
};

struct base_token {
	struct strref text;
	enum base_token_type type;
	/* Blanks were skipped right before this token. */
	bool passed_whitespace;
};

/* The lexer works on its own copy of the text; tokens point into that copy and stay valid
 * until lexer_start or lexer_free. */
struct lexer {
	char *text;
	const char *offset;
};

EXPORT void lexer_init(struct lexer *lex);
EXPORT void lexer_start(struct lexer *lex, const char *text);
EXPORT void lexer_free(struct lexer *lex);

/* Next token; false at the end of the text. */
EXPORT bool lexer_getbasetoken(struct lexer *lex, struct base_token *token, enum ignore_whitespace ignore);

VYN_EXTERN_C_END
