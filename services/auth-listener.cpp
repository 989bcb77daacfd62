#include "services/auth-listener.hpp"

#include "shell/locale-text.hpp"
#include "shell/web-addresses.hpp"

#include <util/base.h>

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<int> readTimeoutMs = 10000;

const QRegularExpression &StateExpression()
{
	static const QRegularExpression expression(QStringLiteral("(&|\\?)state=(?<state>[^&]+)"));
	return expression;
}

const QRegularExpression &CodeExpression()
{
	static const QRegularExpression expression(QStringLiteral("(&|\\?)code=(?<code>[^&]+)"));
	return expression;
}

// The request as it may be logged: the code's characters replaced by asterisks.
QString Masked(QString request)
{
	const QRegularExpressionMatch match = CodeExpression().match(request);
	if (match.hasMatch())
		request.replace(match.capturedStart("code"), match.capturedLength("code"),
				QString(match.capturedLength("code"), QChar('*')));
	return request;
}

bool HeadComplete(const QByteArray &request)
{
	return request.contains("\r\n\r\n") || request.contains("\n\n");
}

} // namespace

const QString &AuthListener::AnswerHead()
{
	static const QString head = QStringLiteral("HTTP/1.0 200 OK\n"
						   "Connection: close\n"
						   "Content-Type: text/html; charset=UTF-8\n"
						   "Server: VYN Studio\n"
						   "\n"
						   "<html><head><title>VYN Studio</title></head>");
	return head;
}

QString AuthListener::AnswerBody(const QString &message)
{
	static const QString body =
	    QStringLiteral("<center><img src=\"%1\" alt=\"VYN\" class=\"center\"  height=\"60\" width=\"60\"></center>"
			   "<center><p style=\"font-family:verdana; font-size:13pt\">%2</p></center>");
	return body.arg(WebSiteAddress("/assets/images/new_icon_small-r.png"), message);
}

void AuthListener::SetReadTimeout(int ms)
{
	readTimeoutMs = ms;
}

// One accepted connection: its descriptor, what it has sent and what is still to be sent to it.
// Once answered it shuts its sending side and reads on until the peer closes, so that the peer
// gets the whole answer rather than a reset.
struct AuthListener::Connection : QObject {
	Connection(int descriptor, QObject *parent)
	    : QObject(parent), fd(descriptor), reading(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)),
	      writing(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
	{
		writing->setEnabled(false);
	}
	~Connection() override { Close(); }

	void Close()
	{
		if (fd < 0)
			return;
		reading->setEnabled(false);
		writing->setEnabled(false);
		::close(fd);
		fd = -1;
	}

	// Closes now and deletes once control is back in the event loop; whichever path ends the
	// connection, it leaves the listener's lists first.
	void Abort()
	{
		if (ended)
			return;
		ended = true;
		Close();
		if (onEnd)
			onEnd(this);
		deleteLater();
	}

	// False once the connection is gone.
	bool Send(const QByteArray &bytes)
	{
		out += bytes;
		return Flush();
	}

	bool Flush()
	{
		while (fd >= 0 && !out.isEmpty()) {
			const ssize_t sent = ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
			if (sent > 0) {
				out.remove(0, sent);
			} else if (sent < 0 && errno == EINTR) {
				continue;
			} else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
				writing->setEnabled(true);
				return true;
			} else {
				Abort();
				return false;
			}
		}
		if (fd < 0)
			return false;
		writing->setEnabled(false);
		if (closing && !shut) {
			::shutdown(fd, SHUT_WR);
			shut = true;
		}
		return true;
	}

	// Reads what has come, at most up to the request cap; true when the peer has closed.
	bool Receive()
	{
		char buffer[4096];
		while (fd >= 0 && (closing || request.size() <= kMaxRequestBytes)) {
			const size_t room =
			    closing ? sizeof buffer
				    : std::min(sizeof buffer, size_t(kMaxRequestBytes + 1 - request.size()));
			const ssize_t got = ::recv(fd, buffer, room, 0);
			if (got > 0) {
				if (!closing)
					request.append(buffer, got);
			} else if (got < 0 && errno == EINTR) {
				continue;
			} else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
				return false;
			} else {
				return true;
			}
		}
		return false;
	}

	int fd;
	QSocketNotifier *reading;
	QSocketNotifier *writing;
	QByteArray request;
	QByteArray out;
	bool headSent = false;
	// Answered: what is still to go is sent, then the connection ends.
	bool closing = false;
	bool shut = false;
	bool ended = false;
	std::function<void(Connection *)> onEnd;
};

AuthListener::AuthListener(QObject *parent) : QObject(parent), readTimeout(readTimeoutMs.load())
{
	listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = 0;
	socklen_t length = sizeof address;
	if (listenFd >= 0 && ::bind(listenFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
	    ::listen(listenFd, 16) == 0 &&
	    ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
		port = ntohs(address.sin_port);
		accepting = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
		connect(accepting, &QSocketNotifier::activated, this, &AuthListener::NewConnections);
		blog(LOG_DEBUG, "Server started at port %d", int(port));
	} else {
		blog(LOG_DEBUG, "Server could not start: %s", strerror(errno));
		StopListening();
		// Reported once the caller, which connects after construction, can hear it.
		QMetaObject::invokeMethod(
		    this,
		    [this] {
			    if (decided)
				    return;
			    decided = true;
			    emit fail();
		    },
		    Qt::QueuedConnection);
	}
}

AuthListener::~AuthListener()
{
	StopListening();
}

void AuthListener::StopListening()
{
	if (accepting)
		accepting->setEnabled(false);
	if (listenFd >= 0)
		::close(listenFd);
	listenFd = -1;
	port = 0;
}

quint16 AuthListener::GetPort() const
{
	return port;
}

void AuthListener::SetState(const QString &value)
{
	state = value;
}

void AuthListener::NewConnections()
{
	while (listenFd >= 0 && !decided) {
		const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
		if (fd < 0) {
			if (errno == EINTR || errno == ECONNABORTED)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return;
			// The listener can take no more connections: the sign-in cannot finish.
			blog(LOG_DEBUG, "Server could not accept a connection: %s", strerror(errno));
			Decide();
			emit fail();
			return;
		}
		if (order.size() >= kMaxConnections)
			Drop(order.front(), "too many connections");
		auto *connection = new Connection(fd, this);
		connection->onEnd = [this](Connection *gone) { order.removeOne(gone); };
		order.append(connection);
		connect(connection->reading, &QSocketNotifier::activated, connection,
			[this, connection] { ReadRequest(connection); });
		connect(connection->writing, &QSocketNotifier::activated, connection,
			[connection] { connection->Flush(); });
		QTimer::singleShot(readTimeout, connection, [this, connection] {
			if (order.contains(connection))
				Drop(connection, "no request in time");
			else
				connection->Abort();
		});
	}
}

void AuthListener::Drop(Connection *connection, const char *reason)
{
	// Once per reason: a flood of connections is no flood of log lines.
	if (!droppedFor.contains(reason)) {
		droppedFor.insert(reason);
		blog(LOG_DEBUG, "redirect listener dropped a connection: %s", reason);
	}
	order.removeOne(connection);
	connection->Abort();
}

// Stops listening and drops every connection but the one being answered.
void AuthListener::Decide()
{
	decided = true;
	StopListening();
	const QList<Connection *> others = order;
	for (Connection *connection : others)
		Drop(connection, "sign-in over");
}

void AuthListener::ReadRequest(Connection *connection)
{
	const bool ended = connection->Receive();
	if (connection->closing) {
		if (ended)
			connection->Abort();
		return;
	}
	if (!order.contains(connection))
		return;
	if (!connection->headSent && !connection->request.isEmpty()) {
		connection->headSent = true;
		if (!connection->Send(AnswerHead().toUtf8()))
			return;
	}
	// A request that came in several reads is judged once its head is whole.
	if (!HeadComplete(connection->request)) {
		if (connection->request.size() > kMaxRequestBytes)
			Drop(connection, "request too large");
		else if (ended) {
			order.removeOne(connection);
			connection->Abort();
		}
		return;
	}
	order.removeOne(connection);
	Judge(connection, connection->request);
}

void AuthListener::Judge(Connection *connection, const QByteArray &bytes)
{
	const QString request = QString::fromLatin1(bytes);
	blog(LOG_DEBUG, "redirect: %s", Masked(request).toUtf8().constData());

	QString code;
	const QRegularExpressionMatch stateMatch = StateExpression().match(request);
	if (!stateMatch.hasMatch()) {
		blog(LOG_DEBUG, "no 'state' in server redirect");
	} else if (stateMatch.captured("state") != state) {
		blog(LOG_WARNING, "state mismatch while handling redirect");
	} else {
		const QRegularExpressionMatch codeMatch = CodeExpression().match(request);
		if (codeMatch.hasMatch())
			code = codeMatch.captured("code");
		else
			blog(LOG_DEBUG, "no 'code' in server redirect");
	}

	const bool first = !decided;
	if (first)
		Decide();
	connection->closing = true;
	connection->Send(AnswerBody(LocaleText(code.isEmpty() ? "YouTube.Auth.NoCode" : "YouTube.Auth.Ok")).toUtf8());
	// Last: a receiver may delete the listener, and its connections with it.
	if (!first)
		return;
	if (code.isEmpty())
		emit fail();
	else
		emit ok(code);
}
