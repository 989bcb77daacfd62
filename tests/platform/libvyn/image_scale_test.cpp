// The engine's own smooth downscaling against the painter's smooth transform it stands in for.
#include "../../../platform/libvyn/src/image-scale.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using standin::graphics::scaleDown;

namespace {

QImage noise(int w, int h, QImage::Format format, unsigned seed)
{
	std::mt19937 random(seed);
	QImage image(w, h, format);
	for (int y = 0; y < h; y++) {
		auto *line = reinterpret_cast<uint32_t *>(image.scanLine(y));
		for (int x = 0; x < w; x++) {
			const uint32_t a = format == QImage::Format_RGB32 ? 255 : random() % 256;
			// Premultiplied: no channel above its alpha.
			const uint32_t r = random() % (a + 1), g = random() % (a + 1), b = random() % (a + 1);
			line[x] = a << 24 | r << 16 | g << 8 | b;
		}
	}
	return image;
}

// Bilinear at pixel centres in floating point, edges held.
QImage exact(const QImage &src, QSize size)
{
	QImage out(size, src.format());
	auto at = [](int i, int n, int length, int &first, double &weight) {
		const double p = std::max(0.0, (i + 0.5) * length / n - 0.5);
		first = std::min(int(p), length - 1);
		weight = p - first;
	};
	for (int y = 0; y < size.height(); y++) {
		int y0;
		double wy;
		at(y, size.height(), src.height(), y0, wy);
		const int y1 = std::min(y0 + 1, src.height() - 1);
		for (int x = 0; x < size.width(); x++) {
			int x0;
			double wx;
			at(x, size.width(), src.width(), x0, wx);
			const int x1 = std::min(x0 + 1, src.width() - 1);
			uint32_t value = 0;
			for (int shift = 0; shift < 32; shift += 8) {
				auto c = [&](int px, int py) { return double(src.pixel(px, py) >> shift & 255); };
				const double v = (c(x0, y0) * (1 - wx) + c(x1, y0) * wx) * (1 - wy) +
						 (c(x0, y1) * (1 - wx) + c(x1, y1) * wx) * wy;
				value |= uint32_t(std::lround(v)) << shift;
			}
			out.setPixel(x, y, value);
		}
	}
	return out;
}

QImage gradient(int w, int h)
{
	QImage image(w, h, QImage::Format_RGB32);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			image.setPixel(x, y,
				       qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x + y) % 256));
	return image;
}

QImage painted(const QImage &src, QSize size)
{
	QImage out(size, src.format());
	QPainter painter(&out);
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	painter.setRenderHint(QPainter::SmoothPixmapTransform);
	painter.drawImage(QRect(QPoint(0, 0), size), src);
	return out;
}

int largestDifference(const QImage &a, const QImage &b)
{
	int most = 0;
	for (int y = 0; y < a.height(); y++)
		for (int x = 0; x < a.width(); x++)
			for (int shift = 0; shift < 32; shift += 8)
				most = std::max(most, std::abs(int(a.pixel(x, y) >> shift & 255) -
							       int(b.pixel(x, y) >> shift & 255)));
	return most;
}

} // namespace

// Sizes: exactly half, uneven both ways, one way only, down to one pixel, unchanged, and one large
// enough to be split over the cores.
TEST(ImageScale, DownscalesAsBilinearSamplingAtPixelCentres)
{
	struct Case {
		QSize from, to;
		QImage::Format format;
	};
	const Case cases[] = {
	    {{64, 36}, {32, 18}, QImage::Format_RGB32},
	    {{67, 37}, {29, 13}, QImage::Format_ARGB32_Premultiplied},
	    {{67, 37}, {67, 11}, QImage::Format_RGB32},
	    {{50, 40}, {1, 1}, QImage::Format_ARGB32_Premultiplied},
	    {{1, 9}, {1, 4}, QImage::Format_RGB32},
	    {{31, 17}, {31, 17}, QImage::Format_ARGB32_Premultiplied},
	    {{1920, 1080}, {1500, 844}, QImage::Format_RGB32},
	};
	unsigned seed = 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to " << c.to.width()
						<< "x" << c.to.height());
		const QImage src = noise(c.from.width(), c.from.height(), c.format, seed++);
		QImage out(c.to, c.format);
		ASSERT_TRUE(scaleDown(src, out));
		EXPECT_LE(largestDifference(out, exact(src, c.to)), 2);
		if (c.format == QImage::Format_ARGB32_Premultiplied) {
			for (int y = 0; y < out.height(); y++)
				for (int x = 0; x < out.width(); x++) {
					const QRgb p = out.pixel(x, y);
					ASSERT_TRUE(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) &&
						    qBlue(p) <= qAlpha(p))
					    << "a valid premultiplied pixel at " << x << "," << y;
				}
		}
	}
}

// What the painter's smooth transform drew in its place, on a picture with no sharp edges.
TEST(ImageScale, MatchesThePaintersSmoothTransformOnSmoothPictures)
{
	const QImage src = gradient(300, 170);
	for (const QSize size : {QSize(150, 85), QSize(211, 97), QSize(300, 40)}) {
		QImage out(size, src.format());
		ASSERT_TRUE(scaleDown(src, out));
		EXPECT_LE(largestDifference(out, painted(src, size)), 2) << size.width() << "x" << size.height();
	}
}

// A flat colour stays that colour to the last row and column.
TEST(ImageScale, AFlatPictureKeepsItsColourToTheEdges)
{
	QImage src(99, 55, QImage::Format_RGB32);
	src.fill(QColor(200, 100, 50));
	QImage out(40, 21, QImage::Format_RGB32);
	ASSERT_TRUE(scaleDown(src, out));
	for (int y = 0; y < out.height(); y++)
		for (int x = 0; x < out.width(); x++)
			ASSERT_EQ(out.pixel(x, y), qRgb(200, 100, 50)) << x << "," << y;
}

TEST(ImageScale, OtherFormatsAndLargerSizesAreLeftToThePainter)
{
	const QImage src = noise(20, 10, QImage::Format_RGB32, 7);
	QImage larger(21, 10, QImage::Format_RGB32), otherFormat(10, 5, QImage::Format_ARGB32);
	larger.fill(QColor(1, 2, 3));
	EXPECT_FALSE(scaleDown(src, larger));
	EXPECT_EQ(larger.pixel(0, 0), qRgb(1, 2, 3)) << "untouched";
	EXPECT_FALSE(scaleDown(src, otherFormat));
	QImage empty;
	EXPECT_FALSE(scaleDown(src, empty));
}
