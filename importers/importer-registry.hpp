#pragma once

#include "importers/importer.hpp"

#include <memory>
#include <string>
#include <vector>

// The importers in the order detection asks them: a file two of them accept belongs to the
// earlier one. UI thread only.
extern std::vector<std::unique_ptr<Importer>> importerList;

// Replaces the registry's instances with one of each importer, in the fixed order.
void InitImporters();

// Detects the program that wrote the file and imports it with that program's importer.
int ImportCollectionFile(const std::string &path, std::string &name, nlohmann::json &out);
int ImportCollectionWithProgram(const std::string &path, std::string &name, const std::string &programId,
				nlohmann::json &out);
// The program id of the first importer that accepts the file, or "Null".
std::string DetectCollectionProgram(const std::string &path);
// The collection name that the importer with this id reads from the file, or "Null".
std::string CollectionNameFromFile(const std::string &path, const std::string &programId);
// Every importer's own collection files, in registry order.
std::vector<std::string> FindImportableFiles();
