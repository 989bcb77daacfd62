#include "shell/vyn-app-sigint.hpp"
#include "shell/vyn-app.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The two ends of the SIGINT socket pair (also known as sigintSockets). Lock-free atomics only: they are read inside
// the signal handler.
std::atomic<int> writeSocket{-1};
std::atomic<int> readSocket{-1};
std::atomic<int> handlersRunning{0};

static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void HandleSigInt(int)
{
	const int savedErrno = errno;
	handlersRunning.fetch_add(1);
	const int fd = writeSocket.load();
	if (fd >= 0) {
		const char one = 1;
		[[maybe_unused]] ssize_t written = write(fd, &one, 1);
	}
	handlersRunning.fetch_sub(1);
	errno = savedErrno;
}

int OpenSigIntSockets()
{
	if (const int open = readSocket.load(); open >= 0)
		return open;
	int sockets[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
		return -1;
	readSocket = sockets[1];
	writeSocket = sockets[0];
	return sockets[1];
}

void CloseSigIntSockets()
{
	const int fd = writeSocket.exchange(-1);
	// A handler that already holds the old descriptor finishes its write before it is closed.
	// One that interrupts this thread runs to its end before the loop goes on.
	while (handlersRunning.load() != 0) {
	}
	if (fd >= 0)
		close(fd);
	const int other = readSocket.exchange(-1);
	if (other >= 0)
		close(other);
}

void ReadSigIntByte()
{
	const int fd = readSocket.load();
	if (fd < 0)
		return;
	char byte;
	[[maybe_unused]] ssize_t got = read(fd, &byte, 1);
}
