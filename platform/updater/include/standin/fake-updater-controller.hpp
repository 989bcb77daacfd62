#pragma once

#include "updater-framework.hpp"

#include <QPointer>

#include <vector>

/* The controller on this platform: it records the checks and the channels its delegate allowed
 * at each of them, and lets the test change whether it can check now. */
class FakeUpdaterController : public UpdaterController {
public:
	explicit FakeUpdaterController(UpdaterDelegate *delegate);
	~FakeUpdaterController() override;

	// The newest controller that still exists, or null.
	static FakeUpdaterController *Last();

	void CheckForUpdates() override;
	void CheckForUpdatesInBackground() override;
	bool CanCheckForUpdates() const override;
	void ObserveCanCheckForUpdates(QObject *context, std::function<void(bool)> observer) override;

	// Observers hear of a change only.
	void SetCanCheckForUpdates(bool can);

	int InteractiveChecks() const { return interactiveChecks; }
	int BackgroundChecks() const { return backgroundChecks; }
	// The delegate's answer at every check, in order.
	const std::vector<std::set<std::string>> &AllowedChannelAnswers() const { return channelAnswers; }
	UpdaterDelegate *Delegate() const { return delegate; }

private:
	struct Observer {
		bool hasContext;
		QPointer<QObject> context;
		std::function<void(bool)> callback;
	};

	void AskDelegate();

	UpdaterDelegate *delegate;
	bool canCheck = true;
	int interactiveChecks = 0;
	int backgroundChecks = 0;
	std::vector<std::set<std::string>> channelAnswers;
	std::vector<Observer> observers;
};
