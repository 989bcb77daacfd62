/*
 * Drives an UpdateChecker against a local HTTP server and a fake updater controller, with its
 * settings in a global.ini under a temporary root. A request starts a thread, and the result comes
 * back through Qt's event loop, so the tests let events run before they look at the updater. The
 * updater is reached through a static accessor instead of the checker, so a test can find one that
 * is already there.
 */
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "main-window/update-checker.hpp"
#include "shell/http-request.hpp"
#include "shell/mac-update-thread.hpp"
#include "shell/signed-update-file.hpp"
#include "shell/update-branches.hpp"
#include "shell/vyn-updater.hpp"

#include <standin/fake-updater-controller.hpp>
#include <util/config-file.h>

#include <QAction>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class UpdateCheckerTest : public TempRootTest {
protected:
	void SetUp() override
	{
		InitHttpGlobal();
		SetUpdateServiceUrl(server.url(""));
		QDir().mkpath(root.userPath("updates"));
		config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		checker = new UpdateChecker(&window, &action, global, branches);
	}
	void TearDown() override
	{
		// The checker was built on the open config, so it goes first and the config is closed
		// after it.
		delete checker;
		config_close(global);
		SetUpdateServiceUrl(std::string());
	}

	// Starts a check and lets its result arrive.
	void CheckAndWait(bool manual)
	{
		checker->CheckForUpdates(manual);
		// A finished thread is not enough: its result is still queued for this thread, and the
		// processEvents call delivers it. A failed assertion leaves only this helper, not the
		// calling test.
		ASSERT_TRUE(QTest::qWaitFor([&] { return checker->Thread()->isFinished(); }, 10000));
		QCoreApplication::processEvents();
	}

	HttpTestServer server;
	config_t *global = nullptr;
	UpdateBranchCache branches;
	QWidget window;
	QAction action;
	UpdateChecker *checker = nullptr;
};

} // namespace

TEST_F(UpdateCheckerTest, FirstResultCreatesTheUpdaterThenChecksFollowTheRequest)
{
	// The service has no branches file: the checks go on with "stable".
	ASSERT_EQ(UpdateChecker::Updater(), nullptr);
	CheckAndWait(true);
	ASSERT_NE(UpdateChecker::Updater(), nullptr);
	FakeUpdaterController *controller = FakeUpdaterController::Last();
	ASSERT_EQ(controller, UpdateChecker::Updater()->controller());
	// The first result only creates the updater: neither count moves, although the check was a
	// manual one.
	EXPECT_EQ(controller->InteractiveChecks() + controller->BackgroundChecks(), 0);
	EXPECT_TRUE(action.isEnabled());

	CheckAndWait(false);
	EXPECT_EQ(controller->BackgroundChecks(), 1);
	CheckAndWait(true);
	EXPECT_EQ(controller->InteractiveChecks(), 1);
	EXPECT_EQ(controller->AllowedChannelAnswers().back(), std::set<std::string>{"stable"});
	EXPECT_EQ(UpdateChecker::Updater()->controller(), controller);

	// The action is off from the request until the updater can check again.
	controller->SetCanCheckForUpdates(false);
	controller->SetCanCheckForUpdates(true);
	EXPECT_TRUE(action.isEnabled());
}

TEST_F(UpdateCheckerTest, SecondRequestWhileACheckRunsOnlyDisablesTheAction)
{
	HttpTestServer::Response slow;
	slow.status = 404;
	// Far longer than the 5 seconds allowed below, so sitting out the reply cannot pass.
	slow.delay = 60s;
	server.respond("/update_studio/branches.json", slow);

	checker->CheckForUpdates(false);
	MacUpdateThread *running = checker->Thread();
	ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
	// Switched on by hand, so that the disabled state seen next can only come from the second
	// request.
	action.setEnabled(true);
	checker->CheckForUpdates(true);
	EXPECT_FALSE(action.isEnabled());
	EXPECT_EQ(checker->Thread(), running);

	// Closing does not wait out the slow service.
	const auto start = std::chrono::steady_clock::now();
	checker->WaitForThread();
	EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
	EXPECT_EQ(server.requestCount(), 1u);

	// Results and requests after the shutdown's wait are ignored.
	VYNUpdater *before = UpdateChecker::Updater();
	// The updater may or may not exist by now, so both states are handled; without one there is no
	// controller to ask.
	const int interactive = before ? FakeUpdaterController::Last()->InteractiveChecks() : 0;
	checker->OnUpdateBranchResolved("stable", true);
	EXPECT_EQ(UpdateChecker::Updater(), before);
	if (before) {
		EXPECT_EQ(FakeUpdaterController::Last()->InteractiveChecks(), interactive);
	}
	checker->CheckForUpdates(true);
	EXPECT_EQ(checker->Thread(), running);
}
