/*
 * Runs a private pulseaudio child process and talks to it over a unix socket in the fixture's
 * temporary folder. The constructor prepares the folders, start launches the server and asks it
 * for its state with pactl until it answers, and only then does PULSE_SERVER of this process
 * change. The control and audio methods name the socket themselves, so they do not depend on that
 * variable. stop puts the variable back before it kills the server, and the destructor calls it
 * too.
 */
#include "sound-server.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

QString binary(const char *name)
{
	return QStandardPaths::findExecutable(QString::fromUtf8(name));
}

} // namespace

SoundServer::SoundServer()
{
	// start hands these folders to the server as its runtime folder and home. Making run/pulse
	// also makes run, where the socket is to lie.
	QDir(dir.path()).mkpath(QStringLiteral("run/pulse"));
	QDir(dir.path()).mkpath(QStringLiteral("home"));
}

SoundServer::~SoundServer()
{
	stop();
}

QString SoundServer::missing()
{
	// pactl is needed as much as the server: start learns from it when the server is ready.
	if (binary("pulseaudio").isEmpty())
		return QStringLiteral("pulseaudio is not installed (Debian package pulseaudio)");
	if (binary("pactl").isEmpty())
		return QStringLiteral("pactl is not installed (Debian package pulseaudio-utils)");
	return {};
}

QString SoundServer::address() const
{
	return QStringLiteral("unix:") + dir.filePath(QStringLiteral("run/native"));
}

bool SoundServer::running() const
{
	return process.state() == QProcess::Running;
}

bool SoundServer::start(QString *why)
{
	// Every failed start leaves through here. The log goes into why when the caller gave one, and
	// stop then ends a process that may already be running.
	auto fail = [&](const QString &text) {
		if (why)
			*why = text + "\n" + log();
		stop();
		return false;
	};
	if (!missing().isEmpty())
		return fail(missing());
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
	env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home")));
	env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
	env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("run/pulse")));
	// The server must not inherit the address of another sound server or of the session bus.
	env.remove(QStringLiteral("PULSE_SERVER"));
	env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
	process.setProcessEnvironment(env);
	// Standard output truncates the log, so each start begins a new one; standard error is
	// appended to the same file.
	process.setStandardOutputFile(dir.filePath(QStringLiteral("server.log")));
	process.setStandardErrorFile(dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
	// The server goes with the test, however the test ends.
	process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
	// Staying in the foreground keeps the server a direct child that kill can reach. With -n the
	// default script is not read, so just the two modules named here are loaded, and the idle time
	// of -1 keeps the server up while no client is connected. Anonymous access spares clients the
	// cookie of the server's own home. Each --load with its spaces is one argument, as no shell
	// splits it.
	process.start(binary("pulseaudio"),
		      {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
		       QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
		       QStringLiteral("--log-target=stderr"),
		       QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
			   dir.filePath(QStringLiteral("run/native")),
		       QStringLiteral("--load=module-null-sink sink_name=%1 rate=48000").arg(QLatin1String(sinkName))});
	if (!process.waitForStarted(5000))
		return fail(QStringLiteral("pulseaudio did not start: ") + process.errorString());
	QElapsedTimer timer;
	timer.start();
	// A started process need not have its socket open yet, so a query is repeated until one
	// succeeds. The limit is looked at between queries, so a slow pactl can stretch the wait past
	// 10 seconds.
	for (;;) {
		bool ok = false;
		pactl({QStringLiteral("info")}, &ok);
		if (ok)
			break;
		if (process.state() != QProcess::Running)
			return fail(QStringLiteral("pulseaudio ended at once"));
		if (timer.elapsed() > 10000)
			return fail(QStringLiteral("pulseaudio does not answer"));
		QThread::msleep(20);
	}
	// qgetenv gives an empty value both for an unset variable and for an empty one, so a flag
	// keeps the two apart for stop.
	hadPreviousServer = qEnvironmentVariableIsSet("PULSE_SERVER");
	previousServer = qgetenv("PULSE_SERVER");
	qputenv("PULSE_SERVER", address().toUtf8());
	exported = true;
	return true;
}

void SoundServer::stop()
{
	// This comes before the early return below, so the variable is put back even when the server
	// has already ended. Clearing exported makes a second stop, such as the destructor's, leave
	// the environment alone.
	if (exported) {
		if (hadPreviousServer)
			qputenv("PULSE_SERVER", previousServer);
		else
			qunsetenv("PULSE_SERVER");
		exported = false;
	}
	if (process.state() == QProcess::NotRunning)
		return;
	process.kill();
	// Waiting reaps the child and brings the state to NotRunning, which running reports.
	process.waitForFinished(5000);
}

QString SoundServer::pactl(const QStringList &arguments, bool *ok) const
{
	QProcess p;
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	// start calls this before PULSE_SERVER is exported, so the address is set for the child here.
	env.insert(QStringLiteral("PULSE_SERVER"), address());
	env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
	p.setProcessEnvironment(env);
	p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
	p.start(binary("pactl"), arguments);
	// A program that could not start, a timeout, a crash and a non-zero exit code all count as
	// failure.
	const bool done = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
	if (ok)
		*ok = done;
	if (!done) {
		p.kill();
		p.waitForFinished(1000);
		return {};
	}
	return QString::fromUtf8(p.readAllStandardOutput());
}

bool SoundServer::addNullSink(const QString &name, const QString &description)
{
	bool ok = false;
	QStringList args{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
			 QStringLiteral("sink_name=") + name, QStringLiteral("rate=48000")};
	if (!description.isEmpty())
		args << QStringLiteral("sink_properties=device.description=") + description;
	// The module index that pactl prints is not kept, so nothing here unloads the sink before the
	// server ends.
	pactl(args, &ok);
	return ok;
}

std::vector<float> SoundServer::record(const QString &source, double seconds, int rate, int channels) const
{
	pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(rate), uint8_t(channels)};
	int error = 0;
	const QByteArray server = address().toUtf8(), device = source.toUtf8();
	pa_simple *s = pa_simple_new(server.constData(), "vyn-test", PA_STREAM_RECORD, device.constData(), "record",
				     &spec, nullptr, nullptr, &error);
	if (!s)
		return {};
	// The frames are cut to a whole number before the channels are multiplied in, so the buffer
	// never ends inside a frame. One second at 48000 Hz in stereo gives 96000 floats, or 384000
	// bytes.
	std::vector<float> samples(size_t(seconds * rate) * size_t(channels));
	// The read blocks until the whole buffer is full, so the call lasts about as long as the
	// recording. An error on the way discards what was read.
	const bool ok = pa_simple_read(s, samples.data(), samples.size() * sizeof(float), &error) == 0;
	pa_simple_free(s);
	return ok ? samples : std::vector<float>{};
}

bool SoundServer::play(const QString &sink, const std::vector<float> &samples, int rate, int channels) const
{
	pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(rate), uint8_t(channels)};
	int error = 0;
	const QByteArray server = address().toUtf8(), device = sink.toUtf8();
	pa_simple *s = pa_simple_new(server.constData(), "vyn-test", PA_STREAM_PLAYBACK, device.constData(), "play",
				     &spec, nullptr, nullptr, &error);
	if (!s)
		return false;
	// A successful write only means that the samples were handed over; the drain waits until they
	// have been played. It is skipped when the write fails.
	const bool ok = pa_simple_write(s, samples.data(), samples.size() * sizeof(float), &error) == 0 &&
			pa_simple_drain(s, &error) == 0;
	pa_simple_free(s);
	return ok;
}

QString SoundServer::log() const
{
	QFile file(dir.filePath(QStringLiteral("server.log")));
	return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
