/*
 * Checks what plug-ins receive through the front end's C callbacks: the order of event calls,
 * which events pass while saving is held, and how data written by a save comes back around a load.
 * The Plugin objects serve as callback parameters and append to one shared log, so a single
 * comparison covers both the content and the order of the calls.
 */
#include "collection-fixture.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "ui_VYNBasic.h"

#include <QFile>
#include <QSpinBox>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// A plug-in as the engine would load it: it knows the front end only through the public C
// functions, and logs what reached it.
struct Plugin {
	// Serves both as the prefix of event entries and as the key under which the plug-in saves its
	// data.
	std::string name;
	std::vector<std::string> *log;
	bool removeSelf = false;
	Plugin *addDuring = nullptr;

	static void OnEvent(enum vyn_frontend_event event, void *data)
	{
		auto *self = static_cast<Plugin *>(data);
		self->log->push_back(self->name + ":" + std::to_string(int(event)));
		// This and the next step change the callback list while an event is still being delivered.
		if (self->removeSelf)
			vyn_frontend_remove_event_callback(OnEvent, self);
		if (self->addDuring)
			vyn_frontend_add_event_callback(OnEvent, self->addDuring);
	}

	// Writes its own key; on reading back it notes the key and whether the scene exists yet.
	static void OnSave(vyn_data_t *data, bool saving, void *param)
	{
		auto *self = static_cast<Plugin *>(param);
		if (saving) {
			vyn_data_set_string(data, self->name.c_str(), "kept");
			return;
		}
		self->log->push_back("load:" + Seen(self, data));
	}
	static void OnPreload(vyn_data_t *data, bool, void *param)
	{
		auto *self = static_cast<Plugin *>(param);
		self->log->push_back("preload:" + Seen(self, data));
	}
	// Gives "null" when there is no data object, otherwise the saved value, followed by whether
	// "Stage" can be found at that moment, as in "kept:no scene".
	static std::string Seen(Plugin *self, vyn_data_t *data)
	{
		VYNSource scene = Adopt(vyn_get_source_by_name("Stage"));
		const char *value = data ? vyn_data_get_string(data, self->name.c_str()) : nullptr;
		return std::string(data ? (value ? value : "") : "null") + (scene ? ":scene" : ":no scene");
	}
};

struct PluginDataTest : CollectionTest {
	std::vector<std::string> log;
	Plugin a{"A", &log}, b{"B", &log}, c{"C", &log};

	void TearDown() override
	{
		// The tests register different subsets, so all nine pairs are removed here.
		for (Plugin *p : {&a, &b, &c}) {
			vyn_frontend_remove_event_callback(Plugin::OnEvent, p);
			vyn_frontend_remove_save_callback(Plugin::OnSave, p);
			vyn_frontend_remove_preload_callback(Plugin::OnPreload, p);
		}
		CollectionTest::TearDown();
	}
};

} // namespace

TEST_F(PluginDataTest, EventsGoNewestFirstOncePerPairAndOnlyExitAndCleanupWhileHeld)
{
	Plugin late{"Late", &log};
	b.removeSelf = true;
	c.addDuring = &late;
	for (Plugin *p : {&a, &b, &a, &c})
		vyn_frontend_add_event_callback(Plugin::OnEvent, p);

	main->ui->transitionDuration->setValue(900);
	// The second registration of A is dropped, B still gets the event during which it removes
	// itself, and Late, added during C's call, has to wait for the next one.
	EXPECT_EQ(log, (std::vector<std::string>{"C:29", "B:29", "A:29"}));

	log.clear();
	c.addDuring = nullptr;
	main->ui->transitionDuration->setValue(950);
	EXPECT_EQ(log, (std::vector<std::string>{"Late:29", "C:29", "A:29"}));
	// TearDown does not know this local plug-in, so it must be unregistered before the test body
	// ends.
	vyn_frontend_remove_event_callback(Plugin::OnEvent, &late);

	// While saving is held, as from the start of closing, only the cleanup and the exit arrive.
	log.clear();
	main->SetSaveHoldCount(main->SaveHoldCount() + 1);
	main->ui->transitionDuration->setValue(1000);
	main->ClearSceneData();
	main->FrontendApi()->on_event(VYN_FRONTEND_EVENT_EXIT);
	EXPECT_EQ(log, (std::vector<std::string>{"C:25", "A:25", "C:17", "A:17"}));
}

TEST_F(PluginDataTest, SavedDataComesBackBeforeTheSourcesAndAfterTheCollection)
{
	vyn_frontend_add_save_callback(Plugin::OnSave, &a);
	vyn_frontend_add_preload_callback(Plugin::OnPreload, &a);
	{
		// The test's own reference ends with this block, so it cannot keep the old scene findable
		// during the reload.
		VYNScene stage = Adopt(vyn_scene_create("Stage"));
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(stage)), true);
	}
	main->Save(CollectionFile().c_str());
	main->Load(CollectionFile().c_str());
	EXPECT_EQ(log, (std::vector<std::string>{"preload:kept:no scene", "load:kept:scene"}));

	// A file without "modules" gives both callbacks no object.
	log.clear();
	TempRoot::writeFile(CollectionPath("Plain"), R"({"name":"Plain","sources":[]})");
	main->Load(CollectionFile("Plain").c_str());
	EXPECT_EQ(log, (std::vector<std::string>{"preload:null:no scene", "load:null:no scene"}));
}

TEST_F(PluginDataTest, ASaveWithoutSaveCallbacksStillWritesAnEmptyModulesObject)
{
	main->Save(CollectionFile().c_str());
	const auto doc = nlohmann::json::parse(TempRoot::readFile(CollectionPath()).toStdString(), nullptr, false);
	ASSERT_TRUE(doc.contains("modules"));
	// The const operator[] requires an existing key, so the assertion above has to stop the test
	// first. It also catches unreadable JSON, since parsing without exceptions then yields a value
	// that contains nothing.
	const auto modules = doc["modules"];
	EXPECT_TRUE(modules.is_object());
	EXPECT_TRUE(modules.empty());
}
