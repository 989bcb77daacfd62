#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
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

// The captions of a form that go through the translator and read as locale keys (no blanks).
QStringList FormKeys(const QString &path)
{
	static const QSet<QString> captions = {"text",      "title",    "toolTip", "windowTitle", "placeholderText",
					       "statusTip", "whatsThis"};
	static const QRegularExpression keyLike("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)*$");
	QFile file(path);
	EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
	QXmlStreamReader xml(&file);
	QStringList keys;
	bool caption = false;
	while (!xml.atEnd()) {
		xml.readNext();
		if (xml.isStartElement()) {
			const auto attrs = xml.attributes();
			if (xml.name() == QLatin1String("property"))
				caption = attrs.value("stdset") != QLatin1String("0") &&
					  captions.contains(attrs.value("name").toString());
			else if (xml.name() == QLatin1String("attribute"))
				caption = attrs.value("name") == QLatin1String("title");
			else if (xml.name() == QLatin1String("string") && caption &&
				 attrs.value("notr") != QLatin1String("true")) {
				const QString text = xml.readElementText();
				if (keyLike.match(text).hasMatch())
					keys << text;
			}
		} else if (xml.isEndElement() &&
			   (xml.name() == QLatin1String("property") || xml.name() == QLatin1String("attribute"))) {
			caption = false;
		}
	}
	EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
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

// Every caption of the forms that is looked up as a key has an English text, so no page shows a bare key.
TEST(LocaleKeysTest, EveryKeyUsedInTheFormsHasAnEnglishText)
{
	const QSet<QString> keys = EnglishKeys();
	ASSERT_FALSE(keys.isEmpty());
	// Designer's placeholder captions, replaced by the code before they show.
	const QSet<QString> placeholders = {"Form", "Dialog", "TextLabel", "DelayInfo", "Message"};

	QStringList missing;
	int forms = 0;
	QDirIterator it(QStringLiteral(VYN_SOURCE_DIR) + "/forms", {"*.ui"}, QDir::Files);
	while (it.hasNext()) {
		const QString path = it.next();
		forms++;
		for (const QString &key : FormKeys(path)) {
			if (!keys.contains(key) && !placeholders.contains(key))
				missing << QFileInfo(path).fileName() + ": " + key;
		}
	}
	EXPECT_GT(forms, 1);
	missing.removeDuplicates();
	EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

// A key given twice reads as its last entry only: two different texts of one key means one of
// them silently loses.
TEST(LocaleKeys, AKeyGivenTwiceHasOneText)
{
	QFile file(QStringLiteral(VYN_SOURCE_DIR) + "/data/locale/en-US.ini");
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	static const QRegularExpression entry("^([^;#=\\s][^=]*)=\"");
	QHash<QString, QString> seen;
	QStringList twice;
	for (const QByteArray &line : file.readAll().split('\n')) {
		const auto match = entry.match(QString::fromUtf8(line));
		if (!match.hasMatch())
			continue;
		const QString text = QString::fromUtf8(line).mid(match.capturedEnd(1) + 1);
		if (seen.contains(match.captured(1)) && seen.value(match.captured(1)) != text)
			twice << match.captured(1);
		seen.insert(match.captured(1), text);
	}
	EXPECT_TRUE(twice.isEmpty()) << twice.join(", ").toStdString();
}
