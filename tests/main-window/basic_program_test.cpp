#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"
#include "shell/vyn-app.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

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

// What the program makes in its configuration folder, and what an older version left there, is
// the user's alone after a start; a link in it and what it points to are left as they are.
TEST_F(TempRootTest, TheConfigurationFolderIsTheUsersAloneAfterAStart)
{
	const QString folder = root.userPath();
	ASSERT_TRUE(QDir().mkpath(folder + "/basic/scenes"));
	const QString old = folder + "/basic/scenes/Old.json";
	const QString outside = root.home() + "/shared.txt";
	for (const QString &file : {old, outside})
		TempRoot::writeFile(file, "{}");
	ASSERT_TRUE(QFile::link(outside, folder + "/link.txt"));
	for (const QString &path : {folder, folder + "/basic", old, outside})
		ASSERT_EQ(::chmod(path.toUtf8().constData(), path == folder || path.endsWith("basic") ? 0755 : 0644),
			  0);

	ProgramRun run;
	run.home = root.home();
	run.whileRunning = [&](qint64 pid) {
		WaitForLog(root, "==== Startup complete");
		kill(pid_t(pid), SIGINT);
	};
	const ProgramResult result = RunProgram(run);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

	auto modeOf = [](const QString &path) {
		struct stat st {};
		EXPECT_EQ(::lstat(path.toUtf8().constData(), &st), 0) << path.toStdString();
		return st;
	};
	EXPECT_EQ(modeOf(folder).st_mode & 0777, 0700u);
	int files = 0;
	QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
			QDirIterator::Subdirectories);
	while (it.hasNext()) {
		const QString path = it.next();
		const struct stat st = modeOf(path);
		SCOPED_TRACE(path.toStdString());
		// Folders inside are closed by the folder itself.
		if (S_ISREG(st.st_mode)) {
			files++;
			EXPECT_EQ(st.st_mode & 0777, 0600u);
		}
	}
	// The old collection, the global settings, the profile's files, the log at least.
	EXPECT_GE(files, 4);
	EXPECT_TRUE(S_ISLNK(modeOf(folder + "/link.txt").st_mode));
	EXPECT_EQ(modeOf(outside).st_mode & 0777, 0644u);
}
