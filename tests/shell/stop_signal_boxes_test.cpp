#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"
#include "platform/libvyn/recording-test-support.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

	// Runs until the log holds waitFor, then sends stop; a box that opens after the stop is
	// answered by the stop as well as one already open.
	ProgramResult RunAndStop(ProgramRun run, const QString &waitFor, int count, int stop, bool &sawLine)
	{
		run.whileRunning = [&, waitFor, count, stop](qint64 pid) {
			sawLine = WaitForLog(root, waitFor, count, 60000);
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

// The file that a run recorded into the folder, as a player sees it.
struct PlayedRecording {
	bool opened = false;
	// The length the file states, in seconds; 0 when it states none (a file never finished).
	double statedSeconds = 0;
	int frames = 0;
	double lastFrameSeconds = -1;
};

PlayedRecording PlayRecording(const QString &folder)
{
	PlayedRecording played;
	const QFileInfoList files = QDir(folder).entryInfoList({"*.mkv"}, QDir::Files);
	if (files.size() != 1)
		return played;
	const std::string path = files.front().filePath().toStdString();
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return played;
	// A length guessed from the bit rate is no length: only a finished file states its own.
	if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0 &&
	    format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM)
		played.statedSeconds = double(format->duration) / AV_TIME_BASE;
	avformat_close_input(&format);
	double base = 0;
	played.opened = decodeVideo(
	    path, [&](const AVPacket &, double seconds) { base = seconds; },
	    [&](const AVFrame &frame) {
		    ++played.frames;
		    if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
			    played.lastFrameSeconds =
				std::max(played.lastFrameSeconds, frame.best_effort_timestamp * base);
	    });
	return played;
}

// The size of the one file in the folder; 0 while there is none.
qint64 RecordedBytes(const QString &folder)
{
	const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
	return files.size() == 1 ? files.front().size() : 0;
}

// A stop signal while recording: the close asks nothing although an output is active, the
// recording is finished so that it plays to its end, and the collection is saved.
TEST_F(StopSignalBoxesTest, StopWhileRecordingFinishesTheFileAndEndsTheRun)
{
	const QString folder = root.home() + "/recordings";
	ASSERT_TRUE(TempRoot::writeFile(
	    ProfileFile("basic.ini"), "[General]\nName=Untitled\n[SimpleOutput]\nFilePath=" + folder.toUtf8() + "\n"));
	int runs = 0;
	for (const int stop : {SIGINT, SIGTERM}) {
		SCOPED_TRACE(strsignal(stop));
		++runs;
		ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
		ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/scenes/Untitled.json"), kCollection));
		ProgramRun run = Run({"--startrecording"});
		// A stop that hangs waits for a click that never comes.
		run.timeoutMs = 30000;
		bool recording = false;
		QElapsedTimer sinceStop;
		run.whileRunning = [&](qint64 pid) {
			recording = WaitForLog(root, QStringLiteral("==== Recording Start"), runs, 60000);
			// Some pictures in the file, so that there is an end to play to.
			QElapsedTimer waited;
			waited.start();
			while (recording && RecordedBytes(folder) < 16 * 1024 && waited.elapsed() < 60000)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			sinceStop.start();
			kill(pid_t(pid), stop);
		};
		const ProgramResult result = RunProgram(run);
		const qint64 stopMs = sinceStop.elapsed();
		ASSERT_TRUE(recording) << LogTexts(root).right(3000).toStdString();
		ASSERT_FALSE(result.timedOut) << "no end " << stopMs << " ms after the stop\n"
					      << LogTexts(root).right(3000).toStdString();
		EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();

		const QString log = LogTexts(root);
		EXPECT_EQ(log.count("==== Shutting down"), runs);
		EXPECT_TRUE(
		    TempRoot::readFile(root.userPath("basic/scenes/Untitled.json")).contains("\"scene_order\""));

		const PlayedRecording played = PlayRecording(folder);
		ASSERT_TRUE(played.opened);
		EXPECT_GT(played.statedSeconds, 0.0) << "the file was never finished";
		EXPECT_GT(played.frames, 0);
		// The last picture is at the stated end, within a few frames.
		EXPECT_NEAR(played.lastFrameSeconds, played.statedSeconds, 0.25);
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
