#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QSet<QString> EnglishKeys()
{
	QFile file(QStringLiteral(VYN_SOURCE_DIR) + "/data/locale/en-US.ini");
	EXPECT_TRUE(file.open(QIODevice::ReadOnly));
	QSet<QString> keys;
	static const QRegularExpression entry("^([^;#=\\s][^=]*)=\"");
	for (const QByteArray &line : file.readAll().split('\n')) {
		auto match = entry.match(QString::fromUtf8(line));
		if (match.hasMatch())
			keys.insert(match.captured(1));
	}
	return keys;
}

} // namespace

// Every key the code asks for by its literal name has an English text.
TEST(LocaleKeysTest, EveryKeyUsedInTheCodeHasAnEnglishText)
{
	const QSet<QString> keys = EnglishKeys();
	ASSERT_FALSE(keys.isEmpty());

	// The standard buttons of the message boxes are looked up from a table.
	QStringList missing;
	for (const char *key : {"OK", "Open", "Save", "Cancel", "Close", "Discard", "Apply", "Reset", "Yes", "No",
				"Abort", "Retry", "Ignore", "Untitled"}) {
		if (!keys.contains(key))
			missing << key;
	}

	static const QRegularExpression call("\\bLocaleText\\(\\s*\"([^\"]+)\"\\s*\\)");
	const QStringList folders = {"shell",          "main-window", "widgets", "preview",   "outputs",     "services",
				     "source-dialogs", "settings",    "wizard",  "importers", "frontend-api"};
	for (const QString &folder : folders) {
		QDirIterator it(QStringLiteral(VYN_SOURCE_DIR) + "/" + folder, {"*.cpp", "*.hpp"}, QDir::Files,
				QDirIterator::Subdirectories);
		while (it.hasNext()) {
			QFile file(it.next());
			if (!file.open(QIODevice::ReadOnly))
				continue;
			auto matches = call.globalMatch(QString::fromUtf8(file.readAll()));
			while (matches.hasNext()) {
				QString key = matches.next().captured(1);
				if (!keys.contains(key))
					missing << folder + ": " + key;
			}
		}
	}
	EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}
