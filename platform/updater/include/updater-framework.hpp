#pragma once

/* The software-update framework: a ready-made controller whose updater starts on creation, and
 * the delegate it asks which channels it may offer. */
#include <functional>
#include <memory>
#include <set>
#include <string>

class QObject;

class UpdaterDelegate {
public:
	virtual ~UpdaterDelegate() = default;

	virtual std::set<std::string> AllowedChannels() = 0;
};

class UpdaterController {
public:
	virtual ~UpdaterController() = default;

	/* The delegate is not owned and must outlive the controller. */
	static std::unique_ptr<UpdaterController> Create(UpdaterDelegate *delegate);

	/* A check the user asked for. */
	virtual void CheckForUpdates() = 0;
	virtual void CheckForUpdatesInBackground() = 0;
	virtual bool CanCheckForUpdates() const = 0;
	/* The observer gets the value at once and then every change, until the context (when given)
	 * is destroyed. */
	virtual void ObserveCanCheckForUpdates(QObject *context, std::function<void(bool)> observer) = 0;
};
