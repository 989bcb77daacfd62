/*
 * Checks how key and text files are read and layered, through the engine's C text lookup
 * functions. The fixture writes small files below a temporary home directory and returns their
 * paths, which the tests hand to create and add. Lookups then ask by exact key, and a file added
 * later overrides single keys of an earlier one. Missing files, missing keys and null lookups must
 * fail by return value.
 */
#include "harness/temp-root.hpp"

#include <vyn.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class TextLookupTest : public TempRootTest {
protected:
	std::string write(const char *name, const QByteArray &text)
	{
		const QString path = root.home() + "/" + name;
		EXPECT_TRUE(TempRoot::writeFile(path, text));
		return path.toStdString();
	}
};

TEST_F(TextLookupTest, ReadsKeysCommentsAndEscapes)
{
	// One file mixes a byte order mark before the first comment, LF and CRLF endings, blanks
	// around key and value, and a line without an equals sign.
	const std::string path = write("en-US.ini", "\xEF\xBB\xBF; a comment\n"
						    "# another comment\r\n"
						    "Basic.Title=\"Scenes\"\r\n"
						    "Quote=\"Say \\\"hi\\\"\"\n"
						    "Lines=\"one\\ntwo\"\n"
						    "  Spaced  =  \"kept inside \"  \n"
						    "Empty=\"\"\n"
						    "not a line\n");
	text_lookup_t *lookup = text_lookup_create(path.c_str());
	ASSERT_NE(lookup, nullptr);

	const struct {
		const char *key;
		const char *text;
	} cases[] = {
	    {"Basic.Title", "Scenes"},  {"Quote", "Say \"hi\""}, {"Lines", "one\ntwo"},
	    {"Spaced", "kept inside "}, {"Empty", ""},
	};
	for (const auto &c : cases) {
		const char *text = nullptr;
		EXPECT_TRUE(text_lookup_getstr(lookup, c.key, &text)) << c.key;
		EXPECT_STREQ(text, c.text) << c.key;
	}
	const char *text = nullptr;
	EXPECT_FALSE(text_lookup_getstr(lookup, "basic.title", &text)) << "keys are case-sensitive";
	EXPECT_FALSE(text_lookup_getstr(lookup, "; a comment", &text));
	EXPECT_FALSE(text_lookup_getstr(lookup, "Missing", &text));
	text_lookup_destroy(lookup);
}

TEST_F(TextLookupTest, LaterFileWinsAndMissingFilesFail)
{
	const std::string english = write("en-US.ini", "A=\"English A\"\nB=\"English B\"\n");
	const std::string german = write("de-DE.ini", "A=\"Deutsch A\"\n");
	text_lookup_t *lookup = text_lookup_create(english.c_str());
	ASSERT_NE(lookup, nullptr);
	EXPECT_TRUE(text_lookup_add(lookup, german.c_str()));
	// The failed add comes before the lookups, so they also show that it leaves the texts already
	// loaded in place.
	EXPECT_FALSE(text_lookup_add(lookup, (english + ".missing").c_str()));

	const char *a = nullptr, *b = nullptr;
	EXPECT_TRUE(text_lookup_getstr(lookup, "A", &a));
	EXPECT_TRUE(text_lookup_getstr(lookup, "B", &b));
	EXPECT_STREQ(a, "Deutsch A");
	EXPECT_STREQ(b, "English B");
	text_lookup_destroy(lookup);

	EXPECT_EQ(text_lookup_create((english + ".missing").c_str()), nullptr);
	EXPECT_FALSE(text_lookup_add(nullptr, english.c_str()));
	EXPECT_FALSE(text_lookup_getstr(nullptr, "A", &a));
	text_lookup_destroy(nullptr);
}

} // namespace
