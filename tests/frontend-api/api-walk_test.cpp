#include "harness/child-process.hpp"
#include "harness/program-run.hpp"
#include "harness/rtmp-test-server.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Puts the C plug-in where a user's plug-ins live.
bool InstallWalk(const TempRoot &root)
{
	const QString folder = root.userPath("plugins/api-walk.plugin/Contents/MacOS");
	return QDir().mkpath(folder) && QFile::copy(VYN_API_WALK_PLUGIN, folder + "/api-walk.so");
}

// An X server of the test's own: on a real display the engine's clock runs, so transitions end
// and outputs get frames as in a user's session.
class XServer {
public:
	bool start()
	{
		const QString binary = QStandardPaths::findExecutable("Xvfb");
		if (binary.isEmpty())
			return false;
		for (int display = 80 + int(QCoreApplication::applicationPid() % 100); display < 300; display++) {
			const QString socket = QString("/tmp/.X11-unix/X%1").arg(display);
			if (QFile::exists(socket) || QFile::exists(QString("/tmp/.X%1-lock").arg(display)))
				continue;
			EndWithTestProcess(process);
			process.start(binary,
				      {QString(":%1").arg(display), "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
			if (!process.waitForStarted())
				return false;
			QElapsedTimer waited;
			waited.start();
			while (!QFile::exists(socket) && waited.elapsed() < 10000 &&
			       process.state() == QProcess::Running)
				QThread::msleep(20);
			if (QFile::exists(socket)) {
				name = QString(":%1").arg(display);
				return true;
			}
			process.kill();
			process.waitForFinished();
		}
		return false;
	}
	~XServer()
	{
		process.terminate();
		if (!process.waitForFinished(5000))
			process.kill();
	}
	QString name;

private:
	QProcess process;
};

// Runs the program until the log holds the text, then closes it as Ctrl+C does.
ProgramResult RunUntil(const TempRoot &root, const XServer &x, const QString &text, bool &seen,
		       const QString &server = QString())
{
	ProgramRun run;
	run.home = root.home();
	run.env.insert("DISPLAY", x.name);
	run.env.insert("QT_QPA_PLATFORM", "xcb");
	// No camera device here: a file stands in for one.
	const QString camera = root.home() + "/camera-device";
	TempRoot::writeFile(camera, "");
	run.env.insert("VYN_STANDIN_VCAM", camera);
	run.timeoutMs = 120000;
	if (!server.isEmpty())
		run.env.insert("API_WALK_SERVER", server);
	run.whileRunning = [&](qint64 pid) {
		seen = WaitForLog(root, text, 1, 90000);
		kill(pid_t(pid), SIGINT);
	};
	return RunProgram(run);
}

// The events the plug-in heard, in order.
QList<int> HeardEvents(const QString &log)
{
	QList<int> events;
	static const QRegularExpression line("api-walk: event (\\d+)\\n");
	for (auto it = line.globalMatch(log); it.hasNext();)
		events << it.next().captured(1).toInt();
	return events;
}

// True when expected appears in heard in this order, other events allowed in between.
bool HeardInOrder(const QList<int> &heard, const QList<int> &expected, QString *missing)
{
	qsizetype at = 0;
	for (int event : expected) {
		at = heard.indexOf(event, at);
		if (at < 0) {
			*missing = QString::number(event);
			return false;
		}
		at++;
	}
	return true;
}

void ExpectLine(const QString &log, const QString &text)
{
	EXPECT_TRUE(log.contains("api-walk: " + text + "\n")) << "missing: " << text.toStdString();
}

} // namespace

TEST_F(TempRootTest, ACPluginWalksTheWholeApiInTheRealProgram)
{
	ASSERT_TRUE(InstallWalk(root));
	XServer x;
	if (!x.start())
		GTEST_SKIP() << "no X server can run here";
	RtmpTestServer server;
	const bool streaming = RtmpTestServer::missing().isEmpty() && server.start();

	bool done = false;
	const ProgramResult first = RunUntil(root, x, "api-walk: done\n", done, streaming ? server.url() : QString());
	ASSERT_FALSE(first.timedOut) << first.err.toStdString();
	const QString log = LogTexts(root);
	ASSERT_TRUE(done) << log.toStdString() << first.err.right(3000).toStdString() << "exit " << first.exitCode;
	EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
	EXPECT_FALSE(log.contains("api-walk: stuck")) << log.toStdString();

	// Handles, configurations and the locale.
	for (const char *line : {"main window: true", "main window handle: true", "profile General/Name: Untitled",
				 "global Basic/Profile: Untitled", "locale Basic.Main.Scenes: Scenes",
				 "unknown locale key is the same pointer: true", "dark theme: true"})
		ExpectLine(log, line);
	// Scenes, transitions and studio mode.
	for (const char *line : {"current scene: API Walk Scene", "transition duration: 50", "studio mode: true",
				 "preview scene: API Walk Scene", "preview scene after switch: Scene",
				 "program scene after the transition: Scene", "studio mode: false",
				 "preview after turning it off: false", "preview after turning it on: true"})
		ExpectLine(log, line);
	// Collections, profiles and saving.
	for (const char *line : {"current scene collection: Untitled", "new scene collection: true",
				 "current scene collection: API Walk Collection", "current profile: API Walk Profile",
				 "current profile: Untitled", "deferred save: bracket closed", "save callback: saving"})
		ExpectLine(log, line);
	// Outputs, docks, dialogs, the screenshot and the undo action.
	for (const char *line :
	     {"recording active: true", "recording paused: true", "recording paused: false", "recording active: false",
	      "last recording named: true", "replay buffer active: true", "replay buffer active: false",
	      "virtual camera active: true", "virtual camera active: false",
	      "dock by a used id without a widget: false", "last screenshot named: true", "undo action: added"})
		ExpectLine(log, line);
	EXPECT_TRUE(log.contains("Dock id 'controlsDock' already used!  Duplicate library?\n"));
	if (streaming) {
		ExpectLine(log, "streaming active: true");
		ExpectLine(log, "streaming active: false");
		EXPECT_EQ(log.count(QRegularExpression(
			      "api-walk: streaming service url: rtmp://127\\.0\\.0\\.1:\\d+/live\\n")),
			  1);
	}

	// The scene switch shows the preview first; the program follows when the transition ends.
	QList<int> expected{26, 24, 8, 29, 22, 23, 34, 14, 13, 35, 16, 15};
	if (streaming)
		expected << 0 << 1 << 2 << 3;
	expected << 4 << 5 << 27 << 28 << 6 << 7 << 18 << 19 << 20 << 21 << 31 << 32 << 40;
	const QList<int> heard = HeardEvents(log);
	QString missing;
	EXPECT_TRUE(HeardInOrder(heard, expected, &missing)) << "missing or out of order: " << missing.toStdString();
	// Registered twice with the same data, heard once; closing ends with 36, 25 and 17.
	EXPECT_EQ(heard.count(26), 1);
	ASSERT_GE(heard.size(), 3);
	EXPECT_EQ(heard.mid(heard.size() - 3), (QList<int>{36, 25, 17}));

	// The next start hands the plug-in what its save callback wrote.
	bool readBack = false;
	const ProgramResult second =
	    RunUntil(root, x, "api-walk: load callback read: written by the api walk\n", readBack);
	ASSERT_FALSE(second.timedOut) << second.err.toStdString();
	EXPECT_TRUE(readBack) << LogTexts(root).toStdString();
}
