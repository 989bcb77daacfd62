// Filters that move or resize the picture: crop/pad, scroll and scaling.
#include "video-filter.hpp"

#include "../media-module.hpp"

#include "vyn-source.h"

#include <cmath>
#include <cstring>
#include <string>

namespace standin::graphics {

namespace {

// Copies the part of src at (sx, sy) into dst at the origin; what falls outside src is transparent.
void copyShifted(const QImage &src, QImage &dst, int sx, int sy)
{
	// Rows are written independently, each by the call whose range holds it, so they can be shared
	// out without locking.
	parallelRows(dst.height(), [&](int first, int end) {
		for (int y = first; y < end; y++) {
			auto *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
			// Cleared before anything is copied, because rows above or below src and the ends of
			// rows beside it get no pixels and would otherwise show what dst held before.
			std::memset(out, 0, size_t(dst.width()) * 4);
			const int from = y + sy;
			if (from < 0 || from >= src.height())
				continue;
			// The columns of dst that src covers. With src 10 wide, dst 12 wide and sx = -3,
			// columns 3 to 11 are filled from src 0 to 8; with sx = 2, columns 0 to 7 from src 2
			// to 9.
			const int x0 = std::max(0, -sx), x1 = std::min(dst.width(), src.width() - sx);
			// When the shift leaves no overlap, x1 is not above x0, and the negative count would
			// turn into a huge size_t.
			if (x1 > x0)
				std::memcpy(out + x0, reinterpret_cast<const QRgb *>(src.constScanLine(from)) + x0 + sx,
					    size_t(x1 - x0) * 4);
		}
	});
}

struct BufferState : FilterState {
	// applyCrop hands out a pointer to this image, so the result lives no longer than the state
	// and is drawn over by the next frame.
	QImage out;
};

std::shared_ptr<FilterState> makeBuffer()
{
	return std::make_shared<BufferState>();
}

// --- Crop/Pad ---

void cropDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_bool(settings, "relative", true);
}

vyn_properties_t *cropProperties(void *, vyn_data_t *settings)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *relative = vyn_properties_add_bool(props, "relative", "Relative");
	const bool isRelative = vyn_data_get_bool(settings, "relative");
	// The visibility set while building holds for the settings as they are then; this callback
	// redoes it when the box is ticked or cleared. It captures nothing, so it finds the properties
	// again by name.
	vyn_property_set_modified_callback(
	    relative,
	    [](void *, vyn_properties_t *set, vyn_property_t *, vyn_data_t *s) {
		    const bool rel = vyn_data_get_bool(s, "relative");
		    vyn_property_set_visible(vyn_properties_get(set, "right"), rel);
		    vyn_property_set_visible(vyn_properties_get(set, "bottom"), rel);
		    vyn_property_set_visible(vyn_properties_get(set, "cx"), !rel);
		    vyn_property_set_visible(vyn_properties_get(set, "cy"), !rel);
		    return true;
	    },
	    nullptr);
	const char *const names[] = {"left", "top", "right", "bottom"};
	const char *const texts[] = {"Left", "Top", "Right", "Bottom"};
	for (int i = 0; i < 4; i++) {
		vyn_property_t *p = vyn_properties_add_int(props, names[i], texts[i], -8192, 8192, 1);
		vyn_property_int_set_suffix(p, " px");
		// Left and top serve both modes and stay visible; right and bottom mean something in
		// relative mode alone.
		if (i >= 2)
			vyn_property_set_visible(p, isRelative);
	}
	vyn_property_t *cx = vyn_properties_add_int(props, "cx", "Width", 0, 8192, 1);
	vyn_property_t *cy = vyn_properties_add_int(props, "cy", "Height", 0, 8192, 1);
	for (vyn_property_t *p : {cx, cy}) {
		vyn_property_int_set_suffix(p, " px");
		vyn_property_set_visible(p, !isRelative);
	}
	return props;
}

// left and top may be negative, which puts transparent space before the picture; cx and cy are
// never below 0.
struct CropBox {
	int left, top, cx, cy;
};

// Relative: edges taken off (negative: transparent added). Absolute: a box at left, top of
// cx by cy, 0 meaning the rest of the picture.
CropBox cropBox(vyn_data_t *settings, int w, int h)
{
	const int left = int(vyn_data_get_int(settings, "left"));
	const int top = int(vyn_data_get_int(settings, "top"));
	// For a picture 1920 wide, left 100 and right 20 give 1800, and left -50 with right 0 gives
	// 1970. Edges that take off more than there is end at 0.
	if (vyn_data_get_bool(settings, "relative"))
		return {left, top, std::max(0, w - left - int(vyn_data_get_int(settings, "right"))),
			std::max(0, h - top - int(vyn_data_get_int(settings, "bottom")))};
	// Left 100 with cx 0 gives 1820 of 1920. A cx reaching past the picture is kept as asked, and
	// copyShifted leaves the excess transparent.
	const int cx = int(vyn_data_get_int(settings, "cx")), cy = int(vyn_data_get_int(settings, "cy"));
	return {left, top, cx > 0 ? cx : std::max(0, w - left), cy > 0 ? cy : std::max(0, h - top)};
}

// Takes the incoming size in cx and cy and replaces it with the cropped one. It goes through
// cropBox as applyCrop does, so the size reported and the size drawn agree.
void cropSize(vyn_data_t *settings, uint32_t &cx, uint32_t &cy)
{
	const CropBox box = cropBox(settings, int(cx), int(cy));
	cx = uint32_t(box.cx);
	cy = uint32_t(box.cy);
}

QImage *applyCrop(vyn_data_t *settings, FilterState *state, QImage *image, uint64_t)
{
	const CropBox box = cropBox(settings, image->width(), image->height());
	// A box equal to the whole picture passes the input on without a copy.
	if (box.left == 0 && box.top == 0 && box.cx == image->width() && box.cy == image->height())
		return image;
	QImage &out = sized(static_cast<BufferState *>(state)->out, box.cx, box.cy);
	if (box.cx > 0 && box.cy > 0)
		copyShifted(*image, out, box.left, box.top);
	return &out;
}

// --- Scroll ---

struct ScrollState : FilterState {
	QImage out;
	// How far the picture has moved, in pixels. The fractions are kept, since at 10 px/s and 60
	// frames a second a frame adds only about 0.17 px, which whole numbers would lose.
	double x = 0.0, y = 0.0;
	uint64_t last = 0;
	bool started = false;
};

std::shared_ptr<FilterState> makeScroll()
{
	return std::make_shared<ScrollState>();
}

void scrollDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_double(settings, "speed_x", 0.0);
	vyn_data_set_default_double(settings, "speed_y", 0.0);
	vyn_data_set_default_bool(settings, "limit_cx", false);
	vyn_data_set_default_int(settings, "cx", 100);
	vyn_data_set_default_bool(settings, "limit_cy", false);
	vyn_data_set_default_int(settings, "cy", 100);
	vyn_data_set_default_bool(settings, "loop", true);
}

// Shared by both limit boxes, so it sets both fields whichever box changed.
bool limitChanged(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	vyn_property_set_visible(vyn_properties_get(props, "cx"), vyn_data_get_bool(settings, "limit_cx"));
	vyn_property_set_visible(vyn_properties_get(props, "cy"), vyn_data_get_bool(settings, "limit_cy"));
	return true;
}

vyn_properties_t *scrollProperties(void *, vyn_data_t *settings)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p = vyn_properties_add_float_slider(props, "speed_x", "Horizontal Speed", -500.0, 500.0, 1.0);
	vyn_property_float_set_suffix(p, " px/s");
	p = vyn_properties_add_float_slider(props, "speed_y", "Vertical Speed", -500.0, 500.0, 1.0);
	vyn_property_float_set_suffix(p, " px/s");
	vyn_property_set_modified_callback(vyn_properties_add_bool(props, "limit_cx", "Limit Width"), limitChanged,
					   nullptr);
	p = vyn_properties_add_int(props, "cx", "Width", 1, 8192, 1);
	vyn_property_set_visible(p, vyn_data_get_bool(settings, "limit_cx"));
	vyn_property_set_modified_callback(vyn_properties_add_bool(props, "limit_cy", "Limit Height"), limitChanged,
					   nullptr);
	p = vyn_properties_add_int(props, "cy", "Height", 1, 8192, 1);
	vyn_property_set_visible(p, vyn_data_get_bool(settings, "limit_cy"));
	vyn_properties_add_bool(props, "loop", "Loop");
	return props;
}

void scrollSize(vyn_data_t *settings, uint32_t &cx, uint32_t &cy)
{
	// A limit replaces the size even when it is larger than the picture; applyScroll then repeats
	// the picture or leaves the rest transparent, depending on loop.
	if (vyn_data_get_bool(settings, "limit_cx"))
		cx = uint32_t(std::max<long long>(1, vyn_data_get_int(settings, "cx")));
	if (vyn_data_get_bool(settings, "limit_cy"))
		cy = uint32_t(std::max<long long>(1, vyn_data_get_int(settings, "cy")));
}

// Positive speeds move the picture left and up; looping brings it round again.
QImage *applyScroll(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t now)
{
	auto *state = static_cast<ScrollState *>(base);
	const int w = image->width(), h = image->height();
	// On the first frame, or when the clock has gone back, no time counts as passed. Without this
	// the unsigned difference below would wrap to an enormous step.
	if (!state->started || now < state->last) {
		state->started = true;
		state->last = now;
	}
	const double seconds = double(now - state->last) / 1e9;
	state->last = now;
	const bool loop = vyn_data_get_bool(settings, "loop");
	state->x += vyn_data_get_double(settings, "speed_x") * seconds;
	state->y += vyn_data_get_double(settings, "speed_y") * seconds;
	// Looping keeps the offset within one picture, so it does not grow without end. fmod keeps the
	// sign: -130 at width 100 becomes -30. An empty side gets 0, because fmod by zero gives NaN,
	// which cannot be cast to int.
	if (loop || w == 0 || h == 0) {
		state->x = w ? std::fmod(state->x, double(w)) : 0.0;
		state->y = h ? std::fmod(state->y, double(h)) : 0.0;
	}
	uint32_t cx = uint32_t(w), cy = uint32_t(h);
	scrollSize(settings, cx, cy);
	QImage &out = sized(state->out, int(cx), int(cy));
	// floor rather than a plain cast, which would round -0.5 and 0.5 both to 0 and make the
	// picture pause there when moving towards negative offsets.
	const int ox = int(std::floor(state->x)), oy = int(std::floor(state->y));
	if (!loop) {
		copyShifted(*image, out, ox, oy);
		return &out;
	}
	// The wrapping below divides by w and h, so an empty picture has to leave here.
	if (w == 0 || h == 0) {
		out.fill(Qt::transparent);
		return &out;
	}
	parallelRows(out.height(), [&](int first, int end) {
		for (int y = first; y < end; y++) {
			// The remainder of a negative number is negative in C++, hence the second step: y 5
			// with oy -30 and h 100 gives -25, then 75.
			const int from = ((y + oy) % h + h) % h;
			const auto *in = reinterpret_cast<const QRgb *>(image->constScanLine(from));
			auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
			// Copies whole runs up to the picture's right edge, then starts again at its left.
			// With w 100, ox 30 and an output 250 wide, the runs are 70, 100 and 80. sx is below
			// w, so a run is at least one pixel and the loop ends.
			for (int x = 0; x < out.width();) {
				const int sx = ((x + ox) % w + w) % w;
				const int run = std::min(out.width() - x, w - sx);
				std::memcpy(line + x, in + sx, size_t(run) * 4);
				x += run;
			}
		}
	});
	return &out;
}

// --- Scaling/Aspect Ratio ---

// The libswscale half lives in the media module, opened the first time a picture needs scaling.
struct ScaleState : FilterState {
	// Empty until applyScale first needs it, then kept for later frames.
	std::shared_ptr<FilterState> scaler;
};

std::shared_ptr<FilterState> makeScale()
{
	return std::make_shared<ScaleState>();
}

void scaleDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "sampling", "bicubic");
	vyn_data_set_default_string(settings, "resolution", "None");
}

vyn_properties_t *scaleProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "sampling", "Scale Filtering", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(p, "Point", "point");
	vyn_property_list_add_string(p, "Bilinear", "bilinear");
	vyn_property_list_add_string(p, "Bicubic", "bicubic");
	vyn_property_list_add_string(p, "Lanczos", "lanczos");
	vyn_property_list_add_string(p, "Area", "area");
	// The list is editable, so any text can arrive here; scaleSize has to cope with it.
	p = vyn_properties_add_list(props, "resolution", "Resolution", VYN_COMBO_TYPE_EDITABLE,
				    VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(p, "None", "None");
	for (const char *size : {"3840x2160", "2560x1440", "1920x1080", "1280x720", "854x480", "640x360", "16:9",
				 "16:10", "4:3", "1:1", "9:16"})
		vyn_property_list_add_string(p, size, size);
	return props;
}

// "WxH" is a size, "A:B" an aspect ratio at the picture's height; anything else leaves it.
void scaleSize(vyn_data_t *settings, uint32_t &cx, uint32_t &cy)
{
	const std::string text = vyn_data_get_string(settings, "resolution");
	unsigned a = 0, b = 0;
	char sep = 0;
	// "None" fills no field and so changes nothing. Zeros are refused, which also keeps the
	// division by b valid, as are numbers above 16384.
	if (std::sscanf(text.c_str(), "%u%c%u", &a, &sep, &b) != 3 || !a || !b || a > 16384 || b > 16384)
		return;
	if (sep == 'x') {
		cx = a;
		cy = b;
	} else if (sep == ':' && cy) {
		// Height 1080 gives 1920 for 16:9 and 608 for 9:16, rounded from 607.5. The width is held
		// to at least 1 for very narrow ratios.
		cx = std::max(1u, uint32_t(std::lround(double(cy) * a / b)));
	}
}

QImage *applyScale(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t)
{
	auto *state = static_cast<ScaleState *>(base);
	uint32_t cx = uint32_t(image->width()), cy = uint32_t(image->height());
	scaleSize(settings, cx, cy);
	// Comes before mediaModule(), so a null picture or one already at the right size never asks
	// for the module.
	if ((int(cx) == image->width() && int(cy) == image->height()) || image->isNull())
		return image;
	const MediaModule &media = mediaModule();
	if (!state->scaler)
		state->scaler = media.makeScaler();
	return media.scaleImage(state->scaler.get(), image, int(cx), int(cy),
				vyn_data_get_string(settings, "sampling"));
}

} // namespace

// applyCrop casts its state to BufferState unchecked, so it must stay paired with makeBuffer. The
// same holds for the make and apply functions of the two kinds below.
const VideoFilterKind cropKind{"crop_filter",  nullptr,  0,          "Crop/Pad", VYN_SOURCE_VIDEO, cropDefaults,
			       cropProperties, cropSize, makeBuffer, applyCrop,  nullptr};
const VideoFilterKind scrollKind{"scroll_filter", nullptr,          0,          "Scroll",   VYN_SOURCE_VIDEO,
				 scrollDefaults,  scrollProperties, scrollSize, makeScroll, applyScroll,
				 nullptr};
// scaleSize is used both here and inside applyScale, so a change to how the resolution is parsed
// reaches both.
const VideoFilterKind scaleKind{"scale_filter",
				nullptr,
				0,
				"Scaling/Aspect Ratio",
				VYN_SOURCE_VIDEO,
				scaleDefaults,
				scaleProperties,
				scaleSize,
				makeScale,
				applyScale,
				nullptr};

} // namespace standin::graphics
