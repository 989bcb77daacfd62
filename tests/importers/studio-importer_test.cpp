/*
 * Tests the importer for the program's own collections together with the shared steps beneath it:
 * reading a file, limiting its nesting and rewriting numbers too large for a double. Fixture files
 * are imported and compared with stored results, while awkward files such as pipes, folders and
 * oversized or deeply nested texts are made in temporary folders. Reading and importing report
 * separate codes, and the tests check both to show at which step a file is turned away. One test
 * runs two threads to change a file's name while it is being read.
 */
#include "import-fixtures.hpp"
#include "importers/import-file-reader.hpp"
#include "importers/importer-registry.hpp"
#include "importers/studio-importer.hpp"

#include <standin-control.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
		// The importer list is global, so it is emptied here to keep one test's importers out of
		// the next.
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
	// A file that is missing has a code of its own. The other files refused here share
	// ImportNotAccepted, whether their text does not parse or it parses without being a usable
	// collection.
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
	// Listing the folder before and after shows that an import adds and removes no entry beside
	// the fixtures. Hidden names are included.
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
	// Detection asks for more than naming does. The file without a usable scene is detected as
	// "Null" but still answers with its name, while a file that cannot be parsed answers with an
	// empty one.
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
		// The text at the start would be an acceptable collection by its keys, but the size alone
		// must get the file refused. The size is one byte over kMaxImportFileSize.
		ASSERT_TRUE(big.resize(qint64(kMaxImportFileSize) + 1));
	}
	{
		// The brackets balance, so only the depth is wrong: the outer object is one level and the
		// arrays add 200000 more.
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
		// The outer object counts as a level, so kMaxImportJsonDepth - 1 arrays inside it reach
		// the limit exactly. This guards against an off-by-one in the check.
		QFile file(QString::fromStdString(path("nested.json")));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(nested.data(), qint64(nested.size()));
	}
	// A symbolic link to a regular file has to be read like the file itself, so the check for
	// regular files must look at the target of the link.
	QFile::link(QString::fromStdString(FixturePath("studio-linux.json")), folder + "/link.json");
	const QStringList before = Listing(folder);

	// The read status shows where a file is stopped. The folder, the pipe and the oversized file
	// fail while being read, whereas deep.json is read in full and refused only when it is parsed.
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
		// The output must be filled exactly when the import succeeds, and stay null otherwise.
		EXPECT_EQ(out.is_null(), c.code != ImportSucceeded) << c.file;
	}
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
	EXPECT_EQ(Listing(folder), before);
}

// What is checked is what is read: a name swapped between a collection and a pipe while it is
// being read never leaves the reader waiting in the pipe.
TEST(ImportFileReader, ANameSwappedForAPipeNeverBlocks)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const std::string folder = dir.path().toStdString();
	// Nothing exists under the target name until the swapper's first rename, so the first reads
	// may find it missing. The file and the pipe keep their own names and are only linked to the
	// target.
	const std::string target = folder + "/swap.json", file = folder + "/file", pipe = folder + "/pipe";
	{
		QFile out(QString::fromStdString(file));
		ASSERT_TRUE(out.open(QIODevice::WriteOnly));
		out.write(R"({"name":"Swapped"})");
	}
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

	constexpr int kReads = 2000;
	std::atomic<bool> stop{false};
	std::atomic<int> reads{0};
	std::thread swapper([&] {
		// A rename replaces the target in one step, so the name is never absent once it exists.
		// Even turns link the file and odd turns the pipe. The alternation matters, because
		// renaming between two links to the same file does nothing and would leave the staged name
		// in the way of the next link.
		const std::string staged = folder + "/staged";
		for (int i = 0; !stop; i++) {
			if (::link((i % 2 ? pipe : file).c_str(), staged.c_str()) == 0)
				::rename(staged.c_str(), target.c_str());
		}
	});
	std::thread reader([&] {
		for (int i = 0; i < kReads; i++) {
			const ImportFileText read = ReadImportFile(target);
			// Whichever entry the name led to, the answer has to fit it: a pipe is refused, and a
			// file that is read gives its whole text. A mix of the two, such as a successful read
			// with empty text, fails.
			EXPECT_TRUE(read.status == ImportReadStatus::NotARegularFile ||
				    read.status == ImportReadStatus::Missing ||
				    (read.status == ImportReadStatus::Read && read.text == R"({"name":"Swapped"})"))
			    << int(read.status) << " " << read.text;
			reads++;
		}
	});
	// The main thread polls the counter instead of joining straight away, because joining a reader
	// stuck in the pipe would never return and the test could not report it.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (reads < kReads && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// Ends the swapper's loop, which has no other way out. It has to be set before that thread is
	// joined.
	stop = true;
	EXPECT_EQ(reads, kReads) << "the reader waits in the pipe";
	// A reader left waiting in the pipe is let go by a writer that comes and goes.
	while (reads < kReads) {
		// Opening for writing without blocking fails at once while nobody has the pipe open for
		// reading. If the reader is waiting there, the open succeeds and releases it, and the
		// close then gives it the end of the file.
		const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
		if (fd >= 0)
			::close(fd);
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	// Both threads must be joined before they go out of scope, since destroying a joinable
	// std::thread ends the process.
	reader.join();
	swapper.join();
}

TEST(JsonNestingWithin, CountsBracketsOutsideStringsOnly)
{
	// The object text opens three brackets, so it passes with a limit of 3 and fails with 2. An
	// escaped quote does not end a string, but the quote after an escaped backslash does, so the
	// brackets following it count. Closing brackets with nothing open are not an error here, as
	// judging the syntax is left to the parser.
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

// Numbers past the double range read as the largest double of their sign; the rest of the file
// imports as it is.
TEST_F(StudioImportTest, NumbersBeyondTheDoubleRangeReadAsTheLargestDouble)
{
	std::string name = "Huge";
	json out;
	ASSERT_EQ(ImportCollectionFile(FixturePath("studio-huge-number.json"), name, out), ImportSucceeded);
	ASSERT_EQ(out["sources"].size(), 3u);
	const json &settings = out["sources"][1]["settings"];
	EXPECT_EQ(settings["big"].get<double>(), std::numeric_limits<double>::max());
	EXPECT_EQ(settings["negative"].get<double>(), -std::numeric_limits<double>::max());
	// A number too small for a double is not an error either and reads as zero.
	EXPECT_EQ(settings["tiny"].get<double>(), 0.0);
	// The same characters inside a string are text and must come through unchanged.
	EXPECT_EQ(settings["label"], "1e999");
	EXPECT_EQ(settings["width"], 1280);
	// This value is larger than a signed 32-bit integer can hold, so it is compared as unsigned.
	EXPECT_EQ(out["sources"][2]["settings"]["color"], 4278190335u);
}

TEST(ClampOverflowingNumbers, RewritesOnlyNumbersTooLargeForADouble)
{
	// The largest finite double in decimal, written with enough digits to read back as exactly
	// that value.
	const std::string big = "1.7976931348623157e308";
	struct Case {
		std::string text;
		// Empty when nothing had to be rewritten, so the caller can go on using the original text.
		std::optional<std::string> clamped;
	} cases[] = {
	    {"[1, 2.5, -3e10, 1e308]", std::nullopt},
	    {"[1e-999, 0e999, 0.000e999]", std::nullopt},
	    {R"({"a": "1e999", "b\"1e999": 2})", std::nullopt},
	    {"[1e999]", "[" + big + "]"},
	    {"[-1E+400,2]", "[-" + big + ",2]"},
	    {"[" + std::string(400, '9') + "]", "[" + big + "]"},
	    {"[0.0000001e316]", "[" + big + "]"},
	    {"[0.0000001e-316]", std::nullopt},
	    {"{\"x\": 1e999, \"y\": 1e999}", "{\"x\": " + big + ", \"y\": " + big + "}"},
	};
	// Digits and exponent have to be weighed together: 0.0000001e316 is 1e309 and too large, while
	// 0e999 is zero despite its exponent. The 400 nines are too large with no exponent at all. A
	// minus sign stays in front of the replacement.
	for (const Case &c : cases)
		EXPECT_EQ(ClampOverflowingNumbers(c.text), c.clamped) << c.text;
}

// The nesting the other programs' readers accept still imports; one level more is refused.
TEST_F(StudioImportTest, TwoHundredLevelsOfNestingImport)
{
	std::string name = "Nested";
	json out;
	ASSERT_EQ(ImportCollectionFile(FixturePath("studio-nested-200.json"), name, out), ImportSucceeded);
	EXPECT_EQ(out["sources"].size(), 1u);

	const std::string text = ReadImportFile(FixturePath("studio-nested-200.json")).text;
	EXPECT_TRUE(ParseImportJson(text));
	// One bracket is added at the first opening pair and one at the last closing pair. The text
	// stays balanced and gains a single level, so a refusal can only come from the depth.
	std::string deeper = text;
	deeper.replace(deeper.find("[["), 2, "[[[");
	deeper.replace(deeper.rfind("]]"), 2, "]]]");
	EXPECT_FALSE(ParseImportJson(deeper));
}
