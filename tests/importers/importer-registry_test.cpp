/*
 * Tests the global list of importers and the functions that search it: detecting a file's program,
 * reading its collection name, importing it and collecting the files that can be imported. The
 * order of the list matters throughout, so the tests fill it with stubs at chosen places, alone or
 * around the importers that InitImporters adds. Failed imports are checked twice, by their code
 * and by an output value that must stay as it was.
 */
#include "import-fixtures.hpp"
#include "importers/importer-registry.hpp"

#include <standin-control.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Accepts what it is told to, imports by writing its own id, and counts its instances.
class StubImporter : public Importer {
public:
	// Raised by the constructor and lowered by the destructor, so a test can see whether emptying
	// the list really destroyed its stubs.
	static inline int alive = 0;

	StubImporter(std::string id, bool accepts, std::vector<std::string> files = {})
	    : id(std::move(id)), accepts(accepts), files(std::move(files))
	{
		alive++;
	}
	~StubImporter() override { alive--; }

	std::string ProgramId() const override { return id; }
	int ImportCollection(const std::string &, std::string &, json &out) override
	{
		// Replaces the whole value, so the result shows which stub ran, and an unchanged value
		// shows that none did.
		out = json{{"by", id}};
		return ImportSucceeded;
	}
	// The same answer for any path, so between accepting stubs the place in the list alone
	// decides.
	bool Accepts(const std::string &) override { return accepts; }
	std::string CollectionName(const std::string &) override { return id + " name"; }
	std::vector<std::string> FindCollectionFiles() override { return files; }

private:
	std::string id;
	bool accepts;
	std::vector<std::string> files;
};

struct RegistryTest : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		// Tests start with no importers; those that need the built-in ones call InitImporters
		// themselves.
		importerList.clear();
	}
	void TearDown() override
	{
		importerList.clear();
		standin_reset();
	}

	std::vector<std::string> Ids() const
	{
		std::vector<std::string> ids;
		for (const auto &importer : importerList)
			ids.push_back(importer->ProgramId());
		return ids;
	}
};

// Starting value for imports that must fail.
const json Untouched = json{{"left", "alone"}};

} // namespace

TEST_F(RegistryTest, EmptyRegistryAnswersNullAndItsCodes)
{
	const std::string existing = FixturePath("studio-linux.json");
	const std::string missing = FixturePath("no-such-file.json");
	EXPECT_EQ(DetectCollectionProgram(existing), "Null");
	EXPECT_EQ(CollectionNameFromFile(existing, "VYNStudio"), "Null");
	EXPECT_TRUE(FindImportableFiles().empty());

	struct Case {
		// Bound to the two strings above, which outlive the array.
		const std::string &path;
		int file;    // ImportCollectionFile
		int program; // ImportCollectionWithProgram
	} cases[] = {
	    {existing, ImportNotAccepted, ImportUnknownProgram},
	    {missing, ImportFileMissing, ImportFileMissing},
	};
	// A missing file is reported before the program is looked up: with the list empty, VYNStudio
	// is unknown for both paths, yet the absent file gives ImportFileMissing.
	for (const Case &c : cases) {
		std::string name = "N";
		json out = Untouched;
		EXPECT_EQ(ImportCollectionFile(c.path, name, out), c.file) << c.path;
		EXPECT_EQ(ImportCollectionWithProgram(c.path, name, "VYNStudio", out), c.program) << c.path;
		EXPECT_EQ(out, Untouched);
	}
}

TEST_F(RegistryTest, InitImportersLeavesFourInstancesInTheFixedOrder)
{
	// InitImporters must rebuild the list and not add to it: the stub has to be destroyed, and the
	// second call must leave four importers, not eight.
	importerList.push_back(std::make_unique<StubImporter>("Stub", true));
	InitImporters();
	InitImporters();
	EXPECT_EQ(StubImporter::alive, 0);
	EXPECT_EQ(Ids(), (std::vector<std::string>{"VYNStudio", "VYNClassic", "Streamlabs", "XSplitBroadcaster"}));
	EXPECT_TRUE(FindImportableFiles().empty());
	// The program is matched by its exact id: Null is no importer's id, and vynstudio differs in
	// case.
	EXPECT_EQ(CollectionNameFromFile(FixturePath("studio-windows.json"), "Null"), "Null");
	EXPECT_EQ(CollectionNameFromFile(FixturePath("studio-windows.json"), "vynstudio"), "Null");
}

TEST_F(RegistryTest, TheFirstImporterThatAcceptsWins)
{
	InitImporters();
	// Last in the list, so it gets only the files that the four before it turn down.
	importerList.push_back(std::make_unique<StubImporter>("Late", true));
	const std::string studioFile = FixturePath("studio-linux.json");
	const std::string otherFile = FixturePath("malformed.json");

	// Both accept the collection; the earlier one owns it.
	EXPECT_EQ(DetectCollectionProgram(studioFile), "VYNStudio");
	EXPECT_EQ(DetectCollectionProgram(otherFile), "Late");
	std::string name = "N";
	json out;
	EXPECT_EQ(ImportCollectionFile(otherFile, name, out), ImportSucceeded);
	EXPECT_EQ(out, json({{"by", "Late"}}));
	EXPECT_EQ(CollectionNameFromFile(otherFile, "Late"), "Late name");

	// At the front, the stub is asked before VYNStudio and takes a file that both accept.
	importerList.insert(importerList.begin(), std::make_unique<StubImporter>("Early", true));
	EXPECT_EQ(DetectCollectionProgram(studioFile), "Early");

	// An explicit program is used even where another would be detected.
	out = json();
	EXPECT_EQ(ImportCollectionWithProgram(studioFile, name, "VYNStudio", out), ImportSucceeded);
	// Still the N set above, since the stub left the name alone; this import writes it into the
	// result.
	EXPECT_EQ(out["name"], "N");
	out = Untouched;
	EXPECT_EQ(ImportCollectionWithProgram(studioFile, name, "Nobody", out), ImportUnknownProgram);
	EXPECT_EQ(out, Untouched);
}

TEST_F(RegistryTest, FindImportableFilesConcatenatesInRegistryOrder)
{
	importerList.push_back(std::make_unique<StubImporter>("A", false, std::vector<std::string>{"/a/1", "/a/2"}));
	importerList.push_back(std::make_unique<StubImporter>("B", false));
	importerList.push_back(std::make_unique<StubImporter>("C", false, std::vector<std::string>{"/c/1", "/a/1"}));
	// Duplicates stay: /a/1 is listed by A and by C and comes out twice. B adds nothing, and no
	// stub has to accept a file for it to be listed.
	EXPECT_EQ(FindImportableFiles(), (std::vector<std::string>{"/a/1", "/a/2", "/c/1", "/a/1"}));

	// Nobody accepts: not accepted, and the value stays as it was.
	std::string name;
	json out = Untouched;
	EXPECT_EQ(DetectCollectionProgram(FixturePath("studio-linux.json")), "Null");
	EXPECT_EQ(ImportCollectionFile(FixturePath("studio-linux.json"), name, out), ImportNotAccepted);
	EXPECT_EQ(out, Untouched);
}
