#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Result codes of an import, shared by the registry and every importer.
enum ImportResult : int {
	ImportSucceeded = 0,
	ImportFileMissing = 1,
	ImportNotAccepted = 2,
	ImportUnreadable = 3,
	ImportParseFailed = 4,
	ImportUnknownProgram = 5,
};

// The program id that stands for no importer at all.
inline constexpr const char *kNullProgramId = "Null";

// One collection format of another program or installation. Importers hold no state: every
// operation takes the path and reads the file again. They never log and never show anything;
// what went wrong is the result code.
class Importer {
public:
	virtual ~Importer() = default;

	// Also the locale key of the program's display name.
	virtual std::string ProgramId() const = 0;
	// Fills `out` with a collection in our own format and answers an ImportResult. A non-empty
	// `name` names the new collection; an importer may fill an empty one.
	virtual int ImportCollection(const std::string &path, std::string &name, nlohmann::json &out) = 0;
	virtual bool Accepts(const std::string &path) = 0;
	virtual std::string CollectionName(const std::string &path) = 0;
	// This program's collection files found on this machine.
	virtual std::vector<std::string> FindCollectionFiles() = 0;
};
