#pragma once

#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"

#include <QByteArray>
#include <QString>

// Every log file of a run's home, oldest first, as one text.
QString LogTexts(const TempRoot &root);
// Polls until the logs hold the text count times; false after the time-out.
bool WaitForLog(const TempRoot &root, const QString &text, int count = 1, int timeoutMs = 30000);

// The studio started in the root's home until its start-up completes, its /proc/<pid>/maps read
// then, and stopped with SIGINT.
struct StartedStudio {
	ProgramResult result;
	bool started = false;
	QByteArray maps;
};
StartedStudio StartAndReadMaps(const TempRoot &root);
