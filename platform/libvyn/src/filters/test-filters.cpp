// Filter types only tests register (standin_register_test_filter_types): simple, predictable
// changes of the picture and flag combinations the filters window must handle.
#include "video-filter.hpp"

#include "vyn-source.h"

namespace standin::graphics {

namespace {

// Unpacks each pixel into ints that fn changes by reference, then packs them back. Bands run at
// the same time, so fn may use nothing but its arguments and constants. qRgba keeps just the low 8
// bits of a channel: a result outside 0..255 would wrap round, not saturate.
template <typename Fn> void eachPixel(QImage &image, Fn fn)
{
	parallelRows(image.height(), [&](int first, int end) {
		for (int y = first; y < end; y++) {
			auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
			for (int x = 0; x < image.width(); x++) {
				int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]), a = qAlpha(line[x]);
				fn(r, g, b, a);
				line[x] = qRgba(r, g, b, a);
			}
		}
	});
}

// Premultiplied: fading scales every channel.
void fade(QImage &image, long long percent)
{
	// Clamped while still 64 bits wide, so a setting of 250 counts as 100 and -5 as 0, and the
	// results stay within a byte.
	const int f = int(std::clamp<long long>(percent, 0, 100));
	if (f == 100)
		return;
	eachPixel(image, [f](int &r, int &g, int &b, int &a) {
		// Division rounds down: at 50, red 200 with alpha 255 becomes 100 with alpha 127. One
		// factor for all four keeps colours no greater than alpha, as premultiplied pixels need.
		r = r * f / 100;
		g = g * f / 100;
		b = b * f / 100;
		a = a * f / 100;
	});
}

void opacityDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_int(settings, "opacity", 100);
}

// A tint that shows at once when the filter is added.
void tintDefaults(vyn_data_t *settings)
{
	// Byte order is 0xAABBGGRR, so this is red 51, green 153, blue 255.
	vyn_data_set_default_int(settings, "color", 0xFFFF9933);
	vyn_data_set_default_int(settings, "opacity", 100);
}

void asyncDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_int(settings, "delay_ms", 0);
	// applySaturation turns the picture fully grey at this value, so the filter shows without any
	// setting changed.
	vyn_data_set_default_int(settings, "saturation", 0);
}

void audioDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_double(settings, "db", 0.0);
}

vyn_properties_t *opacityProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_int_slider(props, "opacity", "Opacity", 0, 100, 1);
	return props;
}

vyn_properties_t *tintProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_color(props, "color", "Colour");
	vyn_properties_add_int_slider(props, "opacity", "Opacity", 0, 100, 1);
	return props;
}

vyn_properties_t *asyncProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p = vyn_properties_add_int(props, "delay_ms", "Delay", 0, 500, 1);
	vyn_property_int_set_suffix(p, " ms");
	p = vyn_properties_add_int_slider(props, "saturation", "Saturation", 0, 100, 1);
	vyn_property_int_set_suffix(p, "%");
	return props;
}

vyn_properties_t *audioProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p = vyn_properties_add_float(props, "db", "Gain", -30.0, 30.0, 0.1);
	vyn_property_float_set_suffix(p, " dB");
	return props;
}

// Hands the same picture on, for kinds that matter by their flags and settings alone.
QImage *unchanged(vyn_data_t *, FilterState *, QImage *image, uint64_t)
{
	return image;
}

QImage *applyFade(vyn_data_t *settings, FilterState *, QImage *image, uint64_t)
{
	fade(*image, vyn_data_get_int(settings, "opacity"));
	return image;
}

QImage *applyTint(vyn_data_t *settings, FilterState *, QImage *image, uint64_t)
{
	const auto v = uint32_t(vyn_data_get_int(settings, "color"));
	// Red is the lowest byte; the alpha byte is not read, as opacity has its own setting.
	const int tr = int(v & 0xFF), tg = int((v >> 8) & 0xFF), tb = int((v >> 16) & 0xFF);
	eachPixel(*image, [=](int &r, int &g, int &b, int &) {
		// Multiplies by the tint: with the default colour, opaque white becomes 51, 153, 255. No
		// channel grows, so alpha can stay as it is.
		r = r * tr / 255;
		g = g * tg / 255;
		b = b * tb / 255;
	});
	// Fades the tinted picture as a whole: opacity 0 gives a transparent picture, not an untinted
	// one.
	fade(*image, vyn_data_get_int(settings, "opacity"));
	return image;
}

// 0 grey, 100 the colours as they were.
QImage *applySaturation(vyn_data_t *settings, FilterState *, QImage *image, uint64_t)
{
	const int s = int(std::clamp<long long>(vyn_data_get_int(settings, "saturation"), 0, 100));
	if (s == 100)
		return image;
	eachPixel(*image, [s](int &r, int &g, int &b, int &) {
		// The weights add up to 256, so the shift divides exactly and white stays 255. Red 200,
		// green 100, blue 50 give 31850 >> 8 = 124.
		const int grey = (r * 77 + g * 150 + b * 29) >> 8;
		// Moves each channel towards grey: at 50 those values become 162, 112 and 87. Results lie
		// between the channel and grey, so they need no clamp.
		r = grey + (r - grey) * s / 100;
		g = grey + (g - grey) * s / 100;
		b = grey + (b - grey) * s / 100;
	});
	return image;
}

// Entries follow the field order of VideoFilterKind. A null size function keeps the picture's
// size, and a null makeState fits because no apply function here uses its state.
const VideoFilterKind testKinds[] = {
    {"standin_video_filter", nullptr, 0, "Video Filter", VYN_SOURCE_VIDEO, opacityDefaults, opacityProperties, nullptr,
     nullptr, applyFade, nullptr},
    {"standin_tint_filter", nullptr, 0, "Colour Tint", VYN_SOURCE_VIDEO, tintDefaults, tintProperties, nullptr, nullptr,
     applyTint, nullptr},
    {"standin_async_filter", nullptr, 0, "Async Filter", VYN_SOURCE_VIDEO | VYN_SOURCE_ASYNC, asyncDefaults,
     asyncProperties, nullptr, nullptr, applySaturation, nullptr},
    {"standin_audio_filter", nullptr, 0, "Audio Filter", VYN_SOURCE_AUDIO, audioDefaults, audioProperties, nullptr,
     nullptr, unchanged, nullptr},
    {"standin_plain_filter", nullptr, 0, "Plain Filter", VYN_SOURCE_VIDEO, nullptr, nullptr, nullptr, nullptr,
     unchanged, nullptr},
    {"standin_deprecated_filter", nullptr, 0, "Deprecated Filter", VYN_SOURCE_VIDEO | VYN_SOURCE_DEPRECATED, nullptr,
     nullptr, nullptr, nullptr, unchanged, nullptr},
    {"standin_disabled_filter", nullptr, 0, "Disabled Filter", VYN_SOURCE_VIDEO | VYN_SOURCE_CAP_DISABLED, nullptr,
     nullptr, nullptr, nullptr, unchanged, nullptr},
};

} // namespace

void registerTestFilters()
{
	// By reference, so registerKind gets the table's own entry, which outlives the loop and can
	// serve as type data.
	for (const VideoFilterKind &kind : testKinds)
		registerKind(kind);
}

} // namespace standin::graphics
