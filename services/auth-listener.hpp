#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;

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
	~AuthListener() override;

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
	struct Connection;

	// Handler of the listening socket's new-connection signal (also known as NewConnection).
	void NewConnections();
	void ReadRequest(Connection *connection);
	void Judge(Connection *connection, const QByteArray &request);
	void Drop(Connection *connection, const char *reason);
	void Decide();
	void StopListening();

	int listenFd = -1;
	quint16 port = 0;
	QSocketNotifier *accepting = nullptr;
	QString state;
	int readTimeout;
	// The first ok or fail stands; the listener closes with it.
	bool decided = false;
	// The connections whose request is still awaited, oldest first.
	QList<Connection *> order;
	QSet<const char *> droppedFor;
};
