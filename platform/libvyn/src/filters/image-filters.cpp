// Filters over the picture's neighbourhood or another image: sharpen and image mask/blend.
#include "video-filter.hpp"

#include "../kept-file.hpp"
#include "../picture-read.hpp"
#include "util/base.h"
#include "vyn-source.h"

#include <QPainter>

#include <cstring>
#include <string>
#include <type_traits>

namespace standin::graphics {

namespace {

using standin::KeptFile;
using standin::ReadFile;

// --- Sharpen ---

struct SharpenState : FilterState {
	QImage out;
};

std::shared_ptr<FilterState> makeSharpen()
{
	return std::make_shared<SharpenState>();
}

void sharpenDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_double(settings, "sharpness", 0.08);
}

vyn_properties_t *sharpenProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_float_slider(props, "sharpness", "Sharpness", 0.0, 1.0, 0.01);
	return props;
}

// One channel of a pixel plus sharpness times its difference from the four around it (a
// Laplacian), the product cut towards zero as in whole levels, kept within the premultiplied
// range; the alpha stays.
inline uint32_t sharpened(Floats centre, Floats around, float k)
{
	const Floats moved =
	    __builtin_convertvector(__builtin_convertvector((centre * 4.0f - around) * k, Lanes), Floats);
	const Floats zero{}, top = zero + centre[3];
	Floats v = centre + moved;
	v = v < zero ? zero : v;
	v = v > top ? top : v;
	return (pixelOf(__builtin_convertvector(v, Lanes)) & 0x00FFFFFFu) | uint32_t(centre[3]) << 24;
}

QImage *applySharpen(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t)
{
	const float amount = clamp01(float(vyn_data_get_double(settings, "sharpness")));
	const int w = image->width(), h = image->height();
	if (amount <= 0.0f || w < 1 || h < 1)
		return image;
	QImage &out = sized(static_cast<SharpenState *>(base)->out, w, h);
	// Whole 256ths, so that the product is exact in a float.
	const float k = float(int(amount * 256.0f + 0.5f)) / 256.0f;
	const uchar *in = image->constBits();
	uchar *bits = out.bits();
	const qsizetype inStride = image->bytesPerLine(), outStride = out.bytesPerLine();
	parallelRows(h, [&](int first, int end) {
		for (int y = first; y < end; y++) {
			const auto *up = reinterpret_cast<const uint32_t *>(in + std::max(0, y - 1) * inStride);
			const auto *mid = reinterpret_cast<const uint32_t *>(in + y * inStride);
			const auto *down = reinterpret_cast<const uint32_t *>(in + std::min(h - 1, y + 1) * inStride);
			auto *line = reinterpret_cast<uint32_t *>(bits + y * outStride);
			// The edges count their own pixel for the one missing beyond them.
			Floats left = floatsOf(mid[0]), centre = left;
			for (int x = 0; x + 1 < w; x++) {
				const Floats right = floatsOf(mid[x + 1]);
				line[x] = sharpened(centre, left + right + floatsOf(up[x]) + floatsOf(down[x]), k);
				left = centre;
				centre = right;
			}
			line[w - 1] = sharpened(centre, left + centre + floatsOf(up[w - 1]) + floatsOf(down[w - 1]), k);
		}
	});
	return &out;
}

// --- Image Mask/Blend ---

// Mask images are no larger than the largest canvas, nor their files than this.
constexpr int maxMaskSide = 16384;
constexpr uint64_t maxMaskBytes = 256ull << 20;

KeptFile::Value readMask(ReadFile &file, std::string &error)
{
	PictureRead picture;
	if (!picture.open(file, maxMaskSide, error))
		return nullptr;
	QImageReader &reader = picture.reader();
	auto image = std::make_shared<QImage>(reader.read());
	if (image->isNull()) {
		error = reader.errorString().toStdString();
		return nullptr;
	}
	return image;
}

void warnMask(const std::string &path, const std::string &why, int)
{
	blog(LOG_WARNING, "[standin] mask image '%s' could not be read: %s", path.c_str(), why.c_str());
}

struct MaskState : FilterState {
	KeptFile file{maxMaskBytes, readMask, warnMask}; // read on the readers
	std::shared_ptr<const void> scaledFrom;          // the file's picture mask was made of
	QImage mask;                                     // that picture at the source's size, premultiplied
};

std::shared_ptr<FilterState> makeMask()
{
	return std::make_shared<MaskState>();
}

void maskDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "type", "mask_alpha");
	vyn_data_set_default_string(settings, "image_path", "");
	vyn_data_set_default_int(settings, "color", 0xFFFFFFFF);
	vyn_data_set_default_int(settings, "opacity", 100);
}

vyn_properties_t *maskProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "type", "Type", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(p, "Alpha Mask (Alpha Channel)", "mask_alpha");
	vyn_property_list_add_string(p, "Alpha Mask (Color Channel)", "mask_color");
	vyn_property_list_add_string(p, "Blend (Multiply)", "blend_multiply");
	vyn_property_list_add_string(p, "Blend (Addition)", "blend_add");
	vyn_property_list_add_string(p, "Blend (Subtraction)", "blend_subtract");
	vyn_properties_add_path(props, "image_path", "Path", VYN_PATH_FILE,
				"Image Files (*.bmp *.tga *.png *.jpeg *.jpg *.gif);;All Files (*.*)", "");
	vyn_properties_add_color(props, "color", "Color");
	p = vyn_properties_add_int_slider(props, "opacity", "Opacity", 0, 100, 1);
	vyn_property_int_set_suffix(p, "%");
	return props;
}

// The mask at the picture's size, made again only when the file's picture or the size changed;
// none until the file is read.
const QImage *maskFor(MaskState *state, const std::string &path, int w, int h)
{
	const std::shared_ptr<const void> file = state->file.get(path);
	if (!file) {
		state->scaledFrom.reset();
		state->mask = QImage();
		return nullptr;
	}
	if (file != state->scaledFrom || state->mask.width() != w || state->mask.height() != h) {
		state->scaledFrom = file;
		state->mask = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
		state->mask.fill(Qt::transparent);
		QPainter painter(&state->mask);
		painter.setRenderHint(QPainter::SmoothPixmapTransform);
		painter.drawImage(QRect(0, 0, w, h), *static_cast<const QImage *>(file.get()));
	}
	return &state->mask;
}

// Alpha masks scale the whole (premultiplied) pixel by the mask's alpha or brightness; blends
// mix the mask's colour into the picture by the mask's alpha and the opacity.
QImage *applyMask(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t)
{
	const int w = image->width(), h = image->height();
	const QImage *mask = maskFor(static_cast<MaskState *>(base), vyn_data_get_string(settings, "image_path"), w, h);
	if (!mask)
		return image;
	const std::string type = vyn_data_get_string(settings, "type");
	const Rgb tint = settingRgb(vyn_data_get_int(settings, "color"));
	const float opacity = float(std::clamp<long long>(vyn_data_get_int(settings, "opacity"), 0, 100)) / 100.0f;
	const int mode = type == "mask_color"       ? 1
			 : type == "blend_multiply" ? 2
			 : type == "blend_add"      ? 3
			 : type == "blend_subtract" ? 4
						    : 0;
	// Premultiplied throughout: tint and opacity scale channels, the mask's own premultiplied
	// colour is its colour times its alpha.
	const int tr = int(std::lround(tint.r * 256.0f)), tg = int(std::lround(tint.g * 256.0f)),
		  tb = int(std::lround(tint.b * 256.0f));
	const int op = int(std::lround(opacity * 256.0f));
	const uchar *maskBits = mask->constBits();
	const qsizetype maskStride = mask->bytesPerLine();
	// One loop a mode, so that the mode is not asked again at every pixel.
	auto each = [&](auto kind) {
		constexpr int mode = decltype(kind)::value;
		eachRow(*image, [&](uint32_t *line, int y) {
			const auto *m = reinterpret_cast<const uint32_t *>(maskBits + y * maskStride);
			const int rs = tr, gs = tg, bs = tb, o = op;
			for (int x = 0; x < w; x++) {
				const uint32_t p = line[x], q = m[x];
				int a = int(qAlpha(p)), r = int(qRed(p)), g = int(qGreen(p)), b = int(qBlue(p));
				if (!a)
					continue;
				const int ka = int(qAlpha(q)), mr = int(qRed(q)), mg = int(qGreen(q)),
					  mb = int(qBlue(q));
				if constexpr (mode <= 1) {
					const int keep = mode == 0 ? ka : (54 * mr + 183 * mg + 19 * mb + 128) >> 8;
					const int f = (keep * o + 127) / 255;
					r = (((r * rs) >> 8) * f) >> 8;
					g = (((g * gs) >> 8) * f) >> 8;
					b = (((b * bs) >> 8) * f) >> 8;
					a = (a * f) >> 8;
				} else {
					auto blend = [&](int v, int mv, int t) {
						const int tinted = (mv * t) >> 8; // premultiplied by the mask's alpha
						if constexpr (mode == 2)
							return div255(v * (255 - ka) + div255(v * tinted) * 255);
						const int moved = div255(a * tinted);
						return mode == 3 ? std::min(a, v + moved) : std::max(0, v - moved);
					};
					r = (blend(r, mr, rs) * o) >> 8;
					g = (blend(g, mg, gs) * o) >> 8;
					b = (blend(b, mb, bs) * o) >> 8;
					a = (a * o) >> 8;
				}
				line[x] = qRgba(r, g, b, a);
			}
		});
	};
	switch (mode) {
	case 0:
		each(std::integral_constant<int, 0>{});
		break;
	case 1:
		each(std::integral_constant<int, 1>{});
		break;
	case 2:
		each(std::integral_constant<int, 2>{});
		break;
	case 3:
		each(std::integral_constant<int, 3>{});
		break;
	default:
		each(std::integral_constant<int, 4>{});
		break;
	}
	return image;
}

} // namespace

const VideoFilterKind sharpenKind{"sharpness_filter_v2",
				  "sharpness_filter",
				  2,
				  "Sharpen",
				  VYN_SOURCE_VIDEO,
				  sharpenDefaults,
				  sharpenProperties,
				  nullptr,
				  makeSharpen,
				  applySharpen,
				  nullptr};
const VideoFilterKind maskKind{"mask_filter_v2", "mask_filter",  2,       "Image Mask/Blend", VYN_SOURCE_VIDEO,
			       maskDefaults,     maskProperties, nullptr, makeMask,           applyMask,
			       "image_path"};

} // namespace standin::graphics
