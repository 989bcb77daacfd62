#pragma once

#include "importers/importer.hpp"

// Collections of other installations of this program, possibly on another platform: already
// our own format, so the import checks it, translates it for this platform and renames it.
class StudioImporter : public Importer {
public:
	std::string ProgramId() const override { return "VYNStudio"; }
	int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) override;
	bool Accepts(const std::string &path) override;
	std::string CollectionName(const std::string &path) override;
	std::vector<std::string> FindCollectionFiles() override { return {}; }
};
