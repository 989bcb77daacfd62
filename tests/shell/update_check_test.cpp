/*
 * Runs whole update checks: a MacUpdateThread fetches the branch list from a local server that
 * signs with a test key, settles on a branch from the config and reports it through its Result
 * signal. RunCheck starts one thread and keeps the event loop turning until it ends, while
 * ModalAnswerer deals with any notice. Further cases delete the thread in the middle of a check.
 * The last test needs no server and drives VYNUpdater through a fake controller.
 */
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "shell/http-request.hpp"
#include "shell/mac-update-thread.hpp"
#include "shell/signed-update-file.hpp"
#include "shell/update-branches.hpp"
#include "shell/vyn-updater.hpp"
#include "update-test-signer.hpp"

#include <standin/fake-updater-controller.hpp>
#include <util/base.h>
#include <util/config-file.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const char *const BranchesPath = "/update_studio/branches.json";

class UpdateCheckTest : public UpdateServiceTest {
protected:
	void ServeBranches(const std::string &body)
	{
		HttpTestServer::Response response;
		response.body = body;
		// The signature must cover exactly the bytes served, or the check ends without a result.
		response.headers = {"X-Signature: " + UpdateTestSigner::Get().SignHex(body)};
		server.respond(BranchesPath, response);
	}

	// Runs one check to its end; the results it reported.
	QList<QList<QVariant>> RunCheck(bool manual)
	{
		MacUpdateThread thread(manual, global, branches, &window);
		// Attached before the thread starts so that no result can be missed.
		QSignalSpy results(&thread, &MacUpdateThread::Result);
		thread.start();
		// qWaitFor keeps processing events, so the notice can open and be answered on this thread
		// while the worker waits for it. A plain thread.wait() would block that.
		EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isFinished(); }, 10000));
		// The worker may have finished with events for this thread still queued, so they are
		// delivered before the results are read.
		QCoreApplication::processEvents();
		return results;
	}

	UpdateBranchCache branches;
	QWidget window;
};

} // namespace

TEST_F(UpdateCheckTest, FetchedBranchIsUsedAndCached)
{
	ServeBranches(R"([{"name": "beta", "enabled": true, "visible": true, "macos": true}])");
	config_set_string(global, "General", "UpdateBranch", "beta");
	ModalAnswerer answerer;

	const auto results = RunCheck(true);
	ASSERT_EQ(results.size(), 1);
	// A result holds the branch name first and then the manual flag the check was started with.
	EXPECT_EQ(results[0][0].toString(), "beta");
	EXPECT_EQ(results[0][1].toBool(), true);
	EXPECT_TRUE(answerer.seen().isEmpty());
	// Stable and beta.
	EXPECT_EQ(branches.ListUpdateBranches().size(), 2u);
	EXPECT_TRUE(QFile::exists(root.userPath("updates/branches.json")));
}

TEST_F(UpdateCheckTest, VanishedBranchFallsBackToStableWithTheNotice)
{
	// No cached file and none on the service: only "stable" is known.
	config_set_string(global, "General", "UpdateBranch", "beta");
	ModalAnswerer answerer;
	answerer.pressRole(QMessageBox::AcceptRole);

	const auto results = RunCheck(false);
	ASSERT_EQ(results.size(), 1);
	EXPECT_EQ(results[0][0].toString(), "stable");
	EXPECT_EQ(results[0][1].toBool(), false);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Updater.BranchNotFound.Title");
	EXPECT_EQ(answerer.seen()[0].text, "Updater.BranchNotFound.Text");
	// Falling back from an unknown branch also rewrites the setting, so the next check won't raise
	// the notice again.
	EXPECT_STREQ(config_get_string(global, "General", "UpdateBranch"), "stable");

	// A branch that is listed but not enabled is passed over silently.
	ServeBranches(R"([{"name": "frozen", "enabled": false, "macos": true}])");
	config_set_string(global, "General", "UpdateBranch", "frozen");
	const auto quiet = RunCheck(false);
	ASSERT_EQ(quiet.size(), 1);
	EXPECT_EQ(quiet[0][0].toString(), "stable");
	// Still the one notice from the first check. A disabled branch is likewise replaced by stable
	// in the result, but the setting stays at frozen and the user's choice is kept.
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_STREQ(config_get_string(global, "General", "UpdateBranch"), "frozen");
}

TEST_F(UpdateCheckTest, FailedFetchEndsTheCheckWithoutAResult)
{
	HttpTestServer::Response unsigned_;
	// The body is a valid list, so the missing signature is the only reason to refuse it.
	unsigned_.body = "[]";
	server.respond(BranchesPath, unsigned_);
	LogCapture log;
	EXPECT_TRUE(RunCheck(true).isEmpty());
	EXPECT_TRUE(log.contains("run: Invalid branches signature", LOG_WARNING));
}

TEST_F(UpdateCheckTest, DeletingTheThreadNeverWaitsForTheServiceOrTheNotice)
{
	HttpTestServer::Response slow;
	slow.status = 404;
	// Far longer than the 5 s limit below, so a destructor that waited for the reply would fail
	// the test.
	slow.delay = 60s;
	server.respond(BranchesPath, slow);

	QElapsedTimer timer;
	timer.start();
	auto thread = std::make_unique<MacUpdateThread>(false, global, branches, &window);
	QSignalSpy results(thread.get(), &MacUpdateThread::Result);
	thread->start();
	// Waits until the request has reached the server, so that the deletion hits a transfer in
	// progress and not a thread that has yet to start.
	ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 5000));
	thread.reset();
	EXPECT_LT(timer.elapsed(), 5000);
	EXPECT_TRUE(results.isEmpty());

	// The owner goes while the notice is open: the worker is released and reports nothing.
	server.respond(BranchesPath, HttpTestServer::Response{404, {}, {}, 0ms});
	// With a 404 there is no list to find this name in, which makes the check open the notice.
	config_set_string(global, "General", "UpdateBranch", "gone");
	auto waiting = std::make_unique<MacUpdateThread>(false, global, branches, &window);
	QSignalSpy noResult(waiting.get(), &MacUpdateThread::Result);
	ModalAnswerer answerer;
	// Runs while the notice is open. The thread is deleted first and the box closed afterwards, so
	// the worker is still waiting for an answer when its owner goes.
	answerer.then([&](QWidget *box) {
		waiting.reset();
		box->close();
	});
	waiting->start();
	ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting; }, 10000));
	EXPECT_EQ(answerer.seen().size(), 1);
	// Lets events left over from the deletion run while the window and the cache still exist.
	QCoreApplication::processEvents();
}

TEST(VYNUpdaterTest, DelegateOffersOnlyTheBranchAndTheActionFollowsTheUpdater)
{
	QAction action;
	// Turned off first, because the constructor is expected to set the action from the
	// controller's state.
	action.setEnabled(false);
	VYNUpdater updater("beta", &action);
	FakeUpdaterController *controller = FakeUpdaterController::Last();
	ASSERT_EQ(controller, updater.controller());
	EXPECT_TRUE(action.isEnabled());
	// Constructing the updater must not start a check by itself.
	EXPECT_EQ(controller->InteractiveChecks() + controller->BackgroundChecks(), 0);

	updater.checkForUpdates(true);
	updater.setBranch("nightly");
	updater.checkForUpdates(false);
	EXPECT_EQ(controller->InteractiveChecks(), 1);
	EXPECT_EQ(controller->BackgroundChecks(), 1);
	// The allowed channels are asked for at each check and not fixed at construction, so the
	// second check already sees the branch set in between.
	const std::vector<std::set<std::string>> expected{{"beta"}, {"nightly"}};
	EXPECT_EQ(controller->AllowedChannelAnswers(), expected);

	// The action has to follow a later change of the controller's state without another call to
	// the updater.
	controller->SetCanCheckForUpdates(false);
	EXPECT_FALSE(action.isEnabled());
	controller->SetCanCheckForUpdates(true);
	EXPECT_TRUE(action.isEnabled());
}
