#include "importers/import-file-reader.hpp"

#include <charconv>
#include <cerrno>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
	if (path.empty())
		return ImportReadResult(ImportReadStatus::Missing);

	// Opened first and then looked at, so that what is checked is what is read: a name swapped
	// for a pipe or a device in between cannot block. O_NONBLOCK keeps the open of a pipe from
	// waiting for a writer; a folder, a pipe or a device is refused before a byte is read.
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0)
		return ImportReadResult(errno == ENOENT || errno == ENOTDIR ? ImportReadStatus::Missing
									    : ImportReadStatus::Unreadable);
	const std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *f) {
		::close(*f);
		delete f;
	});
	struct stat st {};
	if (::fstat(fd, &st) != 0)
		return ImportReadResult(ImportReadStatus::Unreadable);
	if (!S_ISREG(st.st_mode))
		return ImportReadResult(ImportReadStatus::NotARegularFile);
	if (std::uintmax_t(st.st_size) > kMaxImportFileSize)
		return ImportReadResult(ImportReadStatus::TooLarge);

	std::string text;
	text.resize(size_t(st.st_size));
	size_t have = 0;
	// A file that grows while it is read is cut at its size when opened, within the limit.
	while (have < text.size()) {
		const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return ImportReadResult(ImportReadStatus::Unreadable);
		if (n == 0)
			break;
		have += size_t(n);
	}
	text.resize(have);

	ImportFileText result;
	result.status = ImportReadStatus::Read;
	// As the engine's reader does: a leading byte-order mark is not part of the text.
	result.text = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : std::move(text);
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
