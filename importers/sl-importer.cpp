/*
 * Finds Streamlabs collection files, names them and imports them. A file counts as a collection
 * when its root has the node type "RootNode", which Accepts and ImportCollection both check. The
 * name comes from the caller or, failing that, from the manifest in the file's folder; conversion
 * then runs before the two passes that expect our own format.
 */
#include "importers/sl-importer.hpp"

#include "importers/import-file-reader.hpp"
#include "importers/import-passes.hpp"
#include "importers/sl-conversion.hpp"
#include "importers/sl-json-read.hpp"

#include <util/platform.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

using nlohmann::json;

namespace {

constexpr const char *kCollectionFolder = "slvyn-client/SceneCollections/";
constexpr const char *kManifestFile = "manifest.json";
constexpr const char *kUnknownCollectionName = "Unknown Streamlabs Import";

bool IsCollectionRoot(const json &root)
{
	return sl_read::Text(root, "nodeType") == "RootNode";
}

} // namespace

std::vector<std::string> SLImporter::FindCollectionFiles()
{
	std::vector<std::string> files;
	char folder[512];
	if (os_get_config_path(folder, sizeof(folder), kCollectionFolder) < 0)
		return files;

	// The deleter closes the folder on each way out and is not called for a null handle.
	std::unique_ptr<os_dir_t, decltype(&os_closedir)> dir(os_opendir(folder), &os_closedir);
	if (!dir)
		return files;
	while (const os_dirent *entry = os_readdir(dir.get())) {
		const std::string_view name = entry->d_name;
		// The manifest also ends in ".json", so it has to be excluded by name.
		if (entry->directory || name.starts_with(".") || name == kManifestFile)
			continue;
		if (name.ends_with(".json"))
			files.push_back(std::string(folder) + std::string(name));
	}
	return files;
}

std::string SLImporter::CollectionName(const std::string &path)
{
	// For "x/SceneCollections/ab12.json" the folder is "x/SceneCollections/" and the manifest id
	// to look for is "ab12". Only '/' separates here, and a path without one keeps its extension.
	const size_t slash = path.rfind('/');
	const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
	std::string baseName = slash == std::string::npos ? path : path.substr(slash + 1);
	if (slash != std::string::npos) {
		const size_t dot = baseName.rfind('.');
		if (dot != std::string::npos)
			baseName.resize(dot);
	}

	const std::string manifestPath = folder + kManifestFile;
	if (!os_file_exists(manifestPath.c_str()))
		return kUnknownCollectionName;
	const std::optional<json> manifest = ReadImportJson(manifestPath);
	// A manifest that exists but cannot be read gives an empty name, unlike a missing one;
	// ConvertSLCollection then puts its default name in place of the empty one.
	if (!manifest)
		return std::string();
	const json &collections = sl_read::Member(*manifest, "collections");
	if (collections.is_array()) {
		for (const json &collection : collections)
			if (sl_read::Text(collection, "id") == baseName)
				return sl_read::Text(collection, "name");
	}
	return kUnknownCollectionName;
}

bool SLImporter::Accepts(const std::string &path)
{
	const std::optional<json> root = ReadImportJson(path);
	return root && IsCollectionRoot(*root);
}

int SLImporter::ImportCollection(const std::string &path, std::string &name, json &out)
{
	const std::optional<json> root = ReadImportJson(path);
	if (!root || !IsCollectionRoot(*root))
		return ImportParseFailed;

	// `name` itself is not changed; the caller finds the chosen name in the collection's "name".
	const std::string collectionName = name.empty() ? CollectionName(path) : name;
	json collection;
	ConvertSLCollection(*root, collectionName, collection);
	TranslateSourceIdsForPlatform(collection);
	ResolveRelativePaths(collection, ImportFileFolder(path));
	// Assigned last, so a rejected file leaves `out` as it was.
	out = std::move(collection);
	return ImportSucceeded;
}
