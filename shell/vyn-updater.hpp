#pragma once

#include <updater-framework.hpp>

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>
#include <string>

class QAction;

// Tells the update framework that only the chosen branch's channel may be offered, and keeps the
// check-for-updates action enabled exactly while the framework can check.
class VYNUpdateDelegate : public UpdaterDelegate {
public:
	~VYNUpdateDelegate() override;

	std::set<std::string> AllowedChannels() override;

	std::string branch() const;
	void setBranch(const std::string &branch);

	// From now on the action follows whether the controller's updater can check.
	void observeCanCheckForUpdatesWithAction(QAction *action);

	std::unique_ptr<UpdaterController> updaterController;

private:
	mutable std::mutex branchMutex;
	std::string currentBranch;
	QPointer<QObject> observationContext;
};

// The run's one updater: the framework's ready-made controller, started at once, with our
// delegate. Lives until the program ends; used on the UI thread only.
class VYNUpdater : public QObject {
	Q_OBJECT

public:
	VYNUpdater(const std::string &branch, QAction *checkForUpdatesAction);
	~VYNUpdater() override;

	void setBranch(const std::string &branch);
	// manual: a check the user asked for, with its windows; otherwise a background check.
	void checkForUpdates(bool manual);

	UpdaterController *controller() const { return delegate->updaterController.get(); }

private:
	std::shared_ptr<VYNUpdateDelegate> delegate;
};
