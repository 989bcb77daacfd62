/*
 * Runs update checks on a worker thread and passes the branch it finds to a single VYNUpdater. A
 * check's result arrives through a queued signal in OnUpdateBranchResolved, which creates the
 * updater the first time and afterwards sets its branch and asks it to check. The updater is held
 * in a function-local static, so it outlives the checker.
 */
#include "main-window/update-checker.hpp"

#include "shell/mac-update-thread.hpp"
#include "shell/update-branches.hpp"
#include "shell/vyn-updater.hpp"

#include <QAction>
#include <QWidget>

#include <memory>

namespace {

// Lives until the program ends.
std::unique_ptr<VYNUpdater> &RunUpdater()
{
	static std::unique_ptr<VYNUpdater> updater;
	return updater;
}

} // namespace

UpdateChecker::UpdateChecker(QWidget *mainWindow, QAction *checkForUpdatesAction, config_t *global,
			     UpdateBranchCache &branches)
    : QObject(mainWindow), mainWindow(mainWindow), checkForUpdatesAction(checkForUpdatesAction), global(global),
      branches(branches)
{
}

UpdateChecker::~UpdateChecker() = default;

VYNUpdater *UpdateChecker::Updater()
{
	return RunUpdater().get();
}

void UpdateChecker::CheckForUpdates(bool manual)
{
	if (checkForUpdatesAction)
		checkForUpdatesAction->setEnabled(false);
	if (stopped || (thread && thread->isRunning()))
		return;

	OwnedThread<MacUpdateThread> next(new MacUpdateThread(manual, global, branches, mainWindow.data()));
	// Connected before the start, so that a quick result is not missed.
	connect(next.get(), &MacUpdateThread::Result, this, &UpdateChecker::OnUpdateBranchResolved,
		Qt::QueuedConnection);
	thread = std::move(next);
	thread->start(QThread::InheritPriority);
}

void UpdateChecker::WaitForThread()
{
	// Set before the wait, because a result already queued can still be delivered afterwards and
	// must then be dropped.
	stopped = true;
	if (!thread)
		return;
	thread->Abandon();
	thread->wait();
}

void UpdateChecker::OnUpdateBranchResolved(const QString &branch, bool manual)
{
	if (stopped)
		return;
	std::unique_ptr<VYNUpdater> &updater = RunUpdater();
	if (!updater) {
		// The controller starts its updater itself; no check is asked for now.
		updater = std::make_unique<VYNUpdater>(branch.toStdString(), checkForUpdatesAction.data());
		return;
	}
	updater->setBranch(branch.toStdString());
	updater->checkForUpdates(manual);
}
