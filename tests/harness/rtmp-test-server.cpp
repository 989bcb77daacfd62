/*
 * Sets up and controls an nginx that serves RTMP on loopback. The constructor picks a port and
 * writes the configuration, start() launches nginx and returns once a connection succeeds, and
 * kill() ends it abruptly. The temporary folder is shared by all steps: nginx writes its log and
 * recordings there, and errorLog() and recordings() read them back, also after the server has been
 * killed.
 */
#include "rtmp-test-server.hpp"
#include "child-process.hpp"
#include "loopback.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *const modulePath = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

QString nginxBinary()
{
	QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
	// /usr/sbin is often missing from an ordinary user's PATH, so it is searched separately.
	if (found.isEmpty())
		found = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
	return found;
}

int freePort()
{
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0)
		return 0;
	// Binding to port 0 makes the kernel choose an unused port, which getsockname() then reads
	// back. The socket is closed again so that nginx can bind the port itself; a result of 0 means
	// that no port was found.
	sockaddr_in addr = LoopbackAddress(0);
	socklen_t len = sizeof(addr);
	int port = 0;
	if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 &&
	    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
		port = ntohs(addr.sin_port);
	close(fd);
	return port;
}

bool accepts(int port)
{
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0)
		return false;
	sockaddr_in addr = LoopbackAddress(port);
	const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
	close(fd);
	return ok;
}

} // namespace

RtmpTestServer::RtmpTestServer() : serverPort(freePort())
{
	// nginx does not create the log folder itself, and the configuration below names both folders,
	// so they are made before the server starts.
	QDir(dir.path()).mkpath(QStringLiteral("logs"));
	QDir(dir.path()).mkpath(QStringLiteral("rec"));
	// One process, in the foreground: it runs as whoever runs the test. Nothing may point at
	// the system's own folders (the access log's default does), or a user without root fails.
	const QString config = QStringLiteral(R"(load_module %1;
daemon off;
master_process off;
pid %2/nginx.pid;
error_log %2/logs/error.log info;
events { worker_connections 64; }
rtmp {
	access_log off;
	server {
		listen 127.0.0.1:%3;
		application live {
			live on;
			record all;
			record_path %2/rec;
			record_unique on;
		}
		application closed {
			live on;
			deny publish all;
		}
	}
}
)")
				   .arg(QString::fromUtf8(modulePath), dir.path(), QString::number(serverPort));
	// The three values were filled in by one arg() call, so a "%3" that happened to be in the
	// folder path would not be replaced in turn.
	QFile file(dir.filePath(QStringLiteral("nginx.conf")));
	if (file.open(QIODevice::WriteOnly))
		file.write(config.toUtf8());
}

RtmpTestServer::~RtmpTestServer()
{
	// Ends nginx before the members are destroyed, so the temporary folder is not removed under a
	// running server.
	kill();
}

QString RtmpTestServer::missing()
{
	if (nginxBinary().isEmpty())
		return QStringLiteral("nginx is not installed (Debian packages nginx and libnginx-mod-rtmp)");
	if (!QFileInfo::exists(QString::fromUtf8(modulePath)))
		return QStringLiteral("nginx's RTMP module is not installed (Debian package libnginx-mod-rtmp)");
	return {};
}

bool RtmpTestServer::start(QString *why)
{
	// Shared by every failing path: adds nginx's own log to the message when the caller wants one,
	// and leaves no process behind. The log part is empty when nginx never wrote a file.
	auto fail = [&](const QString &text) {
		if (why)
			*why = text + "\n" + errorLog();
		kill();
		return false;
	};
	if (!missing().isEmpty())
		return fail(missing());
	if (!serverPort)
		return fail(QStringLiteral("no free local port"));
	process.setProcessChannelMode(QProcess::MergedChannels);
	EndWithTestProcess(process);
	// -p moves nginx's base folder to the temporary one, and -e sends messages logged before the
	// configuration is read there as well, where the built-in path might need root.
	process.start(nginxBinary(), {QStringLiteral("-p"), dir.path(), QStringLiteral("-c"),
				      dir.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-e"),
				      dir.filePath(QStringLiteral("logs/error.log"))});
	if (!process.waitForStarted(5000))
		return fail(QStringLiteral("nginx did not start: ") + process.errorString());
	QElapsedTimer timer;
	timer.start();
	// A started process does not listen yet, so the port is tried every 5 ms until a connection
	// succeeds, for about 5 seconds at most.
	while (!accepts(serverPort)) {
		if (process.state() != QProcess::Running)
			return fail(QStringLiteral("nginx ended at once: ") + QString::fromUtf8(process.readAll()));
		if (timer.elapsed() > 5000)
			return fail(QStringLiteral("nginx does not listen on port ") + QString::number(serverPort));
		QThread::msleep(5);
	}
	return true;
}

void RtmpTestServer::kill()
{
	if (process.state() == QProcess::NotRunning)
		return;
	// This is SIGKILL, so nginx cannot shut down in an orderly way. With master_process off there
	// are no worker processes to outlive it. The wait reaps the process before the call returns.
	process.kill();
	process.waitForFinished(5000);
}

QString RtmpTestServer::url(const QString &application) const
{
	return LoopbackRtmpUrl(serverPort, application);
}

QStringList RtmpTestServer::recordings() const
{
	QStringList paths;
	const QDir rec(dir.filePath(QStringLiteral("rec")));
	// QDir::Time puts the latest modified file first, and Reversed turns that into oldest first,
	// so the order follows the last write and not the start of a stream.
	for (const QFileInfo &info :
	     rec.entryInfoList({QStringLiteral("*.flv")}, QDir::Files, QDir::Time | QDir::Reversed))
		paths << info.absoluteFilePath();
	return paths;
}

QString RtmpTestServer::errorLog() const
{
	QFile file(dir.filePath(QStringLiteral("logs/error.log")));
	return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
