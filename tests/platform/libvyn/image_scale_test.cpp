// The engine's own smooth downscaling against the painter's smooth transform it stands in for.
#include "../../../platform/libvyn/src/image-scale.hpp"
#include "image-compare.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using standin::graphics::scaleDown;
using standin::graphics::scaleYuv420Down;
using standin::graphics::Yuv420;

namespace {

// Every case runs on the vector paths this machine has and on the plain ones, which other
// machines take.
class ImageScale : public testing::TestWithParam<unsigned> {
protected:
	void SetUp() override
	{
		// The parameter is a mask of the processor features the scaler may use; ~0u allows
		// whatever the machine has.
		standin::graphics::setScalerFeatures(GetParam());
		if (GetParam() == ~0u) {
#if defined(__SSE2__)
			// A build that targets SSE2 only runs on machines that have it, so a missing flag
			// would mean the vector case tests the plain path.
			ASSERT_TRUE(standin::graphics::scalerFeatures() & standin::graphics::ScalerSse2);
#endif
		} else {
			// Checks only that nothing outside the mask is left on. Equality would fail on a
			// machine that lacks a feature the mask allows.
			ASSERT_EQ(standin::graphics::scalerFeatures() & ~GetParam(), 0u);
		}
	}
	void TearDown() override
	{
		// The setting outlives the test object, so it is opened up again for whatever runs next in
		// the process.
		standin::graphics::setScalerFeatures(~0u);
	}
};

// The seed makes the picture the same on each run, so a failing pixel can be found again. Rows are
// written as 32-bit words, so only formats of that pixel size may be passed.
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

QImage gradient(int w, int h)
{
	// Red follows x and green follows y, each from 0 to 255. The divisors are held at 1 or more so
	// that a picture one pixel wide or high does not divide by zero.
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
	// A new QImage has undefined contents. Source mode replaces them, where the default mode would
	// blend translucent pixels with them.
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	painter.setRenderHint(QPainter::SmoothPixmapTransform);
	painter.drawImage(QRect(QPoint(0, 0), size), src);
	return out;
}

// A 4:2:0 picture: luma noise over the whole range, chroma smooth sweeps from end to end, so
// that both ends of every channel clamp somewhere.
struct YuvPicture {
	int width, height;
	std::vector<uint8_t> planes[3];
	// The view only points into the planes, so the picture has to outlive it and its vectors must
	// not be resized meanwhile.
	Yuv420 view(double kr, double kb, bool full) const
	{
		Yuv420 v;
		const int cw = (width + 1) / 2;
		// Plane 0 is luma at full width, planes 1 and 2 are chroma at half width rounded up: a
		// width of 7 gives strides of 7, 4 and 4.
		for (int i = 0; i < 3; i++) {
			v.planes[i] = planes[i].data();
			v.strides[i] = i ? cw : width;
		}
		v.width = width;
		v.height = height;
		v.kr = kr;
		v.kb = kb;
		v.fullRange = full;
		return v;
	}
};

YuvPicture yuvPicture(int w, int h, unsigned seed)
{
	std::mt19937 random(seed);
	YuvPicture p{w, h, {}};
	// Rounded up so that an odd last column or row still has chroma: 7 x 5 luma gets 4 x 3 chroma.
	const int cw = (w + 1) / 2, ch = (h + 1) / 2;
	p.planes[0].resize(size_t(w) * h);
	for (uint8_t &y : p.planes[0])
		y = uint8_t(random() % 256);
	// The first chroma plane varies only along x and the second only along y, so between them the
	// picture meets every pairing of low and high chroma.
	for (int i = 1; i < 3; i++) {
		p.planes[i].resize(size_t(cw) * ch);
		for (int y = 0; y < ch; y++)
			for (int x = 0; x < cw; x++)
				p.planes[i][size_t(y) * cw + x] =
				    uint8_t(i == 1 ? x * 255 / std::max(1, cw - 1) : y * 255 / std::max(1, ch - 1));
	}
	return p;
}

// Each plane sampled bilinearly at the output pixel's centre (chroma sited between its luma
// samples), then converted in floating point.
QImage exactYuv(const Yuv420 &src, QSize size)
{
	// Takes its position as a fraction of the picture, so the same fx serves planes of different
	// size: 0.5 is 31.5 in a 64 wide luma plane and 15.5 in its 32 wide chroma. Clamping holds the
	// edges.
	auto sample = [](const uint8_t *plane, int stride, int w, int h, double fx, double fy) {
		const double px = std::clamp(fx * w - 0.5, 0.0, double(w - 1)),
			     py = std::clamp(fy * h - 0.5, 0.0, double(h - 1));
		const int x0 = int(px), y0 = int(py), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
		const double wx = px - x0, wy = py - y0;
		auto at = [&](int x, int y) { return double(plane[size_t(y) * stride + x]); };
		return (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
		       (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
	};
	const int cw = (src.width + 1) / 2, ch = (src.height + 1) / 2;
	// The three luma weights add up to one, so green's follows from the other two. It is a divisor
	// below and must not be zero.
	const double kg = 1 - src.kr - src.kb;
	QImage out(size, QImage::Format_RGB32);
	for (int y = 0; y < size.height(); y++)
		for (int x = 0; x < size.width(); x++) {
			const double fx = (x + 0.5) / size.width(), fy = (y + 0.5) / size.height();
			double l = sample(src.planes[0], src.strides[0], src.width, src.height, fx, fy);
			double cb = sample(src.planes[1], src.strides[1], cw, ch, fx, fy) - 128;
			double cr = sample(src.planes[2], src.strides[2], cw, ch, fx, fy) - 128;
			// Limited range spreads luma over 16 to 235 and chroma over 224 steps. Luma 235
			// becomes (235 - 16) * 255 / 219 = 255.
			if (!src.fullRange) {
				l = (l - 16) * 255 / 219;
				cb *= 255.0 / 224;
				cr *= 255.0 / 224;
			}
			// Clamped before rounding, since strong chroma on very dark or bright luma leaves the
			// byte range.
			auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
			// With kr = 0.2126 red gains 2 * 0.7874 = 1.5748 times cr, and with kb = 0.0722 blue
			// gains 1.8556 times cb. Green takes back both shares, so that the weighted sum of the
			// three stays the luma.
			out.setPixel(
			    x, y,
			    qRgb(byte(l + 2 * (1 - src.kr) * cr),
				 byte(l - 2 * src.kb * (1 - src.kb) / kg * cb - 2 * src.kr * (1 - src.kr) / kg * cr),
				 byte(l + 2 * (1 - src.kb) * cb)));
		}
	return out;
}

} // namespace

// Sizes: exactly half, uneven both ways, one way only, down to one pixel, unchanged, and one large
// enough to be split over the cores.
TEST_P(ImageScale, DownscalesAsBilinearSamplingAtPixelCentres)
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
	// Raised for each case so that no two share their noise.
	unsigned seed = 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to " << c.to.width()
						<< "x" << c.to.height());
		const QImage src = noise(c.from.width(), c.from.height(), c.format, seed++);
		QImage out(c.to, c.format);
		ASSERT_TRUE(scaleDown(src, out));
		// Two levels per channel leave room for rounding but not for a sample taken from the wrong
		// place, which noise would show at once.
		EXPECT_LE(largestDifference(out, exactBilinear(src, c.to)), 2);
		// Colour and alpha are rounded separately, so being close to the reference does not prove
		// that no channel ends up above its alpha.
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
TEST_P(ImageScale, MatchesThePaintersSmoothTransformOnSmoothPictures)
{
	const QImage src = gradient(300, 170);
	// Half size, uneven both ways, and reduced in height alone.
	for (const QSize size : {QSize(150, 85), QSize(211, 97), QSize(300, 40)}) {
		QImage out(size, src.format());
		ASSERT_TRUE(scaleDown(src, out));
		EXPECT_LE(largestDifference(out, painted(src, size)), 2) << size.width() << "x" << size.height();
	}
}

// A flat colour stays that colour to the last row and column.
TEST_P(ImageScale, AFlatPictureKeepsItsColourToTheEdges)
{
	QImage src(99, 55, QImage::Format_RGB32);
	src.fill(QColor(200, 100, 50));
	QImage out(40, 21, QImage::Format_RGB32);
	// Compared exactly below: weights that do not add up to one, or a read past the last row or
	// column, would shift the colour.
	ASSERT_TRUE(scaleDown(src, out));
	for (int y = 0; y < out.height(); y++)
		for (int x = 0; x < out.width(); x++)
			ASSERT_EQ(out.pixel(x, y), qRgb(200, 100, 50)) << x << "," << y;
}

TEST_P(ImageScale, OtherFormatsAndLargerSizesAreLeftToThePainter)
{
	const QImage src = noise(20, 10, QImage::Format_RGB32, 7);
	// One pixel too wide is enough to be refused, even at the same height. The second is small
	// enough but has plain, not premultiplied, alpha.
	QImage larger(21, 10, QImage::Format_RGB32), otherFormat(10, 5, QImage::Format_ARGB32);
	larger.fill(QColor(1, 2, 3));
	// A refusal has to come before anything is written, because the caller then draws into the
	// same picture by other means.
	EXPECT_FALSE(scaleDown(src, larger));
	EXPECT_EQ(larger.pixel(0, 0), qRgb(1, 2, 3)) << "untouched";
	EXPECT_FALSE(scaleDown(src, otherFormat));
	QImage empty;
	EXPECT_FALSE(scaleDown(src, empty));
}

// Converted and scaled in one pass: uneven and odd sizes, unchanged, one pixel, and a 1080p frame
// into previews of a little, three and nearly five times smaller, in HD and SD matrices and both
// ranges.
TEST_P(ImageScale, AYuvPictureConvertsAndScalesInOnePass)
{
	struct Case {
		QSize from, to;
		double kr, kb;
		bool full;
	};
	const Case cases[] = {
	    {{1920, 1080}, {1500, 844}, 0.2126, 0.0722, false},
	    {{1920, 1080}, {640, 360}, 0.2126, 0.0722, true},
	    {{1920, 1080}, {400, 225}, 0.2126, 0.0722, false},
	    {{101, 77}, {50, 33}, 0.299, 0.114, true},
	    {{64, 48}, {64, 48}, 0.299, 0.114, false},
	    {{33, 9}, {1, 1}, 0.2627, 0.0593, false},
	    {{7, 5}, {3, 5}, 0.2126, 0.0722, false},
	};
	unsigned seed = 11;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to " << c.to.width()
						<< "x" << c.to.height() << (c.full ? " full" : " limited"));
		// The picture stays in a variable of its own because the view made from it holds pointers
		// into its planes.
		const YuvPicture picture = yuvPicture(c.from.width(), c.from.height(), seed++);
		const Yuv420 src = picture.view(c.kr, c.kb, c.full);
		QImage out(c.to, QImage::Format_RGB32);
		ASSERT_TRUE(scaleYuv420Down(src, out));
		EXPECT_LE(largestDifference(out, exactYuv(src, c.to)), 2);
	}
}

TEST_P(ImageScale, AYuvPictureIsRefusedWhereItCannotBeScaledDown)
{
	const YuvPicture picture = yuvPicture(20, 10, 3);
	QImage larger(21, 10, QImage::Format_RGB32), premultiplied(10, 5, QImage::Format_ARGB32_Premultiplied),
	    fine(10, 5, QImage::Format_RGB32);
	larger.fill(QColor(1, 2, 3));
	EXPECT_FALSE(scaleYuv420Down(picture.view(0.2126, 0.0722, false), larger));
	EXPECT_EQ(larger.pixel(0, 0), qRgb(1, 2, 3)) << "untouched";
	EXPECT_FALSE(scaleYuv420Down(picture.view(0.2126, 0.0722, false), premultiplied));
	// Every other property of this call is acceptable, so the refusal can only come from the zero
	// weights.
	EXPECT_FALSE(scaleYuv420Down(picture.view(0.0, 0.0, false), fine)) << "no matrix";
	// Changes a copy of the view, leaving the picture itself whole.
	Yuv420 missing = picture.view(0.2126, 0.0722, false);
	missing.planes[2] = nullptr;
	EXPECT_FALSE(scaleYuv420Down(missing, fine));
}

// Runs each test three times: with all features, with SSE2 alone, and with none. The function
// below turns each mask into the last part of the test's name, which has to be unique.
INSTANTIATE_TEST_SUITE_P(Paths, ImageScale, testing::Values(~0u, unsigned(standin::graphics::ScalerSse2), 0u),
			 [](const testing::TestParamInfo<unsigned> &info) {
				 return info.param == ~0u ? std::string("Vector")
					: info.param      ? std::string("WithoutShuffles")
							  : std::string("Plain");
			 });
