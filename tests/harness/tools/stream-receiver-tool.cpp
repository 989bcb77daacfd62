// Runs the harness's receiving server on its own, so that a person can point the studio at it:
//   vyn-stream-receiver --rate 3000 [--port 1935]
// It prints its address, then once a second what it has taken, until interrupted.

#include "harness/stream-receiver.hpp"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// A signal handler may write this type; the timer in main reads it from the event loop.
volatile std::sig_atomic_t interrupted = 0;

// The handler only sets the flag, since Qt calls are not allowed in a signal handler. The program
// therefore quits at the next tick, up to about a second later.
void Interrupt(int)
{
	interrupted = 1;
}

// Text that is no number, a negative value and one above max are refused with a message naming the
// option. out is written only on success.
bool ReadNumber(const QCommandLineParser &parser, const QCommandLineOption &option, int max, int *out)
{
	bool ok = false;
	const int value = parser.value(option).toInt(&ok);
	if (!ok || value < 0 || value > max) {
		std::fprintf(stderr, "--%s must be a whole number from 0 to %d\n", qPrintable(option.names().first()),
			     max);
		return false;
	}
	*out = value;
	return true;
}

} // namespace

int main(int argc, char *argv[])
{
	QCoreApplication app(argc, argv);
	QCoreApplication::setApplicationName(QStringLiteral("vyn-stream-receiver"));

	QCommandLineParser parser;
	parser.setApplicationDescription(
	    QStringLiteral("Takes RTMP streams on 127.0.0.1 at a chosen rate and hands them on to a local "
			   "RTMP server."));
	parser.addHelpOption();
	const QCommandLineOption portOption(QStringLiteral("port"),
					    QStringLiteral("Port to listen on; 0 takes a free one."),
					    QStringLiteral("port"), QStringLiteral("0"));
	const QCommandLineOption rateOption(QStringLiteral("rate"),
					    QStringLiteral("kbit/s read from each stream; 0 reads at full speed."),
					    QStringLiteral("kbps"), QStringLiteral("0"));
	parser.addOption(portOption);
	parser.addOption(rateOption);
	parser.process(app);

	int port = 0;
	int rate = 0;
	// The first bad option ends the check. Bad arguments give exit code 2, a receiver that cannot
	// run gives 1.
	if (!ReadNumber(parser, portOption, 65535, &port) || !ReadNumber(parser, rateOption, 1000000, &rate))
		return 2;

	const QString missing = StreamReceiver::missing();
	if (!missing.isEmpty()) {
		std::fprintf(stderr, "No receiver can run here: %s\n", qPrintable(missing));
		return 1;
	}

	StreamReceiver receiver;
	// The port has to be set before start, which binds to it.
	receiver.setListenPort(port);
	receiver.setReadRate(rate);
	QString why;
	if (!receiver.start(&why)) {
		std::fprintf(stderr, "The receiver did not start: %s\n", qPrintable(why));
		return 1;
	}

	std::signal(SIGINT, Interrupt);
	std::signal(SIGTERM, Interrupt);
	// The address is printed after start because port 0 is replaced by the real port only then.
	std::printf("Receiving on %s at %s\n", qPrintable(receiver.url()),
		    rate ? qPrintable(QStringLiteral("%1 kbit/s").arg(rate)) : "full speed");
	// Output to a pipe is buffered, so without the flush a reader would not see the address yet.
	std::fflush(stdout);

	QTimer ticker;
	uint64_t last = 0;
	QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
		if (interrupted) {
			app.quit();
			return;
		}
		const uint64_t taken = receiver.bytesTaken();
		// A second in which nothing arrived prints no line.
		if (taken != last) {
			// Bytes times 8 over 1000 are kilobits: 375000 new bytes print as 3000 kbit/s. The
			// figure takes the tick as exactly one second.
			std::printf("connections %d, taken %llu bytes, %llu kbit/s this second\n",
				    receiver.connections(), static_cast<unsigned long long>(taken),
				    static_cast<unsigned long long>((taken - last) * 8 / 1000));
			std::fflush(stdout);
			last = taken;
		}
	});
	ticker.start(1000);
	return app.exec();
}
