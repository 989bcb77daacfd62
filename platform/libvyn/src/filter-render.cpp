// Video filters of the stand-in, drawn for real: a source's enabled filters, in their order,
// change the picture its own drawing produced. Asynchronous filters act only on sources whose
// video is asynchronous, as their frames are what those filters see.
#include "graphics-internal.hpp"
#include "vyn-source.h"

#include <algorithm>
#include <string>

namespace standin::graphics {

namespace {

// Colours of filter settings are 0xAABBGGRR, like those of sources.
struct Tint {
	int r, g, b;
};

Tint tintOf(long long abgr)
{
	const auto v = uint32_t(abgr);
	return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}

// Each pixel of the premultiplied image through fn(r, g, b, a), all 0..255.
template <typename Fn> void eachPixel(QImage &image, Fn fn)
{
	for (int y = 0; y < image.height(); y++) {
		auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
		for (int x = 0; x < image.width(); x++) {
			int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]), a = qAlpha(line[x]);
			fn(r, g, b, a);
			line[x] = qRgba(r, g, b, a);
		}
	}
}

// Premultiplied: fading scales every channel.
void fade(QImage &image, long long percent)
{
	const int f = int(std::clamp<long long>(percent, 0, 100));
	if (f == 100)
		return;
	eachPixel(image, [f](int &r, int &g, int &b, int &a) {
		r = r * f / 100;
		g = g * f / 100;
		b = b * f / 100;
		a = a * f / 100;
	});
}

void tint(QImage &image, Tint t)
{
	eachPixel(image, [t](int &r, int &g, int &b, int &) {
		r = r * t.r / 255;
		g = g * t.g / 255;
		b = b * t.b / 255;
	});
}

// 0 grey, 100 the colours as they were.
void saturate(QImage &image, long long percent)
{
	const int s = int(std::clamp<long long>(percent, 0, 100));
	if (s == 100)
		return;
	eachPixel(image, [s](int &r, int &g, int &b, int &) {
		const int grey = (r * 77 + g * 150 + b * 29) >> 8;
		r = grey + (r - grey) * s / 100;
		g = grey + (g - grey) * s / 100;
		b = grey + (b - grey) * s / 100;
	});
}

struct Collected {
	bool async;
	std::vector<FilterStep> *steps;
};

void collectStep(vyn_source_t *, vyn_source_t *filter, void *param)
{
	auto *c = static_cast<Collected *>(param);
	if (!vyn_source_enabled(filter))
		return;
	const uint32_t flags = vyn_source_get_output_flags(filter);
	if (!(flags & VYN_SOURCE_VIDEO) || ((flags & VYN_SOURCE_ASYNC) && !c->async))
		return;

	const std::string type = vyn_source_get_unversioned_id(filter);
	vyn_data_t *settings = vyn_source_get_settings(filter);
	if (type == "standin_video_filter") {
		const long long opacity = vyn_data_get_int(settings, "opacity");
		c->steps->push_back([opacity](QImage &image) { fade(image, opacity); });
	} else if (type == "standin_tint_filter") {
		const Tint t = tintOf(vyn_data_get_int(settings, "color"));
		const long long opacity = vyn_data_get_int(settings, "opacity");
		c->steps->push_back([t, opacity](QImage &image) {
			tint(image, t);
			fade(image, opacity);
		});
	} else if (type == "standin_async_filter") {
		const long long saturation = vyn_data_get_int(settings, "saturation");
		c->steps->push_back([saturation](QImage &image) { saturate(image, saturation); });
	}
	vyn_data_release(settings);
}

} // namespace

std::vector<FilterStep> videoFilterSteps(vyn_source_t *source)
{
	std::vector<FilterStep> steps;
	Collected c{(vyn_source_get_output_flags(source) & VYN_SOURCE_ASYNC) != 0, &steps};
	vyn_source_enum_filters(source, collectStep, &c);
	return steps;
}

} // namespace standin::graphics
