#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// An X server of one test: Xvfb on a display number it picks itself, with its log and the
// test's clients (xterm, xsetroot, ...) run from a temporary folder. The server and every
// client end with the fixture, and with the test process even when that is killed.
class XServer {
public:
	XServer() = default;
	~XServer();
	XServer(const XServer &) = delete;
	XServer &operator=(const XServer &) = delete;

	// Why no server can run here (a program is not installed); empty when it can.
	static QString missing();

	// Starts the server with one screen and waits until it answers; false with why set
	// otherwise. While it runs, DISPLAY of this process names it (put back by stop).
	bool start(int width, int height, QString *why = nullptr);
	void stop();

	// ":N"
	QString display() const { return name; }

	// Runs a client to its end (xsetroot, xdotool, xrandr); its standard output, or an
	// empty string with ok false.
	QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr) const;
	// Starts a client that keeps running (an xterm) until the fixture ends or close() is called.
	QProcess *spawn(const QString &program, const QStringList &arguments);
	void close(QProcess *client);

	// The id of the first mapped window whose title is title, waiting up to ms for it; 0 when none.
	unsigned long waitForWindow(const QString &title, int ms = 20000) const;
	// The window's rectangle on the root window; empty when it is gone.
	QRect geometry(unsigned long window) const;

	QString log() const;

private:
	QTemporaryDir dir;
	QProcess server;
	std::vector<std::unique_ptr<QProcess>> clients;
	QString name;
	QByteArray previousDisplay;
	bool hadPreviousDisplay = false;
	bool exported = false;
};
