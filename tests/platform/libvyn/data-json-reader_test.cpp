// The JSON reader against nlohmann's parser driving the same builder: both refuse a text, or
// both make the same data objects of it.
#include "../../../platform/libvyn/src/data-internal.hpp"
#include "../../../platform/libvyn/src/data-json-reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

using namespace std::string_literals;

namespace {

// Deleter that lets a unique_ptr own a data object, so each return path of a comparison releases
// both results.
struct Release {
	void operator()(vyn_data_t *data) const { vyn_data_release(data); }
};
using Data = std::unique_ptr<vyn_data_t, Release>;

// Makes a test text fit for a failure message. Bytes outside 0x20 to 0x7E appear as hex, so 0xC3
// becomes \xC3, and only the first 300 bytes are shown, since one case is over 100000 bytes long.
std::string printable(std::string_view text)
{
	std::string out;
	for (const char c : text.substr(0, 300)) {
		// Needed where char is signed: 0xC3 would be negative there, and the format would print it
		// sign-extended with eight digits.
		const auto byte = static_cast<unsigned char>(c);
		if (byte >= 0x20 && byte < 0x7f) {
			out += c;
		} else {
			char hex[8];
			std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
			out += hex;
		}
	}
	return text.size() > 300 ? out + "..." : out;
}

// Agreement of the two readers; *accepted tells whether ours took the text.
testing::AssertionResult agree(std::string_view text, bool *accepted = nullptr)
{
	Data ours(vyndata::readJson(text)), reference(vyndata::readJsonReference(text));
	// Set before the comparison, so the caller gets an answer even when the readers disagree.
	if (accepted)
		*accepted = ours != nullptr;
	if (!ours && !reference)
		return testing::AssertionSuccess();
	if (!ours || !reference)
		return testing::AssertionFailure()
		       << (ours ? "only our reader accepts " : "only the reference accepts ") << printable(text);
	// Equal output text is not enough; the values are compared separately as well.
	const std::string ourText = vyn_data_get_json(ours.get()), referenceText = vyn_data_get_json(reference.get());
	if (ourText != referenceText || !vyndata::sameJsonValues(ours.get(), reference.get()))
		return testing::AssertionFailure()
		       << "the readers differ on " << printable(text) << "\n  ours:      " << printable(ourText)
		       << "\n  reference: " << printable(referenceText);
	return testing::AssertionSuccess();
}

// Both readers take only an object at the top level, so a value under test is wrapped: 01 becomes
// {"v":01}.
std::string member(const std::string &value)
{
	return "{\"v\":" + value + "}";
}

// The body goes in unescaped. A doubled backslash in the C++ source reaches the reader as an
// escape sequence, while "\x01" arrives as the raw byte.
std::string str(const std::string &body)
{
	return member("\"" + body + "\"");
}

// The object counts as the first level and arrays make up the rest: nested(3) is {"a":[[]]}. The
// depth must be at least 1, or the unsigned count would wrap around.
std::string nested(int depth)
{
	return "{\"a\":" + std::string(size_t(depth - 1), '[') + std::string(size_t(depth - 1), ']') + "}";
}

// The expected result is stated as well, because agreement alone would hold if both readers were
// wrong in the same way.
struct Case {
	std::string text;
	bool accepted;
};

} // namespace

TEST(DataJsonReaderTest, AgreesWithTheReferenceOnTrickyTexts)
{
	// Numbers too large for a 64-bit integer are still accepted, but a double that would overflow
	// to infinity is refused: 1.7976931348623157e308 is the largest double and passes, while
	// ...159e308 does not. Underflow is no error, so 1e-400 passes. Size is judged on the whole
	// number: 400 zeros after the point, then 1e300, is only 1e-101. The s suffix keeps NUL bytes
	// inside a text, and "\xE2\x82" is split from "A" because the hex escape would otherwise take
	// in the letter.
	const Case cases[] = {
	    // Whitespace, the top level and the byte order mark.
	    {" \t\r\n{ \t\r\n} \t\r\n", true},
	    {"\f{}", false},
	    {"{}\v", false},
	    {"", false},
	    {" \n ", false},
	    {"\xEF\xBB\xBF{}", true},
	    {"\xEF\xBB\xBF \n{}", true},
	    {"\xEF\xBB{}", false},
	    {"\xEF{}", false},
	    {"\xEF\xBB\xBF", false},
	    {" \xEF\xBB\xBF{}", false},
	    {"\xEF\xBB\xBF\xEF\xBB\xBF{}", false},
	    {"[]", false},
	    {"1", false},
	    {"\"s\"", false},
	    {"null", false},
	    {"{}{}", false},
	    {"{} x", false},
	    {"{}]", false},
	    // Literals.
	    {member("true"), true},
	    {member("false"), true},
	    {member("null"), true},
	    {member("tru"), false},
	    {member("True"), false},
	    {member("truee"), false},
	    {member("nul"), false},
	    {"{\"v\":fals", false},
	    // Numbers and where integers end.
	    {member("0"), true},
	    {member("-0"), true},
	    {member("-0.0"), true},
	    {member("0.0"), true},
	    {member("01"), false},
	    {member("-01"), false},
	    {member("+1"), false},
	    {member(".5"), false},
	    {member("1."), false},
	    {member("1.e5"), false},
	    {member("1e"), false},
	    {member("1e+"), false},
	    {member("-"), false},
	    {member("--1"), false},
	    {member("- 1"), false},
	    {member("1-"), false},
	    {member("0x10"), false},
	    {member("1e5.5"), false},
	    {member("NaN"), false},
	    {member("Infinity"), false},
	    {member("1E5"), true},
	    {member("1e-5"), true},
	    {member("1E+05"), true},
	    {member("0.1"), true},
	    {member("0.30000000000000004"), true},
	    {member("3.14159265358979323846264338327950288419716939937510"), true},
	    {member("9223372036854775807"), true},
	    {member("9223372036854775808"), true},
	    {member("-9223372036854775808"), true},
	    {member("-9223372036854775809"), true},
	    {member("18446744073709551615"), true},
	    {member("18446744073709551616"), true},
	    {member("184467440737095516150"), true},
	    {member("-18446744073709551616"), true},
	    {member("99999999999999999999999"), true},
	    {member("1e400"), false},
	    {member("-1e400"), false},
	    {member("1.7976931348623157e308"), true},
	    {member("1.7976931348623159e308"), false},
	    {member("1" + std::string(400, '0')), false},
	    {member("1e99999999999999999999"), false},
	    {member("1e-400"), true},
	    {member("-1e-400"), true},
	    {member("1e-99999999999999999999"), true},
	    {member("4.9e-324"), true},
	    {member("2.4703282292062327e-324"), true},
	    {member("2.4703282292062328e-324"), true},
	    {member("0e99999999999"), true},
	    {member("0." + std::string(400, '0') + "1e300"), true},
	    {member("123456789012345678901234567890e-350"), true},
	    // Escapes and surrogates.
	    {str(""), true},
	    {str("\\\"\\\\\\/\\b\\f\\n\\r\\t"), true},
	    {str("\\u00e9\\u00E9\\u20aC\\u0041"), true},
	    {str("\\u0000"), true},
	    {str("\\uD83D\\uDE00"), true},
	    {str("\\udbff\\udfff"), true},
	    {str("\\uD83D"), false},
	    {str("\\uD83Dx"), false},
	    {str("\\uD83D\\n"), false},
	    {str("\\uD83D\\u0041"), false},
	    {str("\\uD83D\\uD83D"), false},
	    {str("\\uDE00"), false},
	    {str("\\uDE00\\uD83D"), false},
	    {str("\\u12"), false},
	    {str("\\u12G4"), false},
	    {str("\\x41"), false},
	    {str("\\'"), false},
	    {str("\\U0041"), false},
	    {"{\"v\":\"abc", false},
	    {"{\"v\":\"abc\\", false},
	    {"{\"v\":\"abc\\u00", false},
	    // Raw bytes in strings, UTF-8 of every kind.
	    {str("\x01"), false},
	    {str("\x1F"), false},
	    {str("a\tb"), false},
	    {str("\x7F"), true},
	    {str("\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"), true},
	    {str("\xC2\x80"), true},
	    {str("\xDF\xBF"), true},
	    {str("\xC3"), false},
	    {str("\xC0\x80"), false},
	    {str("\xC1\xBF"), false},
	    {str("\xE0\x80\x80"), false},
	    {str("\xE0\x9F\xBF"), false},
	    {str("\xE0\xA0\x80"), true},
	    {str("\xED\x9F\xBF"), true},
	    {str("\xED\xA0\x80"), false},
	    {str("\xED\xBF\xBF"), false},
	    {str("\xEE\x80\x80"), true},
	    {str("\xEF\xBF\xBF"), true},
	    {str("\xF0\x8F\xBF\xBF"), false},
	    {str("\xF0\x90\x80\x80"), true},
	    {str("\xF4\x8F\xBF\xBF"), true},
	    {str("\xF4\x90\x80\x80"), false},
	    {str("\xF5\x80\x80\x80"), false},
	    {str("\xF8\x88\x80\x80\x80"), false},
	    {str("\xFF"), false},
	    {str("\x80"), false},
	    {str("a\xBF"), false},
	    {str("\xE2\x82"), false},
	    {str("\xE2\x82"
		 "A"),
	     false},
	    {str("\xF0\x9F\x98"), false},
	    {str("\xC3\xA9\xA9"), false},
	    // NUL bytes: refused in strings and values; after the top-level value, the end.
	    {"{\"v\":\"x\0y\"}"s, false},
	    {"{\"v\":1}\0"s, true},
	    {"{\"v\":1} \0 junk"s, true},
	    {"\0{}"s, false},
	    {"{\"v\":1\0}"s, false},
	    // Keys and structure.
	    {"{\"a\\u0062\\n\":1}", true},
	    {"{\"\":1}", true},
	    {"{\"a\":1,\"b\":2,\"a\":3}", true},
	    {"{\"a\":{\"x\":1},\"b\":2,\"a\":[3]}", true},
	    {"{\"a\":1,}", false},
	    {"{,}", false},
	    {"{\"a\" 1}", false},
	    {"{\"a\":}", false},
	    {"{1:2}", false},
	    {"{\"a\":1 \"b\":2}", false},
	    {"{\"a\":[1 2]}", false},
	    {"{\"a\":[1,]}", false},
	    {"{\"a\":[,1]}", false},
	    {"{\"a\":1]", false},
	    {"{\"a\":[1}", false},
	    {"{\"a\":[{]}", false},
	    {"{", false},
	    {"{\"a\"", false},
	    {"{\"a\":", false},
	    {"{\"a\":[[],[[]],{},{\"b\":[null,true,1,-1.5,\"s\"]}]}", true},
	    // Nesting about the limit.
	    {nested(vyndata::kMaxJsonDepth - 1), true},
	    {nested(vyndata::kMaxJsonDepth), true},
	    {nested(vyndata::kMaxJsonDepth + 1), false},
	    {"{\"a\":" + std::string(100000, '['), false},
	};
	for (const Case &c : cases) {
		bool accepted = false;
		// Does not stop the loop, so one run reports every row that fails.
		EXPECT_TRUE(agree(c.text, &accepted));
		EXPECT_EQ(accepted, c.accepted) << printable(c.text);
	}
}

// Runs of plain bytes are taken a word at a time: whatever ends one must be seen at every
// place in a word, and after runs of every length.
TEST(DataJsonReaderTest, StringsEndRunsAtEveryPlaceInAWord)
{
	// Without its suffix the last entry would be an empty string instead of one NUL byte.
	const std::string specials[] = {"\\n",  "\\u00e9", "\\\"", "\xC3\xA9", "\x7F",
					"\x1F", "\x80",    "\xC3", "\"",       "\0"s};
	int accepted = 0;
	// 0 to 19 bytes in front move the special one through more than two 8-byte words; 7, 8 and 9
	// behind it end just before, at and just after a word.
	for (const std::string &special : specials)
		for (size_t before = 0; before < 20; before++)
			for (size_t after : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9)}) {
				const std::string text =
				    str(std::string(before, 'a') + special + std::string(after, 'b'));
				bool ok = false;
				ASSERT_TRUE(agree(text, &ok));
				accepted += ok;
			}
	// The first five are good in a string, the rest are not (a bare quote ends it early).
	EXPECT_EQ(accepted, 5 * 20 * 5);
}

// Random damage to good texts: bytes changed, added and cut away.
TEST(DataJsonReaderTest, AgreesWithTheReferenceOnDamagedTexts)
{
	// All valid before the damage. Between them they hold both 64-bit integer limits, escapes
	// beside raw UTF-8, a surrogate pair, a byte order mark, deep nesting and a long plain run, so
	// that random changes land near the difficult spots.
	const std::string seeds[] = {
	    R"({"name":"Scene 1","id":12,"pos":{"x":40.5,"y":-3e2},"items":[{"a":true},null,false,[]],)"
	    R"("u":18446744073709551615,"n":-9223372036854775808})",
	    "{\n    \"text\": \"caf\xC3\xA9 \\u00e9\\uD83D\\uDE00 \xF0\x9F\x98\x80\\n\\t\\\"\",\n    \"list\": [\n     "
	    "   "
	    "1,\n        2.0,\n        \"\\\\\"\n    ]\n}",
	    "\xEF\xBB\xBF{\"k\":[[[{\"deep\":[0.000001,1E+10,-0]}]]],\"e\":{},\"s\":\"" + std::string(40, 'x') + "\"}",
	};
	// Characters that matter to a JSON reader: structure, whitespace, pieces of numbers and
	// literals, and bytes that start, continue or break UTF-8 sequences. Picking from these hits
	// the grammar more often than picking any byte.
	const char interesting[] = "{}[]\":,\\/ \t\n-+.eE0123456789tfnu\x7F\x80\xBF\xC3\xE0\xED\xF0\xF4\xFF";
	// A fixed seed, so a failing text comes up again on the next run with the same standard
	// library.
	std::mt19937 random(20261227);
	// Gives 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest size.
	auto below = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
	int accepted = 0;
	const int rounds = 4000;
	for (int round = 0; round < rounds; round++) {
		std::string text = seeds[below(std::size(seeds))];
		const size_t changes = 1 + below(3);
		// A cut at position 0 leaves nothing, and below() cannot choose a place in an empty text,
		// so the changes end there.
		for (size_t i = 0; i < changes && !text.empty(); i++) {
			const size_t at = below(text.size());
			switch (below(5)) {
			case 0:
				text[at] = static_cast<char>(below(256));
				break;
			case 1:
				// sizeof counts the terminating NUL, which the - 1 leaves out; case 0 can still
				// produce that byte.
				text[at] = interesting[below(sizeof(interesting) - 1)];
				break;
			case 2:
				text.insert(at, 1, interesting[below(sizeof(interesting) - 1)]);
				break;
			case 3:
				// Removes one to four bytes; near the end, erase takes only what is there.
				text.erase(at, 1 + below(4));
				break;
			default:
				text.resize(at);
				break;
			}
		}
		bool ok = false;
		ASSERT_TRUE(agree(text, &ok));
		accepted += ok;
	}
	// Both kinds of outcome were tried.
	EXPECT_GT(accepted, rounds / 20);
	// 4000 / 20 = 200, so more than 200 and fewer than 3800 texts must be accepted. Otherwise the
	// damage would be too heavy or too light to test both outcomes.
	EXPECT_LT(accepted, rounds - rounds / 20);
}
