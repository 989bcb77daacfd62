#pragma once

#include "importers/importer.hpp"

// Collections of the Streamlabs application: one JSON file per collection in its
// "SceneCollections" folder, named by the "manifest.json" beside them.
class SLImporter : public Importer {
public:
	std::string ProgramId() const override { return "Streamlabs"; }
	int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) override;
	bool Accepts(const std::string &path) override;
	std::string CollectionName(const std::string &path) override;
	std::vector<std::string> FindCollectionFiles() override;
};
