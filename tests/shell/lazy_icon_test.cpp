#include "shell/lazy-icon.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool WriteSquare(const QString &path, const QColor &colour)
{
	QImage image(16, 16, QImage::Format_ARGB32);
	image.fill(colour);
	return image.save(path, "PNG");
}

QRgb Centre(const QPixmap &pixmap)
{
	return pixmap.toImage().pixel(pixmap.width() / 2, pixmap.height() / 2);
}

// The file is read when the icon is first drawn or measured, so one written after the icon was
// made is the one shown; a plain icon read it at once and stays empty.
TEST(LazyIconTest, ReadsItsFileWhenFirstDrawnNotWhenMade)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const QString path = dir.filePath("late.png");
	const QIcon plain(path);
	const QIcon lazy = LazyIcon(path);
	EXPECT_FALSE(lazy.isNull()) << "a button keeps room for it before it is read";
	ASSERT_TRUE(WriteSquare(path, Qt::red));

	EXPECT_TRUE(plain.pixmap(16, 16).isNull());
	EXPECT_EQ(lazy.actualSize(QSize(16, 16)), QSize(16, 16));
	EXPECT_EQ(Centre(lazy.pixmap(16, 16)), QColor(Qt::red).rgb());

	// Read once: a later change of the file does not change what is shown.
	ASSERT_TRUE(WriteSquare(path, Qt::blue));
	EXPECT_EQ(Centre(lazy.pixmap(16, 16)), QColor(Qt::red).rgb());
	QPixmap target(16, 16);
	target.fill(Qt::white);
	{
		QPainter painter(&target);
		lazy.paint(&painter, target.rect());
	}
	EXPECT_EQ(Centre(target), QColor(Qt::red).rgb());
}

TEST(LazyIconTest, CopiesThatChangeKeepThePictureAndAnEmptyPathIsNull)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const QString path = dir.filePath("square.png");
	ASSERT_TRUE(WriteSquare(path, Qt::green));
	const QIcon lazy = LazyIcon(path);
	QIcon copy = lazy;
	QPixmap selected(16, 16);
	selected.fill(Qt::blue);
	copy.addPixmap(selected, QIcon::Selected);
	EXPECT_EQ(Centre(copy.pixmap(16, 16)), QColor(Qt::green).rgb());
	EXPECT_EQ(Centre(copy.pixmap(QSize(16, 16), QIcon::Selected)), QColor(Qt::blue).rgb());
	// The original keeps what a plain icon of the file shows when selected.
	EXPECT_EQ(lazy.pixmap(QSize(16, 16), QIcon::Selected).toImage(),
		  QIcon(path).pixmap(QSize(16, 16), QIcon::Selected).toImage());

	EXPECT_TRUE(LazyIcon(QString()).isNull());
	EXPECT_TRUE(LazyIcon(dir.filePath("missing.png")).pixmap(16, 16).isNull());
}

} // namespace
