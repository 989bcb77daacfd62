#pragma once

#include "importers/importer.hpp"

// Text collection files of the older generation of this program.
class ClassicImporter : public Importer {
public:
	std::string ProgramId() const override { return "VYNClassic"; }
	int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) override;
	bool Accepts(const std::string &path) override;
	std::string CollectionName(const std::string &path) override;
	std::vector<std::string> FindCollectionFiles() override;
};

// The file name after the last "/", without the extension when there is a folder.
std::string ClassicBaseName(const std::string &path);
