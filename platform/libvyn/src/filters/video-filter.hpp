#pragma once

// The stand-in's video filters: each kind registers one filter type and changes the picture of
// the source it sits on, frame by frame, over premultiplied ARGB32 images.

#include "vyn-data.h"
#include "vyn-object.h"
#include "vyn-properties.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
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
	float value[256];
	bool identity = true;
	void build(double gamma, double contrast, double brightness);
};

// The straight colour of a premultiplied pixel, 0..1 each, and back.
struct Straight {
	float r, g, b, a;
};
Straight unpremultiply(uint32_t pixel);
uint32_t premultiply(float r, float g, float b, float a);

} // namespace standin::graphics
