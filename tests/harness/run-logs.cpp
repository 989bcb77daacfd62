/*
 * Reads the studio's log files and uses them to tell how far a run has come. WaitForLog() rereads
 * all logs every 20 ms and counts matches across them, and StartAndReadMaps() calls it from inside
 * RunProgram() to catch the moment start-up is complete.
 */
#include "run-logs.hpp"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <signal.h>

#include <chrono>
#include <thread>

QString LogTexts(const TempRoot &root)
{
	QDir logs(root.userPath("logs"));
	QString text;
	// Files are joined in name order, which matches their age only as long as the names sort by
	// time.
	for (const QString &name : logs.entryList({"*.txt"}, QDir::Files, QDir::Name))
		text += QString::fromUtf8(TempRoot::readFile(logs.filePath(name)));
	return text;
}

bool WaitForLog(const TempRoot &root, const QString &text, int count, int timeoutMs)
{
	QElapsedTimer timer;
	timer.start();
	while (LogTexts(root).count(text) < count) {
		if (timer.elapsed() > timeoutMs)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

StartedStudio StartAndReadMaps(const TempRoot &root)
{
	StartedStudio studio;
	ProgramRun run;
	run.home = root.home();
	// RunProgram() calls this before it returns, so capturing locals by reference works.
	run.whileRunning = [&](qint64 pid) {
		studio.started = WaitForLog(root, "==== Startup complete", 1, 60000);
		QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
		if (file.open(QIODevice::ReadOnly))
			studio.maps = file.readAll();
		// Sent after the maps are read, since they vanish with the process, and also when start-up
		// timed out, so that the run still ends.
		kill(pid_t(pid), SIGINT);
	};
	studio.result = RunProgram(run);
	return studio;
}
