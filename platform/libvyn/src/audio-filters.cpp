// The audio filter types: gain, polarity, the three-band equaliser and their settings. The
// dynamics filters are in audio-dynamics.cpp.
#include "audio-filters.hpp"

#include "vyn-data.h"

#include <algorithm>
#include <cmath>

namespace standin::audio {

namespace {

// Gain: "db" added to the level.
class Gain : public FilterState {
public:
	void process(vyn_data *settings, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *) override
	{
		// Read once per block, so one factor holds for the whole block; 6 dB gives about 2.0.
		const float mul = dbToMul(vyn_data_get_double(settings, "db"));
		for (int c = 0; c < format.channels; c++)
			for (uint32_t i = 0; i < frames; i++)
				planes[c][i] *= mul;
	}
};

class InvertPolarity : public FilterState {
public:
	void process(vyn_data *, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *) override
	{
		for (int c = 0; c < format.channels; c++)
			for (uint32_t i = 0; i < frames; i++)
				planes[c][i] = -planes[c][i];
	}
};

// A second-order section (RBJ cookbook), direct form I.
struct Biquad {
	// Already divided by a0, which is why run has no division. The initial values pass the input
	// through unchanged.
	double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
	// The last two inputs and outputs of each channel. A channel index must stay below
	// maxChannels.
	double x1[maxChannels]{}, x2[maxChannels]{}, y1[maxChannels]{}, y2[maxChannels]{};

	// Sets the coefficients and leaves the history alone. The divisor in alpha sets Q to 0.707, so
	// a section is 3 dB down at hz, and two in a row are 6 dB down. At 0 Hz the low-pass has a
	// gain of exactly 1, the high-pass 0.
	void pass(bool high, double hz, double rate)
	{
		const double w = 2.0 * M_PI * hz / rate, cw = std::cos(w), alpha = std::sin(w) / (2.0 * M_SQRT1_2);
		const double a0 = 1.0 + alpha;
		b0 = (high ? (1.0 + cw) : (1.0 - cw)) / 2.0 / a0;
		b1 = (high ? -(1.0 + cw) : (1.0 - cw)) / a0;
		b2 = b0;
		a1 = -2.0 * cw / a0;
		a2 = (1.0 - alpha) / a0;
	}

	float run(int c, float x)
	{
		const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
		// The older slot has to take its value before the newer one is overwritten, otherwise both
		// would hold the same sample.
		x2[c] = x1[c];
		x1[c] = x;
		y2[c] = y1[c];
		y1[c] = y;
		return float(y);
	}
};

// Three bands split at 800 Hz and 5 kHz by fourth-order (Linkwitz-Riley) crossovers; "low",
// "mid" and "high" in dB.
class Equalizer : public FilterState {
public:
	void process(vyn_data *settings, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *) override
	{
		// The coefficients depend on the rate alone, so they are computed on the first block and
		// after a rate change. Resetting each section first also clears history that belongs to
		// the old rate.
		if (rate != format.rate) {
			rate = format.rate;
			for (int i = 0; i < 2; i++) {
				lowPass[i] = {};
				lowPass[i].pass(false, lowSplit, rate);
				restHigh[i] = {};
				restHigh[i].pass(true, lowSplit, rate);
				midPass[i] = {};
				midPass[i].pass(false, highSplit, rate);
				highPass[i] = {};
				highPass[i].pass(true, highSplit, rate);
			}
		}
		const float low = dbToMul(vyn_data_get_double(settings, "low"));
		const float mid = dbToMul(vyn_data_get_double(settings, "mid"));
		const float high = dbToMul(vyn_data_get_double(settings, "high"));
		for (int c = 0; c < format.channels; c++)
			for (uint32_t i = 0; i < frames; i++) {
				const float x = planes[c][i];
				// Each band runs through two equal sections in series, which makes the fourth
				// order. The mid and high bands are both cut from rest, the part above 800 Hz, so
				// the 5 kHz split does not touch the low band.
				const float l = lowPass[1].run(c, lowPass[0].run(c, x));
				const float rest = restHigh[1].run(c, restHigh[0].run(c, x));
				const float m = midPass[1].run(c, midPass[0].run(c, rest));
				const float h = highPass[1].run(c, highPass[0].run(c, rest));
				planes[c][i] = low * l + mid * m + high * h;
			}
	}

private:
	static constexpr double lowSplit = 800.0, highSplit = 5000.0;
	uint32_t rate = 0;
	Biquad lowPass[2], restHigh[2], midPass[2], highPass[2];
};

void gainDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_double(settings, "db", 0.0);
}

vyn_properties_t *gainProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p = vyn_properties_add_float_slider(props, "db", "Gain", -30.0, 30.0, 0.1);
	vyn_property_float_set_suffix(p, " dB");
	return props;
}

void eqDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_double(settings, "low", 0.0);
	vyn_data_set_default_double(settings, "mid", 0.0);
	vyn_data_set_default_double(settings, "high", 0.0);
}

vyn_properties_t *eqProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	// The names are the keys that Equalizer::process reads. The range of 20 dB either way is a
	// factor of 0.1 to 10 per band.
	for (auto [name, text] : {std::pair{"high", "High"}, {"mid", "Mid"}, {"low", "Low"}}) {
		vyn_property_t *p = vyn_properties_add_float_slider(props, name, text, -20.0, 20.0, 0.1);
		vyn_property_float_set_suffix(p, " dB");
	}
	return props;
}

} // namespace

// Amplitude, not power, hence the 20: 20 dB is a factor of 10, -20 dB is 0.1 and 0 dB is exactly
// 1.
float dbToMul(double db)
{
	return float(std::pow(10.0, db / 20.0));
}

// Registers the same id twice: as a source type with its settings, and in the filter registry,
// where findFilter gets the factory for the sound. Either function pointer may be null, as for the
// polarity filter, which has no settings. Using an id again replaces its earlier factory.
void registerFilter(const char *id, const char *displayName, FilterFactory factory, void (*defaults)(vyn_data_t *),
		    vyn_properties_t *(*properties)(void *, vyn_data_t *))
{
	standin_source_type def{};
	def.id = id;
	def.kind = VYN_SOURCE_TYPE_FILTER;
	def.display_name = displayName;
	def.output_flags = VYN_SOURCE_AUDIO;
	def.icon_type = VYN_ICON_TYPE_UNKNOWN;
	def.get_defaults = defaults;
	def.get_properties = properties;
	standin_register_source_type(&def);
	addFilterType(id, factory);
}

// Registers the dynamics filters too, so this one call covers both files.
void registerAudioFilters()
{
	registerFilter("gain_filter", "Gain", make<Gain>, gainDefaults, gainProperties);
	registerFilter("invert_polarity_filter", "Invert Polarity", make<InvertPolarity>, nullptr, nullptr);
	registerFilter("basic_eq_filter", "3-Band Equalizer", make<Equalizer>, eqDefaults, eqProperties);
	registerDynamicsFilters();
}

} // namespace standin::audio
