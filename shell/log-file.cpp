#include "shell/log-file.hpp"

#include "shell/launch-state.hpp"

#include <QMessageLogContext>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>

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

std::string TimeText()
{
	using namespace std::chrono;
	const auto now = system_clock::now();
	const time_t seconds = system_clock::to_time_t(now);
	const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
	tm local;
	localtime_r(&seconds, &local);
	char text[80];
	size_t length = strftime(text, sizeof(text), "%T", &local);
	if (length > 0 && sizeof(text) - length > 5)
		snprintf(text + length, sizeof(text) - length, ".%03u", unsigned(ms));
	return text;
}

std::string ConfigPath(const char *relative)
{
	const char *xdg = getenv("XDG_CONFIG_HOME");
	std::string root = xdg && *xdg ? xdg : std::string(getenv("HOME") ? getenv("HOME") : "") + "/.config";
	return root + "/" + relative;
}

template <typename Visit> bool ForEachDatedFile(const std::string &folder, Visit visit)
{
	std::error_code ec;
	std::filesystem::directory_iterator it(folder, ec);
	if (ec)
		return false;
	for (const auto &entry : it) {
		const std::string name = entry.path().filename().string();
		if (entry.is_directory(ec) || name.empty() || name[0] == '.')
			continue;
		const uint64_t stamp = ParseDatedFileName(name);
		if (stamp)
			visit(name, stamp);
	}
	return true;
}

void WriteToFile(std::fstream &logFile, const std::string &line)
{
	std::lock_guard lock(FileLock());
	logFile << line << '\n';
	logFile.flush();
}

// Reserves a file name nobody has written yet, so that two runs never share a log.
bool CreateUnusedLogFile(const std::string &folder, std::string &name)
{
	const std::string stem = name.substr(0, name.rfind('.'));
	const std::string extension = name.substr(name.rfind('.'));
	for (int n = 1; n < 100; ++n) {
		const std::string candidate = n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension;
		const int fd = open((folder + "/" + candidate).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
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
	// Digit runs are maximal and white space is skipped, so the day and the hour must be
	// separated by white space.
	enum Kind { Digits, Other };
	struct Token {
		Kind kind;
		std::string_view text;
	};
	size_t pos = 0;
	auto next = [&](Token &token) {
		while (pos < name.size() && isspace((unsigned char)name[pos]))
			++pos;
		if (pos >= name.size())
			return false;
		const size_t start = pos;
		if (isdigit((unsigned char)name[pos])) {
			while (pos < name.size() && isdigit((unsigned char)name[pos]))
				++pos;
			token = {Digits, std::string_view(name).substr(start, pos - start)};
		} else if (isalpha((unsigned char)name[pos])) {
			while (pos < name.size() && isalpha((unsigned char)name[pos]))
				++pos;
			token = {Other, std::string_view(name).substr(start, pos - start)};
		} else {
			token = {Other, std::string_view(name).substr(start, ++pos - start)};
		}
		return true;
	};

	static const char *const shape[] = {nullptr, "-", nullptr, "-", nullptr, nullptr, "-", nullptr, "-", nullptr};
	std::string digits;
	for (const char *expected : shape) {
		Token token;
		if (!next(token))
			return 0;
		if (expected) {
			if (token.kind != Other || token.text != expected)
				return 0;
		} else {
			if (token.kind != Digits)
				return 0;
			digits += token.text;
		}
	}
	return strtoull(digits.c_str(), nullptr, 10);
}

void RemoveOldestDatedFile(const char *folder, uint32_t maxLogs)
{
	const std::string path = ConfigPath(folder);
	uint32_t count = 0;
	uint64_t oldestStamp = 0;
	std::string oldest;
	const bool opened = ForEachDatedFile(path, [&](const std::string &name, uint64_t stamp) {
		++count;
		if (oldest.empty() || stamp < oldestStamp) {
			oldestStamp = stamp;
			oldest = name;
		}
	});
	if (opened && count > maxLogs)
		unlink((path + "/" + oldest).c_str());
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

	RemoveOldestDatedFile("vyn-studio/logs", maxLogs);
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

	if (defaultHandler)
		defaultHandler(level, format, defaultArgs, defaultHandlerData);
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
				WriteToFile(*logFile, TimeText() + ": Last log entry repeated for " +
							  std::to_string(filter.count - maxRepeatsWritten) +
							  " more lines");
			filter.format = format;
			filter.sum = sum;
			filter.count = 0;
		}
	}

	if (!logFile)
		return;

	const std::string prefix = TimeText() + ": ";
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
