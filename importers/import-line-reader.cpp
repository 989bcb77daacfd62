/*
 * Copies the input once, dropping the carriage returns before line feeds, then cuts lines from
 * that copy by moving an offset, so the returned views point into the reader's own text and must
 * not outlive it.
 */
#include "importers/import-line-reader.hpp"

ImportLineReader::ImportLineReader(std::string_view input)
{
	text.reserve(input.size());
	for (const char c : input) {
		// The input "a\r\r\nb" is stored as "a\nb"; a carriage return anywhere else stays.
		if (c == '\n')
			while (!text.empty() && text.back() == '\r')
				text.pop_back();
		text.push_back(c);
	}
}

size_t ImportLineReader::FindTerminator()
{
	if (!noLineFeed) {
		const size_t found = text.find('\n', position);
		if (found != std::string::npos)
			return found;
		noLineFeed = true;
	}
	if (!noByteFF) {
		const size_t found = text.find('\xff', position);
		if (found != std::string::npos)
			return found;
		noByteFF = true;
	}
	if (!noNul) {
		const size_t found = text.find('\0', position);
		if (found != std::string::npos)
			return found;
		noNul = true;
	}
	return std::string::npos;
}

std::string_view ImportLineReader::NextLine()
{
	const size_t end = FindTerminator();
	if (end == std::string::npos)
		return std::string_view();
	std::string_view line(text.data() + position, end - position);
	position = end + 1;
	return line;
}
