#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

// The loopback HTTP server that receives the system browser's sign-in redirect, checks its state
// and hands on the authorisation code.
class AuthListener : public QObject {
	Q_OBJECT

public:
	explicit AuthListener(QObject *parent = nullptr);

	quint16 GetPort() const;
	void SetState(const QString &state);

	// The fixed texts of every answer.
	static const QString &AnswerHead();
	static QString AnswerBody(const QString &message);

signals:
	void ok(const QString &code);
	void fail();

private:
	void NewConnection();
	void ReadRequest(QTcpSocket *socket);
	void Judge(QTcpSocket *socket, const QByteArray &request);

	QTcpServer *server = nullptr;
	QString state;
	// The first ok or fail stands; later requests are answered but change nothing.
	bool decided = false;
	struct Pending {
		QByteArray request;
		bool headSent = false;
	};
	QHash<QTcpSocket *, Pending> pending;
};
