/*
 * Measures how loud captured audio arrives, using a tone of known strength played into a sink of a
 * test sound server. The capture is set as an output source, its sound goes into mix track 0, and
 * a listener there gathers samples from which the tests compute RMS levels. The first test also
 * records the program and measures the decoded file.
 */
#include "capture-test-support.hpp"

#include "harness/pulse-server.hpp"

#include <standin-control.h>
#include <standin/audio-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The samples of mix track 0, first channel, as the outputs hear them.
struct TrackTap {
	// Guards samples, which the engine's callback extends while the test measures. Each method
	// holds it throughout and it is not recursive, so rmsDb must not call size().
	std::mutex mutex;
	std::vector<float> samples;
	static void heard(void *data, size_t, const float *const *planes, uint32_t frames, uint32_t)
	{
		auto *tap = static_cast<TrackTap *>(data);
		std::lock_guard lock(tap->mutex);
		tap->samples.insert(tap->samples.end(), planes[0], planes[0] + frames);
	}
	size_t size()
	{
		std::lock_guard lock(mutex);
		return samples.size();
	}
	// RMS in dBFS of the newest count samples.
	double rmsDb(size_t count)
	{
		std::lock_guard lock(mutex);
		double sum = 0;
		// With 48000 samples held and a count of 4800, this starts at 43200; with fewer than count
		// it takes them all.
		const size_t from = samples.size() > count ? samples.size() - count : 0;
		for (size_t i = from; i < samples.size(); i++)
			sum += double(samples[i]) * samples[i];
		// An empty buffer divides 0 by 1 instead of 0 by 0, and a zero RMS gives -200 because its
		// logarithm has no finite value.
		const double rms = std::sqrt(sum / double(std::max<size_t>(1, samples.size() - from)));
		return rms > 0 ? 20.0 * std::log10(rms) : -200.0;
	}
	void clear()
	{
		std::lock_guard lock(mutex);
		samples.clear();
	}
};

struct AudioCaptureLevels : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		QString why;
		ASSERT_TRUE(server.start({"module-null-sink sink_name=vyn_test_sink rate=48000",
					  "module-null-source source_name=vyn_null_source"},
					 &why))
		    << why.toStdString();
		vyn_audio_info2 ai{};
		ai.samples_per_sec = 48000;
		ai.speakers = SPEAKERS_STEREO;
		ASSERT_TRUE(vyn_reset_audio2(&ai));
		standin_listen_track(0, TrackTap::heard, &tap);
	}
	void TearDown() override
	{
		// The listener was given a bare pointer to tap, so it is taken off before the fixture and
		// its tap are destroyed.
		standin_listen_track(0, nullptr, nullptr);
		vyn_set_output_source(1, nullptr);
		vyn_source_release(capture);
		standin_reset();
		server.stop();
	}

	// Meant for one call per test: capture holds a single reference, which TearDown releases.
	void Capture(const char *type, const char *device)
	{
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "device_id", device);
		capture = vyn_source_create(type, "Capture", settings, nullptr);
		vyn_data_release(settings);
		vyn_set_output_source(1, capture);
	}

	PulseServer server;
	TrackTap tap;
	vyn_source_t *capture = nullptr;
};

} // namespace

TEST_F(AudioCaptureLevels, AnOutputMonitorRecordsTheTonePlayedIntoItsSink)
{
	// A 1 kHz sine at half scale: -9.03 dBFS RMS.
	ASSERT_TRUE(server.playTone("vyn_test_sink", 1000.0, 0.5));
	Capture("coreaudio_output_capture", "vyn_test_sink.monitor");
	ASSERT_EVENTUALLY(tap.rmsDb(4800) > -20.0, 20000) << "the tone reaches the mix";
	// Drops the silence and the onset heard so far, so the second measured next is steady tone.
	tap.clear();
	ASSERT_EVENTUALLY(tap.size() >= 48000, 20000);
	const double expected = 20.0 * std::log10(0.5 / std::sqrt(2.0));
	EXPECT_NEAR(tap.rmsDb(48000), expected, 1.0);

	// And a recording carries it.
	QTemporaryDir dir;
	const std::string path = dir.filePath("tone.mkv").toStdString();
	std::string error;
	ASSERT_TRUE(recordProgram(path, std::chrono::milliseconds(2000), &error)) << error;
	EXPECT_NEAR(recordedRmsDb(path, 0.5), expected, 1.0);
}

TEST_F(AudioCaptureLevels, AnInputOfANullSourceRecordsSilence)
{
	ASSERT_TRUE(server.playTone("vyn_test_sink", 1000.0, 0.5)); // heard on the monitor only
	Capture("coreaudio_input_capture", "vyn_null_source");
	ASSERT_EVENTUALLY(tap.size() >= 48000, 20000);
	// An empty tap would also pass with -200, hence the wait for a full second of samples first.
	EXPECT_LT(tap.rmsDb(48000), -90.0);
}
