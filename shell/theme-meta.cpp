#include "shell/theme-meta.hpp"

#include "shell/vyn-app.hpp"

#include <util/bmem.h>
#include <util/cf-lexer.h>

#include <QFile>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A tokenised theme file. The tokens point into the lexer's text, so both live together.
class ThemeTokens {
public:
	ThemeTokens()
	{
		cf_lexer_init(&lexer);
		cf_preprocessor_init(&preprocessor);
		error_data_init(&errors);
	}
	~ThemeTokens()
	{
		error_data_free(&errors);
		cf_preprocessor_free(&preprocessor);
		cf_lexer_free(&lexer);
	}
	ThemeTokens(const ThemeTokens &) = delete;
	ThemeTokens &operator=(const ThemeTokens &) = delete;

	// The first token, or null when the text does not tokenise.
	const cf_token *Lex(const char *text)
	{
		if (!cf_lexer_lex(&lexer, text, "theme"))
			return nullptr;
		if (!cf_preprocess(&preprocessor, &lexer, &errors))
			return nullptr;
		return cf_preprocessor_get_tokens(&preprocessor);
	}

private:
	cf_lexer lexer;
	cf_preprocessor preprocessor;
	error_data errors;
};

bool IsBlank(const cf_token *token)
{
	return token->type == CFTOKEN_SPACETAB || token->type == CFTOKEN_NEWLINE;
}

bool AtEnd(const cf_token *token)
{
	return token->type == CFTOKEN_NONE;
}

bool Is(const cf_token *token, const char *text)
{
	return token->type != CFTOKEN_NONE && token->str.len == std::strlen(text) &&
	       std::strncmp(token->str.array, text, token->str.len) == 0;
}

bool IsName(const cf_token *token, const char *name)
{
	return token->type == CFTOKEN_NAME && Is(token, name);
}

// Steps through the tokens, passing blanks and line breaks.
class Cursor {
public:
	explicit Cursor(const cf_token *first) : token(first) { SkipBlanks(); }

	const cf_token *Current() const { return token; }

	// The token after the current one.
	const cf_token *Next()
	{
		if (!AtEnd(token))
			token++;
		SkipBlanks();
		return token;
	}

	// From the current token on, passes brace groups and moves past the next `end` token. False
	// at the end of the text or at a "{" without its "}".
	bool SkipPast(const char *end)
	{
		while (!AtEnd(token)) {
			if (Is(token, end)) {
				Next();
				return true;
			}
			if (Is(token, "{")) {
				if (!cf_pass_pair(&token, '{', '}'))
					return false;
				SkipBlanks();
				continue;
			}
			Next();
		}
		return false;
	}

	// From the current token on, searches the top level for the keyword, passing brace groups.
	// True with the cursor on the keyword; false at the end or at a "{" without its "}".
	bool FindTopLevel(const char *keyword)
	{
		while (!AtEnd(token)) {
			if (IsName(token, keyword))
				return true;
			if (Is(token, "{")) {
				if (!cf_pass_pair(&token, '{', '}'))
					return false;
				SkipBlanks();
				continue;
			}
			Next();
		}
		return false;
	}

private:
	void SkipBlanks()
	{
		while (IsBlank(token))
			token++;
	}

	const cf_token *token;
};

std::string LiteralText(const cf_token *token)
{
	char *text = cf_literal_to_str(token->str.array, token->str.len);
	std::string result = text ? text : "";
	bfree(text);
	return result;
}

uint32_t ReadNumber(const cf_token *token)
{
	if (token->type != CFTOKEN_NUM)
		return 0;
	return uint32_t(std::strtoul(std::string(token->str.array, token->str.len).c_str(), nullptr, 10));
}

// Hexadecimal digits right after the "#", as many as follow; only the low 24 bits count later.
uint32_t ReadHex(const cf_token *hash)
{
	uint64_t value = 0;
	for (const char *p = hash->str.array + 1; std::isxdigit(static_cast<unsigned char>(*p)); p++) {
		const char c = *p;
		const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
		value = (value << 4) | uint64_t(digit);
	}
	return uint32_t(value);
}

enum class EntryValue { Colour, Skip, Broken };

// Reads an entry's value with the cursor on its first token; leaves the cursor on the first token
// that is not part of the value. Broken: the text ended where a value part should stand.
EntryValue ReadColour(Cursor &cursor, uint32_t &colour)
{
	const cf_token *token = cursor.Current();
	if (AtEnd(token))
		return EntryValue::Broken;

	if (Is(token, "#")) {
		colour = ReadHex(token);
		cursor.Next();
		return EntryValue::Colour;
	}

	if (IsName(token, "rgb")) {
		token = cursor.Next();
		if (AtEnd(token))
			return EntryValue::Broken;
		if (!Is(token, "("))
			return EntryValue::Skip;

		uint32_t parts[3] = {0, 0, 0};
		for (int i = 0; i < 3; i++) {
			if (i > 0) {
				token = cursor.Next();
				if (AtEnd(token))
					return EntryValue::Broken;
				if (!Is(token, ","))
					return EntryValue::Skip;
			}
			token = cursor.Next();
			if (AtEnd(token))
				return EntryValue::Broken;
			// A ";" here ends the entry; it is left for the skip.
			if (Is(token, ";"))
				return EntryValue::Skip;
			parts[i] = ReadNumber(token);
		}
		cursor.Next();
		// No clamping: a component above 255 spills into the next channel up.
		colour = (parts[0] << 16) | (parts[1] << 8) | parts[2];
		return EntryValue::Colour;
	}

	colour = IsName(token, "white") ? 0xFFFFFF : 0x000000;
	if (!Is(token, ";"))
		cursor.Next();
	return EntryValue::Colour;
}

enum class BlockResult { Done, Discard };

// Reads the entries of one palette block, the cursor just past its "{".
BlockResult ReadPaletteEntries(Cursor &cursor, int group, QPalette &palette)
{
	for (;;) {
		const cf_token *token = cursor.Current();
		if (AtEnd(token))
			return BlockResult::Discard;

		if (token->type != CFTOKEN_NAME) {
			if (Is(token, "}")) {
				cursor.Next();
				return BlockResult::Done;
			}
			// Ending while looking for the block's "}" still applies what was read.
			cursor.SkipPast("}");
			return BlockResult::Done;
		}

		const std::string name(token->str.array, token->str.len);
		token = cursor.Next();
		if (AtEnd(token))
			return BlockResult::Discard;
		if (!Is(token, ":")) {
			if (!cursor.SkipPast(";"))
				return BlockResult::Discard;
			continue;
		}

		cursor.Next();
		uint32_t colour = 0;
		const EntryValue value = ReadColour(cursor, colour);
		if (value == EntryValue::Broken)
			return BlockResult::Discard;
		if (!cursor.SkipPast(";"))
			return BlockResult::Discard;
		if (value == EntryValue::Colour)
			VYNApp::AddExtraThemeColor(palette, group, name.c_str(), colour);
	}
}

} // namespace

QByteArray ReadThemeText(const QString &path)
{
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		return QByteArray();
	return file.readAll();
}

std::unique_ptr<ThemeMeta> ReadThemeMeta(const QString &path)
{
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		return nullptr;
	return ParseThemeMeta(file.readAll().constData());
}

std::unique_ptr<ThemeMeta> ParseThemeMeta(const char *text)
{
	ThemeTokens tokens;
	const cf_token *first = tokens.Lex(text);
	if (!first)
		return nullptr;

	Cursor cursor(first);
	if (!cursor.FindTopLevel("VYNThemeMeta"))
		return nullptr;
	if (!Is(cursor.Next(), "{"))
		return nullptr;

	auto meta = std::make_unique<ThemeMeta>();
	const cf_token *token = cursor.Next();
	for (;;) {
		if (AtEnd(token))
			return nullptr;
		if (token->type != CFTOKEN_NAME)
			return meta;

		const std::string key(token->str.array, token->str.len);
		token = cursor.Next();
		if (!Is(token, ":")) {
			if (!cursor.SkipPast(";"))
				return nullptr;
			token = cursor.Current();
			continue;
		}

		token = cursor.Next();
		if (AtEnd(token))
			return nullptr;
		if (token->type != CFTOKEN_STRING) {
			if (!cursor.SkipPast(";"))
				return nullptr;
			token = cursor.Current();
			continue;
		}

		const std::string value = LiteralText(token);
		if (key == "dark")
			meta->dark = value == "true";
		else if (key == "parent")
			meta->parent = value;
		else if (key == "author")
			meta->author = value;

		cursor.Next();
		if (!cursor.SkipPast(";"))
			return nullptr;
		token = cursor.Current();
	}
}

bool ParseThemePalette(const char *text, QPalette &palette)
{
	ThemeTokens tokens;
	const cf_token *first = tokens.Lex(text);
	if (!first)
		return false;

	QPalette copy = palette;
	Cursor cursor(first);

	while (cursor.FindTopLevel("VYNTheme")) {
		int group = -1;
		const cf_token *token = cursor.Next();
		if (AtEnd(token))
			return false;

		if (Is(token, ":")) {
			token = cursor.Next();
			if (AtEnd(token))
				break;
			if (!Is(token, ":"))
				continue;
			token = cursor.Next();
			if (AtEnd(token))
				return false;
			if (IsName(token, "disabled"))
				group = 1;
			else if (IsName(token, "active"))
				group = 0;
			else if (IsName(token, "inactive"))
				group = 2;
			else {
				cursor.Next();
				continue;
			}
			token = cursor.Next();
			if (AtEnd(token))
				return false;
		}

		if (!Is(token, "{"))
			continue;
		cursor.Next();
		if (ReadPaletteEntries(cursor, group, copy) == BlockResult::Discard)
			return false;
	}

	palette = copy;
	return true;
}
