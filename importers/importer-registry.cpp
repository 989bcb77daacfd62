/*
 * Holds the importers and passes each request to the one that fits, or asks them all when
 * searching for files. Detection yields a program id, which FindImporter turns back into an
 * importer. InitImporters has to run first, since with an empty list no program is ever detected.
 */
#include "importers/importer-registry.hpp"

#include "importers/classic-importer.hpp"
#include "importers/sl-importer.hpp"
#include "importers/studio-importer.hpp"
#include "importers/xsplit-importer.hpp"

#include <util/platform.h>

std::vector<std::unique_ptr<Importer>> importerList;

namespace {

// The importer stays owned by importerList, so the pointer is invalid once InitImporters runs
// again. An unknown id gives null.
Importer *FindImporter(const std::string &programId)
{
	for (const auto &importer : importerList)
		if (importer->ProgramId() == programId)
			return importer.get();
	return nullptr;
}

} // namespace

void InitImporters()
{
	while (!importerList.empty())
		importerList.pop_back();

	importerList.push_back(std::make_unique<StudioImporter>());
	importerList.push_back(std::make_unique<ClassicImporter>());
	importerList.push_back(std::make_unique<SLImporter>());
	importerList.push_back(std::make_unique<XSplitImporter>());
}

int ImportCollectionFile(const std::string &path, std::string &name, nlohmann::json &out)
{
	if (!os_file_exists(path.c_str()))
		return ImportFileMissing;
	const std::string programId = DetectCollectionProgram(path);
	// Ends here so that an undetected file is told apart from an id without an importer, which
	// gives ImportUnknownProgram.
	if (programId == kNullProgramId)
		return ImportNotAccepted;
	return ImportCollectionWithProgram(path, name, programId, out);
}

int ImportCollectionWithProgram(const std::string &path, std::string &name, const std::string &programId,
				nlohmann::json &out)
{
	// Checked here as well, because a caller that already has an id skips detection.
	if (!os_file_exists(path.c_str()))
		return ImportFileMissing;
	Importer *importer = FindImporter(programId);
	return importer ? importer->ImportCollection(path, name, out) : ImportUnknownProgram;
}

std::string DetectCollectionProgram(const std::string &path)
{
	if (!os_file_exists(path.c_str()))
		return kNullProgramId;
	// Stops at the first match, so later importers do not read the file.
	for (const auto &importer : importerList)
		if (importer->Accepts(path))
			return importer->ProgramId();
	return kNullProgramId;
}

std::string CollectionNameFromFile(const std::string &path, const std::string &programId)
{
	Importer *importer = FindImporter(programId);
	return importer ? importer->CollectionName(path) : kNullProgramId;
}

std::vector<std::string> FindImportableFiles()
{
	std::vector<std::string> files;
	for (const auto &importer : importerList) {
		std::vector<std::string> found = importer->FindCollectionFiles();
		files.insert(files.end(), found.begin(), found.end());
	}
	return files;
}
