/*
 * Computes a slow reference picture and measures how far another strays from it.
 */
#pragma once

// Pictures against references: an exact bilinear scale and the largest difference of a channel.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Bilinear at pixel centres in floating point, edges held.
inline QImage exactBilinear(const QImage &src, QSize size)
{
	QImage out(size, src.format());
	// Maps an output pixel's centre to a source position. From 4 pixels to 2, i = 1 gives 1.5 * 4
	// / 2 - 0.5 = 2.5: pixel 2, with weight 0.5 for its neighbour.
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

// Walks the first picture's size, so the second must be at least as large. Alpha counts as a
// channel; an empty first picture gives 0.
inline int largestDifference(const QImage &a, const QImage &b)
{
	int most = 0;
	for (int y = 0; y < a.height(); y++)
		for (int x = 0; x < a.width(); x++)
			for (int shift = 0; shift < 32; shift += 8)
				most = std::max(most, std::abs(int(a.pixel(x, y) >> shift & 255) -
							       int(b.pixel(x, y) >> shift & 255)));
	return most;
}
