/*
 * Hands out the updater controller and, in place of a real check, only counts it and stores the
 * delegate's channels, one answer per check. SetCanCheckForUpdates changes the state and passes it
 * on to the observers.
 */
#include "standin/fake-updater-controller.hpp"

#include <atomic>

namespace {

std::atomic<FakeUpdaterController *> lastController{nullptr};

} // namespace

std::unique_ptr<UpdaterController> UpdaterController::Create(UpdaterDelegate *delegate)
{
	return std::make_unique<FakeUpdaterController>(delegate);
}

FakeUpdaterController::FakeUpdaterController(UpdaterDelegate *delegate) : delegate(delegate)
{
	lastController.store(this);
}

FakeUpdaterController::~FakeUpdaterController()
{
	FakeUpdaterController *self = this;
	// Clears the pointer only if it still names this controller, so destroying an older one does
	// not hide a newer one.
	lastController.compare_exchange_strong(self, nullptr);
}

FakeUpdaterController *FakeUpdaterController::Last()
{
	return lastController.load();
}

void FakeUpdaterController::AskDelegate()
{
	channelAnswers.push_back(delegate ? delegate->AllowedChannels() : std::set<std::string>());
}

void FakeUpdaterController::CheckForUpdates()
{
	interactiveChecks++;
	AskDelegate();
}

void FakeUpdaterController::CheckForUpdatesInBackground()
{
	backgroundChecks++;
	AskDelegate();
}

bool FakeUpdaterController::CanCheckForUpdates() const
{
	return canCheck;
}

void FakeUpdaterController::ObserveCanCheckForUpdates(QObject *context, std::function<void(bool)> observer)
{
	if (!observer)
		return;
	observer(canCheck);
	observers.push_back({context != nullptr, context, std::move(observer)});
}

void FakeUpdaterController::SetCanCheckForUpdates(bool can)
{
	if (can == canCheck)
		return;
	canCheck = can;
	// A copy: an observer may add another while it runs.
	const std::vector<Observer> current = observers;
	// QPointer turns null when its object is destroyed; hasContext tells that case from an
	// observer registered without a context, which is still called.
	for (const Observer &observer : current)
		if (!observer.hasContext || observer.context)
			observer.callback(can);
}
