#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>

namespace {

const QString taken = "frame-clock: screenshot taken\n";

} // namespace

// Without a window system the engine's clock still runs: a plug-in's fade ends and its
// screenshot is taken, each announced to it, as in a user's session.
TEST_F(TempRootTest, AnOffscreenRunEndsAFadeAndTakesAScreenshotOnItsOwn)
{
	const QString folder = root.userPath("plugins/frame-clock.plugin/Contents/MacOS");
	ASSERT_TRUE(QDir().mkpath(folder) && QFile::copy(VYN_FRAME_CLOCK_PLUGIN, folder + "/frame-clock.so"));
	ProgramRun run;
	run.home = root.home();
	run.env.insert("QT_QPA_PLATFORM", "offscreen");
	bool seen = false;
	run.whileRunning = [&](qint64 pid) {
		seen = WaitForLog(root, taken, 1, 60000);
		kill(pid_t(pid), SIGINT);
	};
	const ProgramResult result = RunProgram(run);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	const QString log = LogTexts(root);
	ASSERT_TRUE(seen) << log.toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
	const qsizetype fading = log.indexOf("frame-clock: fading\n");
	const qsizetype ended = log.indexOf("frame-clock: fade ended\n");
	ASSERT_GE(fading, 0);
	EXPECT_GT(ended, fading);
	EXPECT_GT(log.indexOf(taken), ended);
	EXPECT_FALSE(log.contains("Source Cleanup Error"));

	// The picture is the scene the fade ended on.
	const qsizetype saved = log.indexOf("Saved screenshot to '");
	ASSERT_GE(saved, 0) << log.toStdString();
	const qsizetype start = saved + qsizetype(strlen("Saved screenshot to '"));
	const QImage image(log.mid(start, log.indexOf('\'', start) - start));
	ASSERT_FALSE(image.isNull());
	EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::blue));
}
