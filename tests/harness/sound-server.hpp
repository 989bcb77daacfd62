#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// A sound server of one test: pulseaudio in the foreground with its runtime folder, home and
// socket in a temporary folder, and one null sink ("vyn_test_sink") whose monitor can be read
// back. The server ends with the fixture, and with the test process even when that is killed.
class SoundServer {
public:
	SoundServer();
	~SoundServer();
	SoundServer(const SoundServer &) = delete;
	SoundServer &operator=(const SoundServer &) = delete;

	static constexpr const char *sinkName = "vyn_test_sink";

	// Why no server can run here (pulseaudio is not installed); empty when it can.
	static QString missing();

	// Starts the server and waits until it answers; false with why set otherwise. While it
	// runs, PULSE_SERVER of this process points at it (put back by stop).
	bool start(QString *why = nullptr);
	void stop();
	bool running() const;

	// "unix:<socket>", for PULSE_SERVER.
	QString address() const;
	// Runs pactl against the server; its output, or an empty string with ok false.
	QString pactl(const QStringList &arguments, bool *ok = nullptr) const;
	// Loads another null sink; its monitor source is "<name>.monitor".
	bool addNullSink(const QString &name, const QString &description = QString());

	// Interleaved float samples read from a source of the server (e.g. "vyn_test_sink.monitor")
	// for the given time; empty when it cannot be read.
	std::vector<float> record(const QString &source, double seconds, int rate = 48000, int channels = 2) const;
	// Plays interleaved float samples to a sink of the server and waits until they are out.
	bool play(const QString &sink, const std::vector<float> &samples, int rate = 48000, int channels = 2) const;

	QString log() const;

private:
	QTemporaryDir dir;
	QProcess process;
	QByteArray previousServer;
	bool hadPreviousServer = false;
	bool exported = false;
};
