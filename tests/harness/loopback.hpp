/*
 * Gives test servers an IPv4 address bound to loopback, with port and host in network byte order,
 * and the matching RTMP URL for clients.
 */
#pragma once

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>

// Test servers listen on the loopback address only.
inline sockaddr_in LoopbackAddress(int port)
{
	sockaddr_in addr{};
	addr.sin_family = AF_INET;
	addr.sin_port = htons(uint16_t(port));
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return addr;
}

inline QString LoopbackRtmpUrl(int port, const QString &application)
{
	return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(port).arg(application);
}
