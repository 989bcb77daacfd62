#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Takes the lines of an older program's text file off its front, one at a time. Carriage returns
// standing right before a line feed vanish (a whole run of them), as they did when the text was
// cleaned before every line; here the text is cleaned once, so a large file stays linear.
class ImportLineReader {
public:
	explicit ImportLineReader(std::string_view text);

	// The next line without its terminator: a line feed, else (when the rest holds none) a byte
	// 0xFF, else a NUL byte. Empty, and nothing taken, when the rest holds none of them; so a
	// last line without a terminator is never read. (Also known as ReadNextLine.)
	std::string_view NextLine();

private:
	std::string text;
	size_t position = 0;
	// The rest only shrinks from the front: once a terminator is missing it stays missing.
	bool noLineFeed = false;
	bool noByteFF = false;
	bool noNul = false;

	size_t FindTerminator();
};
