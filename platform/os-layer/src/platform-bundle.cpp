/*
 * Finds out where the program is installed and what surrounds it: its bundle folder and
 * identifier, data files inside the bundle, another running instance, the videos folder and the
 * locales to offer. The bundle questions build on GetBundlePath, whose empty answer means no
 * bundle and leads to an empty identifier and no data file. DetectRunningInstance names a lock
 * file after the identifier and keeps it locked through a static object. For the running instance,
 * the videos folder and the languages, an answer set in PlatformState comes before the real one.
 */
#include "vyn-platform.hpp"
#include "platform-state.hpp"

#include <standin/base-control.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

std::string ExecutablePath()
{
	char buffer[PATH_MAX];
	// readlink writes no terminating zero, so the text is built from the returned length.
	const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length <= 0)
		return std::string();
	return std::string(buffer, static_cast<size_t>(length));
}

QString UserConfigPath(const QString &name)
{
	char *path = os_get_config_path_ptr(QFile::encodeName(name).constData());
	const QString result = path ? QFile::decodeName(path) : QString();
	bfree(path);
	return result;
}

// The instance lock lives in the user configuration folder, so that runs with another
// configuration root (every test's temporary home) never see each other.
struct InstanceLock {
	QString path;
	int fd = -1;

	// True when this process holds the lock of path (taking it when free).
	bool Hold(const QString &wanted)
	{
		// flock belongs to the open file, so opening the same path again would clash with this
		// process's own lock.
		if (fd >= 0 && path == wanted)
			return true;
		if (fd >= 0) {
			close(fd);
			fd = -1;
		}
		QDir().mkpath(QFileInfo(wanted).absolutePath());
		// O_CLOEXEC keeps programs started from here from inheriting the descriptor and with it
		// the lock.
		const int opened = open(QFile::encodeName(wanted).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
		if (opened < 0)
			return true; // cannot tell: do not claim another instance
		if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
			close(opened);
			return false;
		}
		fd = opened;
		path = wanted;
		return true;
	}
};

} // namespace

std::string GetBundlePath()
{
	if (const char *named = standin_get_bundle_root())
		return named;

	const QFileInfo exe(QString::fromStdString(ExecutablePath()));
	QDir dir = exe.absoluteDir();
	// From /Apps/V.app/Contents/MacOS/v the directory climbs to /Apps/V.app; another folder layout
	// means no bundle.
	if (dir.dirName() != "MacOS" || !dir.cdUp() || dir.dirName() != "Contents" || !dir.cdUp())
		return std::string();
	return QFile::encodeName(dir.absolutePath()).toStdString();
}

std::string GetBundleIdentifier()
{
	const std::string bundle = GetBundlePath();
	if (bundle.empty())
		return std::string();
	QFile plist(QString::fromStdString(bundle) + "/Contents/Info.plist");
	if (!plist.open(QIODevice::ReadOnly))
		return std::string();

	QXmlStreamReader xml(&plist);
	// The text of the last key element read, which says what the value after it means.
	QString key;
	while (!xml.atEnd()) {
		if (xml.readNext() != QXmlStreamReader::StartElement)
			continue;
		const auto element = xml.name();
		if (element == QLatin1String("key")) {
			key = xml.readElementText();
		} else if (key == QLatin1String("CFBundleIdentifier") && element == QLatin1String("string")) {
			return xml.readElementText().trimmed().toStdString();
		} else if (element != QLatin1String("plist") && element != QLatin1String("dict")) {
			// Another value uses up its key, so that a later string is not taken for the
			// identifier.
			key.clear();
		}
	}
	// Also reached on malformed XML, as atEnd is true after a parse error.
	return std::string();
}

bool FindBundleDataFile(const char *name, std::string &path)
{
	const std::string bundle = GetBundlePath();
	path = bundle + "/Contents/Resources/" + (name ? name : "");
	// Without a bundle the path would point below the file-system root.
	return !bundle.empty() && access(path.c_str(), R_OK) == 0;
}

bool IsRunningFromBundle()
{
	return !GetBundleIdentifier().empty();
}

void DetectRunningInstance(bool &found)
{
	PlatformState &state = PlatformState::Get();
	{
		std::lock_guard lock(state.mutex);
		if (state.runningInstance) {
			found = *state.runningInstance;
			return;
		}
	}

	static std::mutex lockMutex;
	// Static, so that the lock stays held after this call returns.
	static InstanceLock instanceLock;
	// The identifier becomes part of a file name: keep it to one name.
	QString identifier = QString::fromStdString(GetBundleIdentifier());
	identifier.replace('/', '_');
	if (identifier.isEmpty() || identifier == "." || identifier == "..")
		identifier = "vyn-studio";
	const QString path = UserConfigPath("vyn-studio/.instance-" + identifier + ".lock");
	std::lock_guard lock(lockMutex);
	// With no configuration path there is nothing to lock, and no other instance is reported.
	found = !path.isEmpty() && !instanceLock.Hold(path);
}

std::string GetMoviesFolderPath()
{
	PlatformState &state = PlatformState::Get();
	{
		std::lock_guard lock(state.mutex);
		if (state.moviesFolder)
			return *state.moviesFolder;
	}
	const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
	if (!movies.isEmpty() && QDir().mkpath(movies))
		return QFile::encodeName(movies).toStdString();
	return qgetenv("HOME").toStdString();
}

std::vector<std::string> MatchPreferredLocales(const std::vector<std::pair<std::string, std::string>> &locales)
{
	std::vector<std::string> preferred;
	{
		PlatformState &state = PlatformState::Get();
		std::lock_guard lock(state.mutex);
		if (state.preferredLanguages)
			preferred = *state.preferredLanguages;
	}
	// An empty list set by a test also ends up with the system's languages.
	if (preferred.empty()) {
		for (const QString &tag : QLocale::system().uiLanguages())
			preferred.push_back(tag.toStdString());
	}

	std::vector<std::string> matched;
	for (const std::string &tag : preferred) {
		const std::string *match = nullptr;
		const std::string *fallback = nullptr;
		// With the tag pt-BR and the locales en-US and pt-PT, no code starts the tag, so pt-PT is
		// taken for its first two letters. The pointers refer into locales, which outlives the
		// loop.
		for (const auto &[code, name] : locales) {
			if (!code.empty() && tag.compare(0, code.size(), code) == 0) {
				match = &code;
				break;
			}
			if (!fallback && tag.size() >= 2 && code.size() >= 2 && tag.compare(0, 2, code, 0, 2) == 0)
				fallback = &code;
		}
		if (!match)
			match = fallback;
		if (match && std::find(matched.begin(), matched.end(), *match) == matched.end())
			matched.push_back(*match);
	}
	return matched;
}
