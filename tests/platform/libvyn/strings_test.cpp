/*
 * Checks the string helpers, the random number function and the allocation counter. The tests use
 * no fixture, so the state they share is global: allocation counts are compared with a value taken
 * inside the same test, and the random sequence test resets that state both at its start and at
 * its end.
 */
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not its size: 5
// gives 1 - 0 = 1, -3 gives 0 - 1 = -1.
int sign(int v)
{
	return (v > 0) - (v < 0);
}

TEST(StringsTest, AsciiComparisons)
{
	// Null sorts before "a" and equals null. In the last row the second bytes, 0xA9 and 0x89,
	// differ and are not case-folded, as only ASCII letters are.
	const struct {
		const char *a;
		const char *b;
		int cmpi;
	} cases[] = {
	    {"Scene", "scene", 0}, {"abc", "ABD", -1}, {"b", "A", 1},
	    {"ab", "abc", -1},     {nullptr, "a", -1}, {"a", nullptr, 1},
	    {nullptr, nullptr, 0}, {"", "a", -1},      {"\xC3\xA9", "\xC3\x89", 1},
	};
	for (const auto &c : cases)
		EXPECT_EQ(sign(astrcmpi(c.a, c.b)), c.cmpi) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");

	EXPECT_EQ(astrcmp_n("US West: Oregon", "US West:", 8), 0);
	EXPECT_NE(astrcmp_n("us west: Oregon", "US West:", 8), 0) << "astrcmp_n keeps case";
	// The shorter string ends where the other has a space, and the terminator sorts first.
	EXPECT_LT(astrcmp_n("US", "US West:", 8), 0);
	EXPECT_EQ(astrcmp_n("abc", "abd", 0), 0);
}

TEST(StringsTest, StrrefCompareIgnoresCase)
{
	const char *text = "1920x1080";
	// Refers to the first four characters of a longer text, with no terminator after them, so
	// comparisons must respect the length. "192" must not match as a mere prefix.
	const strref digits{text, 4};
	const strref x{text + 4, 1};
	EXPECT_EQ(strref_cmpi(&x, "X"), 0);
	EXPECT_EQ(strref_cmpi(&x, "x"), 0);
	EXPECT_NE(strref_cmpi(&x, "xy"), 0);
	EXPECT_EQ(strref_cmp(&digits, "1920"), 0);
	EXPECT_NE(strref_cmpi(&digits, "192"), 0);
	EXPECT_NE(strref_cmpi(nullptr, "x"), 0);
}

TEST(StringsTest, StrlistSplitIsOneAllocation)
{
	const long before = bnum_allocs();
	const struct {
		const char *text;
		bool includeEmpty;
		std::vector<std::string> parts;
	} cases[] = {
	    {"h264;hevc;av1", false, {"h264", "hevc", "av1"}},
	    {";aac;;opus;", false, {"aac", "opus"}},
	    {";aac;;opus;", true, {"", "aac", "", "opus", ""}},
	    {"", false, {}},
	    {nullptr, false, {}},
	};
	for (const auto &c : cases) {
		char **list = strlist_split(c.text, ';', c.includeEmpty);
		// The pointers and strings share one block, even for null text, so a single free restores
		// the count.
		EXPECT_EQ(bnum_allocs(), before + 1);
		std::vector<std::string> parts;
		for (char **p = list; *p; p++)
			parts.emplace_back(*p);
		EXPECT_EQ(parts, c.parts) << (c.text ? c.text : "null");
		strlist_free(list);
	}
	EXPECT_EQ(bnum_allocs(), before);
}

TEST(StringsTest, DstrPrintfAndCat)
{
	dstr str;
	dstr_init(&str);
	EXPECT_TRUE(dstr_is_empty(&str));
	dstr_printf(&str, "%s %d", "Scene", 2);
	EXPECT_STREQ(str.array, "Scene 2");
	EXPECT_EQ(str.len, 7u);
	dstr_printf(&str, "%s %d", "Scene", 10);
	EXPECT_STREQ(str.array, "Scene 10");
	dstr_cat(&str, " + a much longer tail that forces the buffer to grow");
	dstr_catf(&str, " (%d)", 3);
	EXPECT_EQ(std::string(str.array), "Scene 10 + a much longer tail that forces the buffer to grow (3)");
	EXPECT_EQ(str.len, std::string(str.array).size());
	dstr_copy(&str, "Shift+F1");
	EXPECT_STREQ(str.array, "Shift+F1");
	dstr_free(&str);
	EXPECT_EQ(str.array, nullptr);
	dstr_free(nullptr);
}

TEST(StringsTest, RandFloatSequenceAndAllocOffset)
{
	standin_reset();
	const float values[] = {0.25f, 0.75f};
	// The two given values are used up first; after that come ordinary values from 0 up to but not
	// including 1.
	standin_set_rand_float_sequence(values, 2);
	EXPECT_EQ(rand_float(1), 0.25f);
	EXPECT_EQ(rand_float(1), 0.75f);
	for (int i = 0; i < 100; i++) {
		const float v = rand_float(1);
		EXPECT_GE(v, 0.0f);
		EXPECT_LT(v, 1.0f);
	}

	const long before = bnum_allocs();
	// Shifts only the reported count, and the reset takes the shift away again.
	standin_set_alloc_offset(5);
	EXPECT_EQ(bnum_allocs(), before + 5);
	standin_reset();
	EXPECT_EQ(bnum_allocs(), before);
}

} // namespace
