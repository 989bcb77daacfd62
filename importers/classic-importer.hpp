#pragma once

#include "importers/importer.hpp"

// Text collection files of the older generation of this program.
// Recognises no file yet: the reading and the conversion of its format come later.
class ClassicImporter : public Importer {
public:
	std::string ProgramId() const override { return "VYNClassic"; }
	int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) override;
	bool Accepts(const std::string &path) override;
	std::string CollectionName(const std::string &path) override;
	std::vector<std::string> FindCollectionFiles() override;
};
