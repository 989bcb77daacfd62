#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real RTMP server for one test: nginx with its RTMP module on a free local port, with its
// configuration, logs and recordings in a temporary folder. Application "live" takes streams
// and records each one it receives; "closed" refuses every publisher.
class RtmpTestServer {
public:
	RtmpTestServer();
	~RtmpTestServer();
	RtmpTestServer(const RtmpTestServer &) = delete;
	RtmpTestServer &operator=(const RtmpTestServer &) = delete;

	// Why no server can run here (nginx or its module is not installed); empty when it can.
	static QString missing();

	// Starts the server and waits until it takes connections; false with why set otherwise.
	bool start(QString *why = nullptr);
	// Cuts the server off at once, as a crash or a network loss would.
	void kill();

	int port() const { return serverPort; }
	qint64 processId() const { return process.processId(); }
	QString url(const QString &application = QStringLiteral("live")) const;
	// The recorded streams, oldest first.
	QStringList recordings() const;
	QString errorLog() const;

private:
	QTemporaryDir dir;
	QProcess process;
	int serverPort = 0;
};
