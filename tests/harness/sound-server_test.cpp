/*
 * Checks the sound server fixture end to end by playing a tone into its null sink while recording
 * the monitor, and by watching PULSE_SERVER through start and stop.
 */
#include "sound-server.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

TEST(SoundServerTest, PlaysToItsNullSinkAndRecordsItsMonitor)
{
	if (!SoundServer::missing().isEmpty())
		GTEST_SKIP() << SoundServer::missing().toStdString();
	SoundServer server;
	QString why;
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	EXPECT_EQ(qgetenv("PULSE_SERVER"), server.address().toUtf8());
	EXPECT_TRUE(server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
			.contains(QLatin1String(SoundServer::sinkName)));

	// Two seconds in stereo are 192000 samples, twice the recorded time, so the tone overlaps the
	// recording.
	std::vector<float> tone(48000 * 2 * 2);
	// Samples 2k and 2k+1 share i / 2 = k, so both channels carry the same tone.
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(i / 2) / 48000.0));
	std::thread player([&] { server.play(QString::fromLatin1(SoundServer::sinkName), tone); });
	const std::vector<float> heard = server.record(QStringLiteral("vyn_test_sink.monitor"), 1.0);
	player.join();
	ASSERT_FALSE(heard.empty());
	float peak = 0.0f;
	for (float v : heard)
		peak = std::max(peak, std::fabs(v));
	EXPECT_NEAR(peak, 0.25f, 0.05f);

	server.stop();
	EXPECT_FALSE(server.running());
	EXPECT_TRUE(qgetenv("PULSE_SERVER") != server.address().toUtf8());
}
