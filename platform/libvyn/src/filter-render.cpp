// Video filters of the stand-in, drawn for real: a source's enabled filters, in their order,
// change the picture its own drawing produced. Asynchronous filters act only on sources whose
// video is asynchronous, as their frames are what those filters see.
#include "filters/video-filter.hpp"
#include "graphics-internal.hpp"
#include "row-pool.hpp"
#include "scene-internal.hpp"
#include "util/platform.h"

#include <QThread>

#include <array>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace standin::graphics {

namespace {

// Runs a source's picture through its video filters in software. registerKind records a kind's
// address and registers a source type carrying it; kindOf recovers the kind from a filter through
// that address. A VideoFilterChain collects the applicable filters, holds references to them,
// contributes to a change key and passes the image from one to the next, while filteredSize works
// out the resulting size. One mutex guards the recorded kinds, another the creation of per-filter
// state. The remaining helpers split rows, reuse buffers and build lookup tables for pixel work.
std::mutex &kindsLock()
{
	static std::mutex m;
	return m;
}

std::unordered_set<const void *> &kinds()
{
	static std::unordered_set<const void *> set;
	return set;
}

std::mutex &stateLock()
{
	static std::mutex m;
	return m;
}

// Makes the state on first use, under one lock so two threads cannot make it twice. The cast is
// unchecked: State must fit what make builds. Without make, the result may be null.
template <typename State> State *stateOf(vyn_source_t *source, std::shared_ptr<FilterState> (*make)())
{
	std::lock_guard<std::mutex> guard(stateLock());
	if (!source->renderState && make)
		source->renderState = make();
	return static_cast<State *>(source->renderState.get());
}

bool applies(vyn_source_t *filter, bool asyncSource)
{
	if (!vyn_source_enabled(filter))
		return false;
	const uint32_t flags = vyn_source_get_output_flags(filter);
	// An asynchronous video filter on a synchronous source is skipped; a synchronous one applies
	// to both sorts.
	return (flags & VYN_SOURCE_VIDEO) && (!(flags & VYN_SOURCE_ASYNC) || asyncSource);
}

} // namespace

void registerKind(const VideoFilterKind &kind)
{
	{
		std::lock_guard<std::mutex> guard(kindsLock());
		// Only the address is kept, so the kind must outlive its registration.
		kinds().insert(&kind);
	}
	standin_source_type def{};
	def.id = kind.id;
	def.unversioned_id = kind.unversionedId;
	def.version = kind.version;
	def.kind = VYN_SOURCE_TYPE_FILTER;
	def.display_name = kind.displayName;
	def.output_flags = kind.flags;
	def.icon_type = VYN_ICON_TYPE_UNKNOWN;
	def.get_properties = kind.properties;
	def.get_defaults = kind.defaults;
	def.missing_file_key = kind.missingFileKey;
	def.type_data = const_cast<VideoFilterKind *>(&kind);
	standin_register_source_type(&def);
}

const VideoFilterKind *kindOf(vyn_source_t *filter)
{
	if (!filter || !filter->type)
		return nullptr;
	const void *data = filter->type->def.type_data;
	std::lock_guard<std::mutex> guard(kindsLock());
	// type_data is cast only if its address was recorded here; types registered elsewhere may
	// carry something else, and give null.
	return kinds().count(data) ? static_cast<const VideoFilterKind *>(data) : nullptr;
}

// fn gets disjoint row ranges and may run on several threads at once, so it must not write shared
// data without care.
void parallelRows(int rows, const std::function<void(int, int)> &fn)
{
	static const int cores = std::max(1, QThread::idealThreadCount());
	static RowPool pool(cores - 1);
	// At most four bands per core, with at least 16 rows each: 1080 rows on 8 cores give min(32,
	// 67) = 32 bands. Fewer than 32 rows stay on the calling thread.
	const int bands = std::min(cores * 4, rows / 16);
	if (bands <= 1) {
		fn(0, rows);
		return;
	}
	// Neighbouring bands share a boundary, so no row is missed or done twice: 1080 rows in 32
	// bands split at 0, 33, 67 and so on to 1080. The 64-bit product avoids overflow.
	auto band = [rows, bands](int i) { return int(int64_t(rows) * i / bands); };
	pool.run(bands, [&](int i) { fn(band(i), band(i + 1)); });
}

QImage &sized(QImage &buffer, int cx, int cy)
{
	// A reused buffer still holds its old pixels and a new QImage is uninitialised, so the caller
	// must write every pixel.
	if (buffer.width() != cx || buffer.height() != cy || buffer.format() != QImage::Format_ARGB32_Premultiplied)
		buffer = QImage(cx, cy, QImage::Format_ARGB32_Premultiplied);
	return buffer;
}

void ToneTable::build(double gamma, double contrast, double brightness)
{
	identity = gamma == 0.0 && contrast == 0.0 && brightness == 0.0;
	// Gamma 1 gives exponent 0.5 and brightens; -1 gives 2 and darkens. Both branches meet at 1
	// for gamma 0.
	const double exponent = gamma < 0.0 ? 1.0 - gamma : 1.0 / (1.0 + gamma);
	const double factor = contrast >= 0.0 ? 1.0 + contrast : 1.0 / (1.0 - contrast);
	for (int i = 0; i < 256; i++) {
		double v = std::pow(double(i) / 255.0, exponent);
		// Contrast turns about mid-grey, then brightness shifts: with contrast 1 the factor is 2,
		// so 0.75 becomes 1.0 and 0.25 becomes 0.
		v = (v - 0.5) * factor + 0.5 + brightness;
		// Clamped before the narrowing, which would otherwise wrap; adding 0.5 rounds to nearest.
		level[i] = uint8_t(identity ? i : int(clamp01(float(v)) * 255.0f + 0.5f));
	}
}

const uint32_t *inverseAlpha()
{
	static const auto table = [] {
		std::array<uint32_t, 256> t{};
		// 255 / a in 16.16 fixed point, rounded, to undo premultiplication: alpha 128 gives
		// 130560, and a channel of 64 times that over 65536 is 127.5. Entry 0 stays 0, avoiding a
		// division by zero.
		for (uint32_t a = 1; a < 256; a++)
			t[a] = (65536u * 255u + a / 2) / a;
		return t;
	}();
	return table.data();
}

// Each applying filter with its kind, holding a reference until the chain goes.
VideoFilterChain::VideoFilterChain(vyn_source_t *source)
{
	if (vyn_source_filter_count(source) == 0)
		return;
	const bool async = (vyn_source_get_output_flags(source) & VYN_SOURCE_ASYNC) != 0;
	struct Collect {
		bool async;
		std::vector<vyn_source_t *> *filters;
	} collect{async, &filters};
	vyn_source_enum_filters(
	    source,
	    [](vyn_source_t *, vyn_source_t *filter, void *param) {
		    auto *c = static_cast<Collect *>(param);
		    // The reference is taken last, so a filter that fails an earlier test leaves none
		    // behind; the destructor releases one for each filter kept.
		    if (applies(filter, c->async) && kindOf(filter) && vyn_source_get_ref(filter))
			    c->filters->push_back(filter);
	    },
	    &collect);
}

VideoFilterChain::~VideoFilterChain()
{
	for (vyn_source_t *filter : filters)
		vyn_source_release(filter);
}

void VideoFilterChain::addKey(ChangeKey &key) const
{
	// Kinds whose picture follows from their input and settings alone.
	static const std::unordered_set<std::string_view> still = {
	    "color_filter", "chroma_key_filter", "color_key_filter",     "luma_key_filter",     "crop_filter",
	    "scale_filter", "sharpness_filter",  "standin_video_filter", "standin_tint_filter", "standin_plain_filter"};
	key.add(uint64_t(filters.size()));
	for (vyn_source_t *filter : filters) {
		key.add(filter);
		key.add(filter->drawGeneration.load());
		// One filter outside the list is enough to mark the whole key untracked, as its picture
		// may change without a new generation.
		if (!still.count(filter->unversionedId))
			key.untracked = true;
	}
}

// Each filter's returned image is the next one's input. The result may be input itself or an image
// a filter supplied, so use it while both input and the chain exist.
const QImage &VideoFilterChain::run(QImage &input)
{
	QImage *image = &input;
	const uint64_t now = os_gettime_ns();
	for (vyn_source_t *filter : filters) {
		// Not null here, as the constructor kept only filters with a known kind.
		const VideoFilterKind *kind = kindOf(filter);
		FilterState *state = stateOf<FilterState>(filter, kind->makeState);
		vyn_data_t *settings = vyn_source_get_settings(filter);
		std::unique_lock<std::mutex> guard;
		// Held through apply, so two threads drawing the same filter do not use its state at once.
		if (state)
			guard = std::unique_lock<std::mutex>(state->mutex);
		image = kind->apply(settings, state, image, now);
		vyn_data_release(settings);
	}
	return *image;
}

// cx and cy are both input and result: if one filter turns 1920x1080 into 1280x720, the next
// starts from 1280x720. Kinds without a size callback leave them alone.
void filteredSize(vyn_source_t *source, uint32_t &cx, uint32_t &cy)
{
	if (vyn_source_filter_count(source) == 0)
		return;
	struct Size {
		bool async;
		uint32_t &cx, &cy;
	} size{(vyn_source_get_output_flags(source) & VYN_SOURCE_ASYNC) != 0, cx, cy};
	vyn_source_enum_filters(
	    source,
	    [](vyn_source_t *, vyn_source_t *filter, void *param) {
		    auto *s = static_cast<Size *>(param);
		    const VideoFilterKind *kind = kindOf(filter);
		    if (!kind || !kind->size || !applies(filter, s->async))
			    return;
		    vyn_data_t *settings = vyn_source_get_settings(filter);
		    kind->size(settings, s->cx, s->cy);
		    vyn_data_release(settings);
	    },
	    &size);
}

} // namespace standin::graphics
