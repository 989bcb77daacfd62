/*
 * Imports collections that are already in our own format, so the JSON is passed on with only ids,
 * paths and the name changed. Accepts decides by the presence of three keys, and ImportCollection
 * runs it before reading the file for itself.
 */
#include "importers/studio-importer.hpp"

#include "importers/import-file-reader.hpp"
#include "importers/import-passes.hpp"

#include <util/platform.h>

using nlohmann::json;

namespace {

constexpr const char *kDefaultCollectionName = "VYN Studio Import";

// A key that holds null counts as absent; the type of any other value is not checked.
bool HasValue(const json &root, const char *key)
{
	auto it = root.find(key);
	return it != root.end() && !it->is_null();
}

} // namespace

bool StudioImporter::Accepts(const std::string &path)
{
	const std::optional<json> root = ReadImportJson(path);
	return root && root->is_object() && HasValue(*root, "sources") && HasValue(*root, "name") &&
	       HasValue(*root, "current_scene");
}

std::string StudioImporter::CollectionName(const std::string &path)
{
	const std::optional<json> root = ReadImportJson(path);
	if (!root || !root->is_object())
		return std::string();
	auto name = root->find("name");
	return name != root->end() && name->is_string() ? name->get<std::string>() : std::string();
}

int StudioImporter::ImportCollection(const std::string &path, std::string &name, json &out)
{
	// Tested first so that a missing file gets its own code instead of ImportNotAccepted.
	if (!os_file_exists(path.c_str()))
		return ImportFileMissing;
	if (!Accepts(path))
		return ImportNotAccepted;

	// Read again: the file may have changed since it was accepted.
	std::optional<json> root = ReadImportJson(path);
	if (!root)
		return ImportParseFailed;

	// Both passes change the parsed tree in place. The caller's name then replaces the one in the
	// file, and an empty name becomes the default rather than keeping the file's.
	TranslateSourceIdsForPlatform(*root);
	ResolveRelativePaths(*root, ImportFileFolder(path));
	(*root)["name"] = name.empty() ? kDefaultCollectionName : name;
	out = std::move(*root);
	return ImportSucceeded;
}
