#include "importers/classic-reader.hpp"

#include "importers/import-file-reader.hpp"
#include "importers/import-line-reader.hpp"

#include <QString>

#include <charconv>
#include <climits>
#include <cmath>

using nlohmann::json;

namespace {

// Strings go into JSON that is later written out: bytes that are not UTF-8 become U+FFFD.
std::string Utf8(std::string_view bytes)
{
	return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

size_t LeadingSpaces(std::string_view line)
{
	size_t i = 0;
	while (i < line.size() && line[i] == ' ')
		i++;
	return i;
}

// Every pair of backslashes becomes one "/". A "/" never forms a new pair, so one pass gives what
// replacing from the start again after each pair would.
std::string SlashBackslashPairs(std::string_view value)
{
	std::string result;
	result.reserve(value.size());
	for (size_t i = 0; i < value.size(); i++) {
		if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
			result.push_back('/');
			i++;
		} else {
			result.push_back(value[i]);
		}
	}
	return result;
}

// What the older program's atoi/atof made of a value, without their overflow or locale.
json ClassicNumber(std::string_view value)
{
	size_t i = 0;
	while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
		i++;
	if (i + 1 < value.size() && value[i] == '+' && value[i + 1] >= '0' && value[i + 1] <= '9')
		i++;
	const char *begin = value.data() + i;
	const char *end = value.data() + value.size();
	if (value.find('.') != std::string_view::npos) {
		double number = 0.0;
		std::from_chars(begin, end, number);
		return std::isfinite(number) ? number : 0.0;
	}
	long long number = 0;
	const auto result = std::from_chars(begin, end, number);
	if (result.ec == std::errc::result_out_of_range)
		number = (begin < end && *begin == '-') ? INT_MIN : INT_MAX;
	if (number > INT_MAX)
		number = INT_MAX;
	if (number < INT_MIN)
		number = INT_MIN;
	return int(number);
}

void StoreString(json &block, const std::string &key, std::string value)
{
	auto it = block.find(key);
	if (it == block.end()) {
		block[key] = std::move(value);
		return;
	}
	json &member = *it;
	if (member.is_string())
		member = json::array({json{{"value", member.get<std::string>()}}});
	else if (!member.is_array())
		member = json::array();
	member.push_back(json{{"value", std::move(value)}});
}

class ClassicReader {
public:
	explicit ClassicReader(std::string_view text) : lines(text) {}

	std::string_view NextLine() { return line = lines.NextLine(); }
	std::string_view Current() const { return line; }

	// Both store what they read in a non-empty enclosing block and then return an empty value;
	// with an empty one they store nothing and return what they read.
	json ReadList(json &enclosing, int depth);
	json ReadBlock(json &enclosing, int depth);

private:
	ImportLineReader lines;
	std::string_view line;

	void SkipNestedLines();
	void ReadMember(json &block);
};

bool EndsBlock(std::string_view line)
{
	return line.empty() || line.back() == '}';
}

// Past the depth bound a block's lines are passed over by counting braces, without recursion;
// it ends on the line that closes it, as a block read would.
void ClassicReader::SkipNestedLines()
{
	size_t open = 1;
	while (!NextLine().empty()) {
		if (line.back() == '}' && --open == 0)
			return;
		if (line.back() == '{')
			open++;
	}
}

json ClassicReader::ReadList(json &enclosing, int depth)
{
	json list = json::array();
	if (depth > kMaxImportJsonDepth) {
		SkipNestedLines();
		return list;
	}
	NextLine();
	while (!EndsBlock(line)) {
		if (line.find(':') == std::string_view::npos)
			return json::array();
		const std::string name = ClassicLineName(line);
		json fresh = json::object();
		json block = ReadBlock(fresh, depth + 1);
		block["name"] = name;
		list.push_back(std::move(block));
		NextLine();
	}
	// Stored lists and blocks are moved, not copied, so deep nesting stays linear.
	if (!enclosing.empty()) {
		enclosing["sources"] = std::move(list);
		return json::array();
	}
	return list;
}

json ClassicReader::ReadBlock(json &enclosing, int depth)
{
	if (line.find(':') == std::string_view::npos)
		return json::object();
	if (depth > kMaxImportJsonDepth) {
		SkipNestedLines();
		return json::object();
	}
	const std::string name = ClassicLineName(line);
	json block = json::object();
	NextLine();
	while (!EndsBlock(line)) {
		const std::string_view rest = line.substr(LeadingSpaces(line));
		if (rest.substr(0, 7) == "sources")
			ReadList(block, depth + 1);
		else if (line.back() == '{')
			ReadBlock(block, depth + 1);
		else if (line.front() != ':')
			ReadMember(block);
		NextLine();
	}
	if (!enclosing.empty()) {
		enclosing[name] = std::move(block);
		return json::object();
	}
	return block;
}

void ClassicReader::ReadMember(json &block)
{
	const size_t colon = line.find(':');
	std::string key;
	std::string_view value;
	if (colon == std::string_view::npos) {
		// Never written by the older program: the whole line names the member, which has no value.
		key = Utf8(line.substr(LeadingSpaces(line)));
	} else {
		key = ClassicLineName(line);
		// " : " stands between key and value; a line may end anywhere after the colon.
		if (colon + 2 < line.size())
			value = line.substr(colon + 2);
	}

	const char first = value.empty() ? '\0' : value.front();
	if (first == '"') {
		const std::string_view inner =
		    value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
		StoreString(block, key, Utf8(SlashBackslashPairs(inner)));
	} else if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '/' || first == '\\') {
		StoreString(block, key, Utf8(SlashBackslashPairs(value)));
	} else {
		block[key] = ClassicNumber(value);
	}
}

} // namespace

std::string ClassicLineName(std::string_view line)
{
	const size_t colon = line.find(':');
	const size_t start = LeadingSpaces(line);
	const size_t end = colon == std::string_view::npos ? line.size() : colon;
	// The character before the colon is the space of " : ".
	if (end < start + 1)
		return std::string();
	return Utf8(line.substr(start, end - 1 - start));
}

json ReadClassicCollection(std::string_view text, const std::string &name)
{
	ClassicReader reader(text);
	json root = json::object();
	root["name"] = name;
	reader.NextLine();
	while (!reader.Current().empty() && reader.Current().front() != '\0') {
		const char *section = reader.Current() == "global sources : {" ? "globals" : "scenes";
		json unstored = json::object();
		json list = reader.ReadList(unstored, 1);
		// The root always has its "name", so the list reader stores its copy in it.
		root["sources"] = list;
		root[section] = std::move(list);
		reader.NextLine();
	}
	return root;
}
