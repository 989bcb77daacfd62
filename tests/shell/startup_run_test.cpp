/*
 * Runs the real program as a child process in a temporary home and judges it by its exit code, its
 * output, the `safe_mode` marker file, the files it leaves and its log. A test describes a run
 * with the fixture's `Run`, and a `whileRunning` callback gets the pid, waits for a log line or a
 * signal handler, and sends the signal that ends the run. Runs within one test share the home, so
 * the marker, the saved files and the log text of one run are there for the next. Waits for a
 * repeated line therefore take a count of how often it must have appeared so far.
 */
#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"
#include "shell/studio-main.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Logged by the application object once the engine runs and the main window is made.
const QString kReady = QStringLiteral("Portable mode: ");

class StartupRunTest : public TempRootTest {
protected:
	// The file's existence is the whole signal here: tests plant it with no content and check
	// whether it is there.
	QString Marker() const { return root.userPath("safe_mode"); }

	// Starts nothing, so a test can still add `whileRunning` before it hands the description to
	// `RunProgram`.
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
			// Comparing with `VersionText` alone would accept any text both sides share, so the
			// shape is checked on its own: digits, a dot, digits, then no space before the line
			// break, as in "VYN Studio - 1.2.3".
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

	// Counts from 1 to match the log: in the second pass the wait needs two ready lines. With a
	// fixed 1, the first run's line would satisfy it at once and the signal would come too early.
	int runs = 0;
	for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
		SCOPED_TRACE(strsignal(stop));
		++runs;
		bool markerWhileRunning = false;
		ProgramRun run = Run({"--verbose"});
		run.whileRunning = [&](qint64 pid) {
			if (!WaitForLog(root, kReady, runs))
				return;
			// Has to be read before the signal goes out, because a clean end deletes the marker.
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
	// One line for each of the three signals, since the log text covers all the runs.
	EXPECT_EQ(log.count("Number of memory leaks: "), 3);
	EXPECT_FALSE(log.contains("Unclean shutdown"));
	EXPECT_FALSE(QDir(root.userPath("profiler_data")).entryList({"*.csv.gz"}, QDir::Files).isEmpty());
}

TEST_F(StartupRunTest, MarkerOfAKilledRunIsFoundAndSafeModeApplied)
{
	ProgramRun killed = Run();
	// SIGKILL cannot be caught, so the program gets no chance to delete its marker.
	killed.whileRunning = [&](qint64 pid) {
		if (WaitForLog(root, kReady))
			kill(pid_t(pid), SIGKILL);
	};
	RunProgram(killed);
	ASSERT_TRUE(QFile::exists(Marker()));

	// With --safe-mode nothing is asked.
	ProgramRun next = Run({"--safe-mode"});
	next.whileRunning = [&](qint64 pid) {
		// The killed run already logged the ready line once, so the second one belongs to this
		// run.
		if (WaitForLog(root, kReady, 2))
			kill(pid_t(pid), SIGINT);
	};
	ProgramResult result = RunProgram(next);
	ASSERT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0);

	const QString log = LogTexts(root);
	// The first run found no marker, so the one detection comes from the second run although the
	// log covers both.
	EXPECT_EQ(log.count("[Safe Mode] Unclean shutdown detected!"), 1);
	EXPECT_TRUE(log.contains("Safe Mode enabled."));
	EXPECT_FALSE(log.contains("User elected"));
	EXPECT_FALSE(QFile::exists(Marker())) << "the run that took the marker over deletes it";
}

TEST_F(StartupRunTest, OnlyARunBesideAnotherInstanceLeavesTheMarkerBehind)
{
	// Held by this process, the lock makes the run a second instance.
	const QString lock = root.userPath(QStringLiteral(".instance-" VYN_BUNDLE_ID ".lock"));
	struct Case {
		const char *option;
		bool second;
		bool markerBefore; // left by an earlier crash, or the other instance's
		bool markerAfter;
	};
	std::vector<Case> cases;
	// Three options with four states each give twelve cases, and the expected result is the same
	// whatever the option.
	for (const char *option : {"", "--disable-shutdown-check", "--multi"}) {
		cases.push_back({option, false, false, false});
		cases.push_back({option, false, true, false});
		// Its own marker goes, the running instance's stays.
		cases.push_back({option, true, false, false});
		cases.push_back({option, true, true, true});
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.option) + (c.second ? " second" : " sole") +
			     (c.markerBefore ? " with marker" : " without marker"));
		// Both the marker and the lock file are created inside this folder, and `open` with
		// O_CREAT does not make folders.
		ASSERT_TRUE(QDir().mkpath(root.userPath()));
		// A case that ends with the marker in place would otherwise spoil the next one that
		// expects to start without it.
		QFile::remove(Marker());
		if (c.markerBefore) {
			ASSERT_TRUE(TempRoot::writeFile(Marker(), QByteArray()));
		}
		int held = -1;
		if (c.second) {
			// The lock belongs to the open file, not to the process. Close-on-exec keeps a copy of
			// the descriptor out of the child, so closing it here is enough to release the lock.
			held = open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
			ASSERT_GE(held, 0);
			ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
		}

		ProgramRun run = Run(*c.option ? QStringList{c.option} : QStringList{});
		// The stop waits in the signal socket for the run's first event loop: the second-instance
		// question, the safe-mode offer or the main window.
		run.whileRunning = [](qint64 pid) {
			// Before the handler is installed, SIGINT would end the process by its default action
			// and the exit code would prove nothing.
			if (WaitForSignalHandler(pid, SIGINT))
				kill(pid_t(pid), SIGINT);
		};
		ProgramResult result = RunProgram(run);
		// Must wait until the run has ended, or the run could stop being a second instance
		// halfway. The next case needs the lock free.
		if (held >= 0)
			close(held);

		ASSERT_FALSE(result.timedOut) << result.err.toStdString();
		EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
		EXPECT_EQ(QFile::exists(Marker()), c.markerAfter);
	}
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
		// Sent even when the line never came, so the run still ends and `offered` reports the
		// failure.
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
	// The result is dropped because a killed run has no meaningful exit code; the log alone is
	// judged.
	RunProgram(run);
	EXPECT_TRUE(offered);
	const QString log = LogTexts(root);
	EXPECT_FALSE(log.contains(kReady));
	EXPECT_FALSE(log.contains("User elected"));
}

} // namespace
