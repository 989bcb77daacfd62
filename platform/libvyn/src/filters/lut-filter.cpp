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
	// For 8-bit pixels: per level and channel the entry below and the step to the next (0..256);
	// the entries in 16ths of a level.
	struct Step {
		uint16_t index, fraction;
	};
	std::vector<Step> steps[3];
	std::vector<int32_t> levels;
	void prepare();
};

void Lut::prepare()
{
	const float lo[3] = {domainMin.r, domainMin.g, domainMin.b}, hi[3] = {domainMax.r, domainMax.g, domainMax.b};
	for (int c = 0; c < 3; c++) {
		steps[c].resize(256);
		for (int v = 0; v < 256; v++) {
			const float t = clamp01((float(v) / 255.0f - lo[c]) / (hi[c] - lo[c])) * float(size - 1);
			const int i = std::min(int(t), size - 2);
			steps[c][size_t(v)] = {uint16_t(i), uint16_t(std::lround((t - float(i)) * 256.0f))};
		}
	}
	levels.resize(entries.size() * 3);
	for (size_t i = 0; i < entries.size(); i++) {
		levels[i * 3] = int32_t(std::lround(clamp01(entries[i].r) * 255.0f * 16.0f));
		levels[i * 3 + 1] = int32_t(std::lround(clamp01(entries[i].g) * 255.0f * 16.0f));
		levels[i * 3 + 2] = int32_t(std::lround(clamp01(entries[i].b) * 255.0f * 16.0f));
	}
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

inline int mix(int a, int b, int f)
{
	return a + (((b - a) * f) >> 8);
}

// Each straight 8-bit colour through the table (trilinear in 3D), in 16ths of a level.
inline void lookUp(const Lut &lut, int r, int g, int b, int out[3])
{
	const Lut::Step sr = lut.steps[0][size_t(r)], sg = lut.steps[1][size_t(g)], sb = lut.steps[2][size_t(b)];
	const int32_t *e = lut.levels.data();
	if (!lut.is3d) {
		out[0] = mix(e[sr.index * 3], e[(sr.index + 1) * 3], sr.fraction);
		out[1] = mix(e[sg.index * 3 + 1], e[(sg.index + 1) * 3 + 1], sg.fraction);
		out[2] = mix(e[sb.index * 3 + 2], e[(sb.index + 1) * 3 + 2], sb.fraction);
		return;
	}
	const size_t n = size_t(lut.size);
	const size_t base = ((size_t(sb.index) * n + sg.index) * n + sr.index) * 3;
	const size_t dr = 3, dg = n * 3, db = n * n * 3;
	for (int c = 0; c < 3; c++) {
		const int32_t *p = e + base + size_t(c);
		const int c00 = mix(p[0], p[dr], sr.fraction), c10 = mix(p[dg], p[dg + dr], sr.fraction);
		const int c01 = mix(p[db], p[db + dr], sr.fraction),
			  c11 = mix(p[db + dg], p[db + dg + dr], sr.fraction);
		out[c] = mix(mix(c00, c10, sg.fraction), mix(c01, c11, sg.fraction), sb.fraction);
	}
}

QImage *applyLut(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t)
{
	const float amount = clamp01(float(vyn_data_get_double(settings, "clut_amount")));
	const Lut *lut = lutFor(static_cast<LutState *>(base), vyn_data_get_string(settings, "image_path"));
	if (!lut || amount <= 0.0f)
		return image;
	const int k = int(std::lround(amount * 256.0f));
	const uint32_t *inverse = inverseAlpha();
	parallelRows(image->height(), [&](int first, int end) {
		for (int y = first; y < end; y++) {
			auto *line = reinterpret_cast<QRgb *>(image->scanLine(y));
			for (int x = 0; x < image->width(); x++) {
				if (!(line[x] >> 24))
					continue;
				const Pixel8 c = straight8(line[x], inverse);
				int m[3];
				lookUp(*lut, c.r, c.g, c.b, m);
				auto out = [k](int v, int mapped) {
					return clamp255((v * 16 * (256 - k) + mapped * k + 2048) >> 12);
				};
				line[x] = premultiplied8(out(c.r, m[0]), out(c.g, m[1]), out(c.b, m[2]), c.a);
			}
		}
	});
	return image;
}

} // namespace

const VideoFilterKind lutKind{"clut_filter", nullptr, 0,       "Apply LUT", VYN_SOURCE_VIDEO, lutDefaults,
			      lutProperties, nullptr, makeLut, applyLut,    "image_path"};

} // namespace standin::graphics
