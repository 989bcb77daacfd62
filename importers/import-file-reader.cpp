#include "importers/import-file-reader.hpp"

#include <util/bmem.h>
#include <util/platform.h>

#include <filesystem>
#include <memory>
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

std::optional<nlohmann::json> ParseImportJson(const std::string &text)
{
	if (!JsonNestingWithin(text))
		return std::nullopt;
	nlohmann::json value = nlohmann::json::parse(text, nullptr, false, false);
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
