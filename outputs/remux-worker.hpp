#pragma once

#include <QObject>

#include <mutex>

// Runs one engine remux job at a time on the thread it was moved to.
class RemuxWorker : public QObject {
	Q_OBJECT

public:
	// Guards working against a cancel request and orders progress reports.
	std::mutex progressLock;
	bool working = false;
	float lastReported = 0.0f;

	bool isWorking();
	// Clears working so that the job stops at its next progress report.
	void cancel();

public slots:
	void remux(const QString &source, const QString &target);

signals:
	void updateProgress(float percent);
	void remuxFinished(bool success);

private:
	static bool reportProgress(void *data, float percent);
};
