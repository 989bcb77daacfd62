/*
 * Imports a classic text collection by reading the file, parsing it into a tree, converting that
 * tree and then running the shared import passes on the result. Accepts judges a file by its
 * opening line alone, and both it and ImportCollection read the file anew.
 */
#include "importers/classic-importer.hpp"

#include "importers/classic-conversion.hpp"
#include "importers/classic-reader.hpp"
#include "importers/import-file-reader.hpp"
#include "importers/import-passes.hpp"

#include <string_view>

using nlohmann::json;

namespace {

// The older program always wrote CR LF.
constexpr std::string_view kClassicFirstLine = "scenes : {\r\n";

} // namespace

std::string ClassicBaseName(const std::string &path)
{
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return path;
	std::string name = path.substr(slash + 1);
	const size_t dot = name.rfind('.');
	if (dot != std::string::npos)
		name.resize(dot);
	return name;
}

// An unreadable file leaves `name` and `out` untouched. An empty `name` is filled from the path
// before parsing, because the tree carries it into the collection, and the caller sees it too.
int ClassicImporter::ImportCollection(const std::string &path, std::string &name, json &out)
{
	const ImportFileText file = ReadImportFile(path);
	if (file.status != ImportReadStatus::Read)
		return ImportUnreadable;
	if (name.empty())
		name = ClassicBaseName(path);

	out = ConvertClassicCollection(ReadClassicCollection(file.text, name));
	TranslateSourceIdsForPlatform(out);
	ResolveRelativePaths(out, ImportFileFolder(path));
	return ImportSucceeded;
}

bool ClassicImporter::Accepts(const std::string &path)
{
	const ImportFileText file = ReadImportFile(path);
	return file.status == ImportReadStatus::Read && std::string_view(file.text).starts_with(kClassicFirstLine);
}

std::string ClassicImporter::CollectionName(const std::string &path)
{
	return ClassicBaseName(path);
}

std::vector<std::string> ClassicImporter::FindCollectionFiles()
{
	return {};
}
