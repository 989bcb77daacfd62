/*
 * Fixes how two lexers cut text into tokens. The base lexer hands out one token per call until the
 * text ends; the configuration lexer takes the whole text, and a preprocessor then gives an array
 * that ends at CFTOKEN_NONE. Helpers turn either result into pairs of type and text, so that a
 * test can compare a whole list at once. Both lexers are initialised before use and freed after
 * it, and tokens are read before that.
 */
#include <vyn.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

Tokens baseTokens(const char *text, ignore_whitespace ignore)
{
	lexer lex;
	lexer_init(&lex);
	lexer_start(&lex, text);
	Tokens tokens;
	base_token token;
	// The text is copied by pointer and length into a string, so the result stays valid after the
	// lexer is freed.
	while (lexer_getbasetoken(&lex, &token, ignore))
		tokens.emplace_back(token.type, std::string(token.text.array, token.text.len));
	lexer_free(&lex);
	return tokens;
}

TEST(LexerTest, BaseTokensAreRunsOfDigitsAndLettersOrSingleCharacters)
{
	EXPECT_EQ(baseTokens("1920 x 1080", IGNORE_WHITESPACE),
		  (Tokens{{BASETOKEN_DIGIT, "1920"}, {BASETOKEN_ALPHA, "x"}, {BASETOKEN_DIGIT, "1080"}}));
	EXPECT_EQ(baseTokens("2024-03-05 14-07", PARSE_WHITESPACE), (Tokens{{BASETOKEN_DIGIT, "2024"},
									    {BASETOKEN_OTHER, "-"},
									    {BASETOKEN_DIGIT, "03"},
									    {BASETOKEN_OTHER, "-"},
									    {BASETOKEN_DIGIT, "05"},
									    {BASETOKEN_WHITESPACE, " "},
									    {BASETOKEN_DIGIT, "14"},
									    {BASETOKEN_OTHER, "-"},
									    {BASETOKEN_DIGIT, "07"}}));
	// The two bytes of one UTF-8 character come out as a single token. The literal is split
	// because "cd" would otherwise be read as part of the hex escape.
	EXPECT_EQ(baseTokens("ab\xC3\x97"
			     "cd",
			     IGNORE_WHITESPACE),
		  (Tokens{{BASETOKEN_ALPHA, "ab"}, {BASETOKEN_OTHER, "\xC3\x97"}, {BASETOKEN_ALPHA, "cd"}}));
	EXPECT_TRUE(baseTokens("", IGNORE_WHITESPACE).empty());
	EXPECT_TRUE(baseTokens("   ", IGNORE_WHITESPACE).empty());
}

TEST(LexerTest, LexerKeepsItsOwnCopy)
{
	std::string text = "720p";
	lexer lex;
	lexer_init(&lex);
	lexer_start(&lex, text.c_str());
	// Overwrites the caller's buffer after the start; the token still has to read 720.
	text = "zzzz";
	base_token token;
	ASSERT_TRUE(lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE));
	EXPECT_EQ(strref_cmp(&token.text, "720"), 0);
	lexer_free(&lex);
	// A freed lexer has no text left and reports the end.
	EXPECT_FALSE(lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE));
}

Tokens cfTokens(const cf_token *t)
{
	Tokens tokens;
	// Relies on the closing CFTOKEN_NONE, as no length is passed; that token is not added.
	for (; t->type != CFTOKEN_NONE; t++)
		tokens.emplace_back(t->type, std::string(t->str.array, t->str.len));
	return tokens;
}

TEST(LexerTest, ConfigLexerTokenKinds)
{
	const char *text = "VYNThemeMeta {\n  dark: 'true'; /* note */\n  size: 1.5em;\r\n}\n"
			   "VYNTheme::active { text: #1a2b3c; base: rgb(10, 20, 30); } // tail";
	cf_lexer lex;
	cf_lexer_init(&lex);
	ASSERT_TRUE(cf_lexer_lex(&lex, text, "theme.qss"));
	cf_preprocessor pp;
	cf_preprocessor_init(&pp);
	error_data errors;
	error_data_init(&errors);
	ASSERT_TRUE(cf_preprocess(&pp, &lex, &errors));
	EXPECT_EQ(errors.num, 0u);

	Tokens significant;
	// Blanks and line breaks are dropped here. The comments are missing from the expected list
	// too, so neither kind may yield a significant token.
	for (const auto &token : cfTokens(cf_preprocessor_get_tokens(&pp)))
		if (token.first != CFTOKEN_SPACETAB && token.first != CFTOKEN_NEWLINE)
			significant.push_back(token);
	const Tokens expected{{CFTOKEN_NAME, "VYNThemeMeta"},
			      {CFTOKEN_OTHER, "{"},
			      {CFTOKEN_NAME, "dark"},
			      {CFTOKEN_OTHER, ":"},
			      {CFTOKEN_STRING, "'true'"},
			      {CFTOKEN_OTHER, ";"},
			      {CFTOKEN_NAME, "size"},
			      {CFTOKEN_OTHER, ":"},
			      {CFTOKEN_NUM, "1.5em"},
			      {CFTOKEN_OTHER, ";"},
			      {CFTOKEN_OTHER, "}"},
			      {CFTOKEN_NAME, "VYNTheme"},
			      {CFTOKEN_OTHER, ":"},
			      {CFTOKEN_OTHER, ":"},
			      {CFTOKEN_NAME, "active"},
			      {CFTOKEN_OTHER, "{"},
			      {CFTOKEN_NAME, "text"},
			      {CFTOKEN_OTHER, ":"},
			      {CFTOKEN_OTHER, "#"},
			      {CFTOKEN_NUM, "1a2b3c"},
			      {CFTOKEN_OTHER, ";"},
			      {CFTOKEN_NAME, "base"},
			      {CFTOKEN_OTHER, ":"},
			      {CFTOKEN_NAME, "rgb"},
			      {CFTOKEN_OTHER, "("},
			      {CFTOKEN_NUM, "10"},
			      {CFTOKEN_OTHER, ","},
			      {CFTOKEN_NUM, "20"},
			      {CFTOKEN_OTHER, ","},
			      {CFTOKEN_NUM, "30"},
			      {CFTOKEN_OTHER, ")"},
			      {CFTOKEN_OTHER, ";"},
			      {CFTOKEN_OTHER, "}"}};
	EXPECT_EQ(significant, expected);

	// The first line break is its own token, after the blank and the brace.
	const cf_token *t = cf_preprocessor_get_tokens(&pp);
	// The array starts with the name, a blank, the brace and the line break, so index 4 is the
	// first token of row 2.
	EXPECT_EQ(t[1].type, CFTOKEN_SPACETAB);
	EXPECT_EQ(t[3].type, CFTOKEN_NEWLINE);
	EXPECT_EQ(t[4].row, 2u);

	cf_preprocessor_free(&pp);
	error_data_free(&errors);
	cf_lexer_free(&lex);
}

TEST(LexerTest, ConfigLexerFailuresAndHelpers)
{
	cf_lexer lex;
	cf_lexer_init(&lex);
	// An unclosed string and an unclosed comment both fail the lexing.
	EXPECT_FALSE(cf_lexer_lex(&lex, "a: \"open", "x.qss"));
	EXPECT_FALSE(cf_lexer_lex(&lex, "a /* open", "x.qss"));
	cf_preprocessor pp;
	cf_preprocessor_init(&pp);
	error_data errors;
	error_data_init(&errors);
	// Preprocessing after a failed lexing fails as well, adds one error and leaves a list with
	// nothing but its end marker.
	EXPECT_FALSE(cf_preprocess(&pp, &lex, &errors));
	EXPECT_EQ(errors.num, 1u);
	EXPECT_EQ(cf_preprocessor_get_tokens(&pp)->type, CFTOKEN_NONE);

	// The same lexer and preprocessor are used again without a new init, so a failure must not
	// stick to them.
	ASSERT_TRUE(cf_lexer_lex(&lex, "{ a { b } c } d { e", "x.qss"));
	ASSERT_TRUE(cf_preprocess(&pp, &lex, &errors));
	const cf_token *cursor = cf_preprocessor_get_tokens(&pp);
	// Counts nested braces: the cursor passes the inner pair and stops after the outer closing
	// one, just before the blank and "d".
	EXPECT_TRUE(cf_pass_pair(&cursor, '{', '}'));
	while (cursor->type == CFTOKEN_SPACETAB)
		cursor++;
	EXPECT_EQ(strref_cmp(&cursor->str, "d"), 0);
	EXPECT_FALSE(cf_pass_pair(&cursor, '{', '}')) << "not on an opening brace";
	EXPECT_EQ(strref_cmp(&cursor->str, "d"), 0);
	// Steps over "d" and the blank onto the last opening brace, which is never closed, so the
	// search runs to the end marker.
	cursor += 2;
	EXPECT_FALSE(cf_pass_pair(&cursor, '{', '}')) << "unbalanced";
	EXPECT_EQ(cursor->type, CFTOKEN_NONE);

	// Quotes of either kind are removed and escapes resolved; text without quotes comes back as it
	// is.
	const struct {
		const char *literal;
		const char *text;
	} literals[] = {
	    {"\"plain\"", "plain"},
	    {"'single'", "single"},
	    {"\"say \\\"hi\\\"\\n\"", "say \"hi\"\n"},
	    {"\"back\\\\slash\"", "back\\slash"},
	    {"bare", "bare"},
	};
	for (const auto &l : literals) {
		char *text = cf_literal_to_str(l.literal, 0);
		EXPECT_STREQ(text, l.text) << l.literal;
		// Each result is an allocation of its own that the caller frees.
		bfree(text);
	}

	cf_preprocessor_free(&pp);
	error_data_free(&errors);
	cf_lexer_free(&lex);
}

} // namespace
