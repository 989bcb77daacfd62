#include "services/auth-listener.hpp"

#include "shell/locale-text.hpp"
#include "shell/web-addresses.hpp"

#include <util/base.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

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

AuthListener::AuthListener(QObject *parent) : QObject(parent)
{
	server = new QTcpServer(this);
	connect(server, &QTcpServer::newConnection, this, &AuthListener::NewConnection);
	if (server->listen(QHostAddress::LocalHost, 0)) {
		blog(LOG_DEBUG, "Server started at port %d", int(server->serverPort()));
	} else {
		blog(LOG_DEBUG, "Server could not start");
		emit fail();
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
			decided = true;
			emit fail();
		}
		return;
	}
	pending.insert(socket, Pending());
	connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
	connect(socket, &QObject::destroyed, this, [this, socket] { pending.remove(socket); });
	connect(socket, &QIODevice::readyRead, socket, [this, socket] { ReadRequest(socket); });
}

void AuthListener::ReadRequest(QTcpSocket *socket)
{
	auto it = pending.find(socket);
	if (it == pending.end())
		return;
	while (socket->bytesAvailable() > 0)
		it->request += socket->readAll();
	if (!it->headSent) {
		socket->write(AnswerHead().toUtf8());
		it->headSent = true;
	}
	// A request that came in several reads is judged once its head is whole.
	if (!HeadComplete(it->request))
		return;
	const QByteArray request = it->request;
	pending.erase(it);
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
	decided = true;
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
