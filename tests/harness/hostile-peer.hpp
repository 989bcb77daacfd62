#pragma once

#include "loopback.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>

#include <sys/socket.h>
#include <unistd.h>

// A local peer that connects to the loopback port, sends bytes (maybe none) and leaves with a
// reset (a linger of zero) or a plain close; then the caller's event loop takes it in and frees
// what it ended before the next one comes. False when no connection could be made.
inline bool HostilePeer(quint16 port, const QByteArray &bytes, bool reset)
{
	const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return false;
	const sockaddr_in address = LoopbackAddress(port);
	const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
	if (connected) {
		if (!bytes.isEmpty())
			(void)!::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
		if (reset) {
			const linger noLinger{1, 0};
			::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
		}
	}
	::close(fd);
	for (int round = 0; round < 5; round++) {
		QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	return connected;
}
