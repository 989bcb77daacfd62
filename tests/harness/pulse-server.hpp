/*
 * Runs a private pulseaudio for a test and drives it through the pactl and pacat tools. The
 * constructor lays out the temporary folder, start() launches the server and polls it with pactl
 * until it answers, and playTone() adds pacat players that stop() later kills together with the
 * server. The tools get an environment from environment() that points at the private socket, so
 * they do not depend on PULSE_SERVER being set in the test process. Call start() before pactl() or
 * playTone(), as both need a listening server.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <csignal>
#include <vector>
#include <sys/prctl.h>

// A sound server of one test: pulseaudio in the foreground, its socket, runtime folder and home
// in a temporary folder, ended with the fixture and with the test process even when killed.
// While it runs, PULSE_SERVER of this process names it.
class PulseServer {
public:
	PulseServer()
	{
		QDir(dir.path()).mkpath("run/pulse");
		QDir(dir.path()).mkpath("home");
	}
	~PulseServer() { stop(); }
	PulseServer(const PulseServer &) = delete;
	PulseServer &operator=(const PulseServer &) = delete;

	QString address() const { return "unix:" + dir.filePath("run/native"); }

	// Starts it with the given modules; false with why set otherwise.
	bool start(const QStringList &modules, QString *why)
	{
		const QString binary = QStandardPaths::findExecutable("pulseaudio");
		if (binary.isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty()) {
			*why = "pulseaudio and pactl are not installed (Debian packages pulseaudio, pulseaudio-utils)";
			return false;
		}
		QProcessEnvironment env = environment();
		// This variable tells clients where to connect; the daemon gets its socket from the module
		// argument below instead.
		env.remove("PULSE_SERVER");
		process.setProcessEnvironment(env);
		process.setStandardOutputFile(dir.filePath("server.log"));
		// Both streams share one log. Append keeps the error stream from truncating what standard
		// output has opened.
		process.setStandardErrorFile(dir.filePath("server.log"), QIODevice::Append);
		// Runs in the child between fork and exec, and the setting survives the exec. Linux sends
		// the signal when the thread that started the child ends, so call start() from a thread
		// that lives as long as the server is needed.
		process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
		// With -n the default start-up script is skipped, so just the socket module and the
		// modules passed in are loaded. The idle time of -1 keeps the server up while no client is
		// connected.
		QStringList args{"--daemonize=no",
				 "--exit-idle-time=-1",
				 "-n",
				 "--use-pid-file=no",
				 "--disable-shm=yes",
				 "--log-target=stderr",
				 "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
				     dir.filePath("run/native")};
		for (const QString &m : modules)
			args << "--load=" + m;
		process.start(binary, args);
		if (!process.waitForStarted(5000)) {
			*why = "pulseaudio did not start: " + process.errorString();
			return false;
		}
		QElapsedTimer timer;
		timer.start();
		// waitForStarted() only says that the program was executed. The socket may come up later,
		// so a successful "pactl info" is what counts as ready.
		while (!pactl({"info"})) {
			if (process.state() != QProcess::Running || timer.elapsed() > 15000) {
				QFile log(dir.filePath("server.log"));
				log.open(QIODevice::ReadOnly);
				*why = "pulseaudio does not answer:\n" + QString::fromUtf8(log.readAll());
				stop();
				return false;
			}
			QThread::msleep(20);
		}
		// Set only once the server answers, so that client code in this process connects to it and
		// not to the user's own server.
		qputenv("PULSE_SERVER", address().toUtf8());
		return true;
	}

	void stop()
	{
		// Also called by a failed start() and by the destructor. A repeated call finds no players
		// and no running process, and just clears the variable again.
		qunsetenv("PULSE_SERVER");
		for (auto *p : players) {
			p->kill();
			p->waitForFinished(5000);
			delete p;
		}
		players.clear();
		if (process.state() != QProcess::NotRunning) {
			process.kill();
			process.waitForFinished(5000);
		}
	}

	bool pactl(const QStringList &arguments, QString *out = nullptr) const
	{
		QProcess p;
		p.setProcessEnvironment(environment());
		p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
		p.start(QStandardPaths::findExecutable("pactl"), arguments);
		// A pactl that cannot start, hangs past 10 seconds, crashes or exits with a non-zero code
		// gives false.
		const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
		if (out)
			*out = QString::fromUtf8(p.readAllStandardOutput());
		return ok;
	}

	// Plays a steady sine of hz at amplitude (of full scale) into the sink for a minute, or until
	// the fixture ends.
	bool playTone(const QString &sink, double hz, double amplitude)
	{
		// The player count makes the name unique: tone-0.raw, then tone-1.raw. Failed players are
		// counted too, so a file that a player may be reading is not overwritten.
		const QString path = dir.filePath(QStringLiteral("tone-%1.raw").arg(players.size()));
		QFile file(path);
		if (!file.open(QIODevice::WriteOnly))
			return false;
		// One minute of mono at 48000 Hz is 2,880,000 samples, or 11,520,000 bytes as 4-byte
		// floats. At hz = 1000 one period takes 48 samples.
		std::vector<float> samples(48000 * 60);
		for (size_t i = 0; i < samples.size(); i++)
			samples[i] = float(amplitude * std::sin(2.0 * M_PI * hz * double(i) / 48000.0));
		file.write(reinterpret_cast<const char *>(samples.data()), qint64(samples.size() * sizeof(float)));
		file.close();
		auto *p = new QProcess;
		p->setProcessEnvironment(environment());
		p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
		// The file is raw samples without a header, so format, rate and channel count must match
		// what was written above.
		p->start(QStandardPaths::findExecutable("pacat"),
			 {"--playback", "--device=" + sink, "--format=float32le", "--rate=48000", "--channels=1",
			  "--latency-msec=50", path});
		// Stored before the start is checked, so stop() also deletes a player that failed to
		// start.
		players.push_back(p);
		return p->waitForStarted(5000);
	}

private:
	QProcessEnvironment environment() const
	{
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		env.insert("PULSE_SERVER", address());
		env.insert("HOME", dir.filePath("home"));
		env.insert("XDG_CONFIG_HOME", dir.filePath("home"));
		env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
		env.insert("PULSE_RUNTIME_PATH", dir.filePath("run/pulse"));
		// Without this address the child processes are not pointed at the user's session bus.
		env.remove("DBUS_SESSION_BUS_ADDRESS");
		return env;
	}

	// Declared first and so destroyed last: the folder is removed after the process object that
	// uses it is gone.
	QTemporaryDir dir;
	QProcess process;
	std::vector<QProcess *> players;
};
