/*
 * Checks the API object's callback lists mostly by calling its methods directly, with no window
 * behind it. Receivers are passed as callback data and write to one shared log, so a single
 * comparison shows who was called, in which order and with what. The last tests cover registration
 * with the library and the lookup of a missing text.
 */
#include "frontend-api/vyn-studio-api.hpp"

#include <standin/frontend-control.h>
#include <vyn-frontend-api.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every call appends "<name>:<event>" or "<name>:<saving>" to the log it is given.
struct Receiver {
	std::string name;
	std::vector<std::string> *log;
	// Lets EventCb change the callback list from inside a delivery, as removeSelf and addDuring
	// ask.
	VYNStudioAPI *api = nullptr;
	bool removeSelf = false;
	Receiver *addDuring = nullptr;
};

void EventCb(enum vyn_frontend_event event, void *data)
{
	auto *r = static_cast<Receiver *>(data);
	r->log->push_back(r->name + ":" + std::to_string(int(event)));
	if (r->removeSelf)
		r->api->vyn_frontend_remove_event_callback(EventCb, r);
	if (r->addDuring)
		r->api->vyn_frontend_add_event_callback(EventCb, r->addDuring);
}

// Adds ":null" when there is no data, so a load without data by C reads "C:load:null".
void SaveCb(vyn_data_t *data, bool saving, void *privateData)
{
	auto *r = static_cast<Receiver *>(privateData);
	r->log->push_back(r->name + ":" + (saving ? "save" : "load") + (data ? "" : ":null"));
}

struct StudioApiTest : ::testing::Test {
	VYNStudioAPI api{nullptr};
	std::vector<std::string> log;
	// The receivers keep the addresses of the log and the API object, so they belong to this one
	// fixture.
	Receiver a{"A", &log, &api}, b{"B", &log, &api}, c{"C", &log, &api};
};

} // namespace

TEST_F(StudioApiTest, EventsGoNewestFirstAndPairsAreKeptOnce)
{
	api.vyn_frontend_add_event_callback(EventCb, &a);
	api.vyn_frontend_add_event_callback(EventCb, &b);
	// The repeated pair keeps its first place. Had it moved to the newest end, A would come first
	// in the log.
	api.vyn_frontend_add_event_callback(EventCb, &a);
	api.vyn_frontend_add_event_callback(EventCb, &c);
	api.on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	EXPECT_EQ(log, (std::vector<std::string>{"C:8", "B:8", "A:8"}));

	log.clear();
	api.vyn_frontend_remove_event_callback(EventCb, &a);
	api.vyn_frontend_remove_event_callback(EventCb, &a); // never present any more: ignored
	api.on_event(VYN_FRONTEND_EVENT_EXIT);
	EXPECT_EQ(log, (std::vector<std::string>{"C:17", "B:17"}));
}

TEST_F(StudioApiTest, CallbacksMayAddAndRemoveWhileAnEventIsDelivered)
{
	Receiver late{"Late", &log, &api};
	b.removeSelf = true;
	c.addDuring = &late;
	api.vyn_frontend_add_event_callback(EventCb, &a);
	api.vyn_frontend_add_event_callback(EventCb, &b);
	api.vyn_frontend_add_event_callback(EventCb, &c);

	// C is called first and adds Late, then B removes itself, yet A is still reached. Late has to
	// wait for the next event, where it comes first as the newest.
	api.on_event(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
	EXPECT_EQ(log, (std::vector<std::string>{"C:9", "B:9", "A:9"}));

	log.clear();
	c.addDuring = nullptr;
	api.on_event(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
	EXPECT_EQ(log, (std::vector<std::string>{"Late:9", "C:9", "A:9"}));
}

TEST_F(StudioApiTest, SaveLoadAndPreloadUseTheirOwnLists)
{
	api.vyn_frontend_add_save_callback(SaveCb, &a);
	api.vyn_frontend_add_save_callback(SaveCb, &b);
	api.vyn_frontend_add_preload_callback(SaveCb, &c);

	vyn_data_t *data = vyn_data_create();
	// Saving reaches B and A, preloading only C, and loading goes to the save list again with the
	// saving flag off.
	api.on_save(data);
	api.on_preload(nullptr);
	api.on_load(nullptr);
	vyn_data_release(data);
	EXPECT_EQ(log, (std::vector<std::string>{"B:save", "A:save", "C:load:null", "B:load:null", "A:load:null"}));

	log.clear();
	api.vyn_frontend_remove_save_callback(SaveCb, &b);
	api.vyn_frontend_remove_preload_callback(SaveCb, &c);
	api.on_preload(nullptr);
	// The preload list is empty by now, so the single entry in the log comes from this call.
	api.on_load(nullptr);
	EXPECT_EQ(log, (std::vector<std::string>{"A:load:null"}));
}

TEST(StudioApiRegistration, InitializeRegistersTheObjectWithTheLibrary)
{
	VYNStudioAPI *api = InitializeFrontendAPI(nullptr);
	EXPECT_TRUE(standin_frontend_registered());

	std::vector<std::string> log;
	Receiver r{"R", &log, api};
	// Added through the library but fired on the object, so the log entry shows that both use the
	// same list.
	vyn_frontend_add_event_callback(EventCb, &r);
	api->on_event(VYN_FRONTEND_EVENT_FINISHED_LOADING);
	EXPECT_EQ(log, (std::vector<std::string>{"R:26"}));

	// Unregistered before the delete, so the library does not keep a pointer to a destroyed
	// object.
	vyn_frontend_set_callbacks_internal(nullptr);
	EXPECT_FALSE(standin_frontend_registered());
	delete api;
}

TEST(StudioApiLocale, UnknownKeyComesBackAsTheSamePointer)
{
	VYNStudioAPI api(nullptr);
	const char *key = "Neighbours.NoSuchKey";
	// For char pointers EXPECT_EQ compares addresses, so a copy with the same text would fail.
	EXPECT_EQ(api.vyn_frontend_get_locale_string(key), key);
}
