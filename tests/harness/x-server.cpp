/*
 * Runs Xvfb and its X clients as child processes of a test. start reads the display number from
 * the server's standard output and exports it as DISPLAY; run and spawn also hand it to each
 * client directly. run waits for a program to end, and the window queries are built on it through
 * xdotool, while spawn keeps its process in a list until close or stop. stop ends the clients
 * first, then restores DISPLAY, then ends the server.
 */
#include "x-server.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

QString binary(const QString &name)
{
	return QStandardPaths::findExecutable(name);
}

// Runs in the child before the program is executed. The kernel ties the signal to the thread that
// started the child, so that thread has to live as long as the child is needed.
void endWithParent()
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

XServer::~XServer()
{
	stop();
}

QString XServer::missing()
{
	const struct {
		const char *program, *package;
	} needed[] = {{"Xvfb", "xvfb"}, {"xsetroot", "x11-xserver-utils"}, {"xterm", "xterm"}, {"xdotool", "xdotool"}};
	for (const auto &n : needed)
		if (binary(QString::fromUtf8(n.program)).isEmpty())
			return QStringLiteral("%1 is not installed (Debian package %2)")
			    .arg(QString::fromUtf8(n.program), QString::fromUtf8(n.package));
	return {};
}

bool XServer::start(int width, int height, QString *why)
{
	// Every failed start leaves through here: the log is read into why, then stop ends whatever
	// was started.
	auto fail = [&](const QString &text) {
		if (why)
			*why = text + "\n" + log();
		stop();
		return false;
	};
	if (!missing().isEmpty())
		return fail(missing());
	server.setWorkingDirectory(dir.path());
	server.setStandardErrorFile(dir.filePath(QStringLiteral("xvfb.log")));
	server.setChildProcessModifier(endWithParent);
	// The server picks a free display itself and writes its number to standard output. It
	// must not reset when its last client goes: the root colour of xsetroot would go too.
	server.start(binary(QStringLiteral("Xvfb")),
		     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
		      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
		      QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height)});
	if (!server.waitForStarted(5000))
		return fail(QStringLiteral("Xvfb did not start: ") + server.errorString());
	QElapsedTimer timer;
	timer.start();
	QByteArray out;
	// The number can arrive in pieces and is complete only with its line break: "99\n" gives the
	// name ":99".
	while (!out.contains('\n')) {
		if (server.state() != QProcess::Running)
			return fail(QStringLiteral("Xvfb ended at once"));
		if (timer.elapsed() > 20000)
			return fail(QStringLiteral("Xvfb named no display"));
		// The short wait lets the loop look at the process state and the time limit again, and it
		// also lets QProcess notice that the server has ended.
		server.waitForReadyRead(200);
		out += server.readAllStandardOutput();
	}
	name = QStringLiteral(":") + QString::fromUtf8(out.trimmed());
	// The flag tells an unset DISPLAY from an empty one, which qgetenv alone cannot.
	hadPreviousDisplay = qEnvironmentVariableIsSet("DISPLAY");
	previousDisplay = qgetenv("DISPLAY");
	qputenv("DISPLAY", name.toUtf8());
	exported = true;
	return true;
}

void XServer::stop()
{
	// The clients go first, while their display still exists.
	for (auto &client : clients) {
		client->kill();
		client->waitForFinished(5000);
	}
	clients.clear();
	if (exported) {
		if (hadPreviousDisplay)
			qputenv("DISPLAY", previousDisplay);
		else
			qunsetenv("DISPLAY");
		exported = false;
	}
	if (server.state() != QProcess::NotRunning) {
		// A polite end lets Xvfb remove its lock file and socket; it is killed only when it has
		// not ended after 5 seconds.
		server.terminate();
		if (!server.waitForFinished(5000)) {
			server.kill();
			server.waitForFinished(5000);
		}
	}
}

QString XServer::run(const QString &program, const QStringList &arguments, bool *ok) const
{
	QProcess p;
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert(QStringLiteral("DISPLAY"), name);
	p.setProcessEnvironment(env);
	p.setWorkingDirectory(dir.path());
	p.setChildProcessModifier(endWithParent);
	p.start(binary(program), arguments);
	// A program that could not start, a timeout, a crash and a non-zero exit code all count as
	// failure, and the output is then dropped.
	const bool done = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
	if (ok)
		*ok = done;
	if (!done) {
		p.kill();
		p.waitForFinished(1000);
		return {};
	}
	return QString::fromUtf8(p.readAllStandardOutput());
}

QProcess *XServer::spawn(const QString &program, const QStringList &arguments)
{
	auto client = std::make_unique<QProcess>();
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert(QStringLiteral("DISPLAY"), name);
	client->setProcessEnvironment(env);
	client->setWorkingDirectory(dir.path());
	// Both output channels of the client are read as one from the returned process.
	client->setProcessChannelMode(QProcess::MergedChannels);
	client->setChildProcessModifier(endWithParent);
	client->start(binary(program), arguments);
	client->waitForStarted(5000);
	// The fixture owns the process. The list holds pointers, so the returned address stays valid
	// when the list grows, until close or stop deletes the process.
	clients.push_back(std::move(client));
	return clients.back().get();
}

void XServer::close(QProcess *client)
{
	// A pointer that is not in the list is ignored. The erase deletes the process and invalidates
	// the iterator, so the loop must end there.
	for (auto it = clients.begin(); it != clients.end(); ++it)
		if (it->get() == client) {
			client->kill();
			client->waitForFinished(5000);
			clients.erase(it);
			return;
		}
}

unsigned long XServer::waitForWindow(const QString &title, int ms) const
{
	QElapsedTimer timer;
	timer.start();
	// At least one search is made, even with ms at 0. The time is checked between searches, so the
	// last one can run past the limit.
	do {
		bool ok = false;
		// The title becomes part of a regular expression, so its special characters act as such.
		// The anchors keep "term" from finding "xterm".
		const QString found = run(QStringLiteral("xdotool"),
					  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
					   QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
					  &ok);
		// xdotool prints one id per line, and the first is taken. A search without a match is
		// tried again after a pause.
		if (ok && !found.trimmed().isEmpty())
			return found.split('\n').first().trimmed().toULong();
		QThread::msleep(50);
	} while (timer.elapsed() < ms);
	return 0;
}

QRect XServer::geometry(unsigned long window) const
{
	bool ok = false;
	const QString out =
	    run(QStringLiteral("xdotool"),
		{QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)}, &ok);
	if (!ok)
		return {};
	int x = 0, y = 0, w = 0, h = 0;
	// The output has lines such as "WIDTH=640", of which the part after the first equals sign is
	// the number. Lines with other names are passed over, and a value that is not given stays 0.
	for (const QString &line : out.split('\n')) {
		const QString value = line.section('=', 1);
		if (line.startsWith(QLatin1String("X=")))
			x = value.toInt();
		else if (line.startsWith(QLatin1String("Y=")))
			y = value.toInt();
		else if (line.startsWith(QLatin1String("WIDTH=")))
			w = value.toInt();
		else if (line.startsWith(QLatin1String("HEIGHT=")))
			h = value.toInt();
	}
	return QRect(x, y, w, h);
}

QString XServer::log() const
{
	QFile file(dir.filePath(QStringLiteral("xvfb.log")));
	return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
