#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"
#include "shell/platform.hpp"

#include <standin/platform-control.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

const QString kReady = QStringLiteral("Portable mode: ");

class ShellPlatformTest : public TempRootTest {
protected:
	void SetUp() override { standin_platform_reset(); }
	void TearDown() override { standin_platform_reset(); }

	ProgramRun Run(QStringList args = {})
	{
		ProgramRun run;
		run.args = std::move(args);
		run.home = root.home();
		return run;
	}
};

TEST_F(ShellPlatformTest, BinaryMovedOutOfItsBundleLogsAndEndsWithMinusOne)
{
	const QString moved = root.home() + "/bin/vyn-studio";
	ASSERT_TRUE(QDir().mkpath(root.home() + "/bin"));
	ASSERT_TRUE(QFile::copy(StudioBinary(), moved));
	// The copy must be executable to start at all, so it takes the original's permission bits.
	QFile::setPermissions(moved, QFile(StudioBinary()).permissions());

	ProgramRun run = Run();
	run.program = moved;
	// The run ends before any configuration exists, so nothing may be put there for it.
	run.permissionsDialogSeen = false;
	run.env.remove("VYN_BUNDLE_PATH");
	// The libraries stay in the bundle. The moved binary needs this path to load them and get as
	// far as its own check.
	run.env.insert("LD_LIBRARY_PATH", QStringLiteral(VYN_BUNDLE_DIR) + "/Contents/Frameworks");
	ProgramResult result = RunProgram(run);

	ASSERT_TRUE(result.started);
	ASSERT_FALSE(result.timedOut);
	// An exit status keeps only the low eight bits, so -1 & 0xff gives 255.
	EXPECT_EQ(result.exitCode, 255) << "-1 as the process sees it";
	EXPECT_TRUE((result.out + result.err)
			.contains("VYN cannot be run as a standalone binary on macOS. Run the Application bundle "
				  "instead."))
	    << result.err.toStdString();
	EXPECT_FALSE(QFile::exists(root.userPath("safe_mode")));
	EXPECT_FALSE(QFile::exists(root.userPath("global.ini"))) << "no application object was made";
}

TEST_F(ShellPlatformTest, MultiInstanceRunsBesideTheFirstAndLeavesItsMarker)
{
	const QString marker = root.userPath("safe_mode");
	bool markerAfterSecond = false;
	ProgramResult second;

	ProgramRun first = Run();
	// The second run happens wholly inside this callback, so the first is still alive when the
	// marker is looked at. Only then is the first told to quit.
	first.whileRunning = [&](qint64 firstPid) {
		if (!WaitForLog(root, kReady))
			return;
		ProgramRun multi = Run({"--multi"});
		multi.whileRunning = [&](qint64 pid) {
			// Both runs log under the same root and the first has already written its ready line,
			// hence the wait for two.
			if (WaitForLog(root, kReady, 2))
				kill(pid_t(pid), SIGINT);
		};
		second = RunProgram(multi);
		markerAfterSecond = QFile::exists(marker);
		kill(pid_t(firstPid), SIGINT);
	};
	ProgramResult result = RunProgram(first);

	ASSERT_FALSE(result.timedOut);
	EXPECT_EQ(result.exitCode, 0);
	EXPECT_EQ(second.exitCode, 0);
	EXPECT_TRUE(markerAfterSecond) << "the --multi run must not delete the first instance's marker";
	EXPECT_FALSE(QFile::exists(marker));

	const QString log = LogTexts(root);
	EXPECT_EQ(log.count("User enabled --multi flag and is now running multiple instances of VYN."), 1);
	// The second run starts while the first one's marker exists and must not take it for the trace
	// of a crash.
	EXPECT_FALSE(log.contains("Unclean shutdown"));
}

TEST_F(ShellPlatformTest, PreferredLanguagesMatchTheBundlesLocaleList)
{
	ASSERT_TRUE(TempRoot::writeFile(root.bundleResource("locale.ini"),
					"[de-DE]\nName=Deutsch\n\n[en-GB]\nName=English (UK)\n\n[en-US]\n"
					"Name=English (USA)\n"));
	struct Case {
		std::vector<const char *> tags;
		std::vector<std::string> expected;
	};
	// The result follows the order of the preferred tags, without duplicates. "en" takes en-GB,
	// the first English section in the file, and de-CH and de-AT both fall back to de-DE, which is
	// listed once.
	const std::vector<Case> cases = {
	    // Two-letter fallback for the first; the exact match beats the earlier en-GB.
	    {{"de-AT", "en-US"}, {"de-DE", "en-US"}},
	    {{"en-US", "en"}, {"en-US", "en-GB"}},
	    {{"de-CH", "de-AT"}, {"de-DE"}},
	    {{"fr-FR", "en-GB"}, {"en-GB"}},
	    {{"ja"}, {}},
	};
	for (const Case &c : cases) {
		std::vector<const char *> tags = c.tags;
		// The list is handed over as a bare pointer, so a null entry marks its end.
		tags.push_back(nullptr);
		standin_platform_set_preferred_languages(tags.data());
		EXPECT_EQ(MatchPreferredLocales(), c.expected) << c.tags[0];
	}
}

} // namespace
