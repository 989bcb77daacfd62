#include "importers/import-file-reader.hpp"

#include <util/bmem.h>
#include <util/platform.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

ImportFileText ImportReadResult(ImportReadStatus status)
{
	ImportFileText result;
	result.status = status;
	return result;
}

} // namespace

ImportFileText ReadImportFile(const std::string &path)
{
	if (path.empty() || !os_file_exists(path.c_str()))
		return ImportReadResult(ImportReadStatus::Missing);

	// A folder, a pipe or a device could block the read or never end; only regular files
	// (also behind a link) are read.
	std::error_code error;
	const fs::file_status status = fs::status(path, error);
	if (error)
		return ImportReadResult(ImportReadStatus::Unreadable);
	if (!fs::is_regular_file(status))
		return ImportReadResult(ImportReadStatus::NotARegularFile);
	const std::uintmax_t size = fs::file_size(path, error);
	if (error)
		return ImportReadResult(ImportReadStatus::Unreadable);
	if (size > kMaxImportFileSize)
		return ImportReadResult(ImportReadStatus::TooLarge);

	std::unique_ptr<char, decltype(&bfree)> text(os_quick_read_utf8_file(path.c_str()), &bfree);
	if (!text)
		return ImportReadResult(ImportReadStatus::Unreadable);

	ImportFileText result;
	result.status = ImportReadStatus::Read;
	result.text = text.get();
	return result;
}

bool JsonNestingWithin(const std::string &text, int maxDepth)
{
	int depth = 0;
	bool inString = false;
	bool escaped = false;
	for (const char c : text) {
		if (inString) {
			if (escaped)
				escaped = false;
			else if (c == '\\')
				escaped = true;
			else if (c == '"')
				inString = false;
			continue;
		}
		switch (c) {
		case '"':
			inString = true;
			break;
		case '[':
		case '{':
			if (++depth > maxDepth)
				return false;
			break;
		case ']':
		case '}':
			if (depth > 0)
				depth--;
			break;
		default:
			break;
		}
	}
	return true;
}

namespace {

bool NumberChar(char c)
{
	return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether a number that std::from_chars finds out of range is too large (rather than too small):
// the power of ten of its first significant digit is positive.
bool Overflows(std::string_view number)
{
	const size_t e = number.find_first_of("eE");
	const std::string_view mantissa = number.substr(0, e);
	long long exponent = 0;
	if (e != std::string_view::npos) {
		std::string_view digits = number.substr(e + 1);
		if (!digits.empty() && digits.front() == '+')
			digits.remove_prefix(1);
		if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
			return !digits.empty() && digits.front() != '-';
	}
	const size_t point = mantissa.find('.');
	const size_t integerEnd = point == std::string_view::npos ? mantissa.size() : point;
	const size_t first = mantissa.find_first_of("123456789");
	if (first == std::string_view::npos)
		return false;
	const long long place =
	    first < integerEnd ? (long long)(integerEnd - first) - 1 : -(long long)(first - integerEnd);
	return exponent + place > 0;
}

} // namespace

std::optional<std::string> ClampOverflowingNumbers(const std::string &text)
{
	std::optional<std::string> result;
	size_t copied = 0;
	bool inString = false;
	bool escaped = false;
	for (size_t i = 0; i < text.size(); i++) {
		const char c = text[i];
		if (inString) {
			if (escaped)
				escaped = false;
			else if (c == '\\')
				escaped = true;
			else if (c == '"')
				inString = false;
			continue;
		}
		if (c == '"') {
			inString = true;
			continue;
		}
		if (c != '-' && (c < '0' || c > '9'))
			continue;
		size_t end = i;
		while (end < text.size() && NumberChar(text[end]))
			end++;
		const std::string_view number(text.data() + i, end - i);
		double value = 0;
		const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
		if (parsed.ec == std::errc::result_out_of_range && parsed.ptr == number.data() + number.size() &&
		    Overflows(number.front() == '-' ? number.substr(1) : number)) {
			if (!result)
				result.emplace();
			result->append(text, copied, i - copied);
			result->append(number.front() == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308");
			copied = end;
		}
		i = end - 1;
	}
	if (result)
		result->append(text, copied, std::string::npos);
	return result;
}

std::optional<nlohmann::json> ParseImportJson(const std::string &text)
{
	if (!JsonNestingWithin(text))
		return std::nullopt;
	const std::optional<std::string> clamped = ClampOverflowingNumbers(text);
	nlohmann::json value = nlohmann::json::parse(clamped ? *clamped : text, nullptr, false, false);
	if (value.is_discarded())
		return std::nullopt;
	return value;
}

std::optional<nlohmann::json> ReadImportJson(const std::string &path)
{
	ImportFileText file = ReadImportFile(path);
	if (file.status != ImportReadStatus::Read)
		return std::nullopt;
	return ParseImportJson(file.text);
}
