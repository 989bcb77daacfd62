#pragma once

#include <QDateTime>
#include <QString>
#include <QThread>

#include <atomic>

class YoutubeApiWrappers;

// The service's UTC time ("2026-01-15T18:00:00Z", fractions of a second allowed) in the user's
// local time and locale, date and time apart by two blanks; empty when it cannot be read.
QString LocalBroadcastTime(const QString &serviceTime);
// A local date and time as the service takes it: UTC, "yyyy-MM-ddThh:mm:ssZ".
QString ServiceBroadcastTime(const QDateTime &time);

// Pages through the channel's active, then upcoming broadcasts and reports each one the user may
// choose. It reads only the client and its own flags; the dialog hears of it through signals.
class WorkerThread : public QThread {
	Q_OBJECT

public:
	explicit WorkerThread(YoutubeApiWrappers *api);

	// Ends the thread at its next check and cuts a request under way short. Any thread.
	void Stop();
	bool KeepRunning() const { return keepRunning; }

public slots:
	void run() override;

signals:
	void ready();
	void new_item(const QString &title, const QString &dateTimeString, const QString &broadcast,
		      const QString &status, bool astart, bool astop);
	// The error of the failed request, as the client had it on this thread.
	void failed(const QString &message, const QString &reason);

private:
	enum class GroupEnd { Done, Stopped, Failed };
	GroupEnd ListGroup(const QString &group);

	YoutubeApiWrappers *api;
	std::atomic<bool> keepRunning{true};
	// The HTTP routine's abort flag: set by Stop, so the inverse of keepRunning.
	std::atomic<bool> abortRequests{false};
};
