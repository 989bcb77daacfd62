// The dynamics filters: noise gate, compressor (with a side-chain source), limiter, expander,
// and noise suppression. Times are in milliseconds, levels in dBFS.
#include "audio-filters.hpp"

#include "vyn-data.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace standin::audio {

namespace {

// Stands for the level of digital silence. It compares below every finite threshold, so silence
// gets no gain reduction in the compressor and lands on the expander's gain floor.
constexpr float minusInf = -std::numeric_limits<float>::infinity();

// Inverse of dbToMul: 1.0 gives 0 dB and 0.5 about -6 dB. Zero and negative input skip the
// logarithm and become minus infinity.
float toDb(float mul)
{
	return mul <= 0.0f ? minusInf : 20.0f * std::log10(mul);
}

// One-pole smoothing coefficient that covers about 63 % of a step in ms.
float coefficient(double ms, uint32_t rate)
{
	// The result is the share of the old value kept per sample. For 10 ms at 48000 Hz it is
	// exp(-1/480), about 0.9979, so after 480 samples some 37 % of a step is left. Zero or
	// negative times give 0, which means no smoothing at all.
	return ms <= 0.0 ? 0.0f : float(std::exp(-1000.0 / (ms * double(rate))));
}

// The loudest channel's level, followed with an attack and a release.
class Envelope {
public:
	float next(float level, float attack, float release)
	{
		// A rising level takes the attack coefficient, a falling or equal one the release. With k
		// = 0 the value jumps straight to the level; the closer k is to 1, the slower it follows.
		const float k = level > value ? attack : release;
		value = level + k * (value - level);
		return value;
	}

private:
	// Linear amplitude, not dB. It carries over from block to block, so the detector does not
	// restart at each call of process.
	float value = 0.0f;
};

// One figure for all channels at sample i means they share one gain, which keeps the balance
// between them when the gain moves.
float loudest(const float *const *planes, int channels, uint32_t i)
{
	float m = 0.0f;
	for (int c = 0; c < channels; c++)
		m = std::max(m, std::fabs(planes[c][i]));
	return m;
}

void setGain(float *const *planes, int channels, uint32_t i, float gain)
{
	for (int c = 0; c < channels; c++)
		planes[c][i] *= gain;
}

// Opens above "open_threshold", closes below "close_threshold" after "hold_time"; fades in over
// "attack_time" and out over "release_time".
class NoiseGate : public FilterState {
public:
	void process(vyn_data *s, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *) override
	{
		// Thresholds are turned into linear amplitudes once per block, so the sample loop compares
		// without a logarithm; -26 dB becomes about 0.05.
		const float open = dbToMul(vyn_data_get_double(s, "open_threshold"));
		const float close = dbToMul(vyn_data_get_double(s, "close_threshold"));
		// Gain added per frame while opening: 25 ms at 48000 Hz is 1200 frames, so the step is
		// 1/1200. The lower bound of one frame avoids a division by zero and lets a time of 0 open
		// the gate within a single frame.
		const float attackStep =
		    1.0f / std::max(1.0f, float(vyn_data_get_int(s, "attack_time")) * format.rate / 1000);
		const float releaseStep =
		    1.0f / std::max(1.0f, float(vyn_data_get_int(s, "release_time")) * format.rate / 1000);
		const int64_t holdFrames = vyn_data_get_int(s, "hold_time") * format.rate / 1000;
		const float detectorRelease = coefficient(10.0, format.rate);
		for (uint32_t i = 0; i < frames; i++) {
			// An attack of 0 makes the detector catch a peak on its very sample, while the 10 ms
			// release bridges the zero crossings of a wave, which would otherwise look like
			// silence.
			const float level = envelope.next(loudest(planes, format.channels, i), 0.0f, detectorRelease);
			if (level > open) {
				isOpen = true;
				// Only a level above the open threshold restarts the hold count. Between the two
				// thresholds the gate keeps its state and the count stands still, so separate dips
				// below the close threshold add up. With 200 ms at 48000 Hz the gate closes on the
				// 9601st such frame.
				held = 0;
			} else if (level < close && isOpen && ++held > holdFrames) {
				isOpen = false;
			}
			// The ramp is linear in amplitude and starts from the current gain, so a gate that
			// reopens halfway through its fade-out climbs from there without a jump.
			gain = isOpen ? std::min(1.0f, gain + attackStep) : std::max(0.0f, gain - releaseStep);
			setGain(planes, format.channels, i, gain);
		}
	}

private:
	Envelope envelope;
	bool isOpen = false;
	int64_t held = 0;
	// Starts at 0 with the gate closed, so the first sound fades in as well.
	float gain = 0.0f;
};

// Above "threshold" the level rises by 1/"ratio" only; "output_gain" is added after. A source
// named in "sidechain_source" drives the detector instead of the filtered sound itself.
class Compressor : public FilterState {
public:
	// The flag pins ratio, attack and output gain to constants in process, so those settings are
	// not read for a limiter.
	explicit Compressor(bool limiter = false) : limiter(limiter) {}

	void process(vyn_data *s, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *side) override
	{
		const float threshold = float(vyn_data_get_double(s, "threshold"));
		// A ratio below 1 would turn the reduction into a boost, hence the lower bound. The
		// limiter's 1000 holds the level almost flat: with a threshold of -6 dB, a steady 0 dB
		// comes out at about -5.99 dB.
		const float ratio = limiter ? 1000.0f : std::max(1.0f, float(vyn_data_get_double(s, "ratio")));
		const float attack =
		    coefficient(limiter ? 0.0 : double(vyn_data_get_int(s, "attack_time")), format.rate);
		const float release = coefficient(double(vyn_data_get_int(s, "release_time")), format.rate);
		const float makeup = limiter ? 1.0f : dbToMul(vyn_data_get_double(s, "output_gain"));
		// Only the detector switches to the side-chain; the gain below is still applied to planes.
		// The side-chain is read with the same channel and frame counts, so it must have at least
		// as many of both.
		const float *const *detector = side ? side : planes;
		for (uint32_t i = 0; i < frames; i++) {
			// The level of sample i is measured before setGain changes that sample, so without a
			// side-chain the detector hears the sound as it came in.
			const float levelDb =
			    toDb(envelope.next(loudest(detector, format.channels, i), attack, release));
			float gainDb = 0.0f;
			// With a threshold of -18 dB and a ratio of 10, a level of -8 dB gives -10 * 0.9 = -9
			// dB of gain. The result is -17 dB: 10 dB over the threshold shrinks to 1 dB over.
			if (levelDb > threshold)
				gainDb = (threshold - levelDb) * (1.0f - 1.0f / ratio);
			setGain(planes, format.channels, i, dbToMul(gainDb) * makeup);
		}
	}

private:
	const bool limiter;
	Envelope envelope;
};

// A type of its own because make<T> builds states without arguments, so the limiter flag has to
// come from a default constructor.
class Limiter : public Compressor {
public:
	Limiter() : Compressor(true) {}
};

// Below "threshold" the level falls "ratio" times as fast (down to -60 dB of gain).
class Expander : public FilterState {
public:
	void process(vyn_data *s, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *) override
	{
		const float threshold = float(vyn_data_get_double(s, "threshold"));
		const float ratio = std::max(1.0f, float(vyn_data_get_double(s, "ratio")));
		const float attack = coefficient(double(vyn_data_get_int(s, "attack_time")), format.rate);
		const float release = coefficient(double(vyn_data_get_int(s, "release_time")), format.rate);
		const float makeup = dbToMul(vyn_data_get_double(s, "output_gain"));
		for (uint32_t i = 0; i < frames; i++) {
			const float levelDb = toDb(envelope.next(loudest(planes, format.channels, i), attack, release));
			float gainDb = 0.0f;
			// With a threshold of -40 dB and a ratio of 2, a level of -50 dB gets -10 dB of gain
			// and comes out at -60 dB. The floor also keeps the gain finite when the level is
			// minus infinity.
			if (levelDb < threshold)
				gainDb = std::max(-60.0f, (levelDb - threshold) * (ratio - 1.0f));
			setGain(planes, format.channels, i, dbToMul(gainDb) * makeup);
		}
	}

private:
	Envelope envelope;
};

// Speex's noise suppression per channel, "suppress_level" dB at most.
class NoiseSuppression : public FilterState {
public:
	~NoiseSuppression() override { drop(); }

	void process(vyn_data *s, float *const *planes, uint32_t frames, const MixFormat &format,
		     const float *const *) override
	{
		// Speex states are bound to the rate they were created with and hold one channel's history
		// each, so a new rate or channel count rebuilds them all and what they had learned of the
		// noise is lost. The initial rate of 0 makes the first block take this path.
		if (rate != format.rate || int(states.size()) != format.channels) {
			drop();
			rate = format.rate;
			for (int c = 0; c < format.channels; c++) {
				SpeexPreprocessState *st = speex_preprocess_state_init(int(chunk), int(rate));
				int on = 1;
				speex_preprocess_ctl(st, SPEEX_PREPROCESS_SET_DENOISE, &on);
				states.push_back(st);
			}
		}
		// Speex takes the limit as a negative number of dB, so positive settings are cut to 0. It
		// is set again on every block, which lets a changed setting apply without rebuilding the
		// states.
		int level = int(std::min<int64_t>(0, vyn_data_get_int(s, "suppress_level")));
		for (int c = 0; c < format.channels; c++) {
			speex_preprocess_ctl(states[size_t(c)], SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &level);
			// A 1024-frame block makes four chunks of 256. Frames left over after the last whole
			// chunk keep their original sound.
			for (uint32_t at = 0; at + chunk <= frames; at += chunk) {
				float *p = planes[c] + at;
				// Speex works in place on 16-bit samples. Full scale 1.0 would become 32768, one
				// more than fits, so the value is clamped before the cast.
				for (uint32_t i = 0; i < chunk; i++)
					pcm[i] = spx_int16_t(std::clamp(p[i] * 32768.0f, -32768.0f, 32767.0f));
				speex_preprocess_run(states[size_t(c)], pcm.data());
				for (uint32_t i = 0; i < chunk; i++)
					p[i] = float(pcm[i]) / 32768.0f;
			}
		}
	}

private:
	// Must match the frame size given to speex_preprocess_state_init, since each run consumes
	// exactly that many samples.
	static constexpr uint32_t chunk = blockFrames / 4;

	// The vector owns its states. Clearing it after destroying them keeps a later rebuild or the
	// destructor from freeing them twice.
	void drop()
	{
		for (SpeexPreprocessState *st : states)
			speex_preprocess_state_destroy(st);
		states.clear();
	}

	uint32_t rate = 0;
	std::vector<SpeexPreprocessState *> states;
	// Scratch space shared by all channels; each chunk is written back before the next one fills
	// it.
	std::array<spx_int16_t, chunk> pcm{};
};

vyn_property_t *addDb(vyn_properties_t *props, const char *name, const char *text, double min, double max)
{
	vyn_property_t *p = vyn_properties_add_float_slider(props, name, text, min, max, 0.1);
	vyn_property_float_set_suffix(p, " dB");
	return p;
}

vyn_property_t *addMs(vyn_properties_t *props, const char *name, const char *text, int min, int max)
{
	vyn_property_t *p = vyn_properties_add_int_slider(props, name, text, min, max, 1);
	vyn_property_int_set_suffix(p, " ms");
	return p;
}

// The close threshold lies 6 dB under the open one, so a level hovering around one of them does
// not make the gate flutter.
void gateDefaults(vyn_data_t *s)
{
	vyn_data_set_default_double(s, "open_threshold", -26.0);
	vyn_data_set_default_double(s, "close_threshold", -32.0);
	vyn_data_set_default_int(s, "attack_time", 25);
	vyn_data_set_default_int(s, "hold_time", 200);
	vyn_data_set_default_int(s, "release_time", 150);
}

vyn_properties_t *gateProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addDb(props, "close_threshold", "Close Threshold", -96.0, 0.0);
	addDb(props, "open_threshold", "Open Threshold", -96.0, 0.0);
	addMs(props, "attack_time", "Attack Time", 0, 10000);
	addMs(props, "hold_time", "Hold Time", 0, 10000);
	addMs(props, "release_time", "Release Time", 0, 10000);
	return props;
}

void compressorDefaults(vyn_data_t *s)
{
	vyn_data_set_default_double(s, "ratio", 10.0);
	vyn_data_set_default_double(s, "threshold", -18.0);
	vyn_data_set_default_int(s, "attack_time", 6);
	vyn_data_set_default_int(s, "release_time", 60);
	vyn_data_set_default_double(s, "output_gain", 0.0);
	// The same value as the "None" entry in compressorProperties, so a fresh filter shows that
	// entry as selected.
	vyn_data_set_default_string(s, "sidechain_source", "none");
}

// Callback for vyn_enum_sources, with the list property as data. The source's name serves as both
// label and value, so the setting identifies the source by name.
bool listSource(void *data, vyn_source_t *source)
{
	if (vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO)
		vyn_property_list_add_string(static_cast<vyn_property_t *>(data), vyn_source_get_name(source),
					     vyn_source_get_name(source));
	return true;
}

vyn_properties_t *compressorProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_float_slider(props, "ratio", "Ratio (X:1)", 1.0, 32.0, 0.5);
	addDb(props, "threshold", "Threshold", -60.0, 0.0);
	addMs(props, "attack_time", "Attack", 1, 500);
	addMs(props, "release_time", "Release", 1, 1000);
	addDb(props, "output_gain", "Output Gain", -32.0, 32.0);
	vyn_property_t *side = vyn_properties_add_list(props, "sidechain_source", "Sidechain/Ducking Source",
						       VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(side, "None", "none");
	vyn_enum_sources(listSource, side);
	return props;
}

// Covers just the two settings that Compressor::process reads in limiter mode.
void limiterDefaults(vyn_data_t *s)
{
	vyn_data_set_default_double(s, "threshold", -6.0);
	vyn_data_set_default_int(s, "release_time", 60);
}

vyn_properties_t *limiterProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addDb(props, "threshold", "Threshold", -60.0, 0.0);
	addMs(props, "release_time", "Release", 1, 1000);
	return props;
}

void expanderDefaults(vyn_data_t *s)
{
	vyn_data_set_default_double(s, "ratio", 2.0);
	vyn_data_set_default_double(s, "threshold", -40.0);
	vyn_data_set_default_int(s, "attack_time", 10);
	vyn_data_set_default_int(s, "release_time", 50);
	vyn_data_set_default_double(s, "output_gain", 0.0);
}

vyn_properties_t *expanderProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_float_slider(props, "ratio", "Ratio (X:1)", 1.0, 20.0, 0.1);
	addDb(props, "threshold", "Threshold", -60.0, 0.0);
	addMs(props, "attack_time", "Attack", 1, 100);
	addMs(props, "release_time", "Release", 1, 1000);
	addDb(props, "output_gain", "Output Gain", -32.0, 32.0);
	return props;
}

void suppressDefaults(vyn_data_t *s)
{
	vyn_data_set_default_int(s, "suppress_level", -30);
}

vyn_properties_t *suppressProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p = vyn_properties_add_int_slider(props, "suppress_level", "Suppression Level", -60, 0, 1);
	vyn_property_int_set_suffix(p, " dB");
	return props;
}

} // namespace

// The ids and the setting names tie the parts together: each process reads the keys its defaults
// and properties functions declare, so a renamed key must change in all three.
void registerDynamicsFilters()
{
	registerFilter("noise_gate_filter", "Noise Gate", make<NoiseGate>, gateDefaults, gateProperties);
	registerFilter("compressor_filter", "Compressor", make<Compressor>, compressorDefaults, compressorProperties);
	registerFilter("limiter_filter", "Limiter", make<Limiter>, limiterDefaults, limiterProperties);
	registerFilter("expander_filter", "Expander", make<Expander>, expanderDefaults, expanderProperties);
	registerFilter("noise_suppress_filter", "Noise Suppression", make<NoiseSuppression>, suppressDefaults,
		       suppressProperties);
}

} // namespace standin::audio
