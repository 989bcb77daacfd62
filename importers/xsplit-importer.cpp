#include "importers/xsplit-importer.hpp"

#include "importers/import-file-reader.hpp"
#include "importers/import-line-reader.hpp"
#include "importers/import-passes.hpp"
#include "importers/xsplit-items.hpp"

#include <QXmlStreamReader>

#include <string_view>

using nlohmann::json;

namespace {

constexpr const char *kDefaultCollectionName = "XSplit Import";
// The walk below is flat, so nesting costs no stack; the bound only ends a document of endless
// nesting early, far beyond what a document tree reader holds.
constexpr int kMaxXmlDepth = 10000;
// What one entity reference may expand into; declared entities are never needed by the format.
constexpr int kEntityExpansionLimit = 4096;

struct Placement {
	QString name;
	QString id;
	std::vector<QXmlStreamAttributes> items;
};

// The placements of the root element with the attributes of their child elements. A document
// that is not well-formed (or nests too deeply) has none, as it has no root element at all.
std::vector<Placement> ReadPlacements(const QString &text)
{
	QXmlStreamReader reader(text);
	reader.setEntityExpansionLimit(kEntityExpansionLimit);
	std::vector<Placement> placements;
	int depth = 0;
	bool inPlacement = false;
	while (!reader.atEnd()) {
		switch (reader.readNext()) {
		case QXmlStreamReader::StartElement:
			if (++depth > kMaxXmlDepth) {
				reader.raiseError(QStringLiteral("nested too deeply"));
				break;
			}
			if (depth == 2 && reader.qualifiedName() == u"placement") {
				const QXmlStreamAttributes attributes = reader.attributes();
				placements.push_back(
				    {attributes.value("name").toString(), attributes.value("id").toString(), {}});
				inPlacement = true;
			} else if (depth == 3 && inPlacement) {
				placements.back().items.push_back(reader.attributes());
			}
			break;
		case QXmlStreamReader::EndElement:
			if (depth == 2)
				inPlacement = false;
			depth--;
			break;
		default:
			break;
		}
	}
	if (reader.hasError())
		placements.clear();
	return placements;
}

} // namespace

bool XSplitImporter::Accepts(const std::string &path)
{
	const ImportFileText file = ReadImportFile(path);
	if (file.status != ImportReadStatus::Read)
		return false;
	ImportLineReader lines(file.text);
	std::string_view line = lines.NextLine();
	while (!line.empty() && line.starts_with("<?xml"))
		line = lines.NextLine();
	return !line.empty() && line.starts_with("<configuration");
}

std::string XSplitImporter::CollectionName(const std::string &)
{
	return kDefaultCollectionName;
}

std::vector<std::string> XSplitImporter::FindCollectionFiles()
{
	return {};
}

int XSplitImporter::ImportCollection(const std::string &path, std::string &name, json &out)
{
	if (name.empty())
		name = kDefaultCollectionName;
	const ImportFileText file = ReadImportFile(path);
	if (file.status != ImportReadStatus::Read)
		return ImportUnreadable;

	const std::vector<Placement> placements = ReadPlacements(QString::fromStdString(file.text));
	XSplitSources sources;
	std::string current;
	for (const Placement &placement : placements) {
		const std::string sceneName = placement.name.toStdString();
		if (current.empty())
			current = sceneName;
		sources.Append(json{{"id", "scene"}, {"name", sceneName}, {"src_id", placement.id.toStdString()}});
	}
	// Scenes come first in the array; the items of each add their sources after all of them.
	for (size_t i = 0; i < placements.size(); i++) {
		json items = json::array();
		ConvertXSplitItems(placements[i].items, items, sources);
		const size_t count = items.size();
		sources.At(i)["settings"] = json{{"items", std::move(items)}, {"id_counter", count}};
	}

	out = json{{"sources", sources.Take()},
		   {"current_scene", current},
		   {"current_program_scene", current},
		   {"name", name}};
	TranslateSourceIdsForPlatform(out);
	ResolveRelativePaths(out, ImportFileFolder(path));
	return ImportSucceeded;
}
