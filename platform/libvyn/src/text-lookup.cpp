/*
 * Parses key=value files into a map and lends the values to C callers. Creating a lookup and
 * adding to it use the same parser, so files read later replace the values of keys they repeat. A
 * lent pointer belongs to the lookup and must not be used once its key is set again or the lookup
 * is destroyed.
 */
#include "util/text-lookup.h"

#include "standin-internal.hpp"

#include <sstream>
#include <string>
#include <unordered_map>

struct text_lookup {
	// Node-based map: a lent text stays put while other keys are added.
	std::unordered_map<std::string, std::string> texts;
};

namespace {

std::string trim(const std::string &text)
{
	const size_t first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return {};
	const size_t last = text.find_last_not_of(" \t");
	return text.substr(first, last - first + 1);
}

// The text between the quotes, escapes resolved; a value without quotes is taken as it is.
std::string parseValue(const std::string &raw)
{
	if (raw.empty() || raw[0] != '"')
		return raw;
	std::string out;
	for (size_t i = 1; i < raw.size(); i++) {
		const char c = raw[i];
		if (c == '"')
			break;
		// Other escapes keep their backslash: \t stays two characters.
		if (c == '\\' && i + 1 < raw.size()) {
			const char next = raw[i + 1];
			if (next == 'n') {
				out += '\n';
				i++;
				continue;
			}
			if (next == '"' || next == '\\') {
				out += next;
				i++;
				continue;
			}
		}
		out += c;
	}
	return out;
}

bool addFile(text_lookup *lookup, const char *path)
{
	if (!path)
		return false;
	auto read = standin::readFile(path);
	if (!read)
		return false;
	std::string text = std::move(*read);
	// A byte order mark left in place would become part of the first key.
	if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
		text.erase(0, 3);

	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		// Files with CRLF endings leave a carriage return that trim does not remove.
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		const std::string t = trim(line);
		if (t.empty() || t[0] == ';' || t[0] == '#')
			continue;
		// Only the first equals sign splits, so a value may contain more of them.
		const size_t eq = t.find('=');
		if (eq == std::string::npos)
			continue;
		std::string key = trim(t.substr(0, eq));
		if (key.empty())
			continue;
		// Trimming first puts an opening quote at index 0, where parseValue looks for it; blanks
		// inside the quotes survive.
		lookup->texts[std::move(key)] = parseValue(trim(t.substr(eq + 1)));
	}
	return true;
}

} // namespace

extern "C" {

text_lookup_t *text_lookup_create(const char *path)
{
	auto *lookup = new text_lookup;
	// A null path gives an empty lookup to be filled later, an unreadable file gives null.
	if (path && !addFile(lookup, path)) {
		delete lookup;
		return nullptr;
	}
	return lookup;
}

bool text_lookup_add(text_lookup_t *lookup, const char *path)
{
	return lookup && addFile(lookup, path);
}

bool text_lookup_getstr(text_lookup_t *lookup, const char *key, const char **text)
{
	if (!lookup || !key)
		return false;
	const auto it = lookup->texts.find(key);
	if (it == lookup->texts.end())
		return false;
	if (text)
		*text = it->second.c_str();
	return true;
}

void text_lookup_destroy(text_lookup_t *lookup)
{
	delete lookup;
}
}
