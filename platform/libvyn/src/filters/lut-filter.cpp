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
};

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

// Where a level 0..1 falls in the table: the entry below and how far towards the next.
struct Position {
	int i;
	float f;
};

Position position(float v, float lo, float hi, int size)
{
	const float t = clamp01((v - lo) / (hi - lo)) * float(size - 1);
	const int i = std::min(int(t), size - 2);
	return {i, t - float(i)};
}

Rgb lerp(const Rgb &a, const Rgb &b, float f)
{
	return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

Rgb lookUp(const Lut &lut, const Straight &c)
{
	const int n = lut.size;
	const Position r = position(c.r, lut.domainMin.r, lut.domainMax.r, n);
	const Position g = position(c.g, lut.domainMin.g, lut.domainMax.g, n);
	const Position b = position(c.b, lut.domainMin.b, lut.domainMax.b, n);
	if (!lut.is3d) {
		const auto &e = lut.entries;
		return {e[r.i].r + (e[r.i + 1].r - e[r.i].r) * r.f, e[g.i].g + (e[g.i + 1].g - e[g.i].g) * g.f,
			e[b.i].b + (e[b.i + 1].b - e[b.i].b) * b.f};
	}
	auto at = [&](int ri, int gi, int bi) { return lut.entries[(size_t(bi) * n + gi) * n + ri]; };
	const Rgb c00 = lerp(at(r.i, g.i, b.i), at(r.i + 1, g.i, b.i), r.f);
	const Rgb c10 = lerp(at(r.i, g.i + 1, b.i), at(r.i + 1, g.i + 1, b.i), r.f);
	const Rgb c01 = lerp(at(r.i, g.i, b.i + 1), at(r.i + 1, g.i, b.i + 1), r.f);
	const Rgb c11 = lerp(at(r.i, g.i + 1, b.i + 1), at(r.i + 1, g.i + 1, b.i + 1), r.f);
	return lerp(lerp(c00, c10, g.f), lerp(c01, c11, g.f), b.f);
}

QImage *applyLut(vyn_data_t *settings, FilterState *base, QImage *image, uint64_t)
{
	const float amount = clamp01(float(vyn_data_get_double(settings, "clut_amount")));
	const Lut *lut = lutFor(static_cast<LutState *>(base), vyn_data_get_string(settings, "image_path"));
	if (!lut || amount <= 0.0f)
		return image;
	parallelRows(image->height(), [&](int first, int end) {
		for (int y = first; y < end; y++) {
			auto *line = reinterpret_cast<QRgb *>(image->scanLine(y));
			for (int x = 0; x < image->width(); x++) {
				if (!qAlpha(line[x]))
					continue;
				const Straight c = unpremultiply(line[x]);
				const Rgb m = lookUp(*lut, c);
				line[x] = premultiply(c.r + (m.r - c.r) * amount, c.g + (m.g - c.g) * amount,
						      c.b + (m.b - c.b) * amount, c.a);
			}
		}
	});
	return image;
}

} // namespace

const VideoFilterKind lutKind{"clut_filter", nullptr, 0,       "Apply LUT", VYN_SOURCE_VIDEO, lutDefaults,
			      lutProperties, nullptr, makeLut, applyLut,    "image_path"};

} // namespace standin::graphics
