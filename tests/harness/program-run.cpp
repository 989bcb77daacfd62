/*
 * Runs a program to its end in a child process and gathers its output and exit state. RunProgram()
 * builds the environment, prepares the config file, starts the child, hands its pid to the
 * optional callback and then waits, killing the child on a time-out. The callback can use
 * WaitForSignalHandler() to hold back a signal until the child has installed its handler.
 */
#include "program-run.hpp"
#include "child-process.hpp"

#include <util/config-file.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <thread>

namespace {

void MarkPermissionsDialogSeen(const QString &configRoot)
{
	const QString folder = configRoot + "/vyn-studio";
	// With an empty root the path would become "/vyn-studio" at the top of the file system, so
	// nothing is written. The folder has to exist before the file in it can be created.
	if (configRoot.isEmpty() || !QDir().mkpath(folder))
		return;
	const QByteArray path = (folder + "/global.ini").toUtf8();
	config_t *config = nullptr;
	// Only a missing or lower value is raised to 1; a higher one already in the file stays.
	if (config_open(&config, path.constData(), CONFIG_OPEN_ALWAYS) == CONFIG_SUCCESS &&
	    config_get_int(config, "General", "MacOSPermissionsDialogLastShown") < 1) {
		config_set_int(config, "General", "MacOSPermissionsDialogLastShown", 1);
		config_save(config);
	}
	config_close(config);
}

// The signals the process catches, from the SigCgt line of its status.
bool CatchesSignal(qint64 pid, int signal)
{
	QFile status(QStringLiteral("/proc/%1/status").arg(pid));
	if (!status.open(QIODevice::ReadOnly))
		return false;
	for (const QByteArray &line : status.readAll().split('\n')) {
		if (!line.startsWith("SigCgt:"))
			continue;
		bool ok = false;
		// The mask is hexadecimal, with signal n at bit n - 1. For SIGINT (2) and a mask of 4002,
		// shifting right by 1 gives 2001, whose lowest bit is set, so the signal is caught.
		const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
		return ok && (caught >> (signal - 1)) & 1;
	}
	return false;
}

} // namespace

bool WaitForSignalHandler(qint64 pid, int signal, int timeoutMs)
{
	QElapsedTimer waited;
	waited.start();
	while (!CatchesSignal(pid, signal)) {
		if (waited.elapsed() > timeoutMs || !QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

ProgramResult RunProgram(const ProgramRun &run)
{
	ProgramResult result;
	QProcess process;
	QProcessEnvironment env = run.env;
	// Applied on top of run.env, so a given home wins over HOME and XDG_CONFIG_HOME values set
	// there.
	if (!run.home.isEmpty()) {
		env.insert("HOME", run.home);
		env.insert("XDG_CONFIG_HOME", run.home + "/.config");
	}
	// Reads the final environment, so without a home the entry goes to the config folder the
	// caller's XDG_CONFIG_HOME names, or nowhere when that is unset.
	if (run.permissionsDialogSeen)
		MarkPermissionsDialogSeen(env.value("XDG_CONFIG_HOME"));
	if (!env.contains("QT_QPA_PLATFORM"))
		env.insert("QT_QPA_PLATFORM", "offscreen");
	process.setProcessEnvironment(env);
	EndWithTestProcess(process);
	process.start(run.program, run.args);
	result.started = process.waitForStarted(10000);
	if (!result.started)
		return result;
	// Runs on this thread and blocks it; the run's time-out starts counting only after the
	// callback returns.
	if (run.whileRunning)
		run.whileRunning(process.processId());
	if (!process.waitForFinished(run.timeoutMs)) {
		result.timedOut = true;
		process.kill();
		process.waitForFinished(5000);
	}
	result.out = process.readAllStandardOutput();
	result.err = process.readAllStandardError();
	// A child ended by a signal, including the kill after a time-out, has no exit code of its own
	// and reports -1.
	result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
	return result;
}

QString StudioBinary()
{
	return QStringLiteral(VYN_STUDIO_BINARY);
}
