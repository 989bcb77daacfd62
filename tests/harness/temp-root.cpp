/*
 * Gives a test its own home and bundle copy inside one temporary folder. The constructor redirects
 * the environment through setEnv, which remembers the earlier values, and then copies the bundle;
 * the destructor puts those values back. The path methods all derive from the temporary folder, so
 * they agree with what the variables say.
 */
#include "temp-root.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

bool copyTree(const QString &from, const QString &to)
{
	QDir().mkpath(to);
	QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
			QDirIterator::Subdirectories);
	while (it.hasNext()) {
		const QString path = it.next();
		// With from "/a", the entry "/a/x/y" becomes to + "/x/y".
		const QString target = to + "/" + QDir(from).relativeFilePath(path);
		// A folder is visited before its contents, so it exists when its files are copied, and
		// empty folders are carried over too.
		if (it.fileInfo().isDir()) {
			QDir().mkpath(target);
		} else if (!QFile::copy(path, target)) {
			return false;
		} else {
			QFile::setPermissions(target, QFileInfo(path).permissions());
		}
	}
	return true;
}

} // namespace

TempRoot::TempRoot()
{
	// This comes before any variable is changed, because the destructor does not run when the
	// constructor throws.
	if (!dir.isValid())
		throw std::runtime_error("cannot create a temporary folder");
	QDir().mkpath(configRoot());
	setEnv("HOME", home());
	setEnv("XDG_CONFIG_HOME", configRoot());
	setEnv("VYN_BUNDLE_PATH", bundlePath());
	copyTree(QStringLiteral(VYN_BUNDLE_DIR) + "/Contents/Resources", bundlePath() + "/Contents/Resources");
	// QFile::copy makes no folders; Contents exists because copyTree made the path to Resources.
	QFile::copy(QStringLiteral(VYN_BUNDLE_DIR) + "/Contents/Info.plist", bundlePath() + "/Contents/Info.plist");
}

TempRoot::~TempRoot()
{
	for (auto &[name, value] : savedEnv) {
		if (value)
			qputenv(name.c_str(), *value);
		else
			qunsetenv(name.c_str());
	}
}

void TempRoot::setEnv(const char *name, const QString &value)
{
	// Only the first call for a name saves a value, so setting it twice still restores what was
	// there before the test. nullopt records that the variable was unset.
	if (!savedEnv.count(name))
		savedEnv[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
	qputenv(name, value.toUtf8());
}

QString TempRoot::home() const
{
	return dir.path();
}

QString TempRoot::configRoot() const
{
	return dir.path() + "/.config";
}

QString TempRoot::userPath(const QString &relative) const
{
	const QString base = configRoot() + "/vyn-studio";
	return relative.isEmpty() ? base : base + "/" + relative;
}

QString TempRoot::bundlePath() const
{
	return dir.path() + "/VYN.app";
}

QString TempRoot::bundleResource(const QString &relative) const
{
	return bundlePath() + "/Contents/Resources/" + relative;
}

bool TempRoot::writeFile(const QString &path, const QByteArray &data)
{
	QDir().mkpath(QFileInfo(path).absolutePath());
	QFile file(path);
	// A short write counts as failure too.
	return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QByteArray TempRoot::readFile(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
