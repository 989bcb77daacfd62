/*
 * Runs update checks through the framework's controller, with a delegate that answers which
 * channel may be offered. The constructor stores the branch, creates the controller and then ties
 * the action to it; the observation has to come last because it does nothing without a controller.
 * A later branch change only replaces the stored string, which AllowedChannels reads when asked.
 */
#include "shell/vyn-updater.hpp"

#include <QAction>

VYNUpdateDelegate::~VYNUpdateDelegate()
{
	// The observation ends with its context, before the controller goes.
	delete observationContext.data();
	updaterController.reset();
}

std::set<std::string> VYNUpdateDelegate::AllowedChannels()
{
	return {branch()};
}

std::string VYNUpdateDelegate::branch() const
{
	std::lock_guard lock(branchMutex);
	return currentBranch;
}

void VYNUpdateDelegate::setBranch(const std::string &branch)
{
	std::lock_guard lock(branchMutex);
	currentBranch = branch;
}

void VYNUpdateDelegate::observeCanCheckForUpdatesWithAction(QAction *action)
{
	if (!updaterController)
		return;
	// A context of our own, so that the observation can be removed before the action goes.
	delete observationContext.data();
	// The action is the parent, so the context dies with it at the latest; the QPointer then reads
	// null and a later delete does nothing.
	observationContext = new QObject(action);
	QPointer<QAction> target(action);
	updaterController->ObserveCanCheckForUpdates(observationContext, [target](bool canCheck) {
		if (target)
			target->setEnabled(canCheck);
	});
}

VYNUpdater::VYNUpdater(const std::string &branch, QAction *checkForUpdatesAction)
    : delegate(std::make_shared<VYNUpdateDelegate>())
{
	delegate->setBranch(branch);
	delegate->updaterController = UpdaterController::Create(delegate.get());
	delegate->observeCanCheckForUpdatesWithAction(checkForUpdatesAction);
}

VYNUpdater::~VYNUpdater() = default;

void VYNUpdater::setBranch(const std::string &branch)
{
	delegate->setBranch(branch);
}

void VYNUpdater::checkForUpdates(bool manual)
{
	if (manual)
		delegate->updaterController->CheckForUpdates();
	else
		delegate->updaterController->CheckForUpdatesInBackground();
}
