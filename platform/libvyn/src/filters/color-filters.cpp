// Colour filters: correction and the chroma, colour and luma keys.
#include "video-filter.hpp"

#include "vyn-source.h"

#include <cmath>
#include <string>
#include <vector>

namespace standin::graphics {

namespace {

// The BT.709 luma weights. They add up to 1, so a grey's luma is its own level.
constexpr float lumaR = 0.2126f, lumaG = 0.7152f, lumaB = 0.0722f;

// Each visible pixel of the premultiplied image as straight 8-bit colour through fn(Pixel8 &),
// on the cores.
template <typename Fn> void eachStraight(QImage &image, Fn fn)
{
	const uint32_t *inverse = inverseAlpha();
	const int w = image.width();
	// Rows may be handled at the same time, so fn must not write to anything shared between
	// pixels.
	eachRow(image, [&](uint32_t *line, int) {
		for (int x = 0; x < w; x++) {
			// With alpha 0 the straight colour cannot be recovered, and there is nothing to see.
			if (!(line[x] >> 24))
				continue;
			Pixel8 c = straight8(line[x], inverse);
			fn(c);
			line[x] = premultiplied8(c.r, c.g, c.b, c.a);
		}
	});
}

// Works lane by lane: {-3, 128, 300, 255} becomes {0, 128, 255, 255}.
inline Lanes clampLevels(Lanes v)
{
	const Lanes zero{}, top = zero + 255;
	v = v < zero ? zero : v;
	return v > top ? top : v;
}

// Opacity 0..100 % as a factor of 256.
int opacity256(vyn_data_t *settings)
{
	// 100 % gives exactly 256, so a later multiply and shift by 8 changes nothing; 50 % gives 128
	// and 1 % gives 2, rounded down.
	return int(std::clamp<long long>(vyn_data_get_int(settings, "opacity"), 0, 100) * 256 / 100);
}

void addTone(vyn_properties_t *props, double gammaLimit)
{
	vyn_properties_add_float_slider(props, "gamma", "Gamma", -gammaLimit, gammaLimit, 0.01);
	vyn_properties_add_float_slider(props, "contrast", "Contrast", -4.0, 4.0, 0.01);
	vyn_properties_add_float_slider(props, "brightness", "Brightness", -1.0, 1.0, 0.0001);
}

void toneDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_double(settings, "gamma", 0.0);
	vyn_data_set_default_double(settings, "contrast", 0.0);
	vyn_data_set_default_double(settings, "brightness", 0.0);
}

// The one table serves red, green and blue alike and is indexed by an 8-bit level.
ToneTable toneOf(vyn_data_t *settings)
{
	ToneTable t;
	t.build(vyn_data_get_double(settings, "gamma"), vyn_data_get_double(settings, "contrast"),
		vyn_data_get_double(settings, "brightness"));
	return t;
}

vyn_property_t *addOpacity(vyn_properties_t *props)
{
	vyn_property_t *p = vyn_properties_add_int_slider(props, "opacity", "Opacity", 0, 100, 1);
	vyn_property_int_set_suffix(p, "%");
	return p;
}

// --- Color Correction ---

void correctionDefaults(vyn_data_t *settings)
{
	toneDefaults(settings);
	vyn_data_set_default_double(settings, "saturation", 0.0);
	vyn_data_set_default_double(settings, "hue_shift", 0.0);
	vyn_data_set_default_int(settings, "opacity", 100);
	// White multiplies by one and black adds nothing, so both colours start out neutral.
	vyn_data_set_default_int(settings, "color_multiply", 0xFFFFFFFF);
	vyn_data_set_default_int(settings, "color_add", 0xFF000000);
}

vyn_properties_t *correctionProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addTone(props, 3.0);
	vyn_properties_add_float_slider(props, "saturation", "Saturation", -1.0, 5.0, 0.01);
	vyn_property_t *p = vyn_properties_add_float_slider(props, "hue_shift", "Hue Shift", -180.0, 180.0, 0.01);
	vyn_property_float_set_suffix(p, "°");
	addOpacity(props);
	vyn_properties_add_color(props, "color_multiply", "Color Multiply");
	vyn_properties_add_color(props, "color_add", "Color Add");
	return props;
}

// Saturation, hue rotation about the grey axis and the multiply colour as one matrix.
struct Matrix {
	// Row is the output channel, column the input channel, both in red, green, blue order.
	float m[3][3];
};

// Applied to a colour, the result saturates first, then turns the hue, then multiplies. The order
// matters, as a tint applied before the rotation would itself be rotated.
Matrix correctionMatrix(double saturation, double hueDegrees, Rgb multiply)
{
	// The slider's 0 becomes a factor of 1, and -1 becomes 0, where each row is just the luma
	// weights and the picture turns grey.
	const float s = float(saturation + 1.0);
	const float lum[3] = {lumaR, lumaG, lumaB};
	float sat[3][3];
	// Blends between luma and identity. Each row adds up to 1, so greys keep their level at any
	// saturation. At a factor of 0.5 the red-to-red entry is 0.5 x 0.2126 + 0.5 = 0.6063.
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++)
			sat[i][j] = (1.0f - s) * lum[j] + (i == j ? s : 0.0f);

	// Rotation about (1, 1, 1) by the hue angle.
	const float angle = float(hueDegrees * M_PI / 180.0);
	// Terms of the axis-angle rotation formula: each component of the unit axis is q, and k is its
	// square. At 0 degrees the matrix is the identity; at 120 degrees the first row is {0, 0, 1},
	// so red moves to green, green to blue and blue to red.
	const float c = std::cos(angle), sn = std::sin(angle), k = 1.0f / 3.0f, q = std::sqrt(k);
	const float hue[3][3] = {{c + (1 - c) * k, k * (1 - c) - q * sn, k * (1 - c) + q * sn},
				 {k * (1 - c) + q * sn, c + k * (1 - c), k * (1 - c) - q * sn},
				 {k * (1 - c) - q * sn, k * (1 - c) + q * sn, c + k * (1 - c)}};
	const float mul[3] = {multiply.r, multiply.g, multiply.b};
	Matrix out{};
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) {
			float v = 0.0f;
			for (int n = 0; n < 3; n++)
				v += hue[i][n] * sat[n][j];
			// The multiply colour scales a whole output row, so it acts on the result of the other
			// two.
			out.m[i][j] = v * mul[i];
		}
	return out;
}

QImage *applyCorrection(vyn_data_t *settings, FilterState *, QImage *image, uint64_t)
{
	const ToneTable t = toneOf(settings);
	const Matrix m =
	    correctionMatrix(vyn_data_get_double(settings, "saturation"), vyn_data_get_double(settings, "hue_shift"),
			     settingRgb(vyn_data_get_int(settings, "color_multiply")));
	const Rgb add = settingRgb(vyn_data_get_int(settings, "color_add"));
	const int opacity = opacity256(settings);
	// Fixed point: the matrix in 1024ths, the added colour in 1024ths of a level.
	int mi[3][3], ai[3];
	bool identity = t.identity;
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) {
			// Identity is judged on the rounded value, so a deviation too small to reach half of
			// 1/1024 counts as no change.
			mi[i][j] = int(std::lround(m.m[i][j] * 1024.0f));
			identity = identity && mi[i][j] == (i == j ? 1024 : 0);
		}
	const float adds[3] = {add.r, add.g, add.b};
	for (int i = 0; i < 3; i++) {
		// The extra 512 is half a level and makes the later shift by 10 round to nearest. A level
		// of 101 halved gives 101 x 512 + 512 = 52224, which shifts down to 51 where plain
		// truncation would give 50.
		ai[i] = int(std::lround(adds[i] * 255.0f * 1024.0f)) + 512;
		identity = identity && adds[i] == 0.0f;
	}
	// Opacity is tested apart from the colours: an unchanged colour still needs the pixel loop
	// when the picture is to be faded.
	if (identity && opacity == 256)
		return image;
	// The tones and the matrix as one table a channel: what each level of red, green and blue
	// adds to the output's blue, green and red (pixel lane order), so that a pixel is three
	// look-ups and a sum. Alpha's lane comes out as 255.
	Lanes level[3][256];
	for (int j = 0; j < 3; j++)
		for (int v = 0; v < 256; v++) {
			// The tone curve is applied before the matrix, so gamma, contrast and brightness work
			// on the input levels.
			const int l = t.level[v];
			level[j][v] = Lanes{mi[2][j] * l, mi[1][j] * l, mi[0][j] * l, 0};
		}
	// Added once per pixel, after the three look-ups. It carries the colour to add and the
	// rounding half in the colour lanes.
	const Lanes offset{ai[2], ai[1], ai[0], 255 << 10};
	const uint32_t *inverse = inverseAlpha();
	const int w = image->width();
	eachRow(*image, [&](uint32_t *line, int) {
		for (int x = 0; x < w; x++) {
			const uint32_t p = line[x];
			const int a = int(p >> 24);
			// For an opaque pixel premultiplied and straight colour are the same, so its bytes
			// index the tables directly without undoing the alpha.
			if (a == 255) {
				const Lanes v = clampLevels((level[0][(p >> 16) & 0xFF] + level[1][(p >> 8) & 0xFF] +
							     level[2][p & 0xFF] + offset) >>
							    10);
				// At full opacity the lanes can be packed as they are. Otherwise the colour must
				// be premultiplied with the new alpha, 127 at 50 %.
				line[x] = opacity == 256 ? pixelOf(v)
							 : premultiplied8(v[2], v[1], v[0], (255 * opacity) >> 8);
			} else if (a) {
				// The tones and the added colour are only right on straight colour, so the alpha
				// is taken out first and put back after. Pixels with alpha 0 are left untouched,
				// so the added colour does not appear in empty areas.
				const Pixel8 c = straight8(p, inverse);
				const Lanes v =
				    clampLevels((level[0][c.r] + level[1][c.g] + level[2][c.b] + offset) >> 10);
				line[x] = premultiplied8(v[2], v[1], v[0], (a * opacity) >> 8);
			}
		}
	});
	return image;
}

// --- keys ---

void keyColorList(vyn_properties_t *props, bool withRed)
{
	vyn_property_t *p = vyn_properties_add_list(props, "key_color_type", "Key Color Type", VYN_COMBO_TYPE_LIST,
						    VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(p, "Green", "green");
	vyn_property_list_add_string(p, "Blue", "blue");
	if (withRed)
		vyn_property_list_add_string(p, "Red", "red");
	vyn_property_list_add_string(p, "Magenta", "magenta");
	vyn_property_list_add_string(p, "Custom", "custom");
	// The custom colour shows only while it is what keys.
	vyn_property_set_modified_callback(
	    p,
	    [](void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings) {
		    const bool custom = std::string(vyn_data_get_string(settings, "key_color_type")) == "custom";
		    // The colour property is looked up when the callback runs, which is why the list can
		    // be added to the properties before it.
		    vyn_property_set_visible(vyn_properties_get(props, "key_color"), custom);
		    return true;
	    },
	    nullptr);
}

void keyColorProperty(vyn_properties_t *props, vyn_data_t *settings)
{
	vyn_property_t *color = vyn_properties_add_color(props, "key_color", "Key Color");
	// Sets the starting visibility by the same test as the callback, which only takes over when
	// the type is modified.
	vyn_property_set_visible(color, std::string(vyn_data_get_string(settings, "key_color_type")) == "custom");
}

Rgb keyColor(vyn_data_t *settings)
{
	const std::string type = vyn_data_get_string(settings, "key_color_type");
	if (type == "blue")
		return {0.0f, 0.0f, 1.0f};
	if (type == "red")
		return {1.0f, 0.0f, 0.0f};
	if (type == "magenta")
		return {1.0f, 0.0f, 1.0f};
	if (type == "custom")
		return settingRgb(vyn_data_get_int(settings, "key_color"));
	// Green is both the default type and the answer for an unknown one.
	return {0.0f, 1.0f, 0.0f};
}

// Similarity and smoothness are in thousandths: 400 is read by setting1000 as 0.4.
void keyDefaults(vyn_data_t *settings, long long similarity, long long smoothness)
{
	toneDefaults(settings);
	vyn_data_set_default_string(settings, "key_color_type", "green");
	vyn_data_set_default_int(settings, "key_color", 0xFF00FF00);
	vyn_data_set_default_int(settings, "similarity", similarity);
	vyn_data_set_default_int(settings, "smoothness", smoothness);
	vyn_data_set_default_int(settings, "opacity", 100);
}

void chromaDefaults(vyn_data_t *settings)
{
	keyDefaults(settings, 400, 80);
	vyn_data_set_default_int(settings, "spill", 100);
}

void colorKeyDefaults(vyn_data_t *settings)
{
	keyDefaults(settings, 80, 50);
}

vyn_properties_t *keyProperties(vyn_data_t *settings, bool chroma)
{
	vyn_properties_t *props = vyn_properties_create();
	// Red is offered for the colour key only. keyColor still accepts it from the settings of
	// either.
	keyColorList(props, !chroma);
	keyColorProperty(props, settings);
	vyn_properties_add_int_slider(props, "similarity", "Similarity (1-1000)", 1, 1000, 1);
	vyn_properties_add_int_slider(props, "smoothness", "Smoothness (1-1000)", 1, 1000, 1);
	if (chroma)
		vyn_properties_add_int_slider(props, "spill", "Key Color Spill Reduction (1-1000)", 1, 1000, 1);
	addOpacity(props);
	addTone(props, 1.0);
	return props;
}

vyn_properties_t *chromaProperties(void *, vyn_data_t *settings)
{
	return keyProperties(settings, true);
}

vyn_properties_t *colorKeyProperties(void *, vyn_data_t *settings)
{
	return keyProperties(settings, false);
}

// A key's response by squared distance from the key colour, in steps of (1/255)^2 x scale:
// how much of the pixel stays and how much of its own colour it keeps (spill), 0..256; side by
// side, as a pixel needs both.
struct KeyResponse {
	// The full value 256 does not fit in 8 bits, hence the wider type.
	uint16_t keep, colour;
};
struct KeyTable {
	std::vector<KeyResponse> response;
	// A squared distance is shifted right by this to find its entry, so readers must use the shift
	// the table was built with.
	int shift = 0;
};

// Holds the table of one filter between frames. The apply functions cast their state to this type
// unchecked, so a kind that uses them must also name makeKeyState.
struct KeyState : FilterState {
	std::string key;
	KeyTable table;
};

std::shared_ptr<FilterState> makeKeyState()
{
	return std::make_shared<KeyState>();
}

float ramp(float distance, float start, float width)
{
	// Gives 0 up to start, 1 from start + width, and a straight line between. With start 0.4 and
	// width 0.08, a distance of 0.44 gives 0.5. The lower limit on the width prevents a division
	// by zero.
	return clamp01((distance - start) / std::max(width, 1e-4f));
}

float setting1000(vyn_data_t *settings, const char *name)
{
	// The clamp keeps the result within 0.001 to 1, so stored values outside the slider's range do
	// no harm to the ramp.
	return float(std::clamp<long long>(vyn_data_get_int(settings, name), 1, 1000)) / 1000.0f;
}

// Built again only when a setting it depends on changed.
const KeyTable &keyTable(KeyState *state, int maxSquared, int shift, float similarity, float smoothness, float spill)
{
	// Everything that shapes the entries goes into the key except maxSquared, so a given state
	// must be used with the same maxSquared each time.
	const std::string key = std::to_string(similarity) + '|' + std::to_string(smoothness) + '|' +
				std::to_string(spill) + '|' + std::to_string(shift);
	if (key != state->key) {
		state->key = key;
		KeyTable &t = state->table;
		// The extra entry makes maxSquared itself a valid index. The chroma key gets (180000 >> 2)
		// + 1 = 45001 entries, the colour key (195075 >> 3) + 1 = 24385.
		const size_t size = size_t(maxSquared >> shift) + 1;
		t.shift = shift;
		t.response.resize(size);
		for (size_t i = 0; i < size; i++) {
			// Takes the middle of the squared distances that share an entry: with a shift of 2,
			// entry 1 covers 4 to 7 and is computed for 6. Dividing by 255 puts the distance on
			// the scale of the settings.
			const float distance = std::sqrt(float(i << shift) + float((1 << shift) / 2)) / 255.0f;
			t.response[i].keep = uint16_t(std::lround(ramp(distance, similarity, smoothness) * 256.0f));
			// The power of 1.5 holds colour back longer near the key. With similarity 0.4 and
			// spill 0.1, a distance of 0.425 ramps to 0.25, which becomes 0.125 and is stored as
			// 32. A spill of 0 stores 256, full colour.
			t.response[i].colour =
			    spill > 0.0f
				? uint16_t(std::lround(std::pow(ramp(distance, similarity, spill), 1.5f) * 256.0f))
				: 256;
		}
	}
	// A reference into the state, so its contents change with the next rebuild. The row loops only
	// read it.
	return state->table;
}

// Chroma (Cb, Cr) in levels, from 8-bit straight colour.
inline int chromaB(int r, int g, int b)
{
	// The weights add up to 0, so a grey gives 0. No offset is added: the result is signed, from
	// -128 to 127.
	return (-173 * r - 339 * g + 512 * b) >> 10;
}
inline int chromaR(int r, int g, int b)
{
	// Weights adding up to 0 again. Pure green gives -85 in chromaB and -107 here.
	return (512 * r - 429 * g - 83 * b) >> 10;
}

// Pixels whose chroma is near the key's become transparent; those just outside lose the key's
// tint (spill) so that the green of a screen does not fringe the subject.
QImage *applyChroma(vyn_data_t *settings, FilterState *state, QImage *image, uint64_t)
{
	const Rgb key = keyColor(settings);
	const int kr = int(key.r * 255.0f + 0.5f), kg = int(key.g * 255.0f + 0.5f), kb = int(key.b * 255.0f + 0.5f);
	const int kcb = chromaB(kr, kg, kb), kcr = chromaR(kr, kg, kb);
	// Two chroma differences of at most 255 give a squared distance of at most 130050, well inside
	// the 180000 the table is sized for, so the pixel loop needs no bounds check.
	const KeyTable &t =
	    keyTable(static_cast<KeyState *>(state), 2 * 300 * 300, 2, setting1000(settings, "similarity"),
		     setting1000(settings, "smoothness"), setting1000(settings, "spill"));
	const int opacity = opacity256(settings);
	const ToneTable tones = toneOf(settings);
	const uint32_t *inverse = inverseAlpha();
	const int w = image->width();
	eachRow(*image, [&](uint32_t *line, int) {
		// Kept in registers: the stores below could otherwise be taken to change them.
		const KeyResponse *response = t.response.data();
		const int shift = t.shift, cb = kcb, cr = kcr, alpha = opacity;
		const bool toned = !tones.identity;
		const uint8_t *level = tones.level;
		for (int x = 0; x < w; x++) {
			if (!(line[x] >> 24))
				continue;
			Pixel8 c = straight8(line[x], inverse);
			// The distance ignores brightness, so lit and shaded parts of a screen key more alike.
			// For a green key a grey pixel is 85 and 107 away, squared 18674, entry 4668: a
			// distance of about 0.54, which the default settings keep in full.
			const int dx = chromaB(c.r, c.g, c.b) - cb, dy = chromaR(c.r, c.g, c.b) - cr;
			const KeyResponse k = response[size_t(dx * dx + dy * dy) >> shift];
			// Fully keyed pixels become transparent black, which is valid premultiplied colour,
			// and skip the remaining work.
			if (!k.keep) {
				line[x] = 0;
				continue;
			}
			if (k.colour < 256) {
				// The luma weights in 256ths; they add up to 256, so white stays 255.
				const int grey = (54 * c.r + 183 * c.g + 19 * c.b + 128) >> 8;
				// Pulls each channel towards the pixel's grey: with a grey of 100 and a factor of
				// 128, a green of 200 becomes 150. The result lies between the two and so remains
				// a valid index for the tone table.
				c.r = grey + (((c.r - grey) * k.colour) >> 8);
				c.g = grey + (((c.g - grey) * k.colour) >> 8);
				c.b = grey + (((c.b - grey) * k.colour) >> 8);
			}
			// Tones come after the distance was measured, so changing gamma or contrast does not
			// alter what is keyed.
			if (toned) {
				c.r = level[c.r];
				c.g = level[c.g];
				c.b = level[c.b];
			}
			// Alpha, key and opacity multiply: 255 with both factors at 128 gives 127 and then 63.
			line[x] = premultiplied8(c.r, c.g, c.b, (((c.a * k.keep) >> 8) * alpha) >> 8);
		}
	});
	return image;
}

QImage *applyColorKey(vyn_data_t *settings, FilterState *state, QImage *image, uint64_t)
{
	const Rgb key = keyColor(settings);
	const int kr = int(key.r * 255.0f + 0.5f), kg = int(key.g * 255.0f + 0.5f), kb = int(key.b * 255.0f + 0.5f);
	// 3 x 255 x 255 is the exact greatest squared distance, from black to white. The spill of 0
	// leaves the colour part of the table unused. By default, colours within about 20 levels of
	// the key vanish and those beyond about 33 stay whole.
	const KeyTable &t = keyTable(static_cast<KeyState *>(state), 3 * 255 * 255, 3,
				     setting1000(settings, "similarity"), setting1000(settings, "smoothness"), 0.0f);
	const int opacity = opacity256(settings);
	const ToneTable tones = toneOf(settings);
	const uint32_t *inverse = inverseAlpha();
	const int w = image->width();
	eachRow(*image, [&](uint32_t *line, int) {
		const KeyResponse *response = t.response.data();
		const int shift = t.shift, r = kr, g = kg, b = kb, alpha = opacity;
		const bool toned = !tones.identity;
		const uint8_t *level = tones.level;
		for (int x = 0; x < w; x++) {
			if (!(line[x] >> 24))
				continue;
			Pixel8 c = straight8(line[x], inverse);
			// Distance over all three channels, so unlike the chroma key this one also tells light
			// from dark shades of the same hue.
			const int dr = c.r - r, dg = c.g - g, db = c.b - b;
			const int keep = response[size_t(dr * dr + dg * dg + db * db) >> shift].keep;
			if (!keep) {
				line[x] = 0;
				continue;
			}
			if (toned) {
				c.r = level[c.r];
				c.g = level[c.g];
				c.b = level[c.b];
			}
			line[x] = premultiplied8(c.r, c.g, c.b, (((c.a * keep) >> 8) * alpha) >> 8);
		}
	});
	return image;
}

// --- Luma Key ---

void lumaDefaults(vyn_data_t *settings)
{
	// These defaults cover the whole range, so no level is faded and applyLuma returns the image
	// untouched.
	vyn_data_set_default_double(settings, "luma_max", 1.0);
	vyn_data_set_default_double(settings, "luma_max_smooth", 0.0);
	vyn_data_set_default_double(settings, "luma_min", 0.0);
	vyn_data_set_default_double(settings, "luma_min_smooth", 0.0);
}

vyn_properties_t *lumaProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_float_slider(props, "luma_max", "Luma Max", 0.0, 1.0, 0.0001);
	vyn_properties_add_float_slider(props, "luma_max_smooth", "Luma Max Smooth", 0.0, 1.0, 0.0001);
	vyn_properties_add_float_slider(props, "luma_min", "Luma Min", 0.0, 1.0, 0.0001);
	vyn_properties_add_float_slider(props, "luma_min_smooth", "Luma Min Smooth", 0.0, 1.0, 0.0001);
	return props;
}

// Keeps what is between the two lumas; the smooth widths fade the edges outside them.
QImage *applyLuma(vyn_data_t *settings, FilterState *, QImage *image, uint64_t)
{
	const float high = float(vyn_data_get_double(settings, "luma_max"));
	const float highSmooth = float(vyn_data_get_double(settings, "luma_max_smooth"));
	const float low = float(vyn_data_get_double(settings, "luma_min"));
	const float lowSmooth = float(vyn_data_get_double(settings, "luma_min_smooth"));
	// Takes how far a level lies outside the limit. A width of 0 is a hard cut; with a minimum of
	// 0.5 and a width of 0.2, a luma of 0.4 gives 0.5 and is stored as 128.
	auto edge = [](float over, float smooth) { return smooth > 0.0f ? clamp01(1.0f - over / smooth) : 0.0f; };
	int keep[256];
	bool all = true;
	for (int i = 0; i < 256; i++) {
		const float l = float(i) / 255.0f;
		float k = 1.0f;
		// The two tests are independent: when the minimum is set above the maximum, a level can
		// fail both and the factors multiply.
		if (l < low)
			k *= edge(low - l, lowSmooth);
		if (l > high)
			k *= edge(l - high, highSmooth);
		keep[i] = int(std::lround(k * 256.0f));
		all = all && keep[i] == 256;
	}
	if (all)
		return image;
	// Only alpha changes here; eachStraight then premultiplies the colour again to match it. The
	// index is the pixel's luma, which stays within 0 to 255.
	eachStraight(*image, [&](Pixel8 &c) { c.a = (c.a * keep[(54 * c.r + 183 * c.g + 19 * c.b + 128) >> 8]) >> 8; });
	return image;
}

} // namespace

// The initialisers are positional, so their order must follow VideoFilterKind. No state maker is
// given, as applyCorrection keeps nothing between frames.
const VideoFilterKind colorCorrectionKind{
    "color_filter_v2",    "color_filter", 2,       "Color Correction", VYN_SOURCE_VIDEO, correctionDefaults,
    correctionProperties, nullptr,        nullptr, applyCorrection,    nullptr};
// makeKeyState and applyChroma belong together: the second casts to the type the first creates.
const VideoFilterKind chromaKeyKind{"chroma_key_filter_v2",
				    "chroma_key_filter",
				    2,
				    "Chroma Key",
				    VYN_SOURCE_VIDEO,
				    chromaDefaults,
				    chromaProperties,
				    nullptr,
				    makeKeyState,
				    applyChroma,
				    nullptr};
const VideoFilterKind colorKeyKind{"color_key_filter_v2",
				   "color_key_filter",
				   2,
				   "Color Key",
				   VYN_SOURCE_VIDEO,
				   colorKeyDefaults,
				   colorKeyProperties,
				   nullptr,
				   makeKeyState,
				   applyColorKey,
				   nullptr};
const VideoFilterKind lumaKeyKind{
    "luma_key_filter_v2", "luma_key_filter", 2,       "Luma Key", VYN_SOURCE_VIDEO, lumaDefaults,
    lumaProperties,       nullptr,           nullptr, applyLuma,  nullptr};

} // namespace standin::graphics
