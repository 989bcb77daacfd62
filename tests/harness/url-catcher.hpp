#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes over the system's handlers of the usual schemes while it lives and records every address
// handed to them, so a test sees what a menu entry or a link would open.
class UrlCatcher : public QObject {
	Q_OBJECT

public:
	explicit UrlCatcher(const QStringList &schemes = {"http", "https", "file", "javascript", "ftp"});
	~UrlCatcher() override;

	QList<QUrl> opened;

signals:
	// Emitted on the thread that opened the address; connect queued to act on it elsewhere.
	void caught(const QUrl &url);

public slots:
	void open(const QUrl &url);

private:
	QStringList schemes;
};
