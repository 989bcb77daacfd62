#include "shell/log-file.hpp"

#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"

#include <QMessageLogContext>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>

#include <util/bmem.h>
#include <util/config-file.h>
#include <util/lexer.h>
#include <util/platform.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int maxRepeatsWritten = 30;
constexpr int repeatSumTolerance = 765;

log_handler_t defaultHandler = nullptr;
void *defaultHandlerData = nullptr;

std::string currentLogFile;
std::string lastLogFile;
std::string lastCrashLogFile;

struct RepeatFilter {
	const char *format = nullptr;
	int32_t sum = 0;
	int32_t count = 0;
};

// Never destroyed: engine threads may still log while the process exits.
std::mutex &RepeatLock()
{
	static auto *lock = new std::mutex;
	return *lock;
}

std::mutex &FileLock()
{
	static auto *lock = new std::mutex;
	return *lock;
}

RepeatFilter &Repeats()
{
	static auto *filter = new RepeatFilter;
	return *filter;
}

struct LogViewerRef {
	std::mutex lock;
	QPointer<QObject> viewer;
	QMetaMethod addLine;
};

LogViewerRef &Viewer()
{
	static auto *ref = new LogViewerRef;
	return *ref;
}

// Absolute path of a name below the user configuration root; empty when there is no root.
std::string ConfigPath(const char *relative)
{
	char *path = os_get_config_path_ptr(relative);
	std::string result = path ? path : "";
	bfree(path);
	return result;
}

// Visits the dated files of a folder (directories and dot names skipped); false when the folder
// cannot be opened.
template <typename Visit> bool ForEachDatedFile(const std::string &folder, Visit visit)
{
	os_dir_t *dir = folder.empty() ? nullptr : os_opendir(folder.c_str());
	if (!dir)
		return false;
	while (os_dirent *entry = os_readdir(dir)) {
		if (entry->directory || entry->d_name[0] == '.')
			continue;
		const uint64_t stamp = ParseDatedFileName(entry->d_name);
		if (stamp)
			visit(std::string(entry->d_name), stamp);
	}
	os_closedir(dir);
	return true;
}

// An open LogBlock: file lines are flushed, and the default handler's lines passed on, when the
// last block ends. Guarded by FileLock.
struct HeldOutput {
	int blocks = 0;
	std::fstream *file = nullptr;
	// For the default handler: runs of lines of one level, each line ended by '\n'.
	std::vector<std::pair<int, std::string>> runs;
};

HeldOutput &Held()
{
	static auto *held = new HeldOutput;
	return *held;
}

// The default handler's buffer limit, less its line end.
constexpr size_t defaultHandlerChunk = 8000;

void CallDefaultHandler(int level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	defaultHandler(level, format, args, defaultHandlerData);
	va_end(args);
}

// Hands held lines to the default handler in as few calls as its buffer allows; it ends each
// call with a line end, so the output is the same as one call a line. Called without FileLock: a
// handler may log itself.
void PassHeldLines(int level, std::string_view rest)
{
	while (!rest.empty()) {
		// The '\n' that ends this call's lines; a line longer than a call goes alone.
		size_t end = rest.size() - 1;
		if (rest.size() > defaultHandlerChunk + 1) {
			end = rest.rfind('\n', defaultHandlerChunk);
			if (end == std::string_view::npos)
				end = rest.find('\n');
		}
		if (defaultHandler)
			CallDefaultHandler(level, "%s", std::string(rest.substr(0, end)).c_str());
		rest.remove_prefix(end + 1);
	}
}

// Passes a line on to the default handler, or holds it while a block is open.
void ToDefaultHandler(int level, const char *format, va_list args)
{
	{
		std::lock_guard lock(FileLock());
		HeldOutput &held = Held();
		if (held.blocks > 0) {
			if (held.runs.empty() || held.runs.back().first != level)
				held.runs.emplace_back(level, std::string());
			std::string &text = held.runs.back().second;
			va_list copy;
			va_copy(copy, args);
			const int size = std::max(vsnprintf(nullptr, 0, format, copy), 0);
			va_end(copy);
			const size_t start = text.size();
			text.resize(start + size_t(size) + 1);
			vsnprintf(text.data() + start, size_t(size) + 1, format, args);
			text.back() = '\n';
			return;
		}
	}
	if (defaultHandler)
		defaultHandler(level, format, args, defaultHandlerData);
}

void WriteToFile(std::fstream &logFile, const std::string &line)
{
	std::lock_guard lock(FileLock());
	logFile << line << '\n';
	HeldOutput &held = Held();
	if (held.blocks > 0 && (!held.file || held.file == &logFile))
		held.file = &logFile;
	else
		logFile.flush();
}

// Reserves a file name nobody has written yet, so that two runs never share a log.
bool CreateUnusedLogFile(const std::string &folder, std::string &name)
{
	const std::string stem = name.substr(0, name.rfind('.'));
	const std::string extension = name.substr(name.rfind('.'));
	for (int n = 1; n < 100; ++n) {
		const std::string candidate = n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension;
		const int fd = open((folder + "/" + candidate).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
		if (fd >= 0) {
			close(fd);
			name = candidate;
			return true;
		}
		if (errno != EEXIST)
			return false;
	}
	return false;
}

} // namespace

LogBlock::LogBlock()
{
	std::lock_guard lock(FileLock());
	Held().blocks++;
}

LogBlock::~LogBlock()
{
	std::vector<std::pair<int, std::string>> runs;
	{
		std::lock_guard lock(FileLock());
		HeldOutput &held = Held();
		if (--held.blocks > 0)
			return;
		if (held.file)
			held.file->flush();
		held.file = nullptr;
		runs.swap(held.runs);
	}
	for (const auto &[level, text] : runs)
		PassHeldLines(level, text);
}

void KeepDefaultLogHandler()
{
	base_get_log_handler(&defaultHandler, &defaultHandlerData);
}

std::string DateTimeFileName(const char *extension, bool noBlank)
{
	const time_t now = time(nullptr);
	tm local;
	localtime_r(&now, &local);
	char name[256];
	snprintf(name, sizeof(name), "%d-%02d-%02d%c%02d-%02d-%02d.%s", local.tm_year + 1900, local.tm_mon + 1,
		 local.tm_mday, noBlank ? '_' : ' ', local.tm_hour, local.tm_min, local.tm_sec, extension);
	return name;
}

uint64_t ParseDatedFileName(const std::string &name)
{
	// Digit runs are maximal and blanks are skipped, so the day and the hour must be separated
	// by white space (an underscore there does not match).
	static const char *const shape[] = {nullptr, "-", nullptr, "-", nullptr, nullptr, "-", nullptr, "-", nullptr};

	lexer lex;
	lexer_init(&lex);
	lexer_start(&lex, name.c_str());
	std::string digits;
	bool matched = true;
	for (const char *expected : shape) {
		base_token token;
		if (!lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE)) {
			matched = false;
			break;
		}
		if (expected ? token.type != BASETOKEN_OTHER || strref_cmp(&token.text, expected) != 0
			     : token.type != BASETOKEN_DIGIT) {
			matched = false;
			break;
		}
		if (!expected)
			digits.append(token.text.array, token.text.len);
	}
	lexer_free(&lex);
	return matched ? strtoull(digits.c_str(), nullptr, 10) : 0;
}

void RemoveOldestDatedFile(const char *folder, uint32_t maxLogs, const std::string &keep)
{
	maxLogs = std::max<uint32_t>(maxLogs, 1);
	const std::string path = ConfigPath(folder);
	uint32_t count = 0;
	uint64_t oldestStamp = 0;
	std::string oldest;
	const bool opened = ForEachDatedFile(path, [&](const std::string &name, uint64_t stamp) {
		++count;
		if (name == keep)
			return;
		if (oldest.empty() || stamp < oldestStamp) {
			oldestStamp = stamp;
			oldest = name;
		}
	});
	if (opened && count > maxLogs && !oldest.empty())
		os_unlink((path + "/" + oldest).c_str());
}

uint32_t MaxLogsSetting(config_t *global)
{
	const int64_t value = config_get_int(global, "General", "MaxLogs");
	return uint32_t(std::clamp<int64_t>(value, 1, std::numeric_limits<uint32_t>::max()));
}

void StartLogFile(std::fstream &logFile, uint32_t maxLogs)
{
	const std::string folder = ConfigPath("vyn-studio/logs");
	lastLogFile.clear();
	uint64_t newestStamp = 0;
	ForEachDatedFile(folder, [&](const std::string &name, uint64_t stamp) {
		if (stamp > newestStamp) {
			newestStamp = stamp;
			lastLogFile = name;
		}
	});

	currentLogFile = DateTimeFileName("txt", false);
	if (CreateUnusedLogFile(folder, currentLogFile))
		logFile.open(folder + "/" + currentLogFile,
			     std::ios_base::in | std::ios_base::out | std::ios_base::trunc);
	if (!logFile.is_open()) {
		blog(LOG_ERROR, "Failed to open log file");
		return;
	}

	RemoveOldestDatedFile("vyn-studio/logs", maxLogs, currentLogFile);
	base_set_log_handler(EngineLogHandler, &logFile);
}

void EngineLogHandler(int level, const char *format, va_list args, void *data)
{
	char text[4096];
	va_list defaultArgs;
	va_copy(defaultArgs, args);
	vsnprintf(text, sizeof(text), format, args);

	if (level > LOG_INFO && !Launch().verboseLog) {
		va_end(defaultArgs);
		return;
	}

	ToDefaultHandler(level, format, defaultArgs);
	va_end(defaultArgs);

	auto *logFile = static_cast<std::fstream *>(data);

	if (!Launch().unfilteredLog) {
		int32_t sum = 0;
		for (const char *c = text; *c; ++c)
			sum += int32_t(static_cast<signed char>(*c));

		std::lock_guard lock(RepeatLock());
		RepeatFilter &filter = Repeats();
		if (filter.format == format && std::abs(int64_t(sum) - int64_t(filter.sum)) < repeatSumTolerance) {
			if (filter.count++ >= maxRepeatsWritten)
				return;
		} else {
			if (filter.count > maxRepeatsWritten && logFile)
				WriteToFile(*logFile, CurrentTimeString() + ": Last log entry repeated for " +
							  std::to_string(filter.count - maxRepeatsWritten) +
							  " more lines");
			filter.format = format;
			filter.sum = sum;
			filter.count = 0;
		}
	}

	if (!logFile)
		return;

	const std::string prefix = CurrentTimeString() + ": ";
	std::string_view rest(text);
	for (;;) {
		const size_t newline = rest.find('\n');
		if (newline == std::string_view::npos) {
			WriteLogLine(*logFile, prefix, std::string(rest), level);
			break;
		}
		const size_t cut = newline > 0 && rest[newline - 1] == '\r' ? newline - 1 : newline;
		WriteLogLine(*logFile, prefix, std::string(rest.substr(0, cut)), level);
		rest.remove_prefix(newline + 1);
	}
}

void WriteLogLine(std::fstream &logFile, const std::string &prefix, const std::string &text, int level)
{
	const std::string line = prefix + text;
	WriteToFile(logFile, line);

	// A warning raised while posting comes back here; it must not post (or lock) again.
	static thread_local bool posting = false;
	if (posting)
		return;
	posting = true;
	LogViewerRef &ref = Viewer();
	{
		std::lock_guard lock(ref.lock);
		if (ref.viewer)
			ref.addLine.invoke(ref.viewer.data(), Qt::QueuedConnection, Q_ARG(int, level),
					   Q_ARG(QString, QString::fromUtf8(line)));
	}
	posting = false;
}

void QtMessageToLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
	switch (type) {
	case QtWarningMsg:
		blog(LOG_WARNING, "%s", message.toUtf8().constData());
		break;
	case QtCriticalMsg:
	case QtFatalMsg:
		blog(LOG_ERROR, "%s", message.toUtf8().constData());
		break;
	case QtDebugMsg:
	case QtInfoMsg:
		break;
	}
}

const char *CurrentLogFileName()
{
	return currentLogFile.c_str();
}

const char *LastLogFileName()
{
	return lastLogFile.c_str();
}

const char *LastCrashLogFileName()
{
	return lastCrashLogFile.c_str();
}

void SetOpenLogViewer(QObject *viewer)
{
	const int index = viewer ? viewer->metaObject()->indexOfSlot("AddLine(int,QString)") : -1;
	{
		LogViewerRef &ref = Viewer();
		std::lock_guard lock(ref.lock);
		ref.viewer = index >= 0 ? viewer : nullptr;
		ref.addLine = index >= 0 ? viewer->metaObject()->method(index) : QMetaMethod();
	}
	// A backstop for a viewer that does not clear itself.
	if (index >= 0)
		QObject::connect(
		    viewer, &QObject::destroyed, viewer, [viewer] { ClearOpenLogViewer(viewer); },
		    Qt::DirectConnection);
}

void ClearOpenLogViewer(QObject *viewer)
{
	LogViewerRef &ref = Viewer();
	std::lock_guard lock(ref.lock);
	if (ref.viewer == viewer || ref.viewer.isNull())
		ref.viewer = nullptr;
}

void ResetLogRepeatFilter()
{
	std::lock_guard lock(RepeatLock());
	Repeats() = RepeatFilter();
}
