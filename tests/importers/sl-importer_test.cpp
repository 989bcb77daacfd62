/*
 * Tests the Streamlabs importer both directly and through the registry's free functions, on
 * fixture files and on files made in a temporary folder. The test fixture points the configuration
 * root at a prepared tree and fills the global importerList, then undoes both, so a test may move
 * the root without affecting the next one. The tests follow the stages of an import: finding the
 * files, naming them from the manifest, accepting them and converting them to JSON. Refused files
 * must also leave the output and the folder as they were.
 */
#include "import-fixtures.hpp"
#include "importers/import-file-reader.hpp"
#include "importers/importer-registry.hpp"
#include "importers/sl-importer.hpp"

#include <standin-control.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;

namespace {

// Starts and ends with a slash, because it is joined between the configuration root and a file
// name without any separator added.
const std::string kCollections = "/slvyn-client/SceneCollections/";

std::string ConfigRoot()
{
	return FixturePath("sl-config");
}

std::string CollectionFile(const std::string &file)
{
	return ConfigRoot() + kCollections + file;
}

// Hidden entries are listed too, so a dot file left behind by an import would show when two
// listings are compared. Only names are compared, not contents.
QStringList Listing(const std::string &folder)
{
	return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// ASSERT_TRUE returns from this helper only. The calling test goes on after a failed open, with
// the failure recorded.
void WriteFile(const std::string &path, const std::string &text)
{
	QFile file(QString::fromStdString(path));
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.write(text.data(), qint64(text.size()));
}

struct SLImportTest : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		standin_set_config_root(ConfigRoot().c_str());
		// Has to run before any test that uses the registry functions, which work on importerList.
		// TearDown empties the list so that no importer is carried into the next test.
		InitImporters();
	}
	void TearDown() override
	{
		importerList.clear();
		standin_reset();
	}
};

} // namespace

TEST_F(SLImportTest, FindsExactlyTheCollectionFilesOfTheFolder)
{
	// Beside them: the manifest, a hidden file, a backup with ".json" in its middle and a
	// subfolder named like a collection.
	ASSERT_TRUE(QFile::exists(QString::fromStdString(CollectionFile(".evening.json"))));
	ASSERT_TRUE(QFile::exists(QString::fromStdString(CollectionFile("evening.json.bak"))));
	ASSERT_TRUE(QDir(QString::fromStdString(CollectionFile("archive.json"))).exists());

	SLImporter importer;
	const std::vector<std::string> found = importer.FindCollectionFiles();
	// The order in which a folder is listed is not part of what is tested, so the paths are
	// compared as sets. A set would hide a path found twice, which is why the size is checked
	// separately below.
	EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
		  (std::set<std::string>{CollectionFile("evening.json"), CollectionFile("morning.json")}));
	EXPECT_EQ(found.size(), 2u);
	EXPECT_EQ(FindImportableFiles().size(), 2u) << "the only importer that searches";

	// No folder of the other application, and a configuration folder whose path does not fit.
	standin_set_config_root(FixtureFolder().c_str());
	EXPECT_TRUE(importer.FindCollectionFiles().empty());
	// The path has 505 characters before the collections folder is added to it. The search has to
	// answer with an empty list here, just as it does for a root without that folder.
	const std::string deep = "/tmp/" + std::string(500, 'x');
	standin_set_config_root(deep.c_str());
	EXPECT_TRUE(importer.FindCollectionFiles().empty());
}

TEST_F(SLImportTest, CollectionNamesComeFromTheManifest)
{
	// Two failures are told apart here. The fallback name means that no entry matched or that
	// there is no manifest, while an empty string means that the manifest did not parse or that
	// the matching entry has an empty name.
	struct Case {
		std::string path;
		const char *name;
	} cases[] = {
	    {CollectionFile("evening.json"), "Evening Show"},                  // the first of two entries with its id
	    {CollectionFile("morning.json"), ""},                              // an entry with an empty name
	    {CollectionFile("evening.json.bak"), "Unknown Streamlabs Import"}, // no entry "evening.json"
	    {CollectionFile("not-listed.json"), "Unknown Streamlabs Import"},
	    {FixturePath("sl-bad-manifest/broken.json"), ""},                 // the manifest does not parse
	    {FixturePath("sl-empty-root.json"), "Unknown Streamlabs Import"}, // no manifest beside it
	};
	SLImporter importer;
	for (const Case &c : cases) {
		EXPECT_EQ(importer.CollectionName(c.path), c.name) << c.path;
		EXPECT_EQ(CollectionNameFromFile(c.path, "Streamlabs"), c.name) << c.path;
	}

	// A bare file name looks up the manifest in the current folder, with the whole name as id.
	char previous[4096];
	// The current folder belongs to the whole process, so it is saved here and restored before the
	// two answers are compared. Both are kept in strings until then.
	ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
	ASSERT_EQ(chdir(FixturePath("sl-bad-manifest").c_str()), 0);
	const std::string malformed = importer.CollectionName("broken.json");
	ASSERT_EQ(chdir((ConfigRoot() + kCollections).c_str()), 0);
	// The same file gives "Evening Show" by its full path in the table above. As a bare name it is
	// looked up as "evening.json", extension included, and no entry has that id.
	const std::string unmatched = importer.CollectionName("evening.json");
	ASSERT_EQ(chdir(previous), 0);
	EXPECT_EQ(malformed, "");
	EXPECT_EQ(unmatched, "Unknown Streamlabs Import");
}

TEST_F(SLImportTest, AcceptsOnlyRootNodeFiles)
{
	struct Case {
		std::string path;
		bool accepted;
	} cases[] = {
	    {CollectionFile("evening.json"), true},       {FixturePath("sl-empty-root.json"), true},
	    {CollectionFile("manifest.json"), false},     {FixturePath("sl-not-root-node.json"), false},
	    {FixturePath("sl-no-node-type.json"), false}, {FixturePath("sl-truncated.json"), false},
	    {FixturePath("sl-malformed.json"), false},    {FixturePath("root-array.json"), false},
	    {FixturePath("empty.json"), false},           {FixturePath("studio-linux.json"), false},
	    {FixturePath("no-such-file.json"), false},
	};
	SLImporter importer;
	for (const Case &c : cases)
		EXPECT_EQ(importer.Accepts(c.path), c.accepted) << c.path;
	// The registry answers with the name of the importer that accepts the file, and with the text
	// "Null" when none does.
	EXPECT_EQ(DetectCollectionProgram(CollectionFile("evening.json")), "Streamlabs");
	EXPECT_EQ(DetectCollectionProgram(FixturePath("sl-not-root-node.json")), "Null");
}

TEST_F(SLImportTest, FixturesImportToTheirExpectedValues)
{
	// The output starts with a value of its own instead of null, so a refused import that cleared
	// or partly filled it would be noticed.
	const json untouched = {{"left", "alone"}};
	struct Case {
		std::string path;
		const char *name;
		const char *expected; // null: the output stays as it was
		int code;
	} cases[] = {
	    {CollectionFile("evening.json"), "", "sl-evening.expected.json", ImportSucceeded},
	    {CollectionFile("morning.json"), "", "sl-morning.expected.json", ImportSucceeded},
	    {FixturePath("sl-empty-root.json"), "", "sl-empty-root.expected.json", ImportSucceeded},
	    {FixturePath("sl-not-root-node.json"), "", nullptr, ImportParseFailed},
	    {FixturePath("sl-no-node-type.json"), "x", nullptr, ImportParseFailed},
	    {FixturePath("sl-truncated.json"), "x", nullptr, ImportParseFailed},
	    {FixturePath("sl-malformed.json"), "x", nullptr, ImportParseFailed},
	    {FixturePath("root-array.json"), "x", nullptr, ImportParseFailed},
	    {FixturePath("empty.json"), "x", nullptr, ImportParseFailed},
	    {FixturePath("not-utf8.json"), "x", nullptr, ImportParseFailed},
	    {FixturePath("no-such-file.json"), "x", nullptr, ImportParseFailed},
	};
	const std::string folder = ConfigRoot() + kCollections;
	const QStringList before = Listing(folder);
	SLImporter importer;
	for (const Case &c : cases) {
		std::string name = c.name;
		// A fresh copy for each case keeps the result of one import out of the next comparison.
		json out = untouched;
		EXPECT_EQ(importer.ImportCollection(c.path, name, out), c.code) << c.path;
		EXPECT_EQ(out, c.expected ? ExpectedValue(c.expected) : untouched) << c.path;
		EXPECT_EQ(name, c.name) << "the name is not written back";
	}
	EXPECT_EQ(Listing(folder), before);

	// A name of the user's wins over the manifest's; the registry imports the same way.
	std::string name = "Evening copy";
	json out;
	ASSERT_EQ(ImportCollectionFile(CollectionFile("evening.json"), name, out), ImportSucceeded);
	json expected = ExpectedValue("sl-evening.expected.json");
	// Only the name is replaced in the expected value, so the comparison also shows that a name
	// given by the user changes nothing else in the collection.
	expected["name"] = "Evening copy";
	EXPECT_EQ(out, expected);
}

TEST_F(SLImportTest, HostileFilesEndWithTheirCodeInBoundedTime)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const std::string folder = dir.path().toStdString() + "/";
	QDir(dir.path()).mkdir("folder.json");
	// Opening a pipe for reading normally waits until a writer opens it, and no writer ever comes
	// here. An importer that opened it that way would hang the test.
	ASSERT_EQ(mkfifo((folder + "pipe.json").c_str(), 0600), 0);
	// A manifest that would never end when read.
	ASSERT_EQ(mkfifo((folder + "manifest.json").c_str(), 0600), 0);
	// The brackets are balanced and the text is valid JSON that starts like an accepted file, so
	// the nesting depth is the only ground for refusing it.
	WriteFile(folder + "deep.json", R"({"nodeType":"RootNode","sources":{"items":[{"settings":)" +
					    std::string(100000, '[') + std::string(100000, ']') + "}]}}");
	{
		QFile big(QString::fromStdString(folder + "big.json"));
		ASSERT_TRUE(big.open(QIODevice::WriteOnly));
		big.write(R"({"nodeType":"RootNode"})");
		// Growing the file past the text leaves it one byte over the limit without writing that
		// much data. The block closes the file before the importer sees it.
		ASSERT_TRUE(big.resize(qint64(kMaxImportFileSize) + 1));
	}
	const QStringList before = Listing(folder);

	SLImporter importer;
	const auto start = std::chrono::steady_clock::now();
	for (const char *file : {"folder.json", "pipe.json", "deep.json", "big.json"}) {
		const std::string path = folder + file;
		EXPECT_FALSE(importer.Accepts(path)) << file;
		std::string name;
		json out;
		EXPECT_EQ(importer.ImportCollection(path, name, out), ImportParseFailed) << file;
		EXPECT_TRUE(out.is_null()) << file;
		// An empty name is the answer for a manifest that cannot be used. A missing manifest would
		// have given the fallback name instead.
		EXPECT_EQ(importer.CollectionName(path), "") << "the manifest is refused, not read: " << file;
	}
	// One limit covers the four files together, on a clock that does not jump when the system time
	// is changed.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
	EXPECT_EQ(Listing(folder), before);
}
