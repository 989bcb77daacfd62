#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects Qt's own messages (warnings, debug lines) while it lives, then puts the previous
// handler back. One at a time.
class QtWarnings {
public:
	QtWarnings() { previous = qInstallMessageHandler(Collect); }
	~QtWarnings() { qInstallMessageHandler(previous); }
	QtWarnings(const QtWarnings &) = delete;
	QtWarnings &operator=(const QtWarnings &) = delete;

	QString text() const
	{
		QMutexLocker lock(&mutex);
		return lines.join('\n');
	}

private:
	static void Collect(QtMsgType, const QMessageLogContext &, const QString &text)
	{
		QMutexLocker lock(&mutex);
		lines << text;
	}

	static inline QMutex mutex;
	static inline QStringList lines;
	QtMessageHandler previous = nullptr;
};
