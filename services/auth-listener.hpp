#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QTcpServer;
class QTcpSocket;

// The loopback HTTP server that receives the system browser's sign-in redirect, checks its state
// and hands on the authorisation code.
//
// Any local process can reach the port, so the listener holds only a few connections at once (a
// newcomer takes the place of the oldest), drops a connection that sends no whole request within
// the read time-out or more than a few KiB, and stops listening once it has given its verdict.
class AuthListener : public QObject {
	Q_OBJECT

public:
	static constexpr int kMaxConnections = 8;
	static constexpr qsizetype kMaxRequestBytes = 8 * 1024;

	explicit AuthListener(QObject *parent = nullptr);

	quint16 GetPort() const;
	void SetState(const QString &state);

	// The fixed texts of every answer.
	static const QString &AnswerHead();
	static QString AnswerBody(const QString &message);

	// How long a connection may take to send its request, for listeners made from now on; tests
	// shorten it.
	static void SetReadTimeout(int ms);

signals:
	void ok(const QString &code);
	void fail();

private:
	void NewConnection();
	void ReadRequest(QTcpSocket *socket);
	void Judge(QTcpSocket *socket, const QByteArray &request);
	void Drop(QTcpSocket *socket, const char *reason);
	void Decide();

	QTcpServer *server = nullptr;
	QString state;
	int readTimeout;
	// The first ok or fail stands; the listener closes with it.
	bool decided = false;
	struct Pending {
		QByteArray request;
		bool headSent = false;
	};
	QHash<QTcpSocket *, Pending> pending;
	// The pending connections, oldest first.
	QList<QTcpSocket *> order;
	QSet<const char *> droppedFor;
};
