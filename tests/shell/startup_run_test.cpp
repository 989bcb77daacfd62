#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"
#include "shell/studio-main.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Logged by the application object once the engine runs and the main window is made.
const QString kReady = QStringLiteral("Portable mode: ");

class StartupRunTest : public TempRootTest {
protected:
	QString Marker() const { return root.userPath("safe_mode"); }

	ProgramRun Run(QStringList args = {})
	{
		ProgramRun run;
		run.args = std::move(args);
		run.home = root.home();
		return run;
	}
};

TEST_F(StartupRunTest, HelpAndVersionPrintAndEndBeforeTheMarker)
{
	struct Case {
		const char *arg;
		bool help;
	};
	for (const Case &c : {Case{"--help", true}, Case{"-h", true}, Case{"--version", false}, Case{"-V", false}}) {
		ProgramResult result = RunProgram(Run({c.arg}));
		ASSERT_TRUE(result.started);
		EXPECT_EQ(result.exitCode, 0) << c.arg;
		if (c.help) {
			EXPECT_EQ(result.out.toStdString(), HelpText()) << c.arg;
		} else {
			EXPECT_EQ(result.out.toStdString(), VersionText()) << c.arg;
			EXPECT_TRUE(QRegularExpression("^VYN Studio - \\d+\\.\\d+[^\\n ]*\\n$")
					.match(QString::fromUtf8(result.out))
					.hasMatch())
			    << result.out.toStdString();
		}
		EXPECT_FALSE(QFile::exists(Marker())) << c.arg;
	}
}

TEST_F(StartupRunTest, StopSignalsCloseTheWindowAndEndTheRunCleanly)
{
	// A first run: not even the configuration folder exists yet.
	ASSERT_FALSE(QDir(root.userPath()).exists());

	int runs = 0;
	for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
		SCOPED_TRACE(strsignal(stop));
		++runs;
		bool markerWhileRunning = false;
		ProgramRun run = Run({"--verbose"});
		run.whileRunning = [&](qint64 pid) {
			if (!WaitForLog(root, kReady, runs))
				return;
			markerWhileRunning = QFile::exists(Marker());
			kill(pid_t(pid), stop);
		};
		ProgramResult result = RunProgram(run);

		ASSERT_FALSE(result.timedOut) << result.err.toStdString();
		EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
		EXPECT_TRUE(markerWhileRunning);
		EXPECT_FALSE(QFile::exists(Marker()));
		// The exit save wrote the collection.
		EXPECT_TRUE(QFile::exists(root.userPath("basic/scenes/Untitled.json")));
	}
	for (const char *dir : {"basic/profiles", "basic/scenes", "logs", "profiler_data", "updates", "plugin_config"})
		EXPECT_TRUE(QDir(root.userPath(dir)).exists()) << dir;
	EXPECT_TRUE(QFile::exists(root.userPath("global.ini")));

	const QString log = LogTexts(root);
	EXPECT_TRUE(log.contains("Command Line Arguments: --verbose"));
	EXPECT_EQ(log.count("Number of memory leaks: "), 3);
	EXPECT_FALSE(log.contains("Unclean shutdown"));
	EXPECT_FALSE(QDir(root.userPath("profiler_data")).entryList({"*.csv.gz"}, QDir::Files).isEmpty());
}

TEST_F(StartupRunTest, MarkerOfAKilledRunIsFoundAndSafeModeApplied)
{
	ProgramRun killed = Run();
	killed.whileRunning = [&](qint64 pid) {
		if (WaitForLog(root, kReady))
			kill(pid_t(pid), SIGKILL);
	};
	RunProgram(killed);
	ASSERT_TRUE(QFile::exists(Marker()));

	// With --safe-mode nothing is asked.
	ProgramRun next = Run({"--safe-mode"});
	next.whileRunning = [&](qint64 pid) {
		if (WaitForLog(root, kReady, 2))
			kill(pid_t(pid), SIGINT);
	};
	ProgramResult result = RunProgram(next);
	ASSERT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0);

	const QString log = LogTexts(root);
	EXPECT_EQ(log.count("[Safe Mode] Unclean shutdown detected!"), 1);
	EXPECT_TRUE(log.contains("Safe Mode enabled."));
	EXPECT_FALSE(log.contains("User elected"));
	EXPECT_FALSE(QFile::exists(Marker())) << "the run that took the marker over deletes it";
}

TEST_F(StartupRunTest, SigIntAtAStartupQuestionEndsTheRunWithoutLoading)
{
	ASSERT_TRUE(QDir().mkpath(root.userPath()));
	ASSERT_TRUE(TempRoot::writeFile(Marker(), QByteArray()));

	bool offered = false;
	ProgramRun run = Run();
	run.whileRunning = [&](qint64 pid) {
		offered = WaitForLog(root, "[Safe Mode] Unclean shutdown detected!");
		// Give the box a moment to open: the signal must find it waiting.
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		kill(pid_t(pid), SIGINT);
	};
	ProgramResult result = RunProgram(run);
	EXPECT_TRUE(offered);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
	const QString log = LogTexts(root);
	EXPECT_FALSE(log.contains(kReady));
	EXPECT_FALSE(QFile::exists(root.userPath("basic/scenes/Untitled.json")));
}

TEST_F(StartupRunTest, UncleanExitWithoutSafeModeOptionWaitsForTheOffer)
{
	ASSERT_TRUE(QDir().mkpath(root.userPath()));
	ASSERT_TRUE(TempRoot::writeFile(Marker(), QByteArray()));

	bool offered = false;
	ProgramRun run = Run();
	run.whileRunning = [&](qint64 pid) {
		offered = WaitForLog(root, "[Safe Mode] Unclean shutdown detected!");
		// The offer is a modal box nobody answers here: the run stops there.
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		kill(pid_t(pid), SIGKILL);
	};
	RunProgram(run);
	EXPECT_TRUE(offered);
	const QString log = LogTexts(root);
	EXPECT_FALSE(log.contains(kReady));
	EXPECT_FALSE(log.contains("User elected"));
}

} // namespace
