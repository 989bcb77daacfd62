#pragma once

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QWidget;
class UpdateBranchCache;
typedef struct config_data config_t;

// One update check: refreshes the branches file, validates the configured branch (falling back to
// "stable" with a notice) and reports the branch to use. The owner deletes it; deleting it ends a
// check under way early, so closing the program never waits for the service or the notice.
class MacUpdateThread : public QThread {
	Q_OBJECT

public:
	// global and branches must outlive the thread; the notice is parented to mainWindow while it
	// exists.
	MacUpdateThread(bool manual, config_t *global, UpdateBranchCache &branches, QWidget *mainWindow);
	~MacUpdateThread() override;

	// A transfer under way is cut off, the notice is no longer waited for and no result is
	// reported. Call from the owner's thread, then wait.
	void Abandon();

signals:
	void Result(const QString &branch, bool manual);

protected:
	void run() override;

private slots:
	void infoMsg(const QString &title, const QString &text);

private:
	// Shows the notice on the UI thread and waits until it is closed (or the check is abandoned).
	void ShowNoticeAndWait(const QString &title, const QString &text);

	const bool manual;
	config_t *global;
	UpdateBranchCache &branches;
	QPointer<QWidget> mainWindow;

	std::atomic<bool> abandoned{false};
	std::mutex noticeMutex;
	std::condition_variable noticeClosed;
	bool noticeOpen = false;
};
