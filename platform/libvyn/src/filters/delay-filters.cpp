// Render Delay and Video Delay (async): the picture as it was the set milliseconds before.
#include "video-filter.hpp"

#include "vyn-source.h"

#include <cstring>
#include <deque>
#include <vector>

namespace standin::graphics {

namespace {

struct DelayState : FilterState {
	struct Stored {
		uint64_t time;
		QImage image;
	};
	std::deque<Stored> frames; // oldest first
	std::vector<QImage> spare; // buffers of dropped frames, reused
	QImage out;
};

std::shared_ptr<FilterState> makeDelay()
{
	return std::make_shared<DelayState>();
}

void delayDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_int(settings, "delay_ms", 0);
}

vyn_properties_t *delayProperties(int limit)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p = vyn_properties_add_int(props, "delay_ms", "Delay", 0, limit, 1);
	vyn_property_int_set_suffix(p, " ms");
	return props;
}

vyn_properties_t *renderDelayProperties(void *, vyn_data_t *)
{
	return delayProperties(500);
}

// Every kept frame is a full picture, so the longest delay bounds the memory it takes.
vyn_properties_t *asyncDelayProperties(void *, vyn_data_t *)
{
	return delayProperties(2000);
}

void copyInto(QImage &dst, const QImage &src)
{
	sized(dst, src.width(), src.height());
	parallelRows(src.height(), [&](int first, int end) {
		for (int y = first; y < end; y++)
			std::memcpy(dst.scanLine(y), src.constScanLine(y), size_t(src.width()) * 4);
	});
}

// Each new frame time keeps a copy; what is shown is the newest copy at least the delay old,
// nothing until there is one. A picture drawn twice in one frame is kept once.
QImage *applyDelay(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t now, uint64_t limitMs)
{
	auto *state = static_cast<DelayState *>(base);
	const uint64_t delay =
	    uint64_t(std::clamp<long long>(vyn_data_get_int(settings, "delay_ms"), 0, (long long)limitMs)) * 1000000ull;
	if (!state->frames.empty() && now < state->frames.back().time) {
		// The clock went back: what is kept belongs to another time line.
		for (auto &f : state->frames)
			state->spare.push_back(std::move(f.image));
		state->frames.clear();
	}
	if (delay == 0) {
		for (auto &f : state->frames)
			state->spare.push_back(std::move(f.image));
		state->frames.clear();
		return image;
	}
	if (state->frames.empty() || now > state->frames.back().time) {
		QImage buffer;
		if (!state->spare.empty()) {
			buffer = std::move(state->spare.back());
			state->spare.pop_back();
		}
		copyInto(buffer, *image);
		state->frames.push_back({now, std::move(buffer)});
	}
	const uint64_t wanted = now >= delay ? now - delay : 0;
	while (state->frames.size() > 1 && state->frames[1].time <= wanted && now >= delay) {
		state->spare.push_back(std::move(state->frames.front().image));
		state->frames.pop_front();
	}
	while (state->spare.size() > 2)
		state->spare.pop_back();
	const auto &front = state->frames.front();
	if (now < delay || front.time > wanted) {
		sized(state->out, image->width(), image->height()).fill(Qt::transparent);
		return &state->out;
	}
	copyInto(state->out, front.image);
	return &state->out;
}

QImage *applyRenderDelay(vyn_data_t *settings, FilterState *state, QImage *image, uint64_t now)
{
	return applyDelay(settings, state, image, now, 500);
}

QImage *applyAsyncDelay(vyn_data_t *settings, FilterState *state, QImage *image, uint64_t now)
{
	return applyDelay(settings, state, image, now, 2000);
}

} // namespace

const VideoFilterKind renderDelayKind{
    "gpu_delay",           nullptr, 0,         "Render Delay",   VYN_SOURCE_VIDEO, delayDefaults,
    renderDelayProperties, nullptr, makeDelay, applyRenderDelay, nullptr};
const VideoFilterKind asyncDelayKind{"async_delay_filter",
				     nullptr,
				     0,
				     "Video Delay (async)",
				     VYN_SOURCE_VIDEO | VYN_SOURCE_ASYNC,
				     delayDefaults,
				     asyncDelayProperties,
				     nullptr,
				     makeDelay,
				     applyAsyncDelay,
				     nullptr};

} // namespace standin::graphics
