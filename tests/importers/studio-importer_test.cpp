#include "import-fixtures.hpp"
#include "importers/import-file-reader.hpp"
#include "importers/importer-registry.hpp"
#include "importers/studio-importer.hpp"

#include <standin-control.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>

using nlohmann::json;

namespace {

struct StudioImportTest : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		InitImporters();
	}
	void TearDown() override
	{
		importerList.clear();
		standin_reset();
	}
};

QStringList Listing(const QString &folder)
{
	return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST_F(StudioImportTest, FixturesImportToTheirExpectedValues)
{
	struct Case {
		const char *fixture;
		const char *name;     // passed in; the dialog passes what CollectionName answered
		const char *expected; // null: the out value stays null
		int code;
	} cases[] = {
	    {"studio-windows.json", "Evening Show Copy", "studio-windows.expected.json", ImportSucceeded},
	    {"studio-linux.json", "", "studio-linux.expected.json", ImportSucceeded},
	    {"byte-order-mark.json", "With mark", "byte-order-mark.expected.json", ImportSucceeded},
	    {"studio-null-scene.json", "x", nullptr, ImportNotAccepted},
	    {"studio-no-sources.json", "x", nullptr, ImportNotAccepted},
	    {"root-array.json", "x", nullptr, ImportNotAccepted},
	    {"malformed.json", "x", nullptr, ImportNotAccepted},
	    {"truncated.json", "x", nullptr, ImportNotAccepted},
	    {"empty.json", "x", nullptr, ImportNotAccepted},
	    {"not-utf8.json", "x", nullptr, ImportNotAccepted},
	    {"no-such-file.json", "x", nullptr, ImportFileMissing},
	};
	const QString folder = QString::fromStdString(FixtureFolder());
	const QStringList before = Listing(folder);
	StudioImporter importer;
	for (const Case &c : cases) {
		std::string name = c.name;
		json out;
		EXPECT_EQ(importer.ImportCollection(FixturePath(c.fixture), name, out), c.code) << c.fixture;
		EXPECT_EQ(out, c.expected ? ExpectedValue(c.expected) : json()) << c.fixture;
		EXPECT_EQ(name, c.name) << "the name is not written back";
	}
	EXPECT_EQ(Listing(folder), before) << "nothing is written beside them";
}

TEST_F(StudioImportTest, DetectionAndNameFollowTheFile)
{
	struct Case {
		const char *fixture;
		const char *program;
		const char *name;
	} cases[] = {
	    {"studio-windows.json", "VYNStudio", "Windows Evening Show"},
	    {"byte-order-mark.json", "VYNStudio", "With mark"},
	    {"studio-null-scene.json", "Null", "No scene"},
	    {"studio-no-sources.json", "Null", "No sources"},
	    {"root-array.json", "Null", ""},
	    {"truncated.json", "Null", ""},
	    {"not-utf8.json", "Null", ""},
	    {"empty.json", "Null", ""},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(DetectCollectionProgram(FixturePath(c.fixture)), c.program) << c.fixture;
		EXPECT_EQ(CollectionNameFromFile(FixturePath(c.fixture), "VYNStudio"), c.name) << c.fixture;
	}
	// Through the registry the same as through the importer.
	std::string name = "Copy";
	json out;
	EXPECT_EQ(ImportCollectionFile(FixturePath("studio-linux.json"), name, out), ImportSucceeded);
	EXPECT_EQ(out["name"], "Copy");
	EXPECT_EQ(out["sources"].size(), 10u);
}

// Files nobody would pick on purpose: each is refused before it is read and none hangs.
TEST_F(StudioImportTest, HostileFilesAreRefusedInBoundedTime)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const QString folder = dir.path();
	const auto path = [&](const char *file) { return (folder + "/" + file).toStdString(); };

	QDir(folder).mkdir("folder.json");
	ASSERT_EQ(mkfifo(path("pipe.json").c_str(), 0600), 0);
	{
		// A sparse file one byte past the bound costs no disk.
		QFile big(QString::fromStdString(path("big.json")));
		ASSERT_TRUE(big.open(QIODevice::WriteOnly));
		big.write(R"({"name":"Big","current_scene":"S","sources":[]})");
		ASSERT_TRUE(big.resize(qint64(kMaxImportFileSize) + 1));
	}
	{
		const std::string deep = R"({"name":"Deep","current_scene":"S","sources":[],"x":)" +
					 std::string(200000, '[') + std::string(200000, ']') + "}";
		QFile file(QString::fromStdString(path("deep.json")));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(deep.data(), qint64(deep.size()));
	}
	{
		// Just within the bound still reads.
		const std::string nested = R"({"name":"Nested","current_scene":"S","sources":[],"x":)" +
					   std::string(kMaxImportJsonDepth - 1, '[') +
					   std::string(kMaxImportJsonDepth - 1, ']') + "}";
		QFile file(QString::fromStdString(path("nested.json")));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(nested.data(), qint64(nested.size()));
	}
	QFile::link(QString::fromStdString(FixturePath("studio-linux.json")), folder + "/link.json");
	const QStringList before = Listing(folder);

	struct Case {
		const char *file;
		ImportReadStatus read;
		int code;
	} cases[] = {
	    {"folder.json", ImportReadStatus::NotARegularFile, ImportNotAccepted},
	    {"pipe.json", ImportReadStatus::NotARegularFile, ImportNotAccepted},
	    {"big.json", ImportReadStatus::TooLarge, ImportNotAccepted},
	    {"deep.json", ImportReadStatus::Read, ImportNotAccepted},
	    {"nested.json", ImportReadStatus::Read, ImportSucceeded},
	    {"link.json", ImportReadStatus::Read, ImportSucceeded},
	    {"none.json", ImportReadStatus::Missing, ImportFileMissing},
	};
	const auto start = std::chrono::steady_clock::now();
	for (const Case &c : cases) {
		EXPECT_EQ(ReadImportFile(path(c.file)).status, c.read) << c.file;
		std::string name = "Imported";
		json out;
		EXPECT_EQ(ImportCollectionFile(path(c.file), name, out), c.code) << c.file;
		EXPECT_EQ(out.is_null(), c.code != ImportSucceeded) << c.file;
	}
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
	EXPECT_EQ(Listing(folder), before);
}

TEST(JsonNestingWithin, CountsBracketsOutsideStringsOnly)
{
	struct Case {
		const char *text;
		int depth;
		bool within;
	} cases[] = {
	    {"[[1]]", 2, true},
	    {"[[[1]]]", 2, false},
	    {R"({"a":{"b":[]}})", 3, true},
	    {R"({"a":{"b":[]}})", 2, false},
	    {R"(["[[[[", "\"[[[["])", 1, true},
	    {R"(["\\", [[]]])", 2, false},
	    {"]]]][", 1, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(JsonNestingWithin(c.text, c.depth), c.within) << c.text;
}
