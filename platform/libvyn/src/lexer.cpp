/*
 * Splits a private copy of a text into runs of ASCII digits, letters or blanks, and single other
 * characters. lexer_start copies the text and sets the offset to its beginning; each successful
 * lexer_getbasetoken moves the offset past the token it gives. lexer_init must come before the
 * first start, which frees whatever text pointer it finds.
 */
#include "util/lexer.h"

#include "util/bmem.h"

namespace {

bool isDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool isAlpha(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Length of the UTF-8 character at p (1 for a stray byte).
size_t characterLength(const char *p)
{
	const auto c = static_cast<unsigned char>(*p);
	size_t n = 1;
	if ((c & 0xE0) == 0xC0)
		n = 2;
	else if ((c & 0xF0) == 0xE0)
		n = 3;
	else if ((c & 0xF8) == 0xF0)
		n = 4;
	// A zero byte fails this test, so a character cut short by the end of the text counts as one
	// byte and nothing past the terminator is read.
	for (size_t i = 1; i < n; i++)
		if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
			return 1;
	return n;
}

} // namespace

extern "C" {

void lexer_init(struct lexer *lex)
{
	if (!lex)
		return;
	lex->text = nullptr;
	lex->offset = nullptr;
}

void lexer_free(struct lexer *lex)
{
	if (!lex)
		return;
	bfree(lex->text);
	lexer_init(lex);
}

void lexer_start(struct lexer *lex, const char *text)
{
	if (!lex)
		return;
	lexer_free(lex);
	lex->text = bstrdup(text ? text : "");
	lex->offset = lex->text;
}

bool lexer_getbasetoken(struct lexer *lex, struct base_token *token, enum ignore_whitespace ignore)
{
	if (!lex || !token || !lex->offset)
		return false;
	const char *p = lex->offset;
	bool passed = false;
	for (;;) {
		if (!*p)
			return false;
		const char *start = p;
		base_token_type type;
		if (isDigit(*p)) {
			type = BASETOKEN_DIGIT;
			while (isDigit(*p))
				p++;
		} else if (isAlpha(*p)) {
			type = BASETOKEN_ALPHA;
			while (isAlpha(*p))
				p++;
		} else if (isBlank(*p)) {
			type = BASETOKEN_WHITESPACE;
			while (isBlank(*p))
				p++;
			if (ignore == IGNORE_WHITESPACE) {
				// In "ab 12" the second call passes the blank here and gives "12" with
				// passed_whitespace set.
				passed = true;
				continue;
			}
		} else {
			type = BASETOKEN_OTHER;
			p += characterLength(p);
		}
		strref_set(&token->text, start, size_t(p - start));
		token->type = type;
		token->passed_whitespace = passed;
		lex->offset = p;
		return true;
	}
}
}
