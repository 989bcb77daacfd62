#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The two passes every importer ends its conversion with, translation first.

// Rewrites source type ids of other platforms (and their settings where those cannot carry
// over) into ours, in "sources" and "groups". Afterwards the value is an object with a
// "sources" array whose elements are objects with a "settings" object.
void TranslateSourceIdsForPlatform(nlohmann::json &collection);

// Replaces every string anywhere in the value that begins with "./" by its absolute path in
// `folder`, when that path stays inside the folder.
void ResolveRelativePaths(nlohmann::json &value, const std::string &folder);

// One "./" path made absolute in `folder`; unchanged when it cannot be formed or leads out of
// the folder.
std::string ResolvePathInDirectory(const std::string &relativePath, const std::string &folder);

// The folder of an imported file, as the importers hand it to ResolveRelativePaths.
std::string ImportFileFolder(const std::string &path);
