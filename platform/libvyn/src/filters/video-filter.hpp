#pragma once

// The stand-in's video filters: each kind registers one filter type and changes the picture of
// the source it sits on, frame by frame, over premultiplied ARGB32 images.

#include "vyn-data.h"
#include "vyn-object.h"
#include "vyn-properties.h"

#include <QImage>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

namespace standin::graphics {

// What one filter object keeps between frames (buffers, loaded files, the last frame time).
struct FilterState {
	virtual ~FilterState() = default;
	std::mutex mutex; // held while the filter works on a frame
};

struct VideoFilterKind {
	const char *id;
	const char *unversionedId; // null: id
	uint32_t version;
	const char *displayName;
	uint32_t flags;
	void (*defaults)(vyn_data_t *settings);
	vyn_properties_t *(*properties)(void *typeData, vyn_data_t *settings);
	// The size the filter makes of a picture of cx by cy; null: unchanged.
	void (*size)(vyn_data_t *settings, uint32_t &cx, uint32_t &cy);
	// A new state for a filter object; null: the kind keeps nothing.
	std::shared_ptr<FilterState> (*makeState)();
	// Changes the picture at the frame time timeNs. Returns what the next filter sees: image
	// itself, changed in place, or a buffer of the state, which the caller may change in turn.
	QImage *(*apply)(vyn_data_t *settings, FilterState *state, QImage *image, uint64_t timeNs);
	const char *missingFileKey;
};

extern const VideoFilterKind colorCorrectionKind, chromaKeyKind, colorKeyKind, lumaKeyKind;
extern const VideoFilterKind cropKind, scrollKind, scaleKind;
extern const VideoFilterKind sharpenKind, maskKind, lutKind;
extern const VideoFilterKind renderDelayKind, asyncDelayKind;

// Every kind registered as a filter type, with the kind as its type data.
void registerVideoFilters();
void registerTestFilters();
void registerKind(const VideoFilterKind &kind);
// The kind of a filter object; null for a filter of another type.
const VideoFilterKind *kindOf(vyn_source_t *filter);

// Runs fn(first, end) over bands of rows on the cores and returns when every band is done.
void parallelRows(int rows, const std::function<void(int, int)> &fn);

// A buffer of the given size, reallocated only when the size changes.
QImage &sized(QImage &buffer, int cx, int cy);

// fn(line, y) for each row of the picture, on the cores; the picture is made writable once, not
// once a row.
template <typename Fn> void eachRow(QImage &image, Fn fn)
{
	uchar *bits = image.bits();
	const qsizetype stride = image.bytesPerLine();
	parallelRows(image.height(), [&](int first, int end) {
		for (int y = first; y < end; y++)
			fn(reinterpret_cast<uint32_t *>(bits + y * stride), y);
	});
}

// Four channels worked on at once: a pixel's bytes in memory order (blue, green, red, alpha).
typedef int32_t Lanes __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(16)));
typedef uint8_t Bytes __attribute__((vector_size(4)));

// The compiler does these conversions a lane at a time unless told how.
inline Floats floatsOf(uint32_t pixel)
{
#ifdef __SSE2__
	const __m128i zero = _mm_setzero_si128();
	return Floats(
	    _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero), zero)));
#else
	Bytes b;
	std::memcpy(&b, &pixel, 4);
	return __builtin_convertvector(b, Floats);
#endif
}
// Lanes already within 0..255.
inline uint32_t pixelOf(Lanes v)
{
#ifdef __SSE2__
	const __m128i words = _mm_packs_epi32(__m128i(v), __m128i(v));
	return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
	const Bytes b = __builtin_convertvector(v, Bytes);
	uint32_t pixel;
	std::memcpy(&pixel, &b, 4);
	return pixel;
#endif
}

// Settings colours are 0xAABBGGRR.
struct Rgb {
	float r, g, b;
};
inline Rgb settingRgb(long long abgr)
{
	const auto v = uint32_t(abgr);
	return {float(v & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float((v >> 16) & 0xFF) / 255.0f};
}

inline float clamp01(float v)
{
	return std::clamp(v, 0.0f, 1.0f);
}

// Gamma, contrast and brightness of the correction and key filters, as a table over 0..255.
struct ToneTable {
	uint8_t level[256];
	bool identity = true;
	void build(double gamma, double contrast, double brightness);
};

// The straight colour of a premultiplied pixel in 8 bits, and back.
struct Pixel8 {
	int r, g, b, a;
};
// x / 255, rounded, for x up to 255 * 255.
inline int div255(int x)
{
	x += 128;
	return (x + (x >> 8)) >> 8;
}
// 65536 * 255 / a, rounded; 0 for 0.
const uint32_t *inverseAlpha();
inline Pixel8 straight8(uint32_t p, const uint32_t *inverse)
{
	const int a = int(p >> 24);
	if (a == 255)
		return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), 255};
	const uint32_t k = inverse[a];
	auto channel = [k](uint32_t v) { return int(std::min<uint32_t>(255, (v * k + 32768) >> 16)); };
	return {channel((p >> 16) & 0xFF), channel((p >> 8) & 0xFF), channel(p & 0xFF), a};
}
inline uint32_t premultiplied8(int r, int g, int b, int a)
{
	if (a >= 255)
		return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
	if (a <= 0)
		return 0;
	return uint32_t(a) << 24 | uint32_t(div255(r * a)) << 16 | uint32_t(div255(g * a)) << 8 |
	       uint32_t(div255(b * a));
}
inline int clamp255(int v)
{
	return v < 0 ? 0 : v > 255 ? 255 : v;
}

} // namespace standin::graphics
