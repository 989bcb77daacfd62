/*
 * Exercises the callback lists of FakeStudioAPI through the public frontend functions. Each
 * Receiver passes itself as the private data of OnEvent or OnSave, which append a line to the log
 * shared by the fixture. The tests then fire on_event, on_save, on_load or on_preload on the
 * object and compare the log, so both the order and the number of deliveries are checked. The
 * object must be registered first, since the public add and remove functions reach it through that
 * registration.
 */
#include <standin/fake-studio-api.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Receiver {
	std::string name;
	// Points to the fixture's log, so the entries of different receivers show their order among
	// each other.
	std::vector<std::string> *log;
	FakeStudioAPI *api = nullptr;
	bool removeSelf = false;
	Receiver *addDuring = nullptr;
};

// Logs before it changes the list, so a receiver that removes itself still shows the delivery it
// was in. Removal comes before addition.
void OnEvent(enum vyn_frontend_event event, void *data)
{
	auto *r = static_cast<Receiver *>(data);
	r->log->push_back(r->name + ":" + std::to_string(event));
	if (r->removeSelf)
		vyn_frontend_remove_event_callback(OnEvent, r);
	if (r->addDuring)
		vyn_frontend_add_event_callback(OnEvent, r->addDuring);
}

void OnSave(vyn_data_t *data, bool saving, void *priv)
{
	auto *r = static_cast<Receiver *>(priv);
	r->log->push_back(r->name + (saving ? ":save:" : ":load:") + FakeStudioAPI::Arg(data));
}

class CallbackListsTest : public ::testing::Test {
protected:
	void SetUp() override { api.Register(); }
	// Clears the registration while the fixture's object still exists, so the library is not left
	// with a pointer to a destroyed one.
	void TearDown() override { vyn_frontend_set_callbacks_internal(nullptr); }

	Receiver Make(const char *name) { return Receiver{name, &log, &api}; }

	FakeStudioAPI api;
	std::vector<std::string> log;
};

TEST_F(CallbackListsTest, NewestFirstAndPairsAreUnique)
{
	Receiver a = Make("A"), b = Make("B"), c = Make("C");
	vyn_frontend_add_event_callback(OnEvent, &a);
	vyn_frontend_add_event_callback(OnEvent, &b);
	// Adding the pair again neither calls A twice nor moves it to the front: it stays last in the
	// log below.
	vyn_frontend_add_event_callback(OnEvent, &a); // already there
	vyn_frontend_add_event_callback(OnEvent, &c);
	EXPECT_EQ(api.eventCallbacks.Size(), 3u);

	api.on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	EXPECT_EQ(log, (std::vector<std::string>{"C:8", "B:8", "A:8"}));

	log.clear();
	vyn_frontend_remove_event_callback(OnEvent, &b);
	vyn_frontend_remove_event_callback(OnEvent, &b); // absent: ignored
	// A pair matches only when function and data both match. Null data is no wildcard, so A and C
	// stay registered.
	vyn_frontend_remove_event_callback(OnEvent, nullptr);
	api.on_event(VYN_FRONTEND_EVENT_EXIT);
	EXPECT_EQ(log, (std::vector<std::string>{"C:17", "A:17"}));
}

TEST_F(CallbackListsTest, SelfRemovalAndAdditionDuringDelivery)
{
	Receiver a = Make("A"), b = Make("B"), late = Make("Late");
	b.removeSelf = true;
	b.addDuring = &late;
	vyn_frontend_add_event_callback(OnEvent, &a);
	vyn_frontend_add_event_callback(OnEvent, &b);

	api.on_event(VYN_FRONTEND_EVENT_EXIT);
	// B leaves and adds Late while running: A is still called once, Late only from the next event on.
	EXPECT_EQ(log, (std::vector<std::string>{"B:17", "A:17"}));

	log.clear();
	api.on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	EXPECT_EQ(log, (std::vector<std::string>{"Late:8", "A:8"}));
}

TEST_F(CallbackListsTest, HoldLetsOnlyExitAndCleanupThrough)
{
	Receiver a = Make("A");
	vyn_frontend_add_event_callback(OnEvent, &a);
	api.saveHoldCount = 1;
	api.on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	api.on_event(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP);
	api.on_event(VYN_FRONTEND_EVENT_FINISHED_LOADING);
	api.on_event(VYN_FRONTEND_EVENT_EXIT);
	// The scene change (8) and the end of loading (26) are held back; cleanup (25) and exit (17)
	// pass.
	EXPECT_EQ(log, (std::vector<std::string>{"A:25", "A:17"}));
	// Dropped events are not queued for later.
	api.saveHoldCount = 0;
	api.on_event(VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN);
	EXPECT_EQ(log.back(), "A:40");
	EXPECT_EQ(log.size(), 3u);
	// Events() lists what was fired, including the two events that the hold kept from A.
	EXPECT_EQ(api.Events(), (std::vector<int>{8, 25, 26, 17, 40}));
}

TEST_F(CallbackListsTest, SaveLoadAndPreloadUseTheirLists)
{
	Receiver one = Make("One"), two = Make("Two"), pre = Make("Pre");
	int data = 0;
	// Only the address matters here: it is compared as text and never read as a real data object.
	auto *object = reinterpret_cast<vyn_data_t *>(&data);
	vyn_frontend_add_save_callback(OnSave, &one);
	vyn_frontend_add_save_callback(OnSave, &two);
	vyn_frontend_add_preload_callback(OnSave, &pre);

	api.on_preload(object);
	api.on_load(nullptr);
	api.on_save(object);
	const std::string o = FakeStudioAPI::Arg(object);
	// Load and save share one list, newest first, while preload has its own. Preload also passes
	// saving as false, hence "Pre:load:".
	EXPECT_EQ(log, (std::vector<std::string>{"Pre:load:" + o, "Two:load:(null)", "One:load:(null)", "Two:save:" + o,
						 "One:save:" + o}));

	log.clear();
	vyn_frontend_remove_save_callback(OnSave, &two);
	vyn_frontend_remove_preload_callback(OnSave, &pre);
	api.on_save(object);
	api.on_preload(object);
	EXPECT_EQ(log, (std::vector<std::string>{"One:save:" + o}));
}

} // namespace
