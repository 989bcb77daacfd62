// Smooth downscaling of 32-bit pictures: bilinear, sampled at pixel centres as the painter's
// smooth transform does, in two passes a row: the two nearest source rows blended into a row of
// 16-bit channels, then each output pixel from the two nearest pixels of that row.
#include "image-scale.hpp"

#include "filters/video-filter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace standin::graphics {

namespace {

std::atomic<unsigned> allowedFeatures{~0u};

unsigned cpuFeatures()
{
	unsigned features = 0;
#if defined(__SSE2__)
	features |= ScalerSse2;
#endif
#if defined(__x86_64__)
	static const bool ssse3 = __builtin_cpu_supports("ssse3");
	if (ssse3)
		features |= ScalerSsse3;
#endif
	return features;
}

// Checked once a row: the features are this machine's, less those a caller switched off.
bool scalerUses(unsigned feature)
{
	return (cpuFeatures() & allowedFeatures.load(std::memory_order_relaxed) & feature) == feature;
}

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

// n bytes of two source rows blended into 16-bit values.
void blendBytes(const uint8_t *a, const uint8_t *b, int weight, int n, uint16_t *out)
{
	int i = 0;
#if defined(__SSE2__)
	if (scalerUses(ScalerSse2)) {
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
	}
#endif
	for (; i < n; i++)
		out[i] = uint16_t(a[i] * (one - weight) + b[i] * weight);
}

// The two source rows blended, with the last pixel once more after the row.
void blendRows(const uint8_t *a, const uint8_t *b, int weight, int pixels, uint16_t *out)
{
	const int n = pixels * 4;
	blendBytes(a, b, weight, n, out);
	std::copy(out + n - 4, out + n, out + n);
}

// Output pixels from the blended row: each from the pair of pixels at its tap.
void blendPixels(const uint16_t *row, const Tap *taps, int pixels, uint32_t *out)
{
	constexpr int shift = 2 * weightBits;
	int x = 0;
#if defined(__SSE2__)
	if (scalerUses(ScalerSse2)) {
		const __m128i round = _mm_set1_epi32(1 << (shift - 1));
		auto pixel = [&](const Tap &t) {
			// The pair's channels side by side, each beside its partner, weighed and summed.
			const __m128i pair =
			    _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + size_t(t.first) * 4));
			const __m128i mixed = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
			const __m128i weights = _mm_set1_epi32(int((one - t.weight) | (t.weight << 16)));
			return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(mixed, weights), round), shift);
		};
		for (; x + 2 <= pixels; x += 2) {
			const __m128i two = _mm_packs_epi32(pixel(taps[x]), pixel(taps[x + 1]));
			_mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(two, two));
		}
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

// Y'CbCr to RGB in fixed point: samples carry two fraction bits, coefficients thirteen.
struct Matrix {
	int16_t yOffset, cy, crv, cbu, cgu, cgv;
};
constexpr int sampleBits = 2;
constexpr int matrixShift = 13 + sampleBits;

std::optional<Matrix> matrixFor(const Yuv420 &src)
{
	const double kg = 1.0 - src.kr - src.kb;
	if (!(src.kr > 0.0 && src.kb > 0.0 && kg > 0.0))
		return std::nullopt;
	const double ys = src.fullRange ? 1.0 : 255.0 / 219.0, cs = src.fullRange ? 1.0 : 255.0 / 224.0;
	const double scale = 1 << 13;
	const double values[5] = {ys, cs * 2.0 * (1.0 - src.kr), cs * 2.0 * (1.0 - src.kb),
				  cs * 2.0 * src.kb * (1.0 - src.kb) / kg, cs * 2.0 * src.kr * (1.0 - src.kr) / kg};
	int16_t fixed[5];
	for (int i = 0; i < 5; i++) {
		const double v = std::round(values[i] * scale);
		if (v >= 32768.0)
			return std::nullopt;
		fixed[i] = int16_t(v);
	}
	return Matrix{int16_t(src.fullRange ? 0 : 16 << sampleBits), fixed[0], fixed[1], fixed[2], fixed[3], fixed[4]};
}

// Where each output column of a plane samples its row: the tap's first sample and its weights
// (first's low, second's high). Columns four by four whose taps lie within eight samples (wide:
// sixteen) also have the first of those and the byte shuffles that pick each tap's pair out of
// them (wide: out of the first eight and the next eight); a plane scaled down to less than a
// quarter has none.
struct Columns {
	std::vector<int> firsts;
	std::vector<int32_t> pairs;
	std::vector<int> bases;
	std::vector<uint8_t> shuffles;
	bool wide = false;
	int builtN = 0, builtSize = 0;

	// Every frame of a video scales the same way: the columns are built once for its sizes.
	void build(int n, int size)
	{
		if (n == builtN && size == builtSize)
			return;
		builtN = n;
		builtSize = size;
		firsts.resize(size_t(n));
		pairs.resize(size_t(n));
		for (int x = 0; x < n; x++) {
			const Tap t = tap(x, n, size);
			firsts[size_t(x)] = t.first;
			pairs[size_t(x)] = (one - t.weight) | (t.weight << 16);
		}
		bases.clear();
		shuffles.clear();
		int span = 0;
		for (int g = 0; g + 4 <= n; g += 4)
			span = std::max(span, firsts[size_t(g + 3)] - firsts[size_t(g)] + 2);
		if (span > 16)
			return;
		wide = span > 8;
		for (int g = 0; g + 4 <= n; g += 4) {
			const int base = firsts[size_t(g)];
			bases.push_back(base);
			// A byte of the pair from the load it lies in; 0x80 clears it in the other.
			for (int half = 0; half < (wide ? 2 : 1); half++)
				for (int i = 0; i < 4; i++)
					for (int b = 0; b < 4; b++) {
						const int at = (firsts[size_t(g + i)] - base) * 2 + b - half * 16;
						shuffles.push_back(at >= 0 && at < 16 ? uint8_t(at) : 0x80);
					}
		}
	}
};

// Samples read past a blended row's end by the shuffled sampling.
constexpr int rowSlack = 16;

// Samples of a blended plane row at each output column's tap from column from on, with two
// fraction bits.
void sampleRow(const uint16_t *row, const Columns &columns, int n, int16_t *out, int from = 0)
{
	constexpr int shift = 2 * weightBits - sampleBits;
	const int *firsts = columns.firsts.data();
	const int32_t *pairs = columns.pairs.data();
	int x = from;
#if defined(__SSE2__)
	if (scalerUses(ScalerSse2)) {
		const __m128i round = _mm_set1_epi32(1 << (shift - 1));
		auto four = [&](int at) {
			uint32_t p[4];
			for (int i = 0; i < 4; i++)
				std::memcpy(&p[i], row + firsts[at + i], 4);
			const __m128i both = _mm_set_epi32(int(p[3]), int(p[2]), int(p[1]), int(p[0]));
			const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + at));
			return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(both, weights), round), shift);
		};
		for (; x + 8 <= n; x += 8)
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packs_epi32(four(x), four(x + 4)));
	}
#endif
	for (; x < n; x++) {
		const uint16_t *p = row + firsts[x];
		const int w = pairs[x] >> 16;
		out[x] = int16_t((p[0] * (one - w) + p[1] * w + (1 << (shift - 1))) >> shift);
	}
}

#if defined(__x86_64__)
// Four columns' samples from the pairs shuffled out of one load.
__attribute__((target("ssse3"))) __m128i shuffledFour(const uint16_t *row, const Columns &columns, int at)
{
	constexpr int shift = 2 * weightBits - sampleBits;
	const size_t group = size_t(at / 4);
	const uint16_t *samples = row + columns.bases[group];
	auto load = [](const void *p) { return _mm_loadu_si128(static_cast<const __m128i *>(p)); };
	__m128i both;
	if (columns.wide) {
		const uint8_t *shuffle = columns.shuffles.data() + group * 32;
		both = _mm_or_si128(_mm_shuffle_epi8(load(samples), load(shuffle)),
				    _mm_shuffle_epi8(load(samples + 8), load(shuffle + 16)));
	} else {
		both = _mm_shuffle_epi8(load(samples), load(columns.shuffles.data() + group * 16));
	}
	const __m128i sum = _mm_madd_epi16(both, load(columns.pairs.data() + at));
	return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (shift - 1))), shift);
}

// sampleRow for columns that have their shuffles.
__attribute__((target("ssse3"))) void sampleRowShuffled(const uint16_t *row, const Columns &columns, int n,
							int16_t *out)
{
	int x = 0;
	for (; x + 8 <= n; x += 8)
		_mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
				 _mm_packs_epi32(shuffledFour(row, columns, x), shuffledFour(row, columns, x + 4)));
	if (x < n)
		sampleRow(row, columns, n, out, x);
}
#endif

void sample(const uint16_t *row, const Columns &columns, int n, int16_t *out)
{
#if defined(__x86_64__)
	if (scalerUses(ScalerSsse3) && !columns.bases.empty()) {
		sampleRowShuffled(row, columns, n, out);
		return;
	}
#endif
	sampleRow(row, columns, n, out);
}

uint8_t clampByte(int v)
{
	return uint8_t(std::clamp(v, 0, 255));
}

void toRgb(const int16_t *ys, const int16_t *us, const int16_t *vs, int n, const Matrix &m, uint32_t *out)
{
	constexpr int centre = 128 << sampleBits;
	int x = 0;
#if defined(__SSE2__)
	if (scalerUses(ScalerSse2)) {
		const __m128i round = _mm_set1_epi32(1 << (matrixShift - 1));
		const __m128i yOffset = _mm_set1_epi16(m.yOffset), cOffset = _mm_set1_epi16(centre);
		auto pair = [](int16_t a, int16_t b) { return _mm_set1_epi32(int(uint16_t(a)) | (int(b) << 16)); };
		const __m128i kr = pair(m.cy, m.crv), kb = pair(m.cy, m.cbu), kg = pair(m.cy, int16_t(-m.cgu)),
			      kgv = pair(int16_t(-m.cgv), 0);
		const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(char(0xff));
		for (; x + 8 <= n; x += 8) {
			const __m128i y =
			    _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(ys + x)), yOffset);
			const __m128i u =
			    _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(us + x)), cOffset);
			const __m128i v =
			    _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(vs + x)), cOffset);
			// Each channel is a pair of samples weighed, and for green a third one.
			auto channel = [&](__m128i a, __m128i b, __m128i k, const __m128i *c, __m128i kc) {
				auto half = [&](__m128i ab, __m128i cz) {
					__m128i sum = _mm_add_epi32(_mm_madd_epi16(ab, k), round);
					if (c)
						sum = _mm_add_epi32(sum, _mm_madd_epi16(cz, kc));
					return _mm_srai_epi32(sum, matrixShift);
				};
				const __m128i third = c ? *c : zero;
				const __m128i lo = half(_mm_unpacklo_epi16(a, b), _mm_unpacklo_epi16(third, zero));
				const __m128i hi = half(_mm_unpackhi_epi16(a, b), _mm_unpackhi_epi16(third, zero));
				const __m128i words = _mm_packs_epi32(lo, hi);
				return _mm_packus_epi16(words, words);
			};
			const __m128i r = channel(y, v, kr, nullptr, zero);
			const __m128i g = channel(y, u, kg, &v, kgv);
			const __m128i b = channel(y, u, kb, nullptr, zero);
			const __m128i bg = _mm_unpacklo_epi8(b, g), ra = _mm_unpacklo_epi8(r, opaque);
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_unpacklo_epi16(bg, ra));
			_mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
		}
	}
#endif
	constexpr int half = 1 << (matrixShift - 1);
	for (; x < n; x++) {
		const int y = ys[x] - m.yOffset, u = us[x] - centre, v = vs[x] - centre;
		const int r = (y * m.cy + v * m.crv + half) >> matrixShift;
		const int g = (y * m.cy - u * m.cgu - v * m.cgv + half) >> matrixShift;
		const int b = (y * m.cy + u * m.cbu + half) >> matrixShift;
		out[x] = 0xff000000u | uint32_t(clampByte(r)) << 16 | uint32_t(clampByte(g)) << 8 | clampByte(b);
	}
}

} // namespace

unsigned scalerFeatures()
{
	return cpuFeatures() & allowedFeatures.load(std::memory_order_relaxed);
}

void setScalerFeatures(unsigned mask)
{
	allowedFeatures.store(mask, std::memory_order_relaxed);
}

bool scaleYuv420Down(const Yuv420 &src, QImage &dst)
{
	const int sw = src.width, sh = src.height, dw = dst.width(), dh = dst.height();
	const int cw = (sw + 1) / 2, ch = (sh + 1) / 2;
	const std::optional<Matrix> matrix = matrixFor(src);
	if (!matrix || dst.format() != QImage::Format_RGB32 || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || dw > sw ||
	    dh > sh || !src.planes[0] || !src.planes[1] || !src.planes[2])
		return false;
	thread_local Columns lumaColumns, chromaColumns;
	lumaColumns.build(dw, sw);
	chromaColumns.build(dw, cw);
	// Workers see thread-local names as their own: they take the caller's columns by address.
	const Columns *const luma = &lumaColumns, *const chroma = &chromaColumns;
	const Matrix m = *matrix;
	uchar *bits = dst.bits();
	const qsizetype stride = dst.bytesPerLine();
	auto line = [&](int plane, int row) { return src.planes[plane] + qsizetype(row) * src.strides[plane]; };
	auto rows = [&, luma, chroma](int first, int end) {
		thread_local std::vector<uint16_t> blended;
		thread_local std::vector<int16_t> samples;
		blended.resize(size_t(sw + rowSlack) + 2 * size_t(cw + rowSlack));
		samples.resize(size_t(dw) * 3);
		uint16_t *yRow = blended.data(), *uRow = yRow + sw + rowSlack, *vRow = uRow + cw + rowSlack;
		int16_t *ys = samples.data(), *us = ys + dw, *vs = us + dw;
		for (int y = first; y < end; y++) {
			const Tap l = tap(y, dh, sh), c = tap(y, dh, ch);
			blendBytes(line(0, l.first), line(0, std::min(l.first + 1, sh - 1)), l.weight, sw, yRow);
			blendBytes(line(1, c.first), line(1, std::min(c.first + 1, ch - 1)), c.weight, cw, uRow);
			blendBytes(line(2, c.first), line(2, std::min(c.first + 1, ch - 1)), c.weight, cw, vRow);
			yRow[sw] = yRow[sw - 1];
			uRow[cw] = uRow[cw - 1];
			vRow[cw] = vRow[cw - 1];
			sample(yRow, *luma, dw, ys);
			sample(uRow, *chroma, dw, us);
			sample(vRow, *chroma, dw, vs);
			toRgb(ys, us, vs, dw, m, reinterpret_cast<uint32_t *>(bits + qsizetype(y) * stride));
		}
	};
	if (int64_t(dw) * dh < 1'000'000)
		rows(0, dh);
	else
		parallelRows(dh, rows);
	return true;
}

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
