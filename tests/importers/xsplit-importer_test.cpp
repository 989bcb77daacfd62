/*
 * Tests the XSplit importer: which files it accepts, how it turns their XML into a collection, and
 * how it copes with damaged or excessive input. Most tests go through the importer object, while
 * item placement and colour parsing are tested on the conversion functions themselves. Readable
 * files that hold nothing usable still import successfully here, with an empty list of sources,
 * and only a path that cannot be read gives an error code. Expected values are stored as they are
 * before the platform passes, which the tests then apply.
 */
#include "import-fixtures.hpp"
#include "importers/import-passes.hpp"
#include "importers/importer-registry.hpp"
#include "importers/xsplit-importer.hpp"
#include "importers/xsplit-items.hpp"

#include <standin-control.h>
#include <vyn-engine.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

using nlohmann::json;

namespace {

struct XSplitImportTest : ::testing::Test {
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

// The importer's output has already been through these two passes, so the stored value goes
// through them in this order before it is compared. That way one stored file serves whatever
// platform the tests are built for. The parameter is a copy, so the caller's value is not changed.
json AfterPasses(json collection, const std::string &folder)
{
	TranslateSourceIdsForPlatform(collection);
	ResolveRelativePaths(collection, folder);
	return collection;
}

// Uses EXPECT_TRUE because the fatal ASSERT macros can only be used in functions that return void.
std::string WriteFile(const QTemporaryDir &dir, const char *name, const std::string &text)
{
	const QString path = dir.filePath(name);
	QFile file(path);
	EXPECT_TRUE(file.open(QIODevice::WriteOnly));
	file.write(text.data(), qint64(text.size()));
	return path.toStdString();
}

} // namespace

TEST_F(XSplitImportTest, FilesAreAcceptedByTheLineAfterTheirDeclarations)
{
	// The layout of the lines decides, not only the XML. A file with CRLF line ends is accepted,
	// but one written on a single line or without a line feed is not.
	const std::pair<const char *, bool> cases[] = {
	    {"xsplit-declaration.xml", true},   {"xsplit-declarations.xml", true}, {"xsplit-crlf.xml", true},
	    {"xsplit-full.xml", true},          {"xsplit-config.xml", false},      {"xsplit-one-line.xml", false},
	    {"xsplit-no-line-feed.xml", false}, {"classic-full.xconfig", false},   {"no-such-file.xml", false},
	};
	XSplitImporter importer;
	for (const auto &[fixture, accepted] : cases)
		EXPECT_EQ(importer.Accepts(FixturePath(fixture)), accepted) << fixture;
	EXPECT_EQ(DetectCollectionProgram(FixturePath("xsplit-full.xml")), "XSplitBroadcaster");
	// The name is fixed and does not depend on the file, so even a path that does not exist gets
	// it.
	EXPECT_EQ(importer.CollectionName("/no/such/file.xml"), "XSplit Import");
	EXPECT_TRUE(importer.FindCollectionFiles().empty());
}

TEST_F(XSplitImportTest, FixturesConvertToTheirExpectedValues)
{
	const json crlf = {{"name", "CRLF"},
			   {"current_scene", "A"},
			   {"current_program_scene", "A"},
			   {"sources",
			    {{{"id", "scene"},
			      {"name", "A"},
			      {"src_id", "a"},
			      {"settings", {{"items", json::array()}, {"id_counter", 0}}}}}}};
	// What remains of a file without a usable placement: a complete collection with no scenes. The
	// import still reports success.
	const json nothing = {
	    {"name", "Broken"}, {"current_scene", ""}, {"current_program_scene", ""}, {"sources", json::array()}};
	struct Case {
		const char *fixture;
		const char *name;
		json expected; // before the platform passes
	} cases[] = {
	    {"xsplit-full.xml", "", ExpectedValue("xsplit-full.converted.json")},
	    {"xsplit-crlf.xml", "CRLF", crlf},
	    {"xsplit-truncated.xml", "Broken", nothing},
	    {"xsplit-declarations.xml", "Broken", nothing},
	    {"classic-full.xconfig", "Broken", nothing},
	};
	const QStringList before =
	    QDir(QString::fromStdString(FixtureFolder())).entryList(QDir::AllEntries | QDir::Hidden);
	XSplitImporter importer;
	for (Case &c : cases) {
		// An expected value that did not load as an object ends the test here, before it can be
		// mistaken for a conversion error.
		ASSERT_TRUE(c.expected.is_object()) << c.fixture;
		std::string name = c.name;
		json out;
		EXPECT_EQ(importer.ImportCollection(FixturePath(c.fixture), name, out), ImportSucceeded) << c.fixture;
		EXPECT_EQ(out, AfterPasses(c.expected, FixtureFolder())) << c.fixture;
		// The name is also an output. An empty one comes back as the default name, and one given
		// by the caller is kept.
		EXPECT_EQ(name, *c.name ? c.name : "XSplit Import");
		// Writing JSON as text throws when a string is not valid UTF-8, so this shows that the
		// result can be saved.
		EXPECT_NO_THROW((void)out.dump());
	}

	std::string name = "kept";
	json out;
	EXPECT_EQ(importer.ImportCollection(FixturePath("no-such-file.xml"), name, out), ImportUnreadable);
	EXPECT_TRUE(out.is_null());
	EXPECT_EQ(QDir(QString::fromStdString(FixtureFolder())).entryList(QDir::AllEntries | QDir::Hidden), before)
	    << "nothing is written beside the file";
}

TEST_F(XSplitImportTest, ItemsArePlacedOnTheEnginesCanvas)
{
	vyn_video_info video = {};
	video.graphics_module = "standin";
	video.fps_num = 30;
	video.fps_den = 1;
	video.base_width = video.output_width = 1280;
	video.base_height = video.output_height = 720;
	video.output_format = VIDEO_FORMAT_NV12;
	// The placement depends on the canvas size, so there is nothing to compare against if the
	// engine cannot set up video.
	if (vyn_reset_video(&video) != VYN_VIDEO_SUCCESS)
		GTEST_SKIP() << "no video in this engine build";

	QXmlStreamAttributes node;
	node.append("pos_left", "0.25");
	node.append("pos_right", "0.75");
	node.append("pos_top", "0");
	node.append("pos_bottom", "0.5");
	XSplitSources sources;
	json items = json::array();
	ConvertXSplitItems({node}, items, sources);
	ASSERT_EQ(items.size(), 1u);
	// The edges are fractions of the canvas: 0.25 of 1280 is 320 for the left, and the width is
	// (0.75 - 0.25) * 1280 = 640. The height is 0.5 * 720 = 360.
	EXPECT_EQ(items[0]["pos"], json({{"x", 320}, {"y", 0}}));
	EXPECT_EQ(items[0]["bounds"], json({{"x", 640}, {"y", 360}}));
}

TEST_F(XSplitImportTest, HexColoursCountBothCases)
{
	// FF8000 is 255 * 65536 + 128 * 256 = 16744448. Eight digits fill 32 bits, so FFFFFFFF becomes
	// -1 as a signed number. A single leading # is optional, a second one or a wrong digit makes
	// the whole value 0, and nine digits still give an answer.
	const std::pair<const char *, int32_t> cases[] = {
	    {"#FF8000", 16744448}, {"ff8000", 16744448}, {"#fFfFfFfF", -1}, {"", 0}, {"#", 0},
	    {"#12G4", 0},          {"##12", 0},          {"1FFFFFFFF", -1},
	};
	for (const auto &[text, value] : cases)
		EXPECT_EQ(HexColorToInt(QString::fromUtf8(text)), value) << text;
}

TEST_F(XSplitImportTest, HostileFilesEndWithACodeInBoundedTime)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());

	const std::string head = "<?xml version=\"1.0\"?>\n<configuration>\n";
	// The 100000 elements are never closed, so the document ends in the middle and its placement
	// yields no source.
	std::string deep = head + "<placement name=\"Deep\">";
	for (int i = 0; i < 100000; i++)
		deep += "<a>";
	std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE configuration [\n<!ENTITY a \"aaaaaaaaaaaaaaaa\">\n";
	char previous = 'a';
	// Each entity names the one before it 16 times. With 16 characters in a and ten levels from b
	// to k, expanding k in full would give 16 to the power of 11 characters, far more than memory
	// holds.
	for (char e = 'b'; e <= 'k'; e++, previous++) {
		bomb += std::string("<!ENTITY ") + e + " \"";
		for (int i = 0; i < 16; i++)
			bomb += std::string("&") + previous + ";";
		bomb += "\">\n";
	}
	bomb += "]>\n<configuration><placement name=\"&k;\" id=\"b\"/></configuration>\n";
	// The items differ in srcid but share one cname, so the handling of repeated names is put to
	// work 20000 times. With the scene itself, 20001 sources are expected.
	std::string many = head + "<placement name=\"Many\" id=\"m\">\n";
	for (int i = 0; i < 20000; i++)
		many += "<item type=\"4\" srcid=\"{" + std::to_string(i) + "}\" cname=\"Same\"/>\n";
	many += "</placement></configuration>\n";
	// The bytes ff and fe never occur in UTF-8, and c3 needs a continuation byte that 28 is not.
	// The placement must still become a source whose name can be written out.
	std::string notUtf8 = head + "<placement name=\"\xff\xfe\xc3\x28\" id=\"x\"/>\n</configuration>\n";
	std::string breaks = head;
	breaks.append(4 * 1024 * 1024, '\n');

	struct Case {
		const char *name;
		std::string text;
		size_t sources; // what is left once the file was read
	} cases[] = {
	    {"deep.xml", deep, 0},        {"bomb.xml", bomb, 0},     {"many.xml", many, 20001},
	    {"not-utf8.xml", notUtf8, 1}, {"breaks.xml", breaks, 0},
	};
	XSplitImporter importer;
	for (const Case &c : cases) {
		const std::string path = WriteFile(dir, c.name, c.text);
		// Each file has its own time limit, so a slow one is named in the failure.
		const auto start = std::chrono::steady_clock::now();
		std::string name;
		json out;
		EXPECT_EQ(importer.ImportCollection(path, name, out), ImportSucceeded) << c.name;
		EXPECT_EQ(out["sources"].size(), c.sources) << c.name;
		EXPECT_NO_THROW((void)out.dump()) << c.name;
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
	}

	std::string name;
	json out;
	// A folder cannot be read as a file, so it gives the error code and not an empty collection.
	EXPECT_EQ(importer.ImportCollection(dir.path().toStdString(), name, out), ImportUnreadable);
}

// An item nested far deeper than the format needs still imports with its placement.
TEST_F(XSplitImportTest, DeeplyNestedItemsStillImport)
{
	XSplitImporter importer;
	std::string name;
	json out;
	ASSERT_EQ(importer.ImportCollection(FixturePath("xsplit-deep-item.xml"), name, out), ImportSucceeded);
	// The scene comes first and its only item's source second, so the nested content was passed
	// over without losing what belongs to the item.
	ASSERT_EQ(out["sources"].size(), 2u) << out.dump(1);
	EXPECT_EQ(out["sources"][0]["name"], "Deep");
	EXPECT_EQ(out["sources"][0]["settings"]["items"].size(), 1u);
	EXPECT_EQ(out["sources"][1]["name"], "Card");
}
