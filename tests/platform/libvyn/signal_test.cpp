#include "harness/log-capture.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class SignalTest : public ::testing::Test {
protected:
	void SetUp() override { sh = signal_handler_create(); }
	void TearDown() override
	{
		signal_handler_destroy(sh);
		standin_reset();
	}
	signal_handler_t *sh = nullptr;
};

// Collects calls that may come from another thread, so the callback and count() both take the
// mutex. The code and thread fields are read directly, which is sound only once the emission has
// finished.
struct Recorder {
	std::mutex mutex;
	std::vector<std::string> calls;
	std::thread::id thread;
	int64_t code = 0;

	static void cb(void *data, calldata_t *cd)
	{
		auto *self = static_cast<Recorder *>(data);
		std::lock_guard lock(self->mutex);
		self->calls.push_back("cb");
		self->thread = std::this_thread::get_id();
		self->code = calldata_get_int(cd, "code");
	}
	size_t count()
	{
		std::lock_guard lock(mutex);
		return calls.size();
	}
};

} // namespace

TEST_F(SignalTest, ConnectedOnOneThreadEmittedOnAnother)
{
	struct Case {
		int thread;
		bool otherThread;
	};
	for (Case c : {Case{STANDIN_CALLER, false}, Case{STANDIN_OUTPUT, true}, Case{STANDIN_GRAPHICS, true},
		       Case{STANDIN_WORKER, true}, Case{STANDIN_OUTPUT | STANDIN_ASYNC, true}}) {
		Recorder rec;
		signal_handler_connect(sh, "stop", Recorder::cb, &rec);
		calldata_t cd;
		calldata_init(&cd);
		calldata_set_int(&cd, "code", -3);
		// Runs the callback on the chosen thread; with STANDIN_ASYNC the call may return before
		// the callback has run.
		standin_emit(sh, "stop", &cd, c.thread);
		calldata_free(&cd); // an asynchronous emission works on its own copy
		// Has to come before the checks, or an asynchronous callback might not have run yet when
		// the count is read.
		standin_wait_async();
		ASSERT_EQ(rec.count(), 1u) << c.thread;
		EXPECT_EQ(rec.code, -3);
		EXPECT_EQ(rec.thread != std::this_thread::get_id(), c.otherThread) << c.thread;
		// The recorder lives for one pass of the loop; left connected, the next emission would
		// call into a dead object.
		signal_handler_disconnect(sh, "stop", Recorder::cb, &rec);
	}
}

TEST_F(SignalTest, OrderSelfDisconnectAndConnectionsAddedDuringEmission)
{
	struct State {
		signal_handler_t *sh;
		std::vector<std::string> log;
	};
	// Static so that the lambdas can reach it without a capture, since a capturing lambda does not
	// convert to a callback pointer. It is pointed at the current local state on each run.
	static State *state;
	State s{sh, {}};
	state = &s;

	auto late = [](void *, calldata_t *) { state->log.push_back("late"); };
	// A lambda cannot name itself, so its own address arrives as the data pointer. It serves as
	// both callback and data in the disconnect, matching how the connection was made.
	auto once = [](void *data, calldata_t *) {
		state->log.push_back("once");
		signal_handler_disconnect(state->sh, "refresh", reinterpret_cast<signal_callback_t>(data), data);
	};
	auto adder = [](void *data, calldata_t *) {
		state->log.push_back("adder");
		signal_handler_disconnect(state->sh, "refresh", reinterpret_cast<signal_callback_t>(data), data);
		signal_handler_connect(
		    state->sh, "refresh", +[](void *, calldata_t *) { state->log.push_back("added"); }, nullptr);
	};
	signal_callback_t onceCb = once;
	signal_callback_t adderCb = adder;
	signal_handler_connect(sh, "refresh", onceCb, reinterpret_cast<void *>(onceCb));
	signal_handler_connect(sh, "refresh", adderCb, reinterpret_cast<void *>(adderCb));
	signal_handler_connect(sh, "refresh", late, nullptr);
	// A connection under another name; no entry from it may turn up when refresh is emitted.
	signal_handler_connect(sh, "other", late, nullptr);

	signal_handler_signal(sh, "refresh", nullptr);
	// The callback after the two that remove themselves still runs, and the one connected during
	// this emission waits for the next.
	EXPECT_EQ(s.log, (std::vector<std::string>{"once", "adder", "late"}));
	s.log.clear();
	signal_handler_signal(sh, "refresh", nullptr);
	EXPECT_EQ(s.log, (std::vector<std::string>{"late", "added"}));

	// Only the first connection equal in all three goes.
	s.log.clear();
	// The list goes from late, added to late, added, late. Removing the first match leaves added,
	// late, so the log order shows which of the two equal connections went.
	signal_handler_connect(sh, "refresh", late, nullptr);
	signal_handler_disconnect(sh, "refresh", late, nullptr);
	signal_handler_disconnect(sh, "refresh", late, &s); // different data: nothing
	signal_handler_disconnect(sh, "missing", late, nullptr);
	signal_handler_signal(sh, "refresh", nullptr);
	EXPECT_EQ(s.log, (std::vector<std::string>{"added", "late"}));
}

TEST_F(SignalTest, EarlierCallbackDisconnectingALaterOneSkipsIt)
{
	static signal_handler_t *handler;
	// Statics keep their value when the test is repeated in one process, so the counter is set
	// back to zero below.
	static int laterCalls;
	handler = sh;
	laterCalls = 0;
	auto later = [](void *, calldata_t *) { laterCalls++; };
	signal_callback_t laterCb = later;
	// Receives the later callback's address as data and disconnects it before its turn comes
	// within the same emission.
	auto first = [](void *data, calldata_t *) {
		signal_handler_disconnect(handler, "remove", reinterpret_cast<signal_callback_t>(data), nullptr);
	};
	signal_handler_connect(sh, "remove", first, reinterpret_cast<void *>(laterCb));
	signal_handler_connect(sh, "remove", laterCb, nullptr);
	signal_handler_signal(sh, "remove", nullptr);
	EXPECT_EQ(laterCalls, 0);
}

TEST_F(SignalTest, NoLockHeldInCallbackAndDisconnectWaitsForRunningCall)
{
	// Handshake between the test and the callback: entered says the callback is running, go lets
	// it leave, and finished is set as its last step.
	struct Sync {
		signal_handler_t *sh;
		std::mutex m;
		std::condition_variable cv;
		bool entered = false;
		bool go = false;
		std::atomic<bool> finished{false};
	} sync;
	sync.sh = sh;

	auto blocking = [](void *data, calldata_t *) {
		auto *s = static_cast<Sync *>(data);
		std::unique_lock lock(s->m);
		s->entered = true;
		s->cv.notify_all();
		s->cv.wait(lock, [s] { return s->go; });
		lock.unlock();
		// Holds the callback open after the lock is released. A disconnect that did not wait would
		// most likely return within these 50 ms, with finished still false.
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		s->finished = true;
	};
	signal_handler_connect(sh, "block", blocking, &sync);
	standin_emit(sh, "block", nullptr, STANDIN_WORKER | STANDIN_ASYNC);
	{
		// Blocks until the callback is really running, so what follows overlaps with it by design
		// and not by luck of timing.
		std::unique_lock lock(sync.m);
		sync.cv.wait(lock, [&] { return sync.entered; });
	}

	// While the callback runs on the worker, this thread uses the same handler freely.
	Recorder rec;
	signal_handler_connect(sh, "other", Recorder::cb, &rec);
	signal_handler_signal(sh, "other", nullptr);
	signal_handler_disconnect(sh, "other", Recorder::cb, &rec);
	EXPECT_EQ(rec.count(), 1u);
	signal_handler_signal(vyn_get_signal_handler(), "other", nullptr);

	{
		// The flag changes under the mutex so that the change cannot fall between the callback's
		// check of go and its wait, which would lose the wakeup.
		std::lock_guard lock(sync.m);
		sync.go = true;
	}
	sync.cv.notify_all();
	// Must return only after the running callback has ended; the check of finished right after it
	// depends on that.
	signal_handler_disconnect(sh, "block", blocking, &sync);
	EXPECT_TRUE(sync.finished);
	// Lets the whole emission end before sync leaves scope and TearDown destroys the handler.
	standin_wait_async();
}

TEST_F(SignalTest, ConcurrentConnectEmitAndDisconnect)
{
	static std::atomic<int> calls;
	calls = 0;
	auto counter = [](void *, calldata_t *) { calls++; };
	signal_handler_connect(sh, "tick", counter, nullptr);
	std::atomic<bool> stop{false};
	std::vector<std::thread> emitters;
	for (int i = 0; i < 3; i++)
		emitters.emplace_back([&] {
			while (!stop)
				signal_handler_signal(sh, "tick", nullptr);
		});
	// Just the addresses of these elements matter: each is a distinct data pointer, so a
	// disconnect removes its own connection and not the lasting one made with null data.
	std::vector<int> tokens(200);
	for (int &token : tokens) {
		signal_handler_connect_ref(sh, "tick", counter, &token);
		signal_handler_disconnect(sh, "tick", counter, &token);
	}
	stop = true;
	for (auto &t : emitters)
		t.join();
	// Read after the emitters have joined, since they raise the counter until then. One more
	// emission must add exactly one call.
	const int before = calls;
	signal_handler_signal(sh, "tick", nullptr);
	EXPECT_EQ(calls, before + 1); // only the first connection is left
	signal_handler_disconnect(sh, "tick", counter, nullptr);
}

TEST_F(SignalTest, RefConnectionKeepsHandlerAliveForLateDisconnect)
{
	signal_handler_t *owned = signal_handler_create();
	Recorder rec;
	// This kind of connection holds a reference to the handler, so the handler outlives its
	// owner's destroy call and the disconnect below still has a valid object to work on.
	signal_handler_connect_ref(owned, "destroy", Recorder::cb, &rec);
	signal_handler_signal(owned, "destroy", nullptr);
	signal_handler_destroy(owned); // the owner goes first
	signal_handler_disconnect(owned, "destroy", Recorder::cb, &rec);
	EXPECT_EQ(rec.count(), 1u);
}

TEST_F(SignalTest, DeclarationsAndUndeclaredConnects)
{
	EXPECT_TRUE(signal_handler_add(sh, "void source_create(ptr source)"));
	// The same declaration a second time is refused, as is the text without parentheses below.
	EXPECT_FALSE(signal_handler_add(sh, "void source_create(ptr source)"));
	LogCapture log;
	EXPECT_FALSE(signal_handler_add(sh, "no parenthesis"));
	Recorder rec;
	signal_handler_connect(sh, "source_create", Recorder::cb, &rec);
	// The misspelt name is deliberate: connecting to an undeclared signal writes a debug message,
	// while the declared name above must not.
	signal_handler_connect(sh, "source_crate", Recorder::cb, &rec);
	EXPECT_TRUE(log.contains("[standin] signal_handler_connect: signal 'source_crate' not declared", LOG_DEBUG));
	EXPECT_FALSE(log.contains("'source_create' not declared"));
	signal_handler_signal(sh, "source_create", nullptr);
	EXPECT_EQ(rec.count(), 1u);
}

TEST_F(SignalTest, GlobalHandlerLivesAndResetDropsConnections)
{
	signal_handler_t *global = vyn_get_signal_handler();
	ASSERT_NE(global, nullptr);
	EXPECT_EQ(global, vyn_get_signal_handler());
	Recorder rec;
	signal_handler_connect(global, "source_rename", Recorder::cb, &rec);
	// Same callback and data as the plain connection, yet both are kept, so one emission counts 2.
	signal_handler_connect_ref(global, "source_rename", Recorder::cb, &rec);
	standin_emit(global, "source_rename", nullptr, STANDIN_DESTROY);
	EXPECT_EQ(rec.count(), 2u);
	// Drops both connections but leaves the global handler usable: the next emission reaches
	// nobody and the count stays at 2.
	standin_reset();
	signal_handler_signal(global, "source_rename", nullptr);
	EXPECT_EQ(rec.count(), 2u);
	signal_handler_disconnect(global, "source_rename", Recorder::cb, &rec); // already gone: harmless
}

TEST_F(SignalTest, NullIsHarmless)
{
	// These calls give no result to check, so getting through them without a crash is the test;
	// the declaration at the end must report false.
	signal_handler_connect(nullptr, "a", Recorder::cb, nullptr);
	signal_handler_connect(sh, nullptr, Recorder::cb, nullptr);
	signal_handler_disconnect(nullptr, "a", Recorder::cb, nullptr);
	signal_handler_signal(nullptr, "a", nullptr);
	signal_handler_signal(sh, nullptr, nullptr);
	signal_handler_destroy(nullptr);
	standin_emit(nullptr, "a", nullptr, STANDIN_WORKER);
	EXPECT_FALSE(signal_handler_add(nullptr, "void a()"));
}

TEST(ProcTest, CallsRegisteredProceduresOnly)
{
	proc_handler_t *ph = proc_handler_create();
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_int(&cd, "seconds", 5);
	// Calling a name before it is registered returns false and leaves the call data without a
	// result.
	EXPECT_FALSE(proc_handler_call(ph, "twitch_ingests_refresh", &cd));
	EXPECT_FALSE(calldata_has(&cd, "result"));

	// Shows both directions of a call: the argument is read from the call data and stored through
	// the data pointer, and the result goes back in the same call data.
	auto refresh = [](void *data, calldata_t *args) {
		*static_cast<int64_t *>(data) = calldata_get_int(args, "seconds");
		calldata_set_bool(args, "result", true);
	};
	int64_t seen = 0;
	proc_handler_add(ph, "void twitch_ingests_refresh(int seconds)", refresh, &seen);
	EXPECT_TRUE(proc_handler_call(ph, "twitch_ingests_refresh", &cd));
	EXPECT_EQ(seen, 5);
	EXPECT_TRUE(calldata_get_bool(&cd, "result"));
	calldata_free(&cd);

	EXPECT_FALSE(proc_handler_call(nullptr, "twitch_ingests_refresh", nullptr));
	EXPECT_FALSE(proc_handler_call(ph, nullptr, nullptr));
	proc_handler_destroy(ph);
	proc_handler_destroy(nullptr);

	ASSERT_NE(vyn_get_proc_handler(), nullptr);
	EXPECT_EQ(vyn_get_proc_handler(), vyn_get_proc_handler());
}
