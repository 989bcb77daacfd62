#pragma once

// Shared by the scene-graph tests: a fixture that resets the stand-in around each test, and a
// recorder of signals with the call data the tests look at.

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The pointers serve for comparison only and hold no reference, so an object may be gone when its
// event is read.
struct SignalEvent {
	std::string name;
	void *source = nullptr;
	void *scene = nullptr;
	void *item = nullptr;
	void *filter = nullptr;
	std::string newName;
	std::string prevName;
	std::thread::id thread;
};

class SignalRecorder {
public:
	SignalRecorder() = default;
	// Connected slots point back to this recorder, so it must not be copied.
	SignalRecorder(const SignalRecorder &) = delete;
	SignalRecorder &operator=(const SignalRecorder &) = delete;
	~SignalRecorder()
	{
		// Everything is disconnected before any slot is deleted, because a slot is the data of a
		// connected callback.
		for (auto &c : connections)
			signal_handler_disconnect(c.handler, c.name.c_str(), &SignalRecorder::callback, c.slot);
		for (auto &c : connections)
			delete c.slot;
	}

	void watch(signal_handler_t *handler, const char *name)
	{
		auto *slot = new Slot{this, name};
		connections.push_back({handler, name, slot});
		// The reference keeps a source's handler allocated until the recorder goes.
		signal_handler_connect_ref(handler, name, &SignalRecorder::callback, slot);
	}

	void watchAll(signal_handler_t *handler, std::initializer_list<const char *> names)
	{
		for (const char *name : names)
			watch(handler, name);
	}

	// A copy, so the caller can walk it while further signals come in.
	std::vector<SignalEvent> events() const
	{
		std::lock_guard lock(mutex);
		return recorded;
	}

	std::vector<std::string> names() const
	{
		std::vector<std::string> out;
		for (auto &e : events())
			out.push_back(e.name);
		return out;
	}

	size_t count(const std::string &name) const
	{
		size_t n = 0;
		for (auto &e : events())
			n += e.name == name;
		return n;
	}

	void clear()
	{
		std::lock_guard lock(mutex);
		recorded.clear();
	}

private:
	struct Slot {
		SignalRecorder *owner;
		std::string name;
	};
	struct Connection {
		signal_handler_t *handler;
		std::string name;
		Slot *slot;
	};

	static void callback(void *data, calldata_t *cd)
	{
		auto *slot = static_cast<Slot *>(data);
		SignalEvent e;
		e.name = slot->name;
		e.source = calldata_get_data(cd, "source");
		e.scene = calldata_get_data(cd, "scene");
		e.item = calldata_get_data(cd, "item");
		e.filter = calldata_get_data(cd, "filter");
		if (const char *n = calldata_get_string(cd, "new_name"))
			e.newName = n;
		if (const char *n = calldata_get_string(cd, "prev_name"))
			e.prevName = n;
		// Lets a test check on which thread the signal was raised.
		e.thread = std::this_thread::get_id();
		std::lock_guard lock(slot->owner->mutex);
		slot->owner->recorded.push_back(e);
	}

	mutable std::mutex mutex;
	std::vector<SignalEvent> recorded;
	std::vector<Connection> connections;
};

class SceneTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_reset();
		standin_register_test_filter_types();
	}
	void TearDown() override
	{
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};
