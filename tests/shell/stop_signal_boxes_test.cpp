#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// Logged just before the start whose failure opens the boxes.
const QString kRecordingStarts = QStringLiteral("Starting recording due to command line parameter");

const QByteArray kCollection = R"({"sources":[{"id":"scene","name":"Scene","settings":{}}],
	"current_scene":"Scene","current_program_scene":"Scene"})";

class StopSignalBoxesTest : public TempRootTest {
protected:
	QString ProfileFile(const QString &name) const { return root.userPath("basic/profiles/Untitled/" + name); }

	ProgramRun Run(QStringList args = {})
	{
		ProgramRun run;
		run.args = std::move(args);
		run.home = root.home();
		return run;
	}

	// Runs until the log holds waitFor, gives the box that follows a moment, then sends stop.
	ProgramResult RunAndStop(ProgramRun run, const QString &waitFor, int count, int stop, bool &sawLine)
	{
		run.whileRunning = [&, waitFor, count, stop](qint64 pid) {
			sawLine = WaitForLog(root, waitFor, count, 60000);
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			kill(pid_t(pid), stop);
		};
		return RunProgram(run);
	}
};

// Two boxes follow each other when a recording cannot start; the stop closes both and then the
// window, which is the parent of both.
TEST_F(StopSignalBoxesTest, StopDuringAFailedRecordingStartShutsDownOnce)
{
	const QString notAFolder = root.home() + "/not-a-folder";
	ASSERT_TRUE(TempRoot::writeFile(notAFolder, "x"));
	ASSERT_TRUE(
	    TempRoot::writeFile(ProfileFile("basic.ini"),
				"[General]\nName=Untitled\n[SimpleOutput]\nFilePath=" + notAFolder.toUtf8() + "\n"));
	int runs = 0;
	for (const int stop : {SIGINT, SIGTERM}) {
		SCOPED_TRACE(strsignal(stop));
		++runs;
		// A saved collection has more keys than this one.
		ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/scenes/Untitled.json"), kCollection));
		bool ready = false;
		const ProgramResult result = RunAndStop(Run({"--startrecording"}), kRecordingStarts, runs, stop, ready);
		ASSERT_TRUE(ready);
		ASSERT_FALSE(result.timedOut) << result.err.toStdString();
		EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
		const QString log = LogTexts(root);
		// Both boxes were reached: the second logs its cause once the first is gone.
		EXPECT_EQ(log.count("Recording output type 'ffmpeg_muxer' failed to start!"), runs)
		    << log.right(3000).toStdString();
		EXPECT_EQ(log.count("==== Shutting down"), runs);
		EXPECT_TRUE(
		    TempRoot::readFile(root.userPath("basic/scenes/Untitled.json")).contains("\"scene_order\""));
	}
}

// Start-up failures show a box and end the start; a stop signal during it ends the run at once
// and cleanly.
TEST_F(StopSignalBoxesTest, StopDuringAStartupErrorBoxEndsTheRunCleanly)
{
	struct Case {
		const char *path;
		bool folder;
	};
	const Case cases[] = {
	    {"basic/profiles/Untitled/basic.ini", true},
	    {"logs", false},
	    {"global.ini", true},
	};
	for (const Case &c : cases) {
		for (const int stop : {SIGINT, SIGTERM}) {
			SCOPED_TRACE(std::string(c.path) + (c.folder ? " a folder, " : " a file, ") + strsignal(stop));
			QDir(root.userPath()).removeRecursively();
			ASSERT_TRUE(QDir().mkpath(root.userPath("basic/profiles/Untitled")));
			const QString planted = root.userPath(c.path);
			ASSERT_TRUE(c.folder ? QDir().mkpath(planted) : TempRoot::writeFile(planted, "x"));
			ProgramRun run = Run();
			bool handled = false;
			run.whileRunning = [&](qint64 pid) {
				// A signal before the box opens waits for the box's loop; one while it is up is
				// the usual case. One before the program's handler is in place would just kill it.
				handled = WaitForSignalHandler(pid, stop);
				std::this_thread::sleep_for(std::chrono::milliseconds(1000));
				kill(pid_t(pid), stop);
			};
			const ProgramResult result = RunProgram(run);
			ASSERT_FALSE(result.timedOut) << result.err.toStdString();
			EXPECT_TRUE(handled) << "the program never caught the signal";
			EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
		}
	}
}

} // namespace

// Under a file-size limit the exit save fails: the run still ends cleanly, the old collection
// stays as it was and the log says why.
TEST_F(StopSignalBoxesTest, SaveOverAFileSizeLimitFailsAndKeepsTheOldFile)
{
	constexpr rlim_t kLimit = 64 * 1024;
	const QByteArray pad(2 * kLimit, 'p');
	const QByteArray collection = R"({"sources":[{"id":"scene","name":"Scene","settings":{"pad":")" + pad +
				      R"("}}],"current_scene":"Scene","current_program_scene":"Scene"})";
	const QString file = root.userPath("basic/scenes/Untitled.json");
	ASSERT_TRUE(TempRoot::writeFile(file, collection));

	// The child inherits the limit; this process gets its own back after the run.
	rlimit saved{};
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
	rlimit limited = saved;
	limited.rlim_cur = kLimit;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	bool ready = false;
	const ProgramResult result = RunAndStop(Run(), QStringLiteral("Switched to scene 'Scene'"), 1, SIGTERM, ready);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

	ASSERT_TRUE(ready);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
	EXPECT_EQ(TempRoot::readFile(file), collection);
	EXPECT_FALSE(QFile::exists(file + ".tmp"));
	const QString log = LogTexts(root);
	EXPECT_TRUE(log.contains("Failed to write '" + file + "': " + QString::fromUtf8(strerror(EFBIG))))
	    << log.right(2000).toStdString();
	EXPECT_TRUE(log.contains("Could not save scene data to " + file));
}
