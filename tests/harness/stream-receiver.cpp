#include "stream-receiver.hpp"
#include "loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Small socket buffers, so that the reading rate is what the sender sees.
constexpr int socketBufferBytes = 16 * 1024;

bool writeAll(int fd, const char *data, ssize_t size)
{
	while (size > 0) {
		const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
		if (n <= 0)
			return false;
		data += n;
		size -= n;
	}
	return true;
}

} // namespace

StreamReceiver::StreamReceiver() = default;

StreamReceiver::~StreamReceiver()
{
	stopping = true;
	if (thread.joinable())
		thread.join();
	if (listenFd >= 0)
		close(listenFd);
}

QString StreamReceiver::missing()
{
	return RtmpTestServer::missing();
}

bool StreamReceiver::start(QString *why)
{
	if (!upstream.start(why))
		return false;
	listenFd = socket(AF_INET, SOCK_STREAM, 0);
	const int size = socketBufferBytes;
	const int reuse = 1;
	setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
	setsockopt(listenFd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
	setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
	sockaddr_in addr = LoopbackAddress(requestedPort);
	socklen_t len = sizeof(addr);
	if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
	    listen(listenFd, 4) != 0 || getsockname(listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
		if (why)
			*why = QStringLiteral("the receiver cannot listen on 127.0.0.1:%1").arg(requestedPort);
		return false;
	}
	listenPort = ntohs(addr.sin_port);
	thread = std::thread([this] { run(); });
	return true;
}

QString StreamReceiver::url(const QString &application) const
{
	return LoopbackRtmpUrl(listenPort, application);
}

void StreamReceiver::run()
{
	while (!stopping) {
		pollfd p{listenFd, POLLIN, 0};
		if (poll(&p, 1, 20) <= 0)
			continue;
		const int client = accept(listenFd, nullptr, nullptr);
		if (client < 0)
			continue;
		++accepted;
		if (refuse) {
			close(client);
			continue;
		}
		relay(client);
		close(client);
	}
}

// One stream at a time: what the sender sends goes on to the RTMP server at the chosen rate,
// the server's answers come back as they are.
void StreamReceiver::relay(int client)
{
	const int server = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in addr = LoopbackAddress(upstream.port());
	if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
		if (server >= 0)
			close(server);
		return;
	}
	const auto began = Clock::now();
	auto last = began;
	// Bytes the rate allows now. Time in which the sender had nothing to send (the handshake, a
	// slow start) is not saved up for a burst later: at most a tenth of a second's worth waits.
	double credit = 0.0;
	char buffer[4096];
	while (!stopping) {
		const auto now = Clock::now();
		const double seconds = std::chrono::duration<double>(now - began).count();
		const int drop = dropMs;
		if (drop > 0 && seconds * 1000 >= drop)
			break;
		const int kbps = readKbps;
		size_t allowed = sizeof(buffer);
		if (kbps > 0) {
			const double perSecond = kbps * 125.0;
			credit = std::min(credit + std::chrono::duration<double>(now - last).count() * perSecond,
					  std::max(perSecond / 10.0, double(sizeof(buffer))));
			allowed = credit >= 1.0 ? std::min(sizeof(buffer), size_t(credit)) : 0;
		}
		last = now;
		pollfd fds[2] = {{client, short(allowed ? POLLIN : 0), 0}, {server, POLLIN, 0}};
		if (poll(fds, 2, allowed ? 20 : 2) < 0)
			break;
		if (allowed && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
			const ssize_t n = ::recv(client, buffer, allowed, 0);
			if (n <= 0 || !writeAll(server, buffer, n))
				break;
			credit -= double(n);
			taken += uint64_t(n);
		}
		if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
			const ssize_t n = ::recv(server, buffer, sizeof(buffer), 0);
			if (n <= 0 || !writeAll(client, buffer, n))
				break;
		}
	}
	close(server);
}
