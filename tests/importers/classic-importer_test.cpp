/*
 * Tests the importer of classic collections, both stage by stage and as a whole.
 * ReadClassicCollection turns text into a JSON tree, ConvertClassicCollection turns that tree into
 * a collection, and the platform passes finish it; ImportCollection goes the whole way from a path
 * to the result. Most expectations are JSON files in the fixtures' folder, while small cases are
 * built in the code. The importer list is global, so the fixture sets it up before a test and
 * empties it afterwards.
 */
#include "import-fixtures.hpp"
#include "importers/classic-conversion.hpp"
#include "importers/classic-importer.hpp"
#include "importers/classic-reader.hpp"
#include "importers/import-file-reader.hpp"
#include "importers/import-passes.hpp"
#include "importers/importer-registry.hpp"

#include <standin-control.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

using nlohmann::json;

namespace {

struct ClassicImportTest : ::testing::Test {
	void SetUp() override
	{
		// The reset comes before InitImporters, so the importers are set up on state that no
		// earlier test has touched.
		standin_reset();
		InitImporters();
	}
	void TearDown() override
	{
		importerList.clear();
		standin_reset();
	}
};

// Goes through ReadImportFile and not a plain QFile read, so whatever that does to the bytes is
// also part of what the reader tests see.
std::string FixtureText(const std::string &file)
{
	return ReadImportFile(FixturePath(file)).text;
}

// What the importer makes of a converted collection at its end.
json AfterPasses(json collection, const std::string &folder)
{
	// Both passes work in place on the by-value parameter, so the caller's expected value stays as
	// the conversion alone gives it. The id pass goes first: it empties the settings of capture
	// sources, and only what is left has its paths resolved.
	TranslateSourceIdsForPlatform(collection);
	ResolveRelativePaths(collection, folder);
	return collection;
}

std::string WriteFile(const QTemporaryDir &dir, const char *name, const std::string &text)
{
	// Opened without QIODevice::Text, and written with an explicit size, so that \r\n, lone \n and
	// 0xFF bytes reach the disk exactly as the test built them. The local QFile closes on return,
	// so the data is on disk before the caller uses the path.
	const QString path = dir.filePath(name);
	QFile file(path);
	EXPECT_TRUE(file.open(QIODevice::WriteOnly));
	file.write(text.data(), qint64(text.size()));
	return path.toStdString();
}

} // namespace

TEST_F(ClassicImportTest, FilesAreAcceptedByTheirFirstLine)
{
	struct Case {
		const char *fixture;
		bool accepted;
		const char *program;
	} cases[] = {
	    {"classic-full.xconfig", true, "VYNClassic"},      {"classic-edges.xconfig", true, "VYNClassic"},
	    {"classic-bare-line-feed.xconfig", false, "Null"}, {"studio-windows.json", false, "VYNStudio"},
	    {"no-such-file.xconfig", false, "Null"},
	};
	ClassicImporter importer;
	for (const Case &c : cases) {
		EXPECT_EQ(importer.Accepts(FixturePath(c.fixture)), c.accepted) << c.fixture;
		if (c.accepted) {
			EXPECT_EQ(DetectCollectionProgram(FixturePath(c.fixture)), c.program) << c.fixture;
		}
	}
	// The classic importer offers nothing to the automatic search; its files have to be added by
	// hand.
	EXPECT_TRUE(importer.FindCollectionFiles().empty());
}

TEST_F(ClassicImportTest, CollectionNameIsTheBaseName)
{
	// The name begins after the last slash and an extension is cut at the last dot, so
	// "/x/archive.tar.gz" gives "archive.tar". Without a slash nothing is cut: "archive.tar.gz"
	// stays whole. The dot in "a.b/c" belongs to the folder and does not count, and a path that
	// ends in a slash gives an empty name.
	const std::pair<const char *, const char *> cases[] = {
	    {"/home/me/scenes/My Show.xconfig", "My Show"}, {"a.b/c", "c"}, {"archive.tar.gz", "archive.tar.gz"},
	    {"/x/archive.tar.gz", "archive.tar"},           {"/x/", ""},
	};
	ClassicImporter importer;
	for (const auto &[path, name] : cases)
		EXPECT_EQ(importer.CollectionName(path), name) << path;
}

TEST_F(ClassicImportTest, FullFileConvertsToItsExpectedValue)
{
	// Taken before the import and compared at the end. Hidden entries are included so that a
	// temporary dot file left behind would show up too.
	const QStringList before =
	    QDir(QString::fromStdString(FixtureFolder())).entryList(QDir::AllEntries | QDir::Hidden);
	const json expected = ExpectedValue("classic-full.converted.json");
	// ExpectedValue gives null for a file it cannot open and a discarded value for broken JSON.
	// Stopping here keeps either from being used as the expectation below.
	ASSERT_TRUE(expected.is_object());

	// The conversion alone, before the platform passes clear capture settings.
	EXPECT_EQ(ConvertClassicCollection(ReadClassicCollection(FixtureText("classic-full.xconfig"), "My Show")),
		  expected);

	ClassicImporter importer;
	// A name that the caller supplies wins over the file's base name and comes back unchanged.
	std::string name = "My Show";
	json out;
	EXPECT_EQ(importer.ImportCollection(FixturePath("classic-full.xconfig"), name, out), ImportSucceeded);
	EXPECT_EQ(out, AfterPasses(expected, FixtureFolder()));
	EXPECT_EQ(name, "My Show");

	// An empty name is filled from the file and written back.
	name.clear();
	out = json();
	EXPECT_EQ(ImportCollectionFile(FixturePath("classic-full.xconfig"), name, out), ImportSucceeded);
	EXPECT_EQ(name, "classic-full");
	EXPECT_EQ(out["name"], "classic-full");
	// With its default error handling dump() throws on a string that is not valid UTF-8, so this
	// shows that the result can be written to disk.
	EXPECT_NO_THROW((void)out.dump());
	EXPECT_EQ(QDir(QString::fromStdString(FixtureFolder())).entryList(QDir::AllEntries | QDir::Hidden), before)
	    << "nothing is written beside the file";
}

TEST_F(ClassicImportTest, ReaderKeepsTheFilesStructure)
{
	const std::pair<const char *, const char *> cases[] = {
	    // Mixed line ends, nested block as the first line, numbers and edge member lines, no
	    // final line feed.
	    {"classic-edges.xconfig", "classic-edges.tree.json"},
	    // A list line without a colon ends the list with nothing stored.
	    {"classic-list-no-colon.xconfig", "classic-list-no-colon.tree.json"},
	};
	for (const auto &[fixture, expected] : cases) {
		// The reader gets only text and never sees a path, so the collection's name has to be
		// passed in beside it.
		const std::string name = ClassicBaseName(FixturePath(fixture));
		EXPECT_EQ(ReadClassicCollection(FixtureText(fixture), name), ExpectedValue(expected)) << fixture;
	}
}

TEST_F(ClassicImportTest, ReaderTakesMemberLinesApart)
{
	// Numbers outside the int range are clamped, so 99999999999 becomes INT_MAX. In a quoted value
	// each pair of backslashes becomes one slash and a single one stays: the file's "a\\b\\\c" is
	// read as a/b/\c. A member with nothing after its colon, or with no colon at all, is stored as
	// 0, while an empty pair of quotes gives an empty string.
	struct Case {
		const char *line;
		const char *key;
		json value;
	} cases[] = {
	    {"    width : 1280", "width", 1280},
	    {"    scale : 0.75", "scale", 0.75},
	    {"    offset : -1", "offset", -1},
	    {"    big : 99999999999", "big", INT_MAX},
	    {"    plus : +7", "plus", 7},
	    {"    word : Arial Black", "word", "Arial Black"},
	    {"    quoted : \"a\\\\b\\\\\\c\"", "quoted", "a/b/\\c"},
	    {"    unix : /tmp/x", "unix", "/tmp/x"},
	    {"    empty : \"\"", "empty", ""},
	    {"    lone : \"", "lone", ""},
	    {"    ends :", "ends", 0},
	    {"    ends2 : ", "ends2", 0},
	    {"    nocolon", "nocolon", 0},
	};
	for (const Case &c : cases) {
		// The line under test is placed inside one scene block, with \r\n line ends around it. The
		// reader returns the blocks under "scenes" as an array, hence the check for exactly one
		// element.
		const std::string text =
		    std::string("scenes : {\r\n  S : {\r\n    class : Scene\r\n") + c.line + "\r\n  }\r\n}\r\n";
		const json tree = ReadClassicCollection(text, "n");
		ASSERT_TRUE(tree["scenes"].is_array() && tree["scenes"].size() == 1) << c.line;
		// A missing key yields null, which equals none of the expected values, so a dropped line
		// cannot pass as a 0.
		EXPECT_EQ(tree["scenes"][0].value(c.key, json()), c.value) << c.line;
	}
}

TEST_F(ClassicImportTest, ColoursSwapTheirRedAndBlueBytes)
{
	// With a top byte of 0xFF this is a plain swap: 0xFF112233 becomes 0xFF332211. With a top byte
	// of 0x00 the result also differs elsewhere: the top byte comes out as 0xFF and the middle
	// 0x22 as 0x23. The third row pins that exact result.
	const std::pair<uint32_t, uint32_t> cases[] = {
	    {0xFFFF0000u, 0xFF0000FFu},
	    {0xFF112233u, 0xFF332211u},
	    {0x00112233u, 0xFF332311u},
	    {0xFFFFFFFFu, 0xFFFFFFFFu},
	};
	for (const auto &[from, to] : cases)
		EXPECT_EQ(uint32_t(ClassicColorToInt(int32_t(from))), to) << std::hex << from;
	// The extremes wrap without overflow (the sanitizer build would stop here).
	(void)ClassicColorToInt(INT_MIN);
	(void)ClassicColorToInt(INT_MAX);
}

TEST_F(ClassicImportTest, HostileFilesEndWithACodeInBoundedTime)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());

	// Each text aims at one kind of cost that grows faster than the file, beginning here with 4
	// MiB of bare line feeds.
	std::string breaks = "scenes : {\r\n";
	breaks.append(4 * 1024 * 1024, '\n');
	std::string crRuns = "scenes : {\r\n";
	for (int i = 0; i < 200000; i++)
		crRuns += "  S : {\r\r\r\r\r\n";
	// Opens 200,000 blocks and closes none. Code that recursed once per open block would need as
	// many stack frames.
	std::string deep = "scenes : {\r\n  S : {\r\n    class : Scene\r\n";
	for (int i = 0; i < 200000; i++)
		deep += "    d : {\n      m : 1\n";
	// One key 200,000 times over: comparing each line with all the earlier ones would take about
	// 20 billion steps.
	std::string repeated = "scenes : {\r\n  S : {\r\n";
	for (int i = 0; i < 200000; i++)
		repeated += "    k : v\n";
	// 20,000 entries share one name, so a search for a free number that began again at 1 for each
	// would need about 200 million tries.
	std::string manyNames = "scenes : {\r\n  S : {\r\n    class : Scene\r\n    sources : {\r\n";
	for (int i = 0; i < 20000; i++)
		manyNames += "      Same : {\r\n        class : Unknown\r\n      }\r\n";
	// The byte 0xFF occurs nowhere in valid UTF-8.
	std::string onlyFF = "scenes : {\r\n";
	onlyFF.append(1024 * 1024, '\xff');

	struct Case {
		const char *name;
		std::string text;
	} cases[] = {
	    {"breaks.xconfig", breaks},     {"cr-runs.xconfig", crRuns},  {"deep.xconfig", deep},
	    {"repeated.xconfig", repeated}, {"names.xconfig", manyNames}, {"ff.xconfig", onlyFF},
	};
	ClassicImporter importer;
	for (const Case &c : cases) {
		const std::string path = WriteFile(dir, c.name, c.text);
		const auto start = std::chrono::steady_clock::now();
		std::string name;
		json out;
		// Damaged text still counts as a successful import with a "sources" array.
		// ImportUnreadable is for paths that cannot be read, as checked at the end of this test.
		EXPECT_EQ(importer.ImportCollection(path, name, out), ImportSucceeded) << c.name;
		EXPECT_TRUE(out["sources"].is_array()) << c.name;
		EXPECT_NO_THROW((void)out.dump()) << c.name;
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
	}

	// Bytes that are not UTF-8 end up as replacement characters, so the result can be written.
	std::string name;
	json out;
	EXPECT_EQ(importer.ImportCollection(FixturePath("classic-bad-utf8.xconfig"), name, out), ImportSucceeded);
	EXPECT_NO_THROW((void)out.dump());

	// One path does not exist and the other exists but is a folder; both give the same code and
	// leave the output null.
	const std::string unreadable[] = {FixturePath("no-such-file.xconfig"), dir.path().toStdString()};
	for (const std::string &path : unreadable) {
		name = "kept";
		out = json();
		EXPECT_EQ(importer.ImportCollection(path, name, out), ImportUnreadable) << path;
		EXPECT_TRUE(out.is_null());
	}
}

// A browser source whose settings do not decode stays in its scene without settings, and takes
// its place in the numbering of duplicate names like any other source.
TEST_F(ClassicImportTest, ABrowserSourceWithUnreadableSettingsIsKeptWithoutThem)
{
	const json out =
	    ConvertClassicCollection(ReadClassicCollection(FixtureText("classic-bad-browser.xconfig"), "Show"));
	const json &sources = out["sources"];
	// Three sources and after them the scene that holds them. This has to stop the test on a
	// mismatch, because indexing a const JSON array past its end is undefined.
	ASSERT_EQ(sources.size(), 4u) << out.dump(1);
	const std::pair<const char *, const char *> expected[] = {
	    {"Overlay", "image_source"}, {"Overlay1", "browser_source"}, {"Overlay2", "image_source"}};
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(sources[i]["name"], expected[i].first) << i;
		EXPECT_EQ(sources[i]["id"], expected[i].second) << i;
	}
	// The settings are an empty object, not null or absent, so code that looks inside them needs
	// no special case.
	EXPECT_EQ(sources[1]["settings"], json::object());
	EXPECT_EQ(sources[2]["settings"]["file"], "C:/Images/first.png");

	const json &items = sources[3]["settings"]["items"];
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[1]["name"], "Overlay1");
	// Size and place belong to the scene's item and not to the source's settings, so they survive
	// when the settings cannot be decoded.
	EXPECT_EQ(items[1]["bounds"], (json{{"x", 800}, {"y", 600}}));
}
