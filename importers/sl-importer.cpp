#include "importers/sl-importer.hpp"

int SLImporter::ImportCollection(const std::string &, std::string &, nlohmann::json &)
{
	return ImportNotAccepted;
}

bool SLImporter::Accepts(const std::string &)
{
	return false;
}

std::string SLImporter::CollectionName(const std::string &)
{
	return std::string();
}

std::vector<std::string> SLImporter::FindCollectionFiles()
{
	return {};
}
