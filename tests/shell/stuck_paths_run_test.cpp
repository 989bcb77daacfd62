#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"
#include "platform/libvyn/recording-test-support.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

class StuckPathsRunTest : public TempRootTest {};

// The one recording in the folder as a player reads it: its frames and the time of its last.
struct Played {
	bool opened = false;
	int frames = 0;
	double firstSeconds = -1, lastSeconds = -1;
};

Played PlayRecording(const QString &folder)
{
	Played played;
	const QFileInfoList files = QDir(folder).entryInfoList({"*.mkv"}, QDir::Files);
	if (files.size() != 1)
		return played;
	double base = 0;
	played.opened = decodeVideo(
	    files.front().filePath().toStdString(), [&](const AVPacket &, double seconds) { base = seconds; },
	    [&](const AVFrame &frame) {
		    ++played.frames;
		    if (frame.best_effort_timestamp == AV_NOPTS_VALUE)
			    return;
		    const double at = double(frame.best_effort_timestamp) * base;
		    played.firstSeconds = played.firstSeconds < 0 ? at : std::min(played.firstSeconds, at);
		    played.lastSeconds = std::max(played.lastSeconds, at);
	    });
	return played;
}

// A media file, a LUT and a mask that are FIFOs nobody writes to: a reader that opened them
// would wait for good. The program starts, records every frame, names each path in its log, and
// a stop ends it at once.
TEST_F(StuckPathsRunTest, FifosAsMediaFileLutAndMaskLeaveStartRecordingAndExitUnaffected)
{
	const QString home = root.home();
	const QString media = home + "/clip.mkv", lut = home + "/table.cube", mask = home + "/mask.png";
	for (const QString &fifo : {media, lut, mask})
		ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0) << fifo.toStdString();
	const QString folder = home + "/recordings";
	ASSERT_TRUE(QDir().mkpath(folder));
	ASSERT_TRUE(
	    TempRoot::writeFile(root.userPath("basic/profiles/Untitled/basic.ini"),
				"[General]\nName=Untitled\n[SimpleOutput]\nFilePath=" + folder.toUtf8() + "\n"));
	const QByteArray collection = R"({"sources":[
		{"id":"scene","name":"Scene","settings":{"items":[{"name":"Clip","id":1},{"name":"Colour","id":2}]}},
		{"id":"ffmpeg_source","name":"Clip","settings":{"is_local_file":true,"local_file":")" +
				      media.toUtf8() + R"("}},
		{"id":"color_source","name":"Colour","settings":{},"filters":[
			{"id":"clut_filter","name":"LUT","settings":{"image_path":")" +
				      lut.toUtf8() + R"("}},
			{"id":"mask_filter_v2","name":"Mask","settings":{"image_path":")" +
				      mask.toUtf8() + R"("}}]}],
		"current_scene":"Scene","current_program_scene":"Scene"})";
	ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/scenes/Untitled.json"), collection));

	ProgramRun run;
	run.home = home;
	run.args = {"--startrecording"};
	// A run held by a FIFO never ends on its own.
	run.timeoutMs = 45000;
	bool recording = false;
	QElapsedTimer sinceStop;
	run.whileRunning = [&](qint64 pid) {
		recording = WaitForLog(root, QStringLiteral("==== Recording Start"), 1, 30000);
		// Two seconds of the wall clock in the file.
		if (recording)
			std::this_thread::sleep_for(std::chrono::milliseconds(2200));
		sinceStop.start();
		kill(pid_t(pid), SIGTERM);
	};
	const ProgramResult result = RunProgram(run);
	const qint64 stopMs = sinceStop.elapsed();
	const QString log = LogTexts(root);
	ASSERT_TRUE(recording) << "the start-up never completed\n" << log.right(3000).toStdString();
	ASSERT_FALSE(result.timedOut) << "no end " << stopMs << " ms after the stop\n" << log.right(3000).toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
	EXPECT_LT(stopMs, 2000) << "the stop took that long";
	for (const QString &fifo : {media, lut, mask})
		EXPECT_TRUE(log.contains(fifo)) << "nothing said of " << fifo.toStdString();

	const Played played = PlayRecording(folder);
	ASSERT_TRUE(played.opened);
	const double seconds = played.lastSeconds - played.firstSeconds;
	EXPECT_GE(seconds, 1.5) << "the recording stopped early";
	// 30 frames a second, every one of them.
	EXPECT_GE(played.frames, int(seconds * 30 * 0.97) + 1) << "over " << seconds << " s";
}

} // namespace
