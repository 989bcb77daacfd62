/*
 * Splits C-like source text into tokens and offers helpers for walking them. cf_lexer_lex copies
 * the text and cuts it into tokens that point into that copy. cf_preprocess copies the token array
 * with those pointers, so the lexer must outlive the preprocessor's tokens and must not lex again
 * while they are in use. Token arrays end with a CFTOKEN_NONE token, which lets cf_pass_pair walk
 * them without a count. The structs need their init call first, since lexing and preprocessing
 * begin by freeing what the struct holds.
 */
#include "util/cf-lexer.h"

#include "util/bmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool isNameStart(char c)
{
	// Bytes from 0x80 up count as name characters, so a UTF-8 letter stays inside one name; the
	// cast matters where char is signed.
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool isNamePart(char c)
{
	return isNameStart(c) || isDigit(c);
}

const cf_token endToken{{nullptr, 0}, CFTOKEN_NONE, 0, 0};

cf_token *copyTokens(const std::vector<cf_token> &tokens)
{
	// One slot more than there are tokens, for the end marker, which num_tokens leaves out.
	auto *array = static_cast<cf_token *>(bmalloc((tokens.size() + 1) * sizeof(cf_token)));
	if (!tokens.empty())
		std::memcpy(array, tokens.data(), tokens.size() * sizeof(cf_token));
	array[tokens.size()] = endToken;
	return array;
}

void addError(error_data *errors, const char *text, const char *file, uint32_t row, uint32_t column)
{
	if (!errors)
		return;
	errors->array = static_cast<error_item *>(brealloc(errors->array, (errors->num + 1) * sizeof(error_item)));
	errors->array[errors->num++] = {bstrdup(text), bstrdup(file ? file : ""), row, column};
}

} // namespace

extern "C" {

void cf_lexer_init(struct cf_lexer *lex)
{
	if (!lex)
		return;
	lex->file = nullptr;
	lex->text = nullptr;
	lex->tokens = nullptr;
	lex->num_tokens = 0;
}

void cf_lexer_free(struct cf_lexer *lex)
{
	if (!lex)
		return;
	bfree(lex->file);
	bfree(lex->text);
	bfree(lex->tokens);
	cf_lexer_init(lex);
}

bool cf_lexer_lex(struct cf_lexer *lex, const char *text, const char *file)
{
	if (!lex)
		return false;
	cf_lexer_free(lex);
	lex->file = bstrdup(file ? file : "");
	lex->text = bstrdup(text ? text : "");

	std::vector<cf_token> tokens;
	const char *p = lex->text;
	uint32_t row = 1;
	const char *lineStart = p;
	bool ok = true;
	while (*p) {
		const char *start = p;
		const uint32_t column = uint32_t(p - lineStart) + 1;
		cf_token_type type;
		if (*p == '\n' || *p == '\r') {
			type = CFTOKEN_NEWLINE;
			// A CR LF pair is one line break: one token and one row.
			if (p[0] == '\r' && p[1] == '\n')
				p++;
			p++;
			row++;
			lineStart = p;
		} else if (*p == ' ' || *p == '\t') {
			type = CFTOKEN_SPACETAB;
			while (*p == ' ' || *p == '\t')
				p++;
		} else if (p[0] == '/' && p[1] == '*') {
			const char *end = std::strstr(p + 2, "*/");
			if (!end) {
				ok = false;
				break;
			}
			for (const char *c = p; c < end; c++)
				if (*c == '\n') {
					row++;
					lineStart = c + 1;
				}
			p = end + 2;
			continue;
		} else if (p[0] == '/' && p[1] == '/') {
			while (*p && *p != '\n' && *p != '\r')
				p++;
			continue;
		} else if (*p == '"' || *p == '\'') {
			const char quote = *p++;
			while (*p && *p != quote && *p != '\n') {
				// A backslash takes the next character along, so an escaped quote does not end the
				// string.
				if (*p == '\\' && p[1])
					p++;
				p++;
			}
			if (*p != quote) {
				ok = false;
				break;
			}
			p++;
			type = CFTOKEN_STRING;
		} else if (isDigit(*p) || (*p == '.' && isDigit(p[1]))) {
			type = CFTOKEN_NUM;
			// Suffixes and hex digits stay with the number: 0x1F and 1.5f are one token each,
			// while 1e-5 gives 1e, - and 5.
			while (isNamePart(*p) || *p == '.')
				p++;
		} else if (isNameStart(*p)) {
			type = CFTOKEN_NAME;
			while (isNamePart(*p))
				p++;
		} else {
			type = CFTOKEN_OTHER;
			p++;
		}
		// A line break has already raised row, so its token takes one off: in "a\nb", a is at row
		// 1 column 1, the break at row 1 column 2 and b at row 2 column 1.
		tokens.push_back({{start, size_t(p - start)}, type, row - (type == CFTOKEN_NEWLINE ? 1 : 0), column});
	}
	// A failure leaves no partial result: tokens stays null, while file and text are kept for the
	// error message and the next free.
	if (!ok) {
		bfree(lex->tokens);
		lex->tokens = nullptr;
		lex->num_tokens = 0;
		return false;
	}
	lex->tokens = copyTokens(tokens);
	lex->num_tokens = tokens.size();
	return true;
}

void error_data_init(struct error_data *errors)
{
	if (!errors)
		return;
	errors->array = nullptr;
	errors->num = 0;
}

void error_data_free(struct error_data *errors)
{
	if (!errors)
		return;
	for (size_t i = 0; i < errors->num; i++) {
		bfree(errors->array[i].text);
		bfree(errors->array[i].file);
	}
	bfree(errors->array);
	error_data_init(errors);
}

void cf_preprocessor_init(struct cf_preprocessor *pp)
{
	if (!pp)
		return;
	pp->tokens = nullptr;
	pp->num_tokens = 0;
}

void cf_preprocessor_free(struct cf_preprocessor *pp)
{
	if (!pp)
		return;
	bfree(pp->tokens);
	cf_preprocessor_init(pp);
}

bool cf_preprocess(struct cf_preprocessor *pp, const struct cf_lexer *lex, struct error_data *errors)
{
	if (!pp)
		return false;
	cf_preprocessor_free(pp);
	// Null tokens mean that lexing failed or did not run; an empty text has its lone end token and
	// passes.
	if (!lex || !lex->tokens) {
		addError(errors, "nothing to preprocess", lex ? lex->file : nullptr, 0, 0);
		return false;
	}
	std::vector<cf_token> tokens(lex->tokens, lex->tokens + lex->num_tokens);
	pp->tokens = copyTokens(tokens);
	pp->num_tokens = tokens.size();
	return true;
}

const struct cf_token *cf_preprocessor_get_tokens(const struct cf_preprocessor *pp)
{
	// The result is never null, so a caller can walk to CFTOKEN_NONE without checking.
	return pp && pp->tokens ? pp->tokens : &endToken;
}

// From the first bracket of "(a(b)c)" the depth goes 1, 2, 1, 0 and the cursor lands behind the
// last one. A cursor that is not on the opening character stays put; if the pair never closes, it
// ends on the end token.
bool cf_pass_pair(const struct cf_token **cursor, char open, char close)
{
	if (!cursor || !*cursor)
		return false;
	const cf_token *t = *cursor;
	if (t->type != CFTOKEN_OTHER || t->str.len != 1 || t->str.array[0] != open)
		return false;
	size_t depth = 0;
	for (; t->type != CFTOKEN_NONE; t++) {
		if (t->type != CFTOKEN_OTHER || t->str.len != 1)
			continue;
		if (t->str.array[0] == open) {
			depth++;
		} else if (t->str.array[0] == close && --depth == 0) {
			*cursor = t + 1;
			return true;
		}
	}
	*cursor = t;
	return false;
}

// A len of 0 means up to the terminating NUL. Text without the same quote at both ends is copied
// unchanged.
char *cf_literal_to_str(const char *text, size_t len)
{
	if (!text)
		return nullptr;
	if (!len)
		len = std::strlen(text);
	if (len < 2 || (text[0] != '"' && text[0] != '\'') || text[len - 1] != text[0])
		return bstrdup_n(text, len);
	std::string out;
	for (size_t i = 1; i + 1 < len; i++) {
		char c = text[i];
		// The bound keeps the closing quote out of an escape. The six characters "a\tb" give a, a
		// tab and b.
		if (c == '\\' && i + 2 < len) {
			c = text[++i];
			switch (c) {
			case 'n':
				c = '\n';
				break;
			case 't':
				c = '\t';
				break;
			case 'r':
				c = '\r';
				break;
			default:
				break; // \\, \", \' and anything else: the character itself
			}
		}
		out += c;
	}
	return bstrdup_n(out.data(), out.size());
}
}
