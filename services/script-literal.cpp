/*
 * Builds the escaped copy in one pass over the bytes: characters with a short escape first, then
 * the two separators, then other control bytes as hex, and the rest unchanged.
 */
#include "services/script-literal.hpp"

#include <cstdio>

std::string EscapeScriptString(const std::string &text)
{
	std::string escaped;
	escaped.reserve(text.size());
	for (size_t i = 0; i < text.size(); i++) {
		// Where char is signed, bytes from 0x80 up would be negative and never equal 0xE2.
		const unsigned char c = static_cast<unsigned char>(text[i]);
		switch (c) {
		case '\\':
			escaped += "\\\\";
			continue;
		case '\'':
			escaped += "\\'";
			continue;
		case '"':
			escaped += "\\\"";
			continue;
		case '\n':
			escaped += "\\n";
			continue;
		case '\r':
			escaped += "\\r";
			continue;
		case '\t':
			escaped += "\\t";
			continue;
		default:
			break;
		}
		// The two line separators of UTF-8 (E2 80 A8, E2 80 A9) also end a literal.
		if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
		    (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
		     static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
			escaped += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
			// With the loop's own step this skips all three bytes.
			i += 2;
			continue;
		}
		if (c < 0x20 || c == 0x7F) {
			char code[7];
			std::snprintf(code, sizeof(code), "\\x%02x", c);
			escaped += code;
			continue;
		}
		escaped += char(c);
	}
	return escaped;
}
