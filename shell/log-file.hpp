#pragma once

#include <QtGlobal>

#include <util/base.h>

#include <cstdarg>
#include <cstdint>
#include <fstream>
#include <string>

typedef struct config_data config_t;

class QObject;
class QString;
class QMessageLogContext;

// The run's log: every engine message of level INFO or more severe (every level with
// Launch().verboseLog) goes to the engine's default handler and, filtered for repeats (unless
// Launch().unfilteredLog) and prefixed with the local time, to this run's dated file in
// "vyn-studio/logs". Messages may come from any thread.
//
// Start-up uses it in this order:
//   KeepDefaultLogHandler();                                   first, before any handler of ours
//   RemoveOldestDatedFile("vyn-studio/profiler_data", maxLogs); once global.ini is open
//   StartLogFile(logFile, maxLogs);                            when the run goes on
//   qInstallMessageHandler(QtMessageToLog);
// and at the end, before the stream goes:
//   FinishProfiler(profilerGuard); ReleaseProfilerNameStore(nameStoreGuard);
//   base_set_log_handler(nullptr, nullptr);
// maxLogs is General/MaxLogs of global.ini. The stream is owned by main and outlives the handler.

// Saves the engine's current handler; every message that passes the level filter still reaches
// it.
void KeepDefaultLogHandler();

// "YYYY-MM-DD hh-mm-ss.<extension>" from the local time, with "_" in place of the blank when
// noBlank is set.
std::string DateTimeFileName(const char *extension, bool noBlank);

// The stamp of a dated file name (its six digit runs read as one number, so newer files have
// larger stamps); 0 when the name does not start with "YYYY-MM-DD hh-mm-ss".
uint64_t ParseDatedFileName(const std::string &name);

// Deletes the oldest dated file of a folder below the user configuration root (for example
// "vyn-studio/logs") when it holds more dated files than maxLogs; at most one per call. The file
// named keep (the running program's log) is never the one deleted; a maxLogs below 1 counts as 1.
void RemoveOldestDatedFile(const char *folder, uint32_t maxLogs, const std::string &keep = {});

// [General] MaxLogs of global.ini; values below 1 (or not numbers) read as 1.
uint32_t MaxLogsSetting(config_t *global);

// Notes the newest earlier log, opens this run's log file on the stream, prunes the logs folder
// and installs EngineLogHandler. Never reuses an existing file: a second run started within the
// same second gets "<date time> (2).txt". Logs "Failed to open log file" when it cannot open it.
void StartLogFile(std::fstream &logFile, uint32_t maxLogs);

// While one is open, the log's lines are written to the file unflushed and held back from the
// default handler; when the last one ends, the file is flushed and the held lines reach the
// default handler in a few calls (fewer than one a line, the same text in the same order). For
// listings of many lines written at once. Blocks nest; lines from other threads are held too.
class LogBlock {
public:
	LogBlock();
	~LogBlock();
	LogBlock(const LogBlock &) = delete;
	LogBlock &operator=(const LogBlock &) = delete;
};

// The engine log handler; data is the log file stream.
void EngineLogHandler(int level, const char *format, va_list args, void *data);

// Writes prefix + text as one line, flushed (when no LogBlock is open), and queues it to the open
// log viewer.
void WriteLogLine(std::fstream &logFile, const std::string &prefix, const std::string &text, int level);

// Qt's message handler: warnings at WARNING, critical and fatal messages at ERROR; debug and info
// messages are dropped.
void QtMessageToLog(QtMsgType type, const QMessageLogContext &context, const QString &message);

// File names (no folder) of this run's log and of the newest log before it; empty until
// StartLogFile has run or when there was none. No crash logs are kept on this platform.
const char *CurrentLogFileName();
const char *LastLogFileName();
const char *LastCrashLogFileName();

// The log viewer that gets every written line through its slot AddLine(int, QString), queued to
// the UI thread. The viewer sets itself once it has loaded the current log and calls
// ClearOpenLogViewer(this) first thing in its destructor (a newer viewer replaces an older one).
void SetOpenLogViewer(QObject *viewer);
void ClearOpenLogViewer(QObject *viewer);

// Forgets the current run of repeated messages without a summary line. For tests.
void ResetLogRepeatFilter();
