/*
 * Tests the fake updater controller that stands behind the UpdaterController interface. Checks
 * must ask the delegate for its channels at the time they run, and observers must hear the current
 * state on registration and each change after it.
 */
#include <standin/fake-updater-controller.hpp>

#include <QObject>

#include <gtest/gtest.h>

namespace {

class BranchDelegate : public UpdaterDelegate {
public:
	// Built from `branch` at the time of the call, so a test can change the answer between two
	// checks.
	std::set<std::string> AllowedChannels() override { return {branch}; }
	std::string branch = "stable";
};

TEST(UpdaterTest, ChecksRecordTheChannelsTheDelegateAllowed)
{
	BranchDelegate delegate;
	auto controller = UpdaterController::Create(&delegate);
	auto *fake = FakeUpdaterController::Last();
	ASSERT_EQ(fake, controller.get());
	EXPECT_EQ(fake->Delegate(), &delegate);

	controller->CheckForUpdatesInBackground();
	// Changed between the checks: an answer stored at creation would give "stable" twice.
	delegate.branch = "beta";
	controller->CheckForUpdates();
	EXPECT_EQ(fake->BackgroundChecks(), 1);
	EXPECT_EQ(fake->InteractiveChecks(), 1);
	EXPECT_EQ(fake->AllowedChannelAnswers(), (std::vector<std::set<std::string>>{{"stable"}, {"beta"}}));

	controller.reset();
	EXPECT_EQ(FakeUpdaterController::Last(), nullptr);
}

TEST(UpdaterTest, CanCheckIsDeliveredAtOnceAndOnEveryChange)
{
	BranchDelegate delegate;
	FakeUpdaterController controller(&delegate);
	std::vector<bool> seen, seenWithContext;
	auto context = std::make_unique<QObject>();

	controller.ObserveCanCheckForUpdates(nullptr, [&](bool can) { seen.push_back(can); });
	controller.ObserveCanCheckForUpdates(context.get(), [&](bool can) { seenWithContext.push_back(can); });
	controller.SetCanCheckForUpdates(false);
	controller.SetCanCheckForUpdates(false); // no change, no call
	EXPECT_FALSE(controller.CanCheckForUpdates());
	context.reset(); // ends that observation
	controller.SetCanCheckForUpdates(true);

	// The first true comes from registering, false from the first set, and the last true arrives
	// after the context's observer has ended.
	EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
	EXPECT_EQ(seenWithContext, (std::vector<bool>{true, false}));
}

} // namespace
