// Apply LUT: a colour table from a .cube file (1D or 3D) or a .png image of a 3D table.
#include "video-filter.hpp"

#include "util/base.h"
#include "vyn-source.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace standin::graphics {

namespace {

// A table of size entries per axis: 3D indexed [b][g][r], 1D one entry per level and channel.
struct Lut {
	int size = 0;
	bool is3d = true;
	std::vector<Rgb> entries;
	Rgb domainMin{0, 0, 0}, domainMax{1, 1, 1};
	// For 8-bit pixels, prepared once a file: per channel and level the entry below (in 3D
	// already times the channel's stride) and the fraction of the way to the next.
	std::vector<int32_t> below[3];
	std::vector<float> fraction[3];
	// The entries in levels, lanes in pixel order (blue, green, red).
	std::vector<Floats> levels;
	void prepare();
};

void Lut::prepare()
{
	const float lo[3] = {domainMin.r, domainMin.g, domainMin.b}, hi[3] = {domainMax.r, domainMax.g, domainMax.b};
	const int stride[3] = {1, is3d ? size : 1, is3d ? size * size : 1};
	for (int c = 0; c < 3; c++) {
		below[c].resize(256);
		fraction[c].resize(256);
		for (int v = 0; v < 256; v++) {
			const float t = clamp01((float(v) / 255.0f - lo[c]) / (hi[c] - lo[c])) * float(size - 1);
			const int i = std::min(int(t), size - 2);
			below[c][size_t(v)] = i * stride[c];
			fraction[c][size_t(v)] = t - float(i);
		}
	}
	levels.resize(entries.size());
	for (size_t i = 0; i < entries.size(); i++)
		levels[i] = Floats{clamp01(entries[i].b), clamp01(entries[i].g), clamp01(entries[i].r), 0.0f} * 255.0f;
	entries = {};
}

bool parseCube(const QByteArray &text, Lut &lut, std::string &error)
{
	std::istringstream in(text.toStdString());
	in.imbue(std::locale::classic());
	std::string line;
	size_t expected = 0;
	while (std::getline(in, line)) {
		const size_t start = line.find_first_not_of(" \t\r");
		if (start == std::string::npos || line[start] == '#')
			continue;
		std::istringstream words(line.substr(start));
		words.imbue(std::locale::classic());
		std::string word;
		words >> word;
		if (word == "TITLE")
			continue;
		if (word == "LUT_3D_SIZE" || word == "LUT_1D_SIZE") {
			words >> lut.size;
			lut.is3d = word == "LUT_3D_SIZE";
			const int limit = lut.is3d ? 256 : 65536;
			if (!words || lut.size < 2 || lut.size > limit) {
				error = "bad " + word;
				return false;
			}
			expected = lut.is3d ? size_t(lut.size) * lut.size * lut.size : size_t(lut.size);
			lut.entries.reserve(expected);
			continue;
		}
		if (word == "DOMAIN_MIN" || word == "DOMAIN_MAX") {
			Rgb &d = word == "DOMAIN_MIN" ? lut.domainMin : lut.domainMax;
			words >> d.r >> d.g >> d.b;
			if (!words) {
				error = "bad " + word;
				return false;
			}
			continue;
		}
		Rgb e{};
		std::istringstream values(line.substr(start));
		values.imbue(std::locale::classic());
		if (!(values >> e.r >> e.g >> e.b) || !expected) {
			error = "unexpected line '" + line.substr(start, 40) + "'";
			return false;
		}
		if (lut.entries.size() == expected) {
			error = "more entries than the size says";
			return false;
		}
		lut.entries.push_back(e);
	}
	if (!expected || lut.entries.size() != expected) {
		error = "the size and the number of entries differ";
		return false;
	}
	for (float Rgb::*c : {&Rgb::r, &Rgb::g, &Rgb::b})
		if (!(lut.domainMax.*c > lut.domainMin.*c)) {
			error = "empty domain";
			return false;
		}
	return true;
}

// Square images of N x N tiles of N x N... (512 x 512 holds 64 levels in 8 x 8 tiles), or a strip
// of N tiles side by side; red across a tile, green down it, blue from tile to tile.
bool parsePng(const QString &path, Lut &lut, std::string &error)
{
	const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
	if (image.isNull()) {
		error = "not an image";
		return false;
	}
	const int w = image.width(), h = image.height();
	int size = 0, tilesPerRow = 0;
	if (w == h) {
		const int tiles = int(std::lround(std::cbrt(double(w))));
		if (tiles * tiles * tiles == w) {
			size = tiles * tiles;
			tilesPerRow = tiles;
		}
	} else if (w == h * h) {
		size = h;
		tilesPerRow = h;
	}
	if (size < 2) {
		error = "its size fits no table layout";
		return false;
	}
	lut.size = size;
	lut.is3d = true;
	lut.entries.resize(size_t(size) * size * size);
	for (int b = 0; b < size; b++)
		for (int g = 0; g < size; g++)
			for (int r = 0; r < size; r++) {
				const int x = (b % tilesPerRow) * size + r, y = (b / tilesPerRow) * size + g;
				const QRgb p = image.pixel(x, y);
				lut.entries[(size_t(b) * size + g) * size + r] = {
				    float(qRed(p)) / 255.0f, float(qGreen(p)) / 255.0f, float(qBlue(p)) / 255.0f};
			}
	return true;
}

struct LutState : FilterState {
	std::string key;
	std::shared_ptr<const Lut> lut;
};

std::shared_ptr<FilterState> makeLut()
{
	return std::make_shared<LutState>();
}

const Lut *lutFor(LutState *state, const std::string &path)
{
	if (path.empty())
		return nullptr;
	const QFileInfo info(QString::fromStdString(path));
	const std::string key = path + '|' + std::to_string(info.lastModified().toMSecsSinceEpoch());
	if (key == state->key)
		return state->lut.get();
	state->key = key;
	state->lut.reset();
	auto lut = std::make_shared<Lut>();
	std::string error;
	bool ok;
	if (info.suffix().compare(QStringLiteral("cube"), Qt::CaseInsensitive) == 0) {
		QFile file(info.filePath());
		ok = file.open(QIODevice::ReadOnly);
		if (!ok)
			error = file.errorString().toStdString();
		else
			ok = parseCube(file.readAll(), *lut, error);
	} else {
		ok = parsePng(info.filePath(), *lut, error);
	}
	if (!ok) {
		blog(LOG_WARNING, "[standin] LUT file '%s' not applied: %s", path.c_str(), error.c_str());
		return nullptr;
	}
	lut->prepare();
	state->lut = lut;
	return lut.get();
}

void lutDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "image_path", "");
	vyn_data_set_default_double(settings, "clut_amount", 1.0);
}

vyn_properties_t *lutProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_path(props, "image_path", "Path", VYN_PATH_FILE, "LUT Files (*.cube *.png);;All Files (*.*)",
				"");
	vyn_properties_add_float_slider(props, "clut_amount", "Amount", 0.0, 1.0, 0.0001);
	return props;
}

inline Floats mix(Floats a, Floats b, float f)
{
	return a + (b - a) * f;
}

// A straight 8-bit colour through the table, in levels, lanes in pixel order. In 3D the cube
// between the eight entries around the colour is cut into six tetrahedra along its grey
// diagonal; the colour is weighed between the four corners of its own.
inline Floats lookUp(const Lut &lut, int r, int g, int b)
{
	const int32_t ir = lut.below[0][size_t(r)], ig = lut.below[1][size_t(g)], ib = lut.below[2][size_t(b)];
	const float fr = lut.fraction[0][size_t(r)], fg = lut.fraction[1][size_t(g)], fb = lut.fraction[2][size_t(b)];
	const Floats *e = lut.levels.data();
	if (!lut.is3d)
		return Floats{mix(e[ib], e[ib + 1], fb)[0], mix(e[ig], e[ig + 1], fg)[1], mix(e[ir], e[ir + 1], fr)[2],
			      0.0f};
	const size_t n = size_t(lut.size);
	const Floats *p = e + size_t(ib) + size_t(ig) + size_t(ir);
	const size_t dr = 1, dg = n, db = n * n;
	// The corners after the first: one axis further, then two, then all three.
	size_t first, second;
	float f1, f2, f3;
	if (fr > fg) {
		if (fg > fb) {
			first = dr, second = dr + dg, f1 = fr, f2 = fg, f3 = fb;
		} else if (fr > fb) {
			first = dr, second = dr + db, f1 = fr, f2 = fb, f3 = fg;
		} else {
			first = db, second = dr + db, f1 = fb, f2 = fr, f3 = fg;
		}
	} else if (fb > fg) {
		first = db, second = dg + db, f1 = fb, f2 = fg, f3 = fr;
	} else if (fb > fr) {
		first = dg, second = dg + db, f1 = fg, f2 = fb, f3 = fr;
	} else {
		first = dg, second = dr + dg, f1 = fg, f2 = fr, f3 = fb;
	}
	return p[0] * (1.0f - f1) + p[first] * (f1 - f2) + p[second] * (f2 - f3) + p[dr + dg + db] * f3;
}

QImage *applyLut(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t)
{
	const float amount = clamp01(float(vyn_data_get_double(settings, "clut_amount")));
	const Lut *lut = lutFor(static_cast<LutState *>(base), vyn_data_get_string(settings, "image_path"));
	if (!lut || amount <= 0.0f)
		return image;
	const float k = float(std::lround(amount * 256.0f)) / 256.0f;
	const uint32_t *inverse = inverseAlpha();
	const int w = image->width();
	eachRow(*image, [&](uint32_t *line, int) {
		for (int x = 0; x < w; x++) {
			const uint32_t p = line[x];
			if (!(p >> 24))
				continue;
			const Pixel8 c = straight8(p, inverse);
			const Floats in{float(c.b), float(c.g), float(c.r), 0.0f};
			const Lanes v = __builtin_convertvector(mix(in, lookUp(*lut, c.r, c.g, c.b), k) + 0.5f, Lanes);
			line[x] = c.a == 255 ? 0xFF000000u | pixelOf(v) : premultiplied8(v[2], v[1], v[0], c.a);
		}
	});
	return image;
}

} // namespace

const VideoFilterKind lutKind{"clut_filter", nullptr, 0,       "Apply LUT", VYN_SOURCE_VIDEO, lutDefaults,
			      lutProperties, nullptr, makeLut, applyLut,    "image_path"};

} // namespace standin::graphics
