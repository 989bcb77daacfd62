#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"
#include "shell/vyn-app.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

QString LogTexts(const TempRoot &root)
{
	QDir logs(root.userPath("logs"));
	QString text;
	for (const QString &name : logs.entryList({"*.txt"}, QDir::Files, QDir::Name))
		text += QString::fromUtf8(TempRoot::readFile(logs.filePath(name)));
	return text;
}

bool WaitForLog(const TempRoot &root, const QString &text, int timeoutMs = 30000)
{
	QElapsedTimer timer;
	timer.start();
	while (!LogTexts(root).contains(text)) {
		if (timer.elapsed() > timeoutMs)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

} // namespace

// The real program makes its main window after the engine runs: the window's banner follows the
// application's start lines, and closing the window on SIGINT ends the run.
TEST_F(TempRootTest, ProgramMakesTheMainWindowAndEndsWithIt)
{
	const QString banner = QString::fromStdString("VYN " + GetAppVersionString(true) + "\n");
	bool sawBanner = false;
	ProgramRun run;
	run.home = root.home();
	run.whileRunning = [&](qint64 pid) {
		sawBanner = WaitForLog(root, banner);
		kill(pid_t(pid), SIGINT);
	};
	ProgramResult result = RunProgram(run);

	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
	ASSERT_TRUE(sawBanner);
	const QString log = LogTexts(root);
	const qsizetype at = log.indexOf(banner);
	EXPECT_GT(at, log.indexOf("Portable mode: "));
	EXPECT_TRUE(log.mid(at + banner.size()).section('\n', 0, 0).endsWith(QString(33, '-')));
}
