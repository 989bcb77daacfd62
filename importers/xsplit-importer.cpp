#include "importers/xsplit-importer.hpp"

int XSplitImporter::ImportCollection(const std::string &, std::string &, nlohmann::json &)
{
	return ImportNotAccepted;
}

bool XSplitImporter::Accepts(const std::string &)
{
	return false;
}

std::string XSplitImporter::CollectionName(const std::string &)
{
	return std::string();
}

std::vector<std::string> XSplitImporter::FindCollectionFiles()
{
	return {};
}
