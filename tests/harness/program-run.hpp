#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a program in a subprocess with its own home, and reports how it ended.
struct ProgramResult {
	bool started = false;
	bool timedOut = false;
	int exitCode = -1;
	QByteArray out;
	QByteArray err;
};

struct ProgramRun {
	QString program = QStringLiteral(VYN_STUDIO_BINARY);
	QStringList args;
	// HOME of the run; XDG_CONFIG_HOME becomes HOME/.config. Empty keeps the caller's.
	QString home;
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	int timeoutMs = 60000;
	// Records in the run's global.ini that the start-up permissions dialog was once left with
	// Continue, so that the run does not stop at it.
	bool permissionsDialogSeen = true;
	// Called once the process runs (for example to send it a signal); may be empty.
	std::function<void(qint64 pid)> whileRunning;
};

ProgramResult RunProgram(const ProgramRun &run);
// Waits until the running process catches the signal with a handler of its own (as its status in
// /proc says); false when it has not after timeoutMs or has ended.
bool WaitForSignalHandler(qint64 pid, int signal, int timeoutMs = 60000);
// The studio binary inside the built bundle.
QString StudioBinary();
