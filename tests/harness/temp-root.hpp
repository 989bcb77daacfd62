#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

// A fresh home for one test: HOME and XDG_CONFIG_HOME point into a temporary folder, and a copy
// of the built bundle lies beside it. Everything is put back when the test ends.
class TempRoot {
public:
	TempRoot();
	~TempRoot();
	TempRoot(const TempRoot &) = delete;
	TempRoot &operator=(const TempRoot &) = delete;

	QString home() const;
	// $XDG_CONFIG_HOME of the test.
	QString configRoot() const;
	// A path below the user configuration folder "vyn-studio".
	QString userPath(const QString &relative = QString()) const;
	// The copied bundle folder (".../VYN.app").
	QString bundlePath() const;
	QString bundleResource(const QString &relative) const;

	static bool writeFile(const QString &path, const QByteArray &data);
	static QByteArray readFile(const QString &path);

private:
	void setEnv(const char *name, const QString &value);

	QTemporaryDir dir;
	std::map<std::string, std::optional<QByteArray>> savedEnv;
};

class TempRootTest : public ::testing::Test {
protected:
	TempRoot root;
};
