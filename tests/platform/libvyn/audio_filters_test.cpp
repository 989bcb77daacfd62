/*
 * Measures how filters, visibility and push-to-talk settings change the level heard on track 0. A
 * test builds tone sources and filters through the fixture, puts the scene on the program and asks
 * a listener for the peak or RMS. Asking is what moves the manual audio clock, so a setting
 * changed between two readings shows in the second. The listener keeps a sliding window of ten
 * blocks, which a reading must refill before the old level is gone. The fixture keeps the
 * references to the sources and filters its helpers make and gives them up at tear-down.
 */
#include <harness/eventually.hpp>
#include <standin-control.h>
#include <standin/hotkey-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// The first track as the outputs hear it: the peak and RMS of the latest blocks.
class TrackEar {
public:
	TrackEar() { standin_listen_track(0, &TrackEar::heard, this); }
	~TrackEar() { standin_listen_track(0, nullptr, nullptr); }

	// Runs on the audio thread after each block.
	void setOnBlock(std::function<void()> fn)
	{
		// The callback runs the function while holding this same mutex. The function must
		// therefore not call back into this object, and once this returns the previous one is no
		// longer running.
		std::lock_guard lock(mutex);
		onBlock = std::move(fn);
	}

	// Waits for that many further blocks, then gives the level over the last ten (dBFS).
	double peakDb(int settleBlocks = 40) { return settle(settleBlocks).first; }
	// Forty blocks refill the ten-block window four times over. A count below ten leaves older
	// sound in it: after 5, half the window is from before the call.
	double rmsDb(int settleBlocks = 40) { return settle(settleBlocks).second; }

private:
	static void heard(void *data, size_t, const float *const *planes, uint32_t frames, uint32_t)
	{
		auto *ear = static_cast<TrackEar *>(data);
		std::lock_guard lock(ear->mutex);
		ear->blocks++;
		// The level is taken from the first channel alone.
		ear->samples.insert(ear->samples.end(), planes[0], planes[0] + frames);
		const size_t keep = size_t(frames) * 10;
		// Cuts from the front, so the newest sound stays. With 1024-frame blocks the eleventh
		// makes 11264 samples, and the oldest 1024 go.
		if (ear->samples.size() > keep)
			ear->samples.erase(ear->samples.begin(), ear->samples.end() - ptrdiff_t(keep));
		if (ear->onBlock)
			ear->onBlock();
	}

	// Moves the clock by the length of the blocks asked for, waits until they have been heard,
	// then measures the window. Forty blocks of 1024 frames last 853333333.3 ns, which is rounded
	// up to 853333334.
	std::pair<double, double> settle(int count)
	{
		int from;
		{
			// The lock ends with this scope. Held while the clock moves, it would keep the
			// callback from counting the very blocks awaited.
			std::lock_guard lock(mutex);
			from = blocks;
		}
		// On the fixture's manual time the blocks are mixed here and now (rounded up to the
		// nanosecond, so that the last block is due).
		standin_audio_clock_advance((uint64_t(count) * standin_audio_block_frames() * 1000000000ull + 47999) /
					    48000);
		EXPECT_EVENTUALLY(([&] {
					  std::lock_guard lock(mutex);
					  return blocks >= from + count;
				  }()),
				  20000);
		std::lock_guard lock(mutex);
		float peak = 0.0f;
		double sum = 0.0;
		for (float v : samples) {
			peak = std::max(peak, std::fabs(v));
			sum += double(v) * v;
		}
		// The lower bound of 1 avoids a division by zero when no samples have come.
		const double rms = std::sqrt(sum / double(std::max<size_t>(1, samples.size())));
		// Full scale 1.0 is 0 dB and 0.1 is -20 dB. Pure zeros give minus infinity, which passes
		// the checks for less than -90.
		return {peak > 0 ? 20.0 * std::log10(peak) : -INFINITY, rms > 0 ? 20.0 * std::log10(rms) : -INFINITY};
	}

	std::mutex mutex;
	std::function<void()> onBlock;
	int blocks = 0;
	std::vector<float> samples;
};

struct AudioFiltersTest : ::testing::Test {
	void SetUp() override
	{
		vyn_audio_info2 ai{48000, SPEAKERS_STEREO, 0, false};
		ASSERT_TRUE(vyn_reset_audio2(&ai));
		standin_audio_clock_manual(true);
		scene = vyn_scene_create("Scene");
	}
	void TearDown() override
	{
		vyn_set_output_source(0, nullptr);
		for (vyn_source_t *s : held)
			vyn_source_release(s);
		// One test calls TearDown and SetUp itself, so this can run twice on the same fixture;
		// stale pointers left here would be released again.
		held.clear();
		vyn_scene_release(scene);
		scene = nullptr;
		standin_reset();
	}

	// A source that sounds a tone; heard once the scene is put on the program.
	vyn_source_t *Tone(const char *name, double hz, float db, uint32_t mixers = 1)
	{
		vyn_source_t *s = vyn_source_create("coreaudio_input_capture", name, nullptr, nullptr);
		standin_source_set_tone(s, hz, db);
		// A mask of 1 reaches the track being listened to; 0 keeps the tone off it.
		vyn_source_set_audio_mixers(s, mixers);
		vyn_scene_add(scene, s);
		held.push_back(s);
		return s;
	}

	vyn_source_t *Filter(vyn_source_t *parent, const char *id, const std::function<void(vyn_data_t *)> &settings)
	{
		vyn_data_t *data = vyn_data_create();
		if (settings)
			settings(data);
		// The id serves as the name too. Without a settings function the filter gets an empty
		// settings object.
		vyn_source_t *f = vyn_source_create_private(id, id, data);
		vyn_data_release(data);
		vyn_source_filter_add(parent, f);
		// The fixture owns this reference, so callers must not release the filter returned to
		// them.
		held.push_back(f);
		return f;
	}

	void Play() { vyn_set_output_source(0, vyn_scene_get_source(scene)); }

	vyn_scene_t *scene = nullptr;
	std::vector<vyn_source_t *> held;
};

} // namespace

TEST_F(AudioFiltersTest, EachFilterChangesTheLevelAsItsSettingsSay)
{
	const struct Case {
		const char *what;
		const char *id;
		std::function<void(vyn_data_t *)> settings;
		double hz;
		float toneDb;
		double expectedPeakDb; // -inf: silence
		// In dB. Not used where silence is expected, as that is checked against -90 instead.
		double tolerance;
	} cases[] = {
	    {"gain adds its dB", "gain_filter", [](vyn_data_t *s) { vyn_data_set_double(s, "db", 6.0); }, 440, -20, -14,
	     0.1},
	    {"gain takes away", "gain_filter", [](vyn_data_t *s) { vyn_data_set_double(s, "db", -10.0); }, 440, -20,
	     -30, 0.1},
	    {"gate closes below its threshold", "noise_gate_filter",
	     [](vyn_data_t *s) {
		     // The tone at -40 lies below both thresholds, so the gate never has cause to open.
		     vyn_data_set_double(s, "open_threshold", -30.0);
		     vyn_data_set_double(s, "close_threshold", -36.0);
	     },
	     440, -40, -INFINITY, 0},
	    {"gate opens above its threshold", "noise_gate_filter",
	     [](vyn_data_t *s) {
		     vyn_data_set_double(s, "open_threshold", -30.0);
		     vyn_data_set_double(s, "close_threshold", -36.0);
	     },
	     440, -20, -20, 0.3},
	    {"compressor divides what is above its threshold by its ratio", "compressor_filter",
	     [](vyn_data_t *s) {
		     vyn_data_set_double(s, "threshold", -20.0);
		     // The tone at -8 is 12 dB above the threshold; a quarter of that remains, so -20 + 3
		     // = -17.
		     vyn_data_set_double(s, "ratio", 4.0);
	     },
	     440, -8, -17, 1.0},
	    {"compressor leaves what is below its threshold", "compressor_filter",
	     [](vyn_data_t *s) { vyn_data_set_double(s, "threshold", -20.0); }, 440, -26, -26, 0.3},
	    {"limiter holds its threshold", "limiter_filter",
	     [](vyn_data_t *s) { vyn_data_set_double(s, "threshold", -12.0); }, 440, -3, -12, 1.0},
	    {"expander pushes what is below its threshold down", "expander_filter",
	     [](vyn_data_t *s) {
		     vyn_data_set_double(s, "threshold", -20.0);
		     // The tone at -30 is 10 dB below the threshold, and the ratio makes that 30: -50.
		     vyn_data_set_double(s, "ratio", 3.0);
	     },
	     440, -30, -50, 4.0},
	    {"equaliser cuts its band", "basic_eq_filter", [](vyn_data_t *s) { vyn_data_set_double(s, "low", -20.0); },
	     100, -10, -30, 2.0},
	    {"equaliser leaves the other bands", "basic_eq_filter",
	     [](vyn_data_t *s) { vyn_data_set_double(s, "low", -20.0); }, 2000, -10, -10, 1.0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// SetUp has already run for the test, so each case first clears away the scene before it.
		// The listener is made after that and ends with the loop's pass.
		TearDown();
		SetUp();
		TrackEar ear;
		Filter(Tone("Mic", c.hz, c.toneDb), c.id, c.settings);
		Play();
		// Fifty blocks pass for the filter to settle before the ten that are measured.
		const double peak = ear.peakDb(60);
		if (std::isinf(c.expectedPeakDb))
			EXPECT_LT(peak, -90.0);
		else
			EXPECT_NEAR(peak, c.expectedPeakDb, c.tolerance);
	}
}

TEST_F(AudioFiltersTest, FiltersRunInOrderAndDisabledOnesAreSkipped)
{
	TrackEar ear;
	vyn_source_t *mic = Tone("Mic", 440, -10);
	// Limited to -20 first, then 6 dB more: -14. The other order would give -20.
	Filter(mic, "limiter_filter", [](vyn_data_t *s) { vyn_data_set_double(s, "threshold", -20.0); });
	vyn_source_t *gain = Filter(mic, "gain_filter", [](vyn_data_t *s) { vyn_data_set_double(s, "db", 6.0); });
	Play();
	EXPECT_NEAR(ear.peakDb(60), -14.0, 1.0);
	vyn_source_set_enabled(gain, false);
	EXPECT_NEAR(ear.peakDb(), -20.0, 1.0);
	vyn_source_set_enabled(gain, true);
	// The gain now comes first: -10 + 6 = -4, which the limiter brings down to -20.
	vyn_source_filter_set_order(mic, gain, VYN_ORDER_MOVE_TOP);
	EXPECT_NEAR(ear.peakDb(60), -20.0, 1.0);
}

TEST_F(AudioFiltersTest, InvertedPolarityCancelsTheSameTone)
{
	TrackEar ear;
	Tone("A", 440, -12);
	// Silence needs more than equal pitch and level: the two tones must run in phase, so that each
	// sample meets its own negative.
	Filter(Tone("B", 440, -12), "invert_polarity_filter", nullptr);
	Play();
	EXPECT_LT(ear.peakDb(), -90.0);
}

TEST_F(AudioFiltersTest, CompressorDucksUnderItsSideChainSource)
{
	TrackEar ear;
	vyn_source_t *music = Tone("Music", 440, -6);
	// Heard by the compressor only.
	Tone("Voice", 1000, -10, 0);
	vyn_source_t *ducker = Filter(music, "compressor_filter", [](vyn_data_t *s) {
		vyn_data_set_double(s, "threshold", -30.0);
		vyn_data_set_double(s, "ratio", 10.0);
		// The compressor finds its side chain by name, so this must match the name of the tone
		// above.
		vyn_data_set_string(s, "sidechain_source", "Voice");
	});
	Play();
	// The voice at -10 is 20 dB above the threshold: 18 dB taken from the music.
	EXPECT_NEAR(ear.peakDb(60), -24.0, 1.5);
	vyn_data_t *none = vyn_data_create();
	vyn_data_set_string(none, "sidechain_source", "none");
	// The update holds this one key. The level expected next relies on the threshold and ratio set
	// earlier staying in force.
	vyn_source_update(ducker, none);
	vyn_data_release(none);
	// Its own -6 is 24 dB above: 21.6 dB taken.
	EXPECT_NEAR(ear.peakDb(60), -27.6, 1.5);
}

TEST_F(AudioFiltersTest, NoiseSuppressionTakesNoiseDown)
{
	TrackEar ear;
	vyn_source_t *mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	vyn_scene_add(scene, mic);
	held.push_back(mic);
	// White noise handed in through the sources' audio entry point, a block per mixed block.
	std::mt19937 random(7);
	std::vector<float> noise(1024);
	// Runs inside the listener's callback and uses this test's variables by reference.
	ear.setOnBlock([&] {
		std::normal_distribution<float> d(0.0f, 0.05f);
		for (float &v : noise)
			v = d(random);
		vyn_source_audio a{};
		a.data[0] = reinterpret_cast<const uint8_t *>(noise.data());
		a.frames = uint32_t(noise.size());
		a.speakers = SPEAKERS_MONO;
		a.format = AUDIO_FORMAT_FLOAT;
		a.samples_per_sec = 48000;
		vyn_source_output_audio(mic, &a);
	});
	Play();
	const double before = ear.rmsDb(60);
	// The RMS of zero-mean noise equals its deviation: 0.05 is about -26 dB.
	EXPECT_NEAR(before, 20.0 * std::log10(0.05), 1.0);
	Filter(mic, "noise_suppress_filter", [](vyn_data_t *s) { vyn_data_set_int(s, "suppress_level", -30); });
	// The longer wait gives the filter 140 blocks to settle before the window that counts.
	EXPECT_LT(ear.rmsDb(150), before - 10.0);
	// The listener is declared before the noise and the generator and so outlives them; a block
	// mixed in between would otherwise use destroyed variables.
	ear.setOnBlock(nullptr);
}

TEST_F(AudioFiltersTest, OnlyWhatTheProgramShowsIsHeardThroughScenesAndGroups)
{
	TrackEar ear;
	// Made without the Tone helper, which would also put it straight into the outer scene, where
	// hiding the group or the inner scene would not silence it.
	vyn_source_t *mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	standin_source_set_tone(mic, 440, -12);
	held.push_back(mic);
	vyn_scene_t *inner = vyn_scene_create("Inner");
	vyn_sceneitem_t *group = vyn_scene_add_group(inner, "Group");
	vyn_sceneitem_t *micItem = vyn_scene_add(vyn_group_from_source(vyn_sceneitem_get_source(group)), mic);
	vyn_sceneitem_t *innerItem = vyn_scene_add(scene, vyn_scene_get_source(inner));
	EXPECT_LT(ear.peakDb(10), -90.0) << "not on the program yet";
	Play();
	EXPECT_NEAR(ear.peakDb(), -12.0, 0.1) << "in a group in a nested scene";
	// Hides one level of the nesting at a time and shows it again, so each silence is due to that
	// item alone.
	for (vyn_sceneitem_t *item : {micItem, group, innerItem}) {
		vyn_sceneitem_set_visible(item, false);
		EXPECT_LT(ear.peakDb(), -90.0);
		vyn_sceneitem_set_visible(item, true);
		EXPECT_NEAR(ear.peakDb(), -12.0, 0.1);
	}
	vyn_scene_release(inner);
}

TEST_F(AudioFiltersTest, PushToTalkAndPushToMuteHoldForTheirDelays)
{
	TrackEar ear;
	vyn_source_t *mic = Tone("Mic", 440, -12);
	std::map<std::string, vyn_hotkey_id> keys;
	// Gathers the hotkey ids by name; returning true keeps the enumeration going. Of two hotkeys
	// with one name, the later id would stay.
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id id, vyn_hotkey_t *key) {
		    (*static_cast<std::map<std::string, vyn_hotkey_id> *>(data))[vyn_hotkey_get_name(key)] = id;
		    return true;
	    },
	    &keys);
	// Looking up a missing name with [] would quietly add an id of zero, so both are checked
	// first.
	ASSERT_TRUE(keys.count("libvyn.push-to-talk") && keys.count("libvyn.push-to-mute"));
	Play();
	vyn_source_enable_push_to_talk(mic, true);
	vyn_source_set_push_to_talk_delay(mic, 500);
	EXPECT_LT(ear.peakDb(), -90.0) << "silent until the key is held";
	standin_press_hotkey(keys["libvyn.push-to-talk"], true, STANDIN_CALLER);
	EXPECT_NEAR(ear.peakDb(), -12.0, 0.1);
	standin_press_hotkey(keys["libvyn.push-to-talk"], false, STANDIN_CALLER);
	// Five blocks of 1024 frames are about 107 ms, well inside the 500 ms.
	EXPECT_NEAR(ear.peakDb(5), -12.0, 0.1) << "still heard within its delay";
	// That makes 45 blocks since the release. With 1024 frames each, the window starts about 747
	// ms after it, past the delay.
	EXPECT_LT(ear.peakDb(40), -90.0);
	// Left on, it would keep the source silent with its key up and hide what push-to-mute does.
	vyn_source_enable_push_to_talk(mic, false);

	vyn_source_enable_push_to_mute(mic, true);
	EXPECT_NEAR(ear.peakDb(), -12.0, 0.1);
	standin_press_hotkey(keys["libvyn.push-to-mute"], true, STANDIN_CALLER);
	EXPECT_LT(ear.peakDb(), -90.0);
	standin_press_hotkey(keys["libvyn.push-to-mute"], false, STANDIN_CALLER);
	EXPECT_NEAR(ear.peakDb(), -12.0, 0.1) << "no delay set";
}
