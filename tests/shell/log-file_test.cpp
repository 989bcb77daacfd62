/*
 * Checks the run's log files: their dated names, the pruning of old ones and the handler that
 * fills them. A message sent with blog reaches EngineLogHandler, which splits it into lines, puts
 * the time before each, leaves long runs of repeats out of the file and passes the message on to
 * the default handler. The fixture puts a spy in that last place, so tests can compare the file
 * with what was passed on. They either call StartLogFile in a temporary folder or point the
 * handler at a scratch file.
 */
#include "harness/eventually.hpp"
#include "harness/temp-root.hpp"
#include "shell/launch-state.hpp"
#include "shell/log-file.hpp"

#include <util/config-file.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <memory>
#include <set>
#include <thread>

namespace {

// Group 1 is the time with its colon and blank, group 2 the text, which may be empty:
// "14:05:33.120: hello" gives "14:05:33.120: " and "hello".
const QRegularExpression linePattern("^(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: )(.*)$");

// Reads the file while the log may still have it open, so a line is seen only once it has been
// flushed. A file that cannot be opened gives no lines.
std::vector<std::string> ReadLines(const QString &path)
{
	std::vector<std::string> lines;
	std::ifstream in(path.toStdString());
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// The lines' texts without their time prefixes; a line without one fails the test.
std::vector<std::string> Texts(const std::vector<std::string> &lines, std::set<std::string> *prefixes = nullptr)
{
	std::vector<std::string> texts;
	for (const std::string &line : lines) {
		const auto match = linePattern.match(QString::fromStdString(line));
		if (!match.hasMatch()) {
			// Marks the test as failed but goes on, so the remaining lines can still be compared.
			ADD_FAILURE() << "line without time prefix: " << line;
			continue;
		}
		// Equal prefixes collapse in the set, so its size tells how many different times the lines
		// carry.
		if (prefixes)
			prefixes->insert(match.captured(1).toStdString());
		texts.push_back(match.captured(2).toStdString());
	}
	return texts;
}

// Stands for the engine's default handler, which the log hands every message it lets through.
class DefaultHandlerSpy {
public:
	DefaultHandlerSpy()
	{
		base_get_log_handler(&previous, &previousData);
		// Set before the handler is installed, so no message can arrive while there is no spy to
		// take it.
		active = this;
		base_set_log_handler(Handler, nullptr);
	}
	~DefaultHandlerSpy()
	{
		// Replaces whichever handler is installed by now, even one a test has set. It goes before
		// active is cleared, so messages in between are not lost.
		base_set_log_handler(previous, previousData);
		active = nullptr;
	}

	// Compares the whole text of a call; level 0 accepts any level.
	bool contains(const std::string &text, int level = 0) const
	{
		std::lock_guard lock(mutex);
		for (const auto &[lineLevel, line] : lines)
			if (line == text && (level == 0 || lineLevel == level))
				return true;
		return false;
	}
	// Counts the calls that hold the fragment, not how often it occurs within one.
	size_t count(const std::string &fragment) const
	{
		std::lock_guard lock(mutex);
		size_t n = 0;
		for (const auto &line : lines)
			n += line.second.find(fragment) != std::string::npos ? 1 : 0;
		return n;
	}
	void clear()
	{
		std::lock_guard lock(mutex);
		lines.clear();
	}
	// Returns a copy, so the caller can go through it without the lock while logging continues.
	std::vector<std::pair<int, std::string>> calls() const
	{
		std::lock_guard lock(mutex);
		return lines;
	}

private:
	// The engine takes a plain function, so this is static and finds the spy through active.
	static void Handler(int level, const char *format, va_list args, void *)
	{
		char text[8192];
		// At most 8191 characters of a call are recorded; the rest is cut.
		vsnprintf(text, sizeof(text), format, args);
		if (DefaultHandlerSpy *spy = active) {
			std::lock_guard lock(spy->mutex);
			spy->lines.emplace_back(level, text);
		}
	}

	// Only one spy may exist at a time: a second would take over the messages of the first and
	// leave null behind. It is atomic because messages may come from other threads.
	static inline std::atomic<DefaultHandlerSpy *> active{nullptr};
	mutable std::mutex mutex;
	std::vector<std::pair<int, std::string>> lines;
	log_handler_t previous = nullptr;
	void *previousData = nullptr;
};

class LogFileTest : public TempRootTest {
protected:
	void SetUp() override
	{
		Launch().verboseLog = false;
		Launch().unfilteredLog = false;
		// StartLogFile needs this folder; without it the log file cannot be opened.
		QDir().mkpath(root.userPath("logs"));
		// The spy must be installed before KeepDefaultLogHandler, which takes the handler in place
		// at that moment as the one to pass messages on to.
		defaults = std::make_unique<DefaultHandlerSpy>();
		KeepDefaultLogHandler();
		ResetLogRepeatFilter();
	}

	void TearDown() override
	{
		// Puts the earlier handler back while the streams still exist; otherwise a later message
		// would be written to a destroyed stream.
		defaults.reset();
		ResetLogRepeatFilter();
		Launch().verboseLog = false;
		Launch().unfilteredLog = false;
	}

	// The name comes from the latest StartLogFile, so this is meaningful only after a test has
	// called it.
	QString logPath() const { return root.userPath("logs/") + CurrentLogFileName(); }
	std::vector<std::string> logTexts() const { return Texts(ReadLines(logPath())); }

	// Sends the log to a fresh scratch file, as StartLogFile would, without the folder work.
	void useScratchFile(const QString &name)
	{
		// A stream that is still open cannot be opened again, and tests call this several times.
		// The truncating mode empties a file of the same name.
		scratch.close();
		scratchPath = root.home() + "/" + name;
		scratch.open(scratchPath.toStdString(), std::ios::in | std::ios::out | std::ios::trunc);
		// A fatal check in a helper leaves only the helper; the calling test goes on.
		ASSERT_TRUE(scratch.is_open());
		ResetLogRepeatFilter();
		// The handler writes through this pointer, so scratch has to outlive its installation.
		base_set_log_handler(EngineLogHandler, &scratch);
	}
	std::vector<std::string> scratchTexts(std::set<std::string> *prefixes = nullptr) const
	{
		return Texts(ReadLines(scratchPath), prefixes);
	}

	static void makeFiles(const QString &folder, const QStringList &names)
	{
		QDir().mkpath(folder);
		for (const QString &name : names)
			ASSERT_TRUE(TempRoot::writeFile(folder + "/" + name, "old\n"));
	}

	std::fstream logFile;
	std::fstream scratch;
	QString scratchPath;
	std::unique_ptr<DefaultHandlerSpy> defaults;
};

// One name per day from 2020-01-01, so the first is always the oldest. A count above 31 would give
// days that do not exist.
QStringList DatedNames(int count, const char *extension = "txt")
{
	QStringList names;
	for (int i = 1; i <= count; ++i)
		names << QString::asprintf("2020-01-%02d 10-00-00.%s", i, extension);
	return names;
}

// Includes folders and hidden files, so that nothing left in the folder goes unnoticed.
QStringList Entries(const QString &folder)
{
	return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(DatedFileNameTest, ParsesOnlyTheDatedPattern)
{
	struct Case {
		const char *name;
		uint64_t stamp;
	};
	// The stamp is the six numbers written one after the other: 2024-03-09 14-05-33 gives
	// 20240309140533. Single digits are not padded, so 2024, 3, 9, 1, 2, 3 gives 202439123. The
	// date must start the name, what follows the seconds is ignored, and 0 means the name is not
	// dated.
	const Case cases[] = {
	    {"2024-03-09 14-05-33.txt", 20240309140533ull},
	    {"2024-03-09 14-05-33.csv.gz", 20240309140533ull},
	    {"2024-03-09 14-05-33 (2).txt", 20240309140533ull},
	    {"2024-3-9  1-2-3.txt", 202439123ull},
	    {"2024-03-09_14-05-33.txt", 0},
	    {"2024-03-09 14-05.txt", 0},
	    {"notes.txt", 0},
	    {"log 2024-03-09 14-05-33.txt", 0},
	    {"", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ParseDatedFileName(c.name), c.stamp) << c.name;
}

TEST(DatedFileNameTest, NamesTheCurrentLocalTime)
{
	const QRegularExpression blank("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.txt$");
	const QRegularExpression underscore("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.csv$");
	const std::string name = DateTimeFileName("txt", false);
	EXPECT_TRUE(blank.match(QString::fromStdString(name)).hasMatch()) << name;
	EXPECT_TRUE(underscore.match(QString::fromStdString(DateTimeFileName("csv", true))).hasMatch());
	// Compares the year only, the first four digits of both the stamp and the name.
	EXPECT_EQ(std::to_string(ParseDatedFileName(name)).substr(0, 4), name.substr(0, 4));
}

TEST_F(LogFileTest, RunWritesADatedFileOfTimePrefixedLines)
{
	const QString logs = root.userPath("logs");
	// The underscore name, the hidden file and the folder made below all carry later dates than
	// 2024-03-10, so one of them would be reported as the last log if it were not skipped.
	makeFiles(logs, {"2024-03-09 14-05-33.txt", "2024-03-10 01-00-00.txt", "notes.txt", "2025-01-01_10-00-00.txt",
			 ".2099-01-01 00-00-00.txt"});
	QDir().mkpath(logs + "/2030-01-01 00-00-00.txt");

	StartLogFile(logFile, 10);
	ASSERT_TRUE(logFile.is_open());
	log_handler_t handler = nullptr;
	void *data = nullptr;
	base_get_log_handler(&handler, &data);
	EXPECT_EQ(handler, &EngineLogHandler);
	EXPECT_EQ(data, &logFile);

	blog(LOG_INFO, "hello %d", 7);
	blog(LOG_WARNING, "careful");
	blog(LOG_ERROR, "broken");

	const QRegularExpression namePattern("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.txt$");
	EXPECT_TRUE(namePattern.match(CurrentLogFileName()).hasMatch()) << CurrentLogFileName();
	EXPECT_STREQ(LastLogFileName(), "2024-03-10 01-00-00.txt");
	EXPECT_STREQ(LastCrashLogFileName(), "");
	EXPECT_EQ(logTexts(), (std::vector<std::string>{"hello 7", "careful", "broken"}));
	EXPECT_TRUE(defaults->contains("hello 7", LOG_INFO));
	EXPECT_TRUE(defaults->contains("broken", LOG_ERROR));
}

TEST_F(LogFileTest, StartRemovesAtMostTheOldestDatedLogBeyondMaxLogs)
{
	// existing counts the dated logs before the start, datedAfter those left with the new one
	// included. With a limit of 10 and 15 logs, the start makes 16 and removes one, so 15 remain.
	struct Case {
		uint32_t maxLogs;
		int existing;
		int datedAfter;
		bool newLogKept;
	};
	const Case cases[] = {
	    {10, 9, 10, true},  // the new log makes 10: nothing goes
	    {10, 10, 10, true}, // the 11th log removes the oldest
	    {10, 15, 15, true}, // far over the limit: still only one goes per start
	    {0, 0, 1, true},    // the run's own log is never pruned
	    {0, 3, 3, true},    // below 1 counts as 1: the oldest other log goes
	};
	const QString logs = root.userPath("logs");
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.maxLogs << "/" << c.existing);
		logFile.close();
		QDir(logs).removeRecursively();
		// The two extra names do not match the dated pattern, so they must survive under any
		// limit.
		makeFiles(logs, DatedNames(c.existing) + QStringList{"notes.txt", "2019-01-01_10-00-00.txt"});

		StartLogFile(logFile, c.maxLogs);
		// Takes the handler off logFile before the next case closes that stream.
		base_set_log_handler(nullptr, nullptr);
		const QStringList after = Entries(logs);
		int dated = 0;
		for (const QString &name : after)
			dated += ParseDatedFileName(name.toStdString()) ? 1 : 0;
		EXPECT_EQ(dated, c.datedAfter);
		EXPECT_TRUE(after.contains("notes.txt"));
		EXPECT_TRUE(after.contains("2019-01-01_10-00-00.txt"));
		EXPECT_EQ(after.contains(CurrentLogFileName()), c.newLogKept);
		if (c.existing > 0) {
			// The oldest log stays only if the new total fits: 9 + 1 is within 10, 10 + 1 is not.
			EXPECT_EQ(after.contains(DatedNames(1).first()), c.existing + 1 <= int(c.maxLogs));
		}
	}
}

TEST_F(LogFileTest, MaxLogsBelowOneReadsAsOne)
{
	// Negative numbers and text that is no number give 1. A value too large for 32 bits is held at
	// the maximum instead of wrapping round.
	const std::pair<const char *, uint32_t> cases[] = {
	    {"0", 1}, {"-1", 1}, {"-9999999999", 1}, {"abc", 1}, {"5", 5}, {"99999999999", 4294967295u},
	};
	for (const auto &[text, expected] : cases) {
		config_t *config = nullptr;
		ASSERT_EQ(config_open(&config, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		config_set_string(config, "General", "MaxLogs", text);
		EXPECT_EQ(MaxLogsSetting(config), expected) << text;
		config_close(config);
	}
}

TEST_F(LogFileTest, ProfilerFolderIsPrunedByOneFile)
{
	const QString folder = root.userPath("profiler_data");
	makeFiles(folder, DatedNames(12, "csv.gz"));
	// The path includes the app's own folder, which userPath adds by itself. Twelve files against
	// a limit of 10 still lose only one.
	RemoveOldestDatedFile("vyn-studio/profiler_data", 10);
	const QStringList after = Entries(folder);
	EXPECT_EQ(after.size(), 11);
	EXPECT_FALSE(after.contains("2020-01-01 10-00-00.csv.gz"));

	// A missing folder is left alone.
	RemoveOldestDatedFile("vyn-studio/no-such-folder", 0);
	// Pruning must not create the folder as a side effect.
	EXPECT_FALSE(QDir(root.userPath("no-such-folder")).exists());
}

TEST_F(LogFileTest, SecondRunInTheSameSecondGetsItsOwnFile)
{
	// Stands for a run that started a moment ago; retried should the clock pass a second
	// between the two.
	std::string earlier;
	for (int attempt = 0; attempt < 5; ++attempt) {
		logFile.close();
		earlier = DateTimeFileName("txt", false);
		TempRoot::writeFile(root.userPath("logs/") + QString::fromStdString(earlier), "earlier run\n");
		StartLogFile(logFile, 10);
		// The stamp ignores an added "(2)", so equal stamps mean that both names come from the
		// same second.
		if (ParseDatedFileName(CurrentLogFileName()) == ParseDatedFileName(earlier))
			break;
	}
	ASSERT_EQ(ParseDatedFileName(CurrentLogFileName()), ParseDatedFileName(earlier));

	blog(LOG_INFO, "second run");
	// The last four characters, ".txt", are cut off to put the number before the extension:
	// "2024-03-09 14-05-33.txt" becomes "2024-03-09 14-05-33 (2).txt".
	EXPECT_EQ(std::string(CurrentLogFileName()), earlier.substr(0, earlier.size() - 4) + " (2).txt");
	EXPECT_EQ(std::string(LastLogFileName()), earlier);
	EXPECT_EQ(TempRoot::readFile(root.userPath("logs/") + QString::fromStdString(earlier)), "earlier run\n");
	EXPECT_EQ(logTexts(), std::vector<std::string>{"second run"});
}

TEST_F(LogFileTest, LogFileThatCannotBeOpenedLeavesTheDefaultHandler)
{
	// Without its folder the file cannot be created. The error goes to the handler in place, and
	// EngineLogHandler is not installed.
	QDir(root.userPath("logs")).removeRecursively();
	StartLogFile(logFile, 10);

	EXPECT_FALSE(logFile.is_open());
	EXPECT_TRUE(defaults->contains("Failed to open log file", LOG_ERROR));
	log_handler_t handler = nullptr;
	base_get_log_handler(&handler, nullptr);
	EXPECT_NE(handler, &EngineLogHandler);
	// The name is chosen even so, which means that a filled name does not prove there is an open
	// file.
	EXPECT_NE(std::string(CurrentLogFileName()), "");
}

TEST_F(LogFileTest, DebugMessagesNeedVerbose)
{
	for (bool verbose : {false, true}) {
		SCOPED_TRACE(verbose);
		Launch().verboseLog = verbose;
		defaults->clear();
		useScratchFile(verbose ? "verbose.txt" : "quiet.txt");
		blog(LOG_DEBUG, "details %s", "here");
		blog(LOG_INFO, "always");
		const std::vector<std::string> expected =
		    verbose ? std::vector<std::string>{"details here", "always"} : std::vector<std::string>{"always"};
		EXPECT_EQ(scratchTexts(), expected);
		// Without verbose, a debug message is kept from the default handler too, unlike a dropped
		// repeat.
		EXPECT_EQ(defaults->contains("details here"), verbose);
	}
}

TEST_F(LogFileTest, RepeatsPastThirtyAreDroppedAndSummarised)
{
	struct Case {
		bool unfiltered;
		int repeats;
		int written;
		const char *summary;
	};
	// The first message and thirty repeats are written, 31 in all. Of 40 messages, 9 are left for
	// the summary; with exactly 31 nothing is dropped, so there is no summary.
	const Case cases[] = {
	    {false, 40, 31, "Last log entry repeated for 9 more lines"},
	    {false, 31, 31, nullptr},
	    {true, 40, 40, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.repeats << (c.unfiltered ? " unfiltered" : ""));
		Launch().unfilteredLog = c.unfiltered;
		defaults->clear();
		useScratchFile("repeats.txt");
		// The counter changes the text a little: nearly the same byte sum, same format.
		for (int i = 0; i < c.repeats; ++i)
			blog(LOG_INFO, "frame %d dropped", i);
		// A different message ends the run of repeats, and the summary is written just before it.
		blog(LOG_INFO, "something else");

		std::vector<std::string> expected;
		for (int i = 0; i < c.written; ++i)
			expected.push_back("frame " + std::to_string(i) + " dropped");
		if (c.summary)
			expected.push_back(c.summary);
		expected.push_back("something else");
		EXPECT_EQ(scratchTexts(), expected);
		// The default handler gets every message, repeats included.
		EXPECT_EQ(defaults->count("dropped"), size_t(c.repeats));
	}
}

// Each line with its level, from the default handler's calls (a call may hold several lines).
std::vector<std::pair<int, std::string>> CalledLines(const std::vector<std::pair<int, std::string>> &calls)
{
	std::vector<std::pair<int, std::string>> lines;
	for (const auto &[level, text] : calls) {
		// Text after the last newline is a line of its own, even when empty: "a\nb" gives two
		// lines, and so does "a\n".
		size_t start = 0;
		for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
			lines.emplace_back(level, text.substr(start, end - start));
		lines.emplace_back(level, text.substr(start));
	}
	return lines;
}

TEST_F(LogFileTest, BlockWritesTheSameLinesInFewerCalls)
{
	// Longer than the file's limit of 4095 characters and the spy's buffer, so the line must be
	// cut alike with and without a block.
	const std::string longLine(9000, 'x');
	auto logAll = [&] {
		blog(LOG_INFO, "Loaded scenes:");
		for (int i = 0; i < 400; ++i) {
			blog(LOG_INFO, "- scene 'Scene %d':", i);
			// Forty repeats: the file keeps thirty and a summary.
			for (int j = 0; j < (i == 7 ? 40 : 3); ++j)
				blog(LOG_INFO, "    - source: 'Colour %d.%d' (color_source)", i, j);
		}
		blog(LOG_WARNING, "two\nlines");
		blog(LOG_INFO, "%s", longLine.c_str());
		blog(LOG_INFO, "%s", "");
		blog(LOG_ERROR, "last");
	};

	useScratchFile("plain.txt");
	defaults->clear();
	logAll();
	const std::vector<std::string> plainFile = scratchTexts();
	const auto plainCalls = defaults->calls();

	useScratchFile("block.txt");
	defaults->clear();
	{
		// Blocks may be nested. The results are read after this scope because a block can hold
		// lines back until it ends.
		LogBlock outer;
		LogBlock inner;
		logAll();
	}
	EXPECT_EQ(scratchTexts(), plainFile);
	const auto blockCalls = defaults->calls();
	// A block joins several messages into one call, so calls are split into lines first. The
	// levels must match too, which means a joined call cannot mix them.
	EXPECT_EQ(CalledLines(blockCalls), CalledLines(plainCalls));
	// logAll sends 1 + 400 + 399 * 3 + 40 + 4 = 1642 messages. At one call each, the block has to
	// manage with fewer than 164.
	EXPECT_LT(blockCalls.size(), plainCalls.size() / 10);

	// After the block, lines go out one by one again.
	defaults->clear();
	blog(LOG_INFO, "after");
	EXPECT_EQ(defaults->calls(), (std::vector<std::pair<int, std::string>>{{LOG_INFO, "after"}}));
	EXPECT_EQ(scratchTexts().back(), "after");
}

TEST_F(LogFileTest, SameTextFromDifferentFormatsIsNoRepeat)
{
	useScratchFile("formats.txt");
	for (int i = 0; i < 20; ++i) {
		blog(LOG_INFO, "%s", "status ok");
		blog(LOG_INFO, "status ok");
	}
	// The formats alternate, so no entry repeats the one before. A filter that went by text alone
	// would stop after 31 of these 40.
	EXPECT_EQ(scratchTexts(), std::vector<std::string>(40, "status ok"));
}

TEST_F(LogFileTest, MultiLineMessagesWriteOneLineEachWithOnePrefix)
{
	struct Case {
		const char *text;
		std::vector<std::string> lines;
	};
	// "\r\n" counts as one break, a break at either end adds an empty line, and an empty message
	// still writes one line.
	const Case cases[] = {
	    {"a\nb\r\nc", {"a", "b", "c"}}, {"\nabc", {"", "abc"}}, {"abc\n", {"abc", ""}}, {"", {""}},
	    {"\r\nx", {"", "x"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
		useScratchFile("lines.txt");
		blog(LOG_INFO, "%s", c.text);
		std::set<std::string> prefixes;
		EXPECT_EQ(scratchTexts(&prefixes), c.lines);
		// The lines of one message share a single time, even if the clock moves on while they are
		// written.
		EXPECT_EQ(prefixes.size(), 1u);
	}
}

TEST_F(LogFileTest, LongMessagesAreCut)
{
	useScratchFile("long.txt");
	blog(LOG_INFO, "%s", std::string(5000, 'x').c_str());
	// Only the first 4095 of the 5000 characters are kept, and the rest does not go on to another
	// line.
	EXPECT_EQ(scratchTexts(), std::vector<std::string>{std::string(4095, 'x')});
}

TEST_F(LogFileTest, QtWarningsAndErrorsReachTheLog)
{
	useScratchFile("qt.txt");
	// Qt's message handler is process-wide, so the previous one is put back before the checks.
	const QtMessageHandler previous = qInstallMessageHandler(QtMessageToLog);
	qWarning("widget %d is odd", 3);
	qCritical() << "cannot paint";
	// Debug and information messages from Qt are not passed to the log, so these two must leave no
	// line.
	qDebug() << "chatter";
	qInfo() << "information";
	qInstallMessageHandler(previous);

	EXPECT_EQ(scratchTexts(), (std::vector<std::string>{"widget 3 is odd", "cannot paint"}));
	EXPECT_TRUE(defaults->contains("widget 3 is odd", LOG_WARNING));
	EXPECT_TRUE(defaults->contains("cannot paint", LOG_ERROR));
}

TEST_F(LogFileTest, ConcurrentWritersNeverMixWithinALine)
{
	for (bool unfiltered : {true, false}) {
		SCOPED_TRACE(unfiltered);
		Launch().unfilteredLog = unfiltered;
		useScratchFile("threads.txt");
		std::vector<std::thread> threads;
		// t is captured by value, because the loop changes it while the threads are already
		// running.
		for (int t = 0; t < 4; ++t)
			threads.emplace_back([t] {
				for (int i = 0; i < 300; ++i)
					blog(LOG_INFO, "writer %d says %d\nand goes on", t, i);
			});
		for (std::thread &thread : threads)
			thread.join();

		// Lines of different writers may alternate, but a line made of two pieces would not match.
		const QRegularExpression ok(
		    "^(writer \\d says \\d+|and goes on|Last log entry repeated for \\d+ more lines)$");
		size_t says = 0;
		for (const std::string &text : scratchTexts()) {
			EXPECT_TRUE(ok.match(QString::fromStdString(text)).hasMatch()) << text;
			says += text.find(" says ") != std::string::npos ? 1 : 0;
		}
		// With the filter on, the number dropped depends on how the threads interleave; only the
		// unfiltered run has a fixed count, 4 * 300.
		if (unfiltered) {
			EXPECT_EQ(says, 1200u);
		}
	}
}

namespace {

// Receives the log's lines through its AddLine slot. Because this Q_OBJECT class is defined in a
// .cpp file, the .moc include at the end of the file is needed.
class FakeLogViewer : public QObject {
	Q_OBJECT

public:
	QList<QPair<int, QString>> lines;
	// Runs parallel to lines: each entry is the thread on which the line at the same index
	// arrived.
	QList<QThread *> threads;

public slots:
	void AddLine(int level, const QString &line)
	{
		lines.append({level, line});
		threads.append(QThread::currentThread());
	}
};

} // namespace

TEST_F(LogFileTest, OpenViewerGetsEveryLineOnTheUiThread)
{
	useScratchFile("viewer.txt");
	auto *viewer = new FakeLogViewer;
	SetOpenLogViewer(viewer);

	std::thread worker([] { blog(LOG_WARNING, "from a worker\nsecond line"); });
	worker.join();
	// The lines are handed over to the UI thread, so they can still be on their way after the
	// worker has ended; this waits for both.
	ASSERT_EVENTUALLY(viewer->lines.size() == 2, 5000);
	EXPECT_EQ(viewer->lines[0].first, LOG_WARNING);
	EXPECT_TRUE(linePattern.match(viewer->lines[0].second).hasMatch());
	EXPECT_TRUE(viewer->lines[0].second.endsWith(": from a worker"));
	EXPECT_TRUE(viewer->lines[1].second.endsWith(": second line"));
	EXPECT_EQ(viewer->threads[0], QCoreApplication::instance()->thread());

	// Once the viewer has gone, lines only go to the file.
	delete viewer;
	blog(LOG_INFO, "after the viewer");
	// Gives a line still queued for the deleted viewer the chance to be delivered before the test
	// ends.
	QCoreApplication::processEvents();
	EXPECT_EQ(scratchTexts().back(), "after the viewer");
}

#include "log-file_test.moc"
