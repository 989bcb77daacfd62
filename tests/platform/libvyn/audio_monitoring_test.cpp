/*
 * Plays a tone through a microphone source and checks what reaches the program's mix and what
 * reaches the sound server's devices. The fixture holds the engine setup, the source and the
 * optional server. A listener on the mix stores block peaks in an atomic that the tests poll,
 * while the server's side is recorded from a sink's monitor and measured in decibels. A test
 * starts its server or sets PULSE_SERVER before it creates the source, and TearDown undoes this in
 * the opposite order.
 */
#include <harness/eventually.hpp>
#include <harness/log-capture.hpp>
#include <harness/sound-server.hpp>
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Level of the loudest sample relative to 1.0: a peak of 0.2512 gives about -12 dB. All zeros or
// an empty vector give minus infinity, which compares below any threshold.
float PeakDb(const std::vector<float> &samples)
{
	float peak = 0.0f;
	for (float v : samples)
		peak = std::max(peak, std::fabs(v));
	return peak > 0.0f ? 20.0f * std::log10(peak) : -INFINITY;
}

std::vector<std::pair<std::string, std::string>> Devices()
{
	std::vector<std::pair<std::string, std::string>> devices;
	vyn_enum_audio_monitoring_devices(
	    [](void *data, const char *name, const char *id) {
		    // The lambda captures nothing so that it converts to a plain function pointer; the
		    // vector travels through the data argument. The pairs hold copies of both texts.
		    static_cast<std::vector<std::pair<std::string, std::string>> *>(data)->emplace_back(name, id);
		    return true;
	    },
	    &devices);
	return devices;
}

struct AudioMonitoringTest : ::testing::Test {
	void SetUp() override
	{
		vyn_audio_info2 ai{48000, SPEAKERS_STEREO, 0, false};
		ASSERT_TRUE(vyn_reset_audio2(&ai));
	}
	// The microphone's thread reads PULSE_SERVER: it is set before, and put back only once
	// TearDown has stopped the engine's threads (the environment must not change while
	// another thread reads it).
	void StartMic()
	{
		mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
		// -12 dB is an amplitude of 10^(-12/20) = 0.2512, the peak the tests wait for in the
		// track.
		standin_source_set_tone(mic, 440.0, -12.0f);
		// The program's track 1 is listened to, so that the mix runs.
		standin_listen_track(
		    0,
		    [](void *data, size_t, const float *const *planes, uint32_t frames, uint32_t) {
			    float peak = 0.0f;
			    for (uint32_t i = 0; i < frames; i++)
				    peak = std::max(peak, std::fabs(planes[0][i]));
			    // Each block replaces the last value instead of raising a maximum, so the peak
			    // falls back to 0 once the source leaves the mix.
			    static_cast<std::atomic<float> *>(data)->store(peak);
		    },
		    &trackPeak);
		vyn_set_output_source(1, mic);
	}
	void TearDown() override
	{
		// Still null when a test was skipped or failed before it made the source.
		if (mic) {
			vyn_set_output_source(1, nullptr);
			vyn_source_release(mic);
			standin_listen_track(0, nullptr, nullptr);
		}
		standin_reset();
		if (sound)
			sound->stop();
		if (noServer)
			qunsetenv("PULSE_SERVER");
	}

	std::optional<SoundServer> sound;
	// Set by a test that changed PULSE_SERVER, so that TearDown removes the variable only then.
	bool noServer = false;
	vyn_source_t *mic = nullptr;
	// Written on the listener's side and polled by the test, hence atomic. No block can have a
	// peak of -1, so a wait for 0.0 cannot succeed before the mix has run.
	std::atomic<float> trackPeak{-1.0f};
};

} // namespace

TEST_F(AudioMonitoringTest, MonitoredSourcesPlayToTheChosenDeviceOfTheSoundServer)
{
	if (!SoundServer::missing().isEmpty())
		GTEST_SKIP() << SoundServer::missing().toStdString();
	SoundServer &server = sound.emplace();
	QString why;
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	ASSERT_TRUE(server.addNullSink(QStringLiteral("vyn_other_sink"), QStringLiteral("Other")));
	StartMic();

	const auto devices = Devices();
	EXPECT_EQ(devices.front(), (std::pair<std::string, std::string>{"Default", "default"}));
	EXPECT_NE(std::find_if(devices.begin(), devices.end(),
			       [](const auto &d) { return d.first == "Other" && d.second == "vyn_other_sink"; }),
		  devices.end())
	    << "the server's devices by description and name";

	ASSERT_TRUE(vyn_set_audio_monitoring_device("Other", "vyn_other_sink"));
	vyn_source_set_monitoring_type(mic, VYN_MONITORING_TYPE_MONITOR_ONLY);
	// The sink's monitor returns what was played to the sink, so the tone's own level is expected,
	// within 1 dB.
	EXPECT_NEAR(PeakDb(server.record(QStringLiteral("vyn_other_sink.monitor"), 1.0)), -12.0f, 1.0f);
	EXPECT_LT(PeakDb(server.record(QStringLiteral("vyn_test_sink.monitor"), 0.3)), -90.0f)
	    << "nothing on the device not chosen";
	EXPECT_EVENTUALLY(trackPeak.load() == 0.0f, 5000) << "monitor only: not in the outputs";

	vyn_source_set_monitoring_type(mic, VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	EXPECT_EVENTUALLY(std::fabs(trackPeak.load() - 0.2512f) < 0.01f, 5000);
	EXPECT_NEAR(PeakDb(server.record(QStringLiteral("vyn_other_sink.monitor"), 1.0)), -12.0f, 1.0f);

	vyn_source_set_monitoring_type(mic, VYN_MONITORING_TYPE_NONE);
	server.record(QStringLiteral("vyn_other_sink.monitor"), 0.3); // what was on its way
	EXPECT_LT(PeakDb(server.record(QStringLiteral("vyn_other_sink.monitor"), 0.5)), -90.0f);
}

TEST_F(AudioMonitoringTest, WithoutSoundServerMonitoringIsOffWithOneLogLine)
{
	qputenv("PULSE_SERVER", "unix:/nonexistent/vyn-no-server");
	noServer = true;
	LogCapture log;
	StartMic();
	vyn_source_set_monitoring_type(mic, VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	EXPECT_EVENTUALLY(std::fabs(trackPeak.load() - 0.2512f) < 0.01f, 5000) << "the outputs still hear it";
	EXPECT_EVENTUALLY(log.count("audio monitoring is off") == 1, 5000);
	// With no server to ask, the default entry is the whole list.
	EXPECT_EQ(Devices(), (std::vector<std::pair<std::string, std::string>>{{"Default", "default"}}));
	EXPECT_TRUE(vyn_audio_monitoring_available());
	// Counted again after the list and the availability were asked for: neither may add a second
	// line.
	EXPECT_EQ(log.count("audio monitoring is off"), 1u);
}

TEST_F(AudioMonitoringTest, ASoundServerGoingAwayUnderAMicrophoneIsLoggedOnce)
{
	if (!SoundServer::missing().isEmpty())
		GTEST_SKIP() << SoundServer::missing().toStdString();
	SoundServer &server = sound.emplace();
	QString why;
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	// A microphone on the server's default input (the test sink's monitor), heard in track 1.
	mic = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	standin_listen_track(
	    0,
	    [](void *data, size_t, const float *const *planes, uint32_t frames, uint32_t) {
		    float peak = 0.0f;
		    for (uint32_t i = 0; i < frames; i++)
			    peak = std::max(peak, std::fabs(planes[0][i]));
		    static_cast<std::atomic<float> *>(data)->store(peak);
	    },
	    &trackPeak);
	vyn_set_output_source(1, mic);
	const std::vector<float> tone = [] {
		// 48000 / 5 * 2 = 19200 samples, which is 9600 stereo frames or 0.2 seconds.
		std::vector<float> samples(48000 / 5 * 2);
		for (size_t i = 0; i < samples.size(); i++)
			samples[i] = 0.5f * std::sin(float(i / 2) * 2.0f * float(M_PI) * 440.0f / 48000.0f);
		return samples;
	}();
	// The tone is short, so it is played anew on each try until the microphone is connected and a
	// block's peak passes 0.1.
	ASSERT_EVENTUALLY(server.play(QString(SoundServer::sinkName), tone) && trackPeak.load() > 0.1f, 15000)
	    << "the microphone records";

	LogCapture log;
	server.stop();
	ASSERT_EVENTUALLY(log.count("[audio input capture] the sound server went away") == 1, 10000);
	// Tried again every second while it is gone, told once.
	EXPECT_FALSE(vyn_test::WaitUntil([&] { return log.count("[audio input capture]") > 1; }, 2500).held)
	    << "one line, not one a try";
}
