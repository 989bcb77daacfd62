#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// Every importer reads the file a user picked through these: the file is outside input, so
// anything that is not a plain file of sensible size is refused before a byte is read, and JSON
// nesting is bounded so that walking a value can never run out of stack.

// Bigger than any collection of tens of thousands of sources.
inline constexpr std::uintmax_t kMaxImportFileSize = 64 * 1024 * 1024;
// The nesting the other programs' own JSON readers accept; deeper text is refused, so that walking
// a value never runs out of stack.
inline constexpr int kMaxImportJsonDepth = 200;

enum class ImportReadStatus {
	Read,
	Missing,
	NotARegularFile,
	TooLarge,
	Unreadable,
};

struct ImportFileText {
	ImportReadStatus status = ImportReadStatus::Unreadable;
	std::string text; // without a leading UTF-8 byte-order mark
};

ImportFileText ReadImportFile(const std::string &path);

// True when no array or object in the JSON text nests deeper than `maxDepth`. Linear, no
// recursion; strings and their escapes are skipped.
bool JsonNestingWithin(const std::string &text, int maxDepth = kMaxImportJsonDepth);

// The text with every number too large for a double written as the largest double of its sign;
// none when there is no such number. Other programs read those numbers as infinities.
std::optional<std::string> ClampOverflowingNumbers(const std::string &text);

// Parses JSON text without comments; none for a syntax error, text that is not UTF-8, or
// nesting beyond the bound. Numbers beyond the double range read as the largest double. Never
// throws.
std::optional<nlohmann::json> ParseImportJson(const std::string &text);

// ReadImportFile, then ParseImportJson; none when either fails.
std::optional<nlohmann::json> ReadImportJson(const std::string &path);
