#pragma once

#include "importers/importer.hpp"

// Collections of the Streamlabs application.
// Recognises no file yet: the reading and the conversion of its format come later.
class SLImporter : public Importer {
public:
	std::string ProgramId() const override { return "Streamlabs"; }
	int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) override;
	bool Accepts(const std::string &path) override;
	std::string CollectionName(const std::string &path) override;
	std::vector<std::string> FindCollectionFiles() override;
};
