/*
 * Checks the audio controls of the engine: decibel conversion, faders, volume meters, monitoring
 * devices and control reads from a second thread. Faders and meters are attached to a source and
 * report through callbacks, which write into a local of the test by way of the data pointer; that
 * local has to outlive the fader or meter. Levels come either by hand from standin_volmeter_levels
 * or, in one test, from the running engine. The fixture owns the source and releases it before the
 * reset that follows each test.
 */
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class RuntimeAudioControlsTest : public ::testing::Test {
protected:
	// With automatic levels off, a meter hears just what a test sends, so callbacks can be counted
	// exactly. The running engine test turns them on again.
	void SetUp() override { standin_set_automatic_levels(false); }
	void TearDown() override
	{
		// Some tests create no source, so this also runs with null.
		vyn_source_release(source);
		standin_reset();
	}
	vyn_source_t *source = nullptr;
};

} // namespace

// The scale is 20 * log10(mul): 0.5 gives about -6.02 dB. Zero and negative multipliers have no
// logarithm and map to minus infinity, which converts back to 0.
TEST_F(RuntimeAudioControlsTest, DecibelMaths)
{
	EXPECT_EQ(vyn_mul_to_db(0.0f), -INFINITY);
	EXPECT_EQ(vyn_mul_to_db(-1.0f), -INFINITY);
	EXPECT_FLOAT_EQ(vyn_mul_to_db(1.0f), 0.0f);
	EXPECT_NEAR(vyn_mul_to_db(0.5f), -6.0206f, 1e-4);
	EXPECT_EQ(vyn_db_to_mul(-INFINITY), 0.0f);
	EXPECT_FLOAT_EQ(vyn_db_to_mul(0.0f), 1.0f);
	EXPECT_NEAR(vyn_db_to_mul(vyn_mul_to_db(0.125f)), 0.125f, 1e-6);
}

TEST_F(RuntimeAudioControlsTest, FaderCurveDrivesTheSourceVolume)
{
	EXPECT_EQ(vyn_fader_create(VYN_FADER_CUBIC), nullptr);
	vyn_fader_t *fader = vyn_fader_create(VYN_FADER_LOG);
	source = vyn_source_create("coreaudio_input_capture", "Mic/Aux", nullptr, nullptr);
	ASSERT_TRUE(vyn_fader_attach_source(fader, source));
	std::vector<float> seen;
	vyn_fader_add_callback(
	    fader, [](void *data, float db) { static_cast<std::vector<float> *>(data)->push_back(db); }, &seen);

	struct Case {
		float deflection;
		float db;
	};
	// The log curve is db = -96 * (1 - deflection)^2. Deflection 0.5 gives -96 * 0.25 = -24 and
	// 0.75 gives -96 * 0.0625 = -6. Deflection 0 is the exception: it means silence, not -96.
	for (Case c : {Case{1.0f, 0.0f}, Case{0.5f, -24.0f}, Case{0.75f, -6.0f}, Case{0.0f, -INFINITY}}) {
		ASSERT_TRUE(vyn_fader_set_deflection(fader, c.deflection));
		EXPECT_FLOAT_EQ(vyn_fader_get_db(fader), c.db);
		EXPECT_FLOAT_EQ(vyn_fader_get_deflection(fader), c.deflection);
		EXPECT_FLOAT_EQ(vyn_source_get_volume(source), vyn_db_to_mul(c.db));
	}
	// The first case leaves the volume at 1, which is no change.
	EXPECT_EQ(seen.size(), 3u) << "one callback per change, through the source's volume";

	// The link works the other way too: a volume set on the source moves the fader. A volume of
	// 0.5 is -6.0206 dB, and the inverse curve gives 1 - sqrt(6.0206 / 96), about 0.7496.
	vyn_source_set_volume(source, 0.5f);
	ASSERT_EQ(seen.size(), 4u);
	EXPECT_NEAR(seen.back(), -6.0206f, 1e-4);
	EXPECT_NEAR(vyn_fader_get_deflection(fader), 1.0f - std::sqrt(6.0206f / 96.0f), 1e-5);

	vyn_fader_detach_source(fader);
	vyn_source_set_volume(source, 1.0f);
	EXPECT_EQ(seen.size(), 4u) << "detached";
	vyn_fader_destroy(fader);
}

TEST_F(RuntimeAudioControlsTest, MeterLevelsArriveOnTheAudioThread)
{
	source = vyn_source_create("coreaudio_input_capture", "Mic/Aux", nullptr, nullptr);
	vyn_volmeter_t *meter = vyn_volmeter_create(VYN_FADER_LOG);
	ASSERT_TRUE(vyn_volmeter_attach_source(meter, source));
	struct Seen {
		std::mutex mutex;
		std::vector<float> peaks;
		std::thread::id thread;
	} seen;
	vyn_volmeter_add_callback(
	    meter,
	    [](void *data, const float *, const float *peak, const float *) {
		    auto *s = static_cast<Seen *>(data);
		    std::lock_guard lock(s->mutex);
		    s->peaks.push_back(peak[0]);
		    s->thread = std::this_thread::get_id();
	    },
	    &seen);
	const float mag[8] = {-20, -20}, peak[8] = {-12, -13}, input[8] = {-10, -10};
	// The first call names the source and reaches the meter attached to it, on this thread. The
	// second names the meter itself and comes from a worker. Both must have delivered before they
	// return, since the checks below read seen without its lock.
	standin_volmeter_levels(source, mag, peak, input, STANDIN_CALLER);
	standin_volmeter_levels(meter, mag, peak, input, STANDIN_WORKER);
	ASSERT_EQ(seen.peaks.size(), 2u);
	EXPECT_FLOAT_EQ(seen.peaks[0], -12.0f);
	// The id is overwritten by each callback, so it belongs to the worker's call.
	EXPECT_NE(seen.thread, std::this_thread::get_id());

	// The meter takes its channel count from the engine's audio setup, here mono, until the count
	// is set on the meter itself.
	vyn_audio_info2 ai{48000, SPEAKERS_MONO, 0, false};
	ASSERT_TRUE(vyn_reset_audio2(&ai));
	EXPECT_EQ(vyn_volmeter_get_nr_channels(meter), 1);
	standin_volmeter_set_channels(meter, 6);
	EXPECT_EQ(vyn_volmeter_get_nr_channels(meter), 6);
	vyn_volmeter_set_peak_meter_type(meter, VYN_TRUE_PEAK_METER);
	EXPECT_EQ(standin_volmeter_peak_meter_type(meter), 1);

	// Once the meter is gone, levels sent to the source no longer reach the callback and the count
	// stays at 2.
	vyn_volmeter_destroy(meter);
	standin_volmeter_levels(source, mag, peak, input, STANDIN_AUDIO);
	EXPECT_EQ(seen.peaks.size(), 2u);
}

TEST_F(RuntimeAudioControlsTest, RunningEngineGivesMetersTheSourcesSoundAndSilenceWhenMuted)
{
	standin_set_automatic_levels(true);
	ASSERT_TRUE(vyn_startup("en-US", nullptr, nullptr));
	source = vyn_source_create("coreaudio_input_capture", "Mic/Aux", nullptr, nullptr);
	standin_source_set_tone(source, 440.0, -20.0f);
	standin_source_set_active(source, true, STANDIN_CALLER);
	vyn_volmeter_t *meter = vyn_volmeter_create(VYN_FADER_LOG);
	struct Seen {
		std::mutex mutex;
		std::condition_variable cv;
		std::vector<float> peaks;
	} seen;
	vyn_volmeter_add_callback(
	    meter,
	    [](void *data, const float *, const float *peak, const float *) {
		    auto *s = static_cast<Seen *>(data);
		    std::lock_guard lock(s->mutex);
		    s->peaks.push_back(peak[0]);
		    s->cv.notify_all();
	    },
	    &seen);
	vyn_volmeter_attach_source(meter, source);
	{
		std::unique_lock lock(seen.mutex);
		// Waiting gives up the mutex, so the callback can add peaks meanwhile. The -60 limit
		// passes over silent reports that may come before the tone of -20 dB is heard.
		ASSERT_TRUE(seen.cv.wait_for(lock, std::chrono::seconds(10),
					     [&] { return !seen.peaks.empty() && seen.peaks.back() > -60.0f; }));
		EXPECT_NEAR(seen.peaks.back(), -20.0f, 0.1f);
	}
	vyn_source_set_muted(source, true);
	{
		std::unique_lock lock(seen.mutex);
		// Counted after muting. One report may still carry sound from before the mute, so the wait
		// asks for at least two more and a last one of minus infinity.
		const size_t before = seen.peaks.size();
		ASSERT_TRUE(seen.cv.wait_for(lock, std::chrono::seconds(10), [&] {
			return seen.peaks.size() > before + 1 && std::isinf(seen.peaks.back());
		}));
	}
	vyn_shutdown();
	// The meter holds the address of seen, so it has to go before this function returns.
	vyn_volmeter_destroy(meter);
}

TEST_F(RuntimeAudioControlsTest, MonitoringDevices)
{
	EXPECT_TRUE(vyn_audio_monitoring_available());
	// Names and ids alternate, and a null ends the list.
	const char *devices[] = {"Speakers", "spk-1", "Headphones", "hp-2", nullptr};
	standin_set_monitoring(false, devices);
	EXPECT_FALSE(vyn_audio_monitoring_available());
	std::vector<std::string> names;
	vyn_enum_audio_monitoring_devices(
	    [](void *data, const char *name, const char *id) {
		    static_cast<std::vector<std::string> *>(data)->push_back(std::string(name) + "=" + id);
		    return true;
	    },
	    &names);
	EXPECT_EQ(names, (std::vector<std::string>{"Speakers=spk-1", "Headphones=hp-2"}));

	EXPECT_FALSE(standin_last_monitoring_device(nullptr, nullptr));
	// A refused device is still recorded, so the test can see what was asked for even though the
	// call returned false.
	standin_set_monitoring_device_result(false);
	EXPECT_FALSE(vyn_set_audio_monitoring_device("Headphones", "hp-2"));
	const char *name = nullptr, *id = nullptr;
	ASSERT_TRUE(standin_last_monitoring_device(&name, &id));
	EXPECT_STREQ(name, "Headphones");
	EXPECT_STREQ(id, "hp-2");
}

// The audio thread reads a source's controls while the UI thread changes them; a run under the
// thread sanitiser reports any read that does not take the writers' lock.
TEST_F(RuntimeAudioControlsTest, ControlsReadOnAnotherThreadWhileTheyChangeSeeEachValueWhole)
{
	source = vyn_source_create("coreaudio_input_capture", "Mic/Aux", nullptr, nullptr);
	std::atomic<bool> done{false};
	std::atomic<bool> torn{false};
	// No fatal assertion may stand between here and the join: an early return would destroy a
	// joinable thread, which ends the process.
	std::thread reader([&] {
		while (!done) {
			(void)vyn_source_muted(source);
			const float volume = vyn_source_get_volume(source);
			// The writer uses just these two volumes and the source starts at 1, so any other
			// value would be a mix of two writes.
			if (volume != 1.0f && volume != 0.25f)
				torn = true;
			(void)vyn_source_get_balance_value(source);
			(void)vyn_source_get_audio_mixers(source);
			(void)vyn_source_get_sync_offset(source);
			(void)vyn_source_get_monitoring_type(source);
			(void)vyn_source_push_to_mute_enabled(source);
			(void)vyn_source_push_to_talk_enabled(source);
		}
	});
	// Even rounds switch the controls on and odd rounds put them back. The last round is 1999, an
	// odd one, so the source ends unmuted with a volume of 1, as checked after the join.
	for (int i = 0; i < 2000; i++) {
		const bool on = i % 2 == 0;
		vyn_source_set_muted(source, on);
		vyn_source_set_volume(source, on ? 0.25f : 1.0f);
		vyn_source_set_balance_value(source, on ? 0.2f : 0.5f);
		vyn_source_set_audio_mixers(source, on ? 0x1 : 0x3F);
		vyn_source_set_sync_offset(source, on ? 1000 : 0);
		vyn_source_set_monitoring_type(source,
					       on ? VYN_MONITORING_TYPE_MONITOR_ONLY : VYN_MONITORING_TYPE_NONE);
		vyn_source_enable_push_to_mute(source, on);
		vyn_source_enable_push_to_talk(source, on);
	}
	// The reader loops until it sees this, so it has to come before the join.
	done = true;
	reader.join();
	EXPECT_FALSE(torn);
	EXPECT_FALSE(vyn_source_muted(source));
	EXPECT_FLOAT_EQ(vyn_source_get_volume(source), 1.0f);
}
