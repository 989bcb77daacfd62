#include "importers/classic-importer.hpp"

int ClassicImporter::ImportCollection(const std::string &, std::string &, nlohmann::json &)
{
	return ImportNotAccepted;
}

bool ClassicImporter::Accepts(const std::string &)
{
	return false;
}

std::string ClassicImporter::CollectionName(const std::string &)
{
	return std::string();
}

std::vector<std::string> ClassicImporter::FindCollectionFiles()
{
	return {};
}
