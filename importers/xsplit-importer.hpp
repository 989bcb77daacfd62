/*
 * Converts placements into scenes and their items into sources, recognises a file by its first
 * lines, and finds no collection files by itself.
 */
#pragma once

#include "importers/importer.hpp"

// XSplit Broadcaster presentation files (XML).
class XSplitImporter : public Importer {
public:
	std::string ProgramId() const override { return "XSplitBroadcaster"; }
	int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) override;
	bool Accepts(const std::string &path) override;
	std::string CollectionName(const std::string &path) override;
	std::vector<std::string> FindCollectionFiles() override;
};
