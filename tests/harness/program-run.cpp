#include "program-run.hpp"
#include "child-process.hpp"

#include <util/config-file.h>

#include <QDir>
#include <QProcess>

namespace {

void MarkPermissionsDialogSeen(const QString &configRoot)
{
	const QString folder = configRoot + "/vyn-studio";
	if (configRoot.isEmpty() || !QDir().mkpath(folder))
		return;
	const QByteArray path = (folder + "/global.ini").toUtf8();
	config_t *config = nullptr;
	if (config_open(&config, path.constData(), CONFIG_OPEN_ALWAYS) == CONFIG_SUCCESS &&
	    config_get_int(config, "General", "MacOSPermissionsDialogLastShown") < 1) {
		config_set_int(config, "General", "MacOSPermissionsDialogLastShown", 1);
		config_save(config);
	}
	config_close(config);
}

} // namespace

ProgramResult RunProgram(const ProgramRun &run)
{
	ProgramResult result;
	QProcess process;
	QProcessEnvironment env = run.env;
	if (!run.home.isEmpty()) {
		env.insert("HOME", run.home);
		env.insert("XDG_CONFIG_HOME", run.home + "/.config");
	}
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
