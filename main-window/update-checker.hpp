#pragma once

#include "shell/owned-thread.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

class MacUpdateThread;
class QAction;
class QWidget;
class UpdateBranchCache;
class VYNUpdater;
typedef struct config_data config_t;

// The main window's update checks: one check thread at a time, whose branch result goes to the
// run's one updater.
class UpdateChecker : public QObject {
	Q_OBJECT

public:
	// global and branches must outlive the checker.
	UpdateChecker(QWidget *mainWindow, QAction *checkForUpdatesAction, config_t *global,
		      UpdateBranchCache &branches);
	~UpdateChecker() override;

	// Disables the action and starts a check, unless one runs already.
	void CheckForUpdates(bool manual);
	// Ends a check under way early and waits for it; later requests and results are ignored.
	// For the main window's shutdown.
	void WaitForThread();

	MacUpdateThread *Thread() const { return thread.get(); }
	// The run's updater, created by the first branch result; null before.
	static VYNUpdater *Updater();

public slots:
	void OnUpdateBranchResolved(const QString &branch, bool manual);

private:
	QPointer<QWidget> mainWindow;
	QPointer<QAction> checkForUpdatesAction;
	config_t *global;
	UpdateBranchCache &branches;
	OwnedThread<MacUpdateThread> thread;
	bool stopped = false;
};
