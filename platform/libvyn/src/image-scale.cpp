// Smooth downscaling of 32-bit pictures: bilinear, sampled at pixel centres as the painter's
// smooth transform does, in two passes a row: the two nearest source rows blended into a row of
// 16-bit channels, then each output pixel from the two nearest pixels of that row.
#include "image-scale.hpp"

#include "filters/video-filter.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace standin::graphics {

namespace {

constexpr int weightBits = 7;
constexpr int one = 1 << weightBits;

// Where output position i of n samples a source of size: the first of its two pixels and the
// weight of the second.
struct Tap {
	int first;
	int weight;
};

Tap tap(int i, int n, int size)
{
	const double at = std::max(0.0, (i + 0.5) * double(size) / double(n) - 0.5);
	const int first = std::min(int(at), size - 1);
	return {first, int((at - first) * one + 0.5)};
}

// The two source rows blended, with the last pixel once more after the row.
void blendRows(const uint8_t *a, const uint8_t *b, int weight, int pixels, uint16_t *out)
{
	const int n = pixels * 4;
	int i = 0;
#if defined(__SSE2__)
	const __m128i wa = _mm_set1_epi16(int16_t(one - weight)), wb = _mm_set1_epi16(int16_t(weight));
	const __m128i zero = _mm_setzero_si128();
	for (; i + 16 <= n; i += 16) {
		const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
		const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
		const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), wa),
						 _mm_mullo_epi16(_mm_unpacklo_epi8(y, zero), wb));
		const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), wa),
						 _mm_mullo_epi16(_mm_unpackhi_epi8(y, zero), wb));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), lo);
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), hi);
	}
#endif
	for (; i < n; i++)
		out[i] = uint16_t(a[i] * (one - weight) + b[i] * weight);
	std::copy(out + n - 4, out + n, out + n);
}

// Output pixels from the blended row: each from the pair of pixels at its tap.
void blendPixels(const uint16_t *row, const Tap *taps, int pixels, uint32_t *out)
{
	constexpr int shift = 2 * weightBits;
	int x = 0;
#if defined(__SSE2__)
	const __m128i round = _mm_set1_epi32(1 << (shift - 1));
	auto pixel = [&](const Tap &t) {
		// The pair's channels side by side, each beside its partner, weighed and summed.
		const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + size_t(t.first) * 4));
		const __m128i mixed = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
		const __m128i weights = _mm_set1_epi32(int((one - t.weight) | (t.weight << 16)));
		return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(mixed, weights), round), shift);
	};
	for (; x + 2 <= pixels; x += 2) {
		const __m128i two = _mm_packs_epi32(pixel(taps[x]), pixel(taps[x + 1]));
		_mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(two, two));
	}
#endif
	for (; x < pixels; x++) {
		const uint16_t *p = row + size_t(taps[x].first) * 4;
		const int w = taps[x].weight;
		uint32_t value = 0;
		for (int c = 0; c < 4; c++)
			value |= uint32_t((p[c] * (one - w) + p[c + 4] * w + (1 << (shift - 1))) >> shift) << (8 * c);
		out[x] = value;
	}
}

bool scalable(QImage::Format format)
{
	return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

bool scaleDown(const QImage &src, QImage &dst)
{
	const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
	if (!scalable(src.format()) || dst.format() != src.format() || dw <= 0 || dh <= 0 || dw > sw || dh > sh)
		return false;
	thread_local std::vector<Tap> columns;
	columns.resize(size_t(dw));
	for (int x = 0; x < dw; x++)
		columns[size_t(x)] = tap(x, dw, sw);
	// Workers see thread-local names as their own: they take the caller's taps by address.
	const Tap *taps = columns.data();
	uchar *bits = dst.bits();
	const qsizetype stride = dst.bytesPerLine();
	auto rows = [&, taps](int first, int end) {
		thread_local std::vector<uint16_t> blended;
		blended.resize(size_t(sw + 1) * 4);
		for (int y = first; y < end; y++) {
			const Tap t = tap(y, dh, sh);
			blendRows(src.constScanLine(t.first), src.constScanLine(std::min(t.first + 1, sh - 1)),
				  t.weight, sw, blended.data());
			blendPixels(blended.data(), taps, dw,
				    reinterpret_cast<uint32_t *>(bits + qsizetype(y) * stride));
		}
	};
	// Small pictures are not worth waking the other cores for.
	if (int64_t(dw) * dh < 1'000'000)
		rows(0, dh);
	else
		parallelRows(dh, rows);
	return true;
}

} // namespace standin::graphics
