/*
 * Installs the build once for the whole suite and then examines the result from outside, through
 * other command-line tools and by running the installed program. One test checks the installed
 * files and their links to the build tree. The other starts the program with a temporary home,
 * waits for its log to report the end of startup and asks it to quit. Both depend on the prefix
 * made in SetUpTestSuite.
 */
#include "harness/child-process.hpp"
#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

// `cmake --install` of this build into a temporary prefix: what a desktop needs to list the
// program, accepted by the desktop's own validators, and a program that starts from PREFIX/bin.

namespace {

// The desktop entry, the metadata and the icons are looked up under this one id, so their
// installed names have to change together with it.
const char *const kAppId = "com.vyn-project.vyn-studio";

struct CommandResult {
	int exitCode = -1;
	QByteArray output;
};

CommandResult Command(const QString &program, const QStringList &args)
{
	QProcess process;
	process.setProcessChannelMode(QProcess::MergedChannels);
	EndWithTestProcess(process);
	process.start(program, args);
	CommandResult run;
	// A program that could not be started keeps the exit code -1, and the error text takes the
	// place of its output so that the failed check can print it.
	if (!process.waitForStarted(10000)) {
		run.output = (program + ": " + process.errorString()).toUtf8();
		return run;
	}
	process.waitForFinished(300000);
	run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
	run.output = process.readAll();
	return run;
}

struct InstallTest : ::testing::Test {
	// Shared by the tests, because installing for each of them would be slow. It exists only
	// between the suite's setup and teardown, and Installed must not be called outside that time.
	static inline QTemporaryDir *prefix = nullptr;

	static void SetUpTestSuite()
	{
		prefix = new QTemporaryDir;
		const CommandResult install =
		    Command(QStringLiteral(VYN_CMAKE_COMMAND),
			    {"--install", QStringLiteral(VYN_BUILD_DIR), "--prefix", prefix->path()});
		ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
	}
	static void TearDownTestSuite()
	{
		delete prefix;
		prefix = nullptr;
	}
	static QString Installed(const QString &path) { return prefix->filePath(path); }
};

// Joins the log files in the order of their names. While the program has not written a log yet the
// result is empty, so this can be called repeatedly from the start.
QString LogTexts(const TempRoot &root)
{
	QDir logs(root.userPath("logs"));
	QString text;
	for (const QString &name : logs.entryList({"*.txt"}, QDir::Files, QDir::Name))
		text += QString::fromUtf8(TempRoot::readFile(logs.filePath(name)));
	return text;
}

} // namespace

TEST_F(InstallTest, TheDesktopFindsTheProgramItsEntryIconsAndMetadata)
{
	const QString desktop = Installed(QStringLiteral("share/applications/%1.desktop").arg(kAppId));
	const QString metainfo = Installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId));
	ASSERT_TRUE(QFileInfo::exists(desktop));
	ASSERT_TRUE(QFileInfo::exists(metainfo));
	for (int size : {16, 24, 32, 48, 64, 128, 256})
		EXPECT_TRUE(QFileInfo::exists(
		    Installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId))))
		    << size;
	const QFileInfo launcher(Installed("bin/vyn-studio"));
	// The link itself is checked here. The next check follows it, so a link whose target is
	// missing or not executable fails there.
	ASSERT_TRUE(launcher.isSymLink());
	EXPECT_TRUE(launcher.isExecutable());

	const CommandResult desktopCheck = Command("desktop-file-validate", {desktop});
	EXPECT_EQ(desktopCheck.exitCode, 0) << desktopCheck.output.toStdString();
	// The validator can print warnings and still exit with 0, so its output has to be empty as
	// well.
	EXPECT_TRUE(desktopCheck.output.trimmed().isEmpty()) << desktopCheck.output.toStdString();
	const CommandResult metainfoCheck = Command("appstreamcli", {"validate", "--no-net", "--explain", metainfo});
	EXPECT_EQ(metainfoCheck.exitCode, 0) << metainfoCheck.output.toStdString();

	// Nothing installed points back into the build tree.
	QDir bundle(Installed("lib/vyn-studio/VYN.app/Contents"));
	QStringList binaries{bundle.filePath("MacOS/vyn-studio")};
	for (const QString &library : QDir(bundle.filePath("Frameworks")).entryList({"*.so*"}, QDir::Files))
		binaries << bundle.filePath("Frameworks/" + library);
	for (const QString &binary : binaries) {
		// The dynamic section holds the library search paths, where the build folder would appear
		// if the install step had left it in.
		const CommandResult dynamic = Command("readelf", {"-d", binary});
		ASSERT_EQ(dynamic.exitCode, 0) << dynamic.output.toStdString();
		EXPECT_FALSE(dynamic.output.contains(VYN_BUILD_DIR)) << binary.toStdString();
	}
}

TEST_F(InstallTest, TheInstalledProgramStartsWithItsThemesAndLocale)
{
	TempRoot root;
	ProgramRun run;
	run.program = Installed("bin/vyn-studio");
	run.home = root.home();
	QString log;
	// Called with the process id while the program runs. It looks at the logs every 50 ms for up
	// to a minute and sends SIGINT in either case, so a program that never finishes starting is
	// still told to quit. The missing line is then reported by the last check.
	run.whileRunning = [&](qint64 pid) {
		QElapsedTimer waited;
		waited.start();
		while (!LogTexts(root).contains("==== Startup complete") && waited.elapsed() < 60000)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		kill(pid_t(pid), SIGINT);
	};
	const ProgramResult result = RunProgram(run);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	// Being killed by the signal would not count as an exit code of 0, so the program has to take
	// SIGINT as a request to quit and shut down by itself.
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
	log = LogTexts(root);
	EXPECT_TRUE(log.contains("==== Startup complete")) << log.toStdString();
}
