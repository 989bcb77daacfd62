// Apply LUT: a colour table from a .cube file (1D or 3D) or a .png image of a 3D table.
#include "video-filter.hpp"

#include "../kept-file.hpp"
#include "util/base.h"
#include "vyn-source.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace standin::graphics {

namespace {

using standin::KeptFile;
using standin::ReadFile;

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

// The largest tables the filter takes, and the most a file of them may hold: every entry on a
// line of its own with room for long numbers, and a header.
constexpr int max3dSize = 256, max1dSize = 65536;
constexpr uint64_t maxCubeBytes = uint64_t(max3dSize) * max3dSize * max3dSize * 64 + (1 << 20);
constexpr uint64_t maxPngBytes = 256ull << 20;
constexpr size_t maxLineBytes = 64 << 10;

// The words of a line, split at blanks.
struct Words {
	std::string_view rest;
	std::string_view next()
	{
		const size_t start = rest.find_first_not_of(" \t\r");
		if (start == std::string_view::npos) {
			rest = {};
			return {};
		}
		rest.remove_prefix(start);
		const size_t end = std::min(rest.find_first_of(" \t\r"), rest.size());
		const std::string_view word = rest.substr(0, end);
		rest.remove_prefix(end);
		return word;
	}
};

// A whole word as a number, in the C locale whatever the user's is.
bool number(std::string_view word, float &value)
{
	if (!word.empty() && word.front() == '+')
		word.remove_prefix(1);
	const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
	return ec == std::errc() && end == word.data() + word.size();
}

bool number(std::string_view word, int &value)
{
	const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
	return ec == std::errc() && end == word.data() + word.size();
}

// One line of a .cube file; false with error set when it is not one.
bool cubeLine(std::string_view line, Lut &lut, size_t &expected, std::string &error)
{
	Words words{line};
	const std::string_view word = words.next();
	if (word.empty() || word.front() == '#' || word == "TITLE")
		return true;
	if (word == "LUT_3D_SIZE" || word == "LUT_1D_SIZE") {
		lut.is3d = word == "LUT_3D_SIZE";
		const int limit = lut.is3d ? max3dSize : max1dSize;
		if (expected || !number(words.next(), lut.size) || lut.size < 2 || lut.size > limit) {
			error = "bad " + std::string(word) + " (2 to " + std::to_string(limit) + ", once)";
			return false;
		}
		expected = lut.is3d ? size_t(lut.size) * lut.size * lut.size : size_t(lut.size);
		lut.entries.reserve(expected);
		return true;
	}
	if (word == "DOMAIN_MIN" || word == "DOMAIN_MAX") {
		Rgb &d = word == "DOMAIN_MIN" ? lut.domainMin : lut.domainMax;
		if (!number(words.next(), d.r) || !number(words.next(), d.g) || !number(words.next(), d.b)) {
			error = "bad " + std::string(word);
			return false;
		}
		return true;
	}
	Rgb e{};
	if (!number(word, e.r) || !number(words.next(), e.g) || !number(words.next(), e.b) || !expected) {
		error = "unexpected line '" + std::string(line.substr(line.find_first_not_of(" \t"), 40)) + "'";
		return false;
	}
	if (lut.entries.size() == expected) {
		error = "more entries than the size says";
		return false;
	}
	lut.entries.push_back(e);
	return true;
}

// Read a piece at a time, so that a large table is never held twice and a cancelled read stops
// within a piece.
bool parseCube(ReadFile &file, Lut &lut, std::string &error)
{
	std::vector<char> buffer(1 << 20);
	std::string carry;
	size_t expected = 0;
	for (;;) {
		const int64_t got = file.read(buffer.data(), buffer.size());
		if (got < 0) {
			error = file.error();
			return false;
		}
		if (got == 0) {
			if (!carry.empty() && !cubeLine(carry, lut, expected, error))
				return false;
			break;
		}
		std::string_view piece(buffer.data(), size_t(got));
		while (!piece.empty()) {
			const size_t end = piece.find('\n');
			if (end == std::string_view::npos) {
				carry.append(piece);
				if (carry.size() > maxLineBytes) {
					error = "a line is longer than " + std::to_string(maxLineBytes) + " bytes";
					return false;
				}
				break;
			}
			bool ok;
			if (carry.empty()) {
				ok = cubeLine(piece.substr(0, end), lut, expected, error);
			} else {
				carry.append(piece.substr(0, end));
				ok = cubeLine(carry, lut, expected, error);
				carry.clear();
			}
			if (!ok)
				return false;
			piece.remove_prefix(end + 1);
		}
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
bool parsePng(ReadFile &file, Lut &lut, std::string &error)
{
	QByteArray bytes;
	if (!file.readAll(bytes)) {
		error = file.error();
		return false;
	}
	QBuffer buffer(&bytes);
	QImageReader reader(&buffer);
	const QSize header = reader.size();
	const int w = header.width(), h = header.height();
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
	if (header.isEmpty()) {
		error = "not an image";
		return false;
	}
	if (size < 2 || size > max3dSize) {
		error = "its size fits no table layout of 2 to " + std::to_string(max3dSize) + " levels";
		return false;
	}
	const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
	if (image.width() != w || image.height() != h) {
		error = "not an image";
		return false;
	}
	lut.size = size;
	lut.is3d = true;
	lut.entries.resize(size_t(size) * size * size);
	for (int b = 0; b < size; b++) {
		if (file.cancelled())
			return false;
		for (int g = 0; g < size; g++)
			for (int r = 0; r < size; r++) {
				const int x = (b % tilesPerRow) * size + r, y = (b / tilesPerRow) * size + g;
				const QRgb p = image.pixel(x, y);
				lut.entries[(size_t(b) * size + g) * size + r] = {
				    float(qRed(p)) / 255.0f, float(qGreen(p)) / 255.0f, float(qBlue(p)) / 255.0f};
			}
	}
	return true;
}

KeptFile::Value readLut(ReadFile &file, std::string &error)
{
	auto lut = std::make_shared<Lut>();
	const bool cube = QFileInfo(QString::fromStdString(file.path()))
			      .suffix()
			      .compare(QStringLiteral("cube"), Qt::CaseInsensitive) == 0;
	if (!cube && file.size() > maxPngBytes) {
		error =
		    "it is larger than " + std::to_string(maxPngBytes >> 20) + " MB, the most a table image may hold";
		return nullptr;
	}
	if (!(cube ? parseCube(file, *lut, error) : parsePng(file, *lut, error)) || file.cancelled())
		return nullptr;
	lut->prepare();
	return lut;
}

void warnLut(const std::string &path, const std::string &why, int)
{
	blog(LOG_WARNING, "[standin] LUT file '%s' not applied: %s", path.c_str(), why.c_str());
}

// Read on the readers; the picture passes unchanged until the table is there.
struct LutState : FilterState {
	KeptFile file{maxCubeBytes, readLut, warnLut};
};

std::shared_ptr<FilterState> makeLut()
{
	return std::make_shared<LutState>();
}

std::shared_ptr<const Lut> lutFor(LutState *state, const std::string &path)
{
	return std::static_pointer_cast<const Lut>(state->file.get(path));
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
	const std::shared_ptr<const Lut> lut =
	    lutFor(static_cast<LutState *>(base), vyn_data_get_string(settings, "image_path"));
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
