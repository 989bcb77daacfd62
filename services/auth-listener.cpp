#include "services/auth-listener.hpp"

#include "shell/locale-text.hpp"
#include "shell/web-addresses.hpp"

#include <util/base.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>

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

AuthListener::AuthListener(QObject *parent) : QObject(parent), readTimeout(readTimeoutMs.load())
{
	server = new QTcpServer(this);
	connect(server, &QTcpServer::newConnection, this, &AuthListener::NewConnection);
	if (server->listen(QHostAddress::LocalHost, 0)) {
		blog(LOG_DEBUG, "Server started at port %d", int(server->serverPort()));
	} else {
		blog(LOG_DEBUG, "Server could not start: %s", server->errorString().toUtf8().constData());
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

quint16 AuthListener::GetPort() const
{
	return server && server->isListening() ? server->serverPort() : 0;
}

void AuthListener::SetState(const QString &value)
{
	state = value;
}

void AuthListener::NewConnection()
{
	QTcpSocket *socket = server->nextPendingConnection();
	if (!socket) {
		if (!decided) {
			Decide();
			emit fail();
		}
		return;
	}
	if (decided) {
		socket->abort();
		socket->deleteLater();
		return;
	}
	if (order.size() >= kMaxConnections)
		Drop(order.front(), "too many connections");
	pending.insert(socket, Pending());
	order.append(socket);
	// Qt buffers no more of a request than the listener would take.
	socket->setReadBufferSize(kMaxRequestBytes + 1);
	connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
	connect(socket, &QObject::destroyed, this, [this, socket] {
		pending.remove(socket);
		order.removeOne(socket);
	});
	connect(socket, &QIODevice::readyRead, socket, [this, socket] { ReadRequest(socket); });
	QTimer::singleShot(readTimeout, socket, [this, socket] {
		if (pending.contains(socket))
			Drop(socket, "no request in time");
	});
}

void AuthListener::Drop(QTcpSocket *socket, const char *reason)
{
	// Once per reason: a flood of connections is no flood of log lines.
	if (!droppedFor.contains(reason)) {
		droppedFor.insert(reason);
		blog(LOG_DEBUG, "redirect listener dropped a connection: %s", reason);
	}
	pending.remove(socket);
	order.removeOne(socket);
	socket->abort();
	socket->deleteLater();
}

// Stops listening and drops every connection but the one being answered.
void AuthListener::Decide()
{
	decided = true;
	server->close();
	const QList<QTcpSocket *> others = order;
	for (QTcpSocket *socket : others)
		Drop(socket, "sign-in over");
}

void AuthListener::ReadRequest(QTcpSocket *socket)
{
	auto it = pending.find(socket);
	if (it == pending.end())
		return;
	while (socket->bytesAvailable() > 0 && it->request.size() <= kMaxRequestBytes)
		it->request += socket->read(kMaxRequestBytes + 1 - it->request.size());
	if (!it->headSent) {
		socket->write(AnswerHead().toUtf8());
		it->headSent = true;
	}
	// A request that came in several reads is judged once its head is whole.
	if (!HeadComplete(it->request)) {
		if (it->request.size() > kMaxRequestBytes)
			Drop(socket, "request too large");
		return;
	}
	const QByteArray request = it->request;
	pending.erase(it);
	order.removeOne(socket);
	Judge(socket, request);
}

void AuthListener::Judge(QTcpSocket *socket, const QByteArray &bytes)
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
	socket->write(AnswerBody(LocaleText(code.isEmpty() ? "YouTube.Auth.NoCode" : "YouTube.Auth.Ok")).toUtf8());
	socket->flush();
	socket->close();
	// Last: a receiver may delete the listener, and its sockets with it.
	if (!first)
		return;
	if (code.isEmpty())
		emit fail();
	else
		emit ok(code);
}
