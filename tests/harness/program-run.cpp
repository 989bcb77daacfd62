#include "program-run.hpp"

#include <QProcess>

ProgramResult RunProgram(const ProgramRun &run)
{
	ProgramResult result;
	QProcess process;
	QProcessEnvironment env = run.env;
	if (!run.home.isEmpty()) {
		env.insert("HOME", run.home);
		env.insert("XDG_CONFIG_HOME", run.home + "/.config");
	}
	if (!env.contains("QT_QPA_PLATFORM"))
		env.insert("QT_QPA_PLATFORM", "offscreen");
	process.setProcessEnvironment(env);
	process.start(run.program, run.args);
	result.started = process.waitForStarted(10000);
	if (!result.started)
		return result;
	if (run.whileRunning)
		run.whileRunning(process.processId());
	if (!process.waitForFinished(run.timeoutMs)) {
		result.timedOut = true;
		process.kill();
		process.waitForFinished(5000);
	}
	result.out = process.readAllStandardOutput();
	result.err = process.readAllStandardError();
	result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
	return result;
}

QString StudioBinary()
{
	return QStringLiteral(VYN_STUDIO_BINARY);
}
