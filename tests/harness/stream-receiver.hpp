#pragma once

#include "harness/rtmp-test-server.hpp"

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

// A receiving server on 127.0.0.1 for stream outputs: it takes each connection and passes it on
// to a real RTMP server of its own, reading from the stream no faster than a chosen rate, or it
// refuses connections, or it drops each one after a while.
class StreamReceiver {
public:
	StreamReceiver();
	~StreamReceiver();
	StreamReceiver(const StreamReceiver &) = delete;
	StreamReceiver &operator=(const StreamReceiver &) = delete;

	// Why no receiver can run here; empty when it can.
	static QString missing();
	// Listens on the given port of 127.0.0.1; 0, the default, takes a free one.
	void setListenPort(int port) { requestedPort = port; }
	bool start(QString *why = nullptr);

	// kbit/s read from each stream; 0 reads as fast as it comes.
	void setReadRate(int kbps) { readKbps = kbps; }
	// Closes every new connection at once, before the stream is taken.
	void setRefusing(bool refusing) { refuse = refusing; }
	// Cuts each connection this long after it was taken; 0 never.
	void setDropAfterMs(int ms) { dropMs = ms; }

	int port() const { return listenPort; }
	QString url(const QString &application = QStringLiteral("live")) const;
	// Bytes read from streams so far.
	uint64_t bytesTaken() const { return taken; }
	int connections() const { return accepted; }

private:
	void run();
	void relay(int client);

	RtmpTestServer upstream;
	int listenFd = -1;
	int listenPort = 0;
	int requestedPort = 0;
	std::atomic<int> readKbps{0};
	std::atomic<bool> refuse{false};
	std::atomic<int> dropMs{0};
	std::atomic<bool> stopping{false};
	std::atomic<uint64_t> taken{0};
	std::atomic<int> accepted{0};
	std::thread thread;
};
