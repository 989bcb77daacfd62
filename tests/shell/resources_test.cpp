/*
 * Checks the built-in resources from two sides. One test gathers ":/..." paths from the source
 * text and confirms that each loads as an icon; the other walks the resource tree itself and
 * confirms that each image draws something. Both decode through the same 24 by 24 helper and
 * collect the paths that fail, so one run reports them together. The scan reads the source folders
 * from disk, so they must be present when the test runs.
 */
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Resource paths written in the code, forms and style sheets, as ":/..." paths.
QSet<QString> ReferencedPaths()
{
	// The slash after the colon is optional and stays out of the capture, so ":res/a.png" and
	// ":/res/a.png" both become ":/res/a.png" and count once.
	static const QRegularExpression ref(":/?((?:res|settings)/[A-Za-z0-9_./-]+)");
	const QStringList folders = {"app",       "shell",        "main-window",    "widgets",  "preview",
				     "outputs",   "services",     "source-dialogs", "settings", "wizard",
				     "importers", "frontend-api", "forms",          "data",     "res"};
	QSet<QString> paths;
	for (const QString &folder : folders) {
		QDirIterator it(QStringLiteral(VYN_SOURCE_DIR) + "/" + folder, {"*.cpp", "*.hpp", "*.ui", "*.qss"},
				QDir::Files, QDirIterator::Subdirectories);
		while (it.hasNext()) {
			QFile file(it.next());
			if (!file.open(QIODevice::ReadOnly))
				continue;
			auto matches = ref.globalMatch(QString::fromUtf8(file.readAll()));
			while (matches.hasNext())
				paths.insert(":/" + matches.next().captured(1));
		}
	}
	return paths;
}

// Renders the resource at icon size; empty when it does not decode.
QImage Render(const QString &path)
{
	QImageReader reader(path);
	reader.setScaledSize(QSize(24, 24));
	return reader.read();
}

bool HasVisiblePixel(const QImage &image)
{
	for (int y = 0; y < image.height(); y++)
		for (int x = 0; x < image.width(); x++)
			if (qAlpha(image.pixel(x, y)) > 0)
				return true;
	return false;
}

} // namespace

TEST(ResourcesTest, EveryReferencedResourceLoadsAsAnIcon)
{
	const QSet<QString> paths = ReferencedPaths();
	// Guards against an empty scan, with which the loop below would check nothing and pass.
	ASSERT_TRUE(paths.contains(":/res/images/vyn.png"));

	QStringList broken;
	for (const QString &path : paths) {
		QFile file(path);
		// QIcon loads a file only when a pixmap is needed, so a non-null icon proves little
		// without the pixmap and the decode below.
		const QIcon icon(path);
		if (!file.open(QIODevice::ReadOnly) || icon.isNull() || icon.pixmap(24, 24).isNull() ||
		    Render(path).isNull())
			broken << path;
	}
	EXPECT_TRUE(broken.isEmpty()) << broken.join(", ").toStdString();
}

// Every built-in image, referenced or not yet, decodes to something visible.
TEST(ResourcesTest, EveryBuiltinImageDrawsSomething)
{
	QStringList found;
	QStringList blank;
	for (const QString &root : {QStringLiteral(":/res"), QStringLiteral(":/settings")}) {
		QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
		while (it.hasNext()) {
			const QString path = it.next();
			found << path;
			// An image that did not decode stays null here and measures 0 by 0, so the size check
			// catches it too.
			const QImage image = Render(path).convertToFormat(QImage::Format_ARGB32);
			if (image.size() != QSize(24, 24) || !HasVisiblePixel(image))
				blank << path;
		}
	}
	for (const char *name :
	     {":/res/images/active_mac.png", ":/res/images/paused_mac.png", ":/settings/images/settings/stream.svg",
	      ":/settings/images/settings/output.svg", ":/settings/images/settings/audio.svg",
	      ":/settings/images/settings/video.svg", ":/settings/images/settings/hotkeys.svg",
	      ":/settings/images/settings/accessibility.svg"})
		EXPECT_TRUE(found.contains(name)) << name;
	EXPECT_TRUE(blank.isEmpty()) << blank.join(", ").toStdString();
}
