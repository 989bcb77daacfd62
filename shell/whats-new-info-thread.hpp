#pragma once

#include <QString>
#include <QThread>

#include <atomic>

typedef struct config_data config_t;

// Fetches the signed what's-new file and reports its text; nothing on a failure or when the
// service has no such file. Deleting it ends a fetch under way early.
class WhatsNewInfoThread : public QThread {
	Q_OBJECT

public:
	// global must outlive the thread.
	explicit WhatsNewInfoThread(config_t *global);
	~WhatsNewInfoThread() override;

	// A transfer under way is cut off and no result is reported. Call from the owner's thread.
	void Abandon() { abandoned = true; }

signals:
	void Result(const QString &text);

protected:
	void run() override;

private:
	config_t *global;
	std::atomic<bool> abandoned{false};
};
