/*
 * Checks the plug-in calls for scene collections, profiles and saving against files in a temporary
 * folder. The fixture writes three collections and two profiles, opens the "Untitled" pair and
 * rebuilds the collection menu before each test. Tests then call the API from the UI thread or
 * from a worker, and read the result back from the global configuration, the disk or a save
 * counter. How a worker is joined matters: pumping events lets a call wait for the UI thread,
 * while a plain join shows that a call was just queued.
 */
#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/basic-collections.hpp"
#include "main-window/basic-profiles.hpp"
#include "main-window/switching-fixture.hpp"

#include <util/bmem.h>

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs fn on a worker while the UI thread keeps handling events, as a plug-in's thread would.
void OnWorkerWithLiveUi(const std::function<void()> &fn)
{
	std::atomic<bool> done{false};
	std::thread worker([&] {
		fn();
		done = true;
	});
	// A bare join would deadlock with a call that waits for the UI thread, since that thread would
	// no longer handle events.
	while (!done)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
	worker.join();
}

// Takes ownership of a string returned by the API and frees it with bfree. A null becomes
// "(null)", so a comparison fails readably instead of crashing.
std::string Take(char *text)
{
	std::string copy = text ? text : "(null)";
	bfree(text);
	return copy;
}

void CountSave(vyn_data_t *, bool saving, void *data)
{
	// The callback can also be called for loading, which must not count as a save.
	if (saving)
		++*static_cast<int *>(data);
}

// Three collections and two profiles on disk, both menus built from them.
struct StudioApiCollectionsTest : SwitchingFixture {
	void SetUp() override
	{
		SwitchingFixture::SetUp();
		for (const char *name : {"Untitled", "Beta", "Gamma"})
			ASSERT_TRUE(TempRoot::writeFile(root.userPath(QString("basic/scenes/%1.json").arg(name)),
							QByteArray(R"({"sources":[],"name":")") + name + "\"}"));
		WriteProfile("Second", "[General]\nName=Second Profile\n");
		OpenCurrent("Untitled", "Untitled");
		// Comes after the files are written, so that the menu has entries for them.
		main->RefreshSceneCollections();
		events.clear();
	}
	VYNStudioAPI &api() { return *main->FrontendApi(); }
};

} // namespace

TEST_F(StudioApiCollectionsTest, ListsFollowTheEnumeratorsAndAreAppendedTo)
{
	std::vector<std::string> expected;
	EnumSceneCollections([&](const char *name, const char *) {
		expected.emplace_back(name);
		return true;
	});
	ASSERT_EQ(expected.size(), 3u);
	// The "kept" entry and the second call show that the list is extended, never cleared: 1 + 3 +
	// 3 = 7 names.
	std::vector<std::string> names{"kept"};
	api().vyn_frontend_get_scene_collections(names);
	api().vyn_frontend_get_scene_collections(names);
	std::vector<std::string> twice{"kept"};
	for (int i = 0; i < 2; i++)
		twice.insert(twice.end(), expected.begin(), expected.end());
	EXPECT_EQ(names, twice);

	expected.clear();
	EnumProfiles([&](const char *name, const char *) {
		expected.emplace_back(name);
		return true;
	});
	ASSERT_EQ(expected.size(), 2u);
	names.clear();
	api().vyn_frontend_get_profiles(names);
	api().vyn_frontend_get_profiles(names);
	expected.insert(expected.end(), expected.begin(), expected.end());
	EXPECT_EQ(names, expected);
}

TEST_F(StudioApiCollectionsTest, CurrentNamesAreCopiesAndNullWithoutAValue)
{
	char *collection = vyn_frontend_get_current_scene_collection();
	char *profile = vyn_frontend_get_current_profile();
	// Changing the configuration after the calls proves that the returned strings are copies and
	// do not point into it.
	config_set_string(global, "Basic", "SceneCollection", "Changed");
	config_set_string(global, "Basic", "Profile", "Changed");
	EXPECT_EQ(Take(collection), "Untitled");
	EXPECT_EQ(Take(profile), "Untitled");

	config_remove_value(global, "Basic", "Profile");
	EXPECT_EQ(vyn_frontend_get_current_profile(), nullptr);
}

TEST_F(StudioApiCollectionsTest, SwitchingMatchesOnlyCollectionEntriesByTheirExactText)
{
	// An entry of the same text without "file_name" stands for a command, never a collection.
	int decoyCalls = 0;
	QAction *decoy = new QAction("Beta", main->ui->sceneCollectionMenu);
	// Placed first in the menu, so a search by text alone would trigger the decoy before reaching
	// the real entry.
	main->ui->sceneCollectionMenu->insertAction(main->ui->sceneCollectionMenu->actions().value(0), decoy);
	QObject::connect(decoy, &QAction::triggered, [&] { decoyCalls++; });

	// Wrong case, a mere prefix, an empty name and an unknown one must all leave the current
	// collection alone.
	for (const char *name : {"beta", "Bet", "", "No such collection"}) {
		vyn_frontend_set_current_scene_collection(name);
		EXPECT_EQ(GlobalValue("SceneCollection"), "Untitled") << name;
	}
	vyn_frontend_set_current_scene_collection(nullptr);
	vyn_frontend_set_current_scene_collection("Beta");
	EXPECT_EQ(GlobalValue("SceneCollection"), "Beta");
	EXPECT_EQ(decoyCalls, 0);

	// The same from a plug-in's thread: the switch runs on the UI thread, and has when the
	// call returns.
	std::string after;
	OnWorkerWithLiveUi([&] {
		vyn_frontend_set_current_scene_collection("Gamma");
		// Read on the worker right after the call, so a switch that was merely queued would still
		// show "Beta".
		after = GlobalValue("SceneCollection");
	});
	EXPECT_EQ(after, "Gamma");
}

TEST_F(StudioApiCollectionsTest, ProfileSwitchIsCaseSensitive)
{
	vyn_frontend_set_current_profile("second profile");
	EXPECT_EQ(GlobalValue("Profile"), "Untitled");
	vyn_frontend_set_current_profile("Second Profile");
	EXPECT_EQ(GlobalValue("Profile"), "Second Profile");
}

TEST_F(StudioApiCollectionsTest, AddingACollectionFromAWorkerAnswersAfterTheSlotRan)
{
	// Each flag starts as the opposite of what is expected, so a call that never ran cannot pass.
	// "Beta" already exists and is therefore refused.
	bool taken = true, fresh = false, refused = true;
	std::string currentAtReturn;
	OnWorkerWithLiveUi([&] {
		taken = vyn_frontend_add_scene_collection("Beta");
		fresh = vyn_frontend_add_scene_collection("Fresh");
		currentAtReturn = GlobalValue("SceneCollection");
		refused = vyn_frontend_add_scene_collection(nullptr);
	});
	EXPECT_FALSE(taken);
	EXPECT_TRUE(fresh);
	EXPECT_FALSE(refused);
	EXPECT_EQ(currentAtReturn, "Fresh");
	EXPECT_TRUE(SceneCollectionExists("Fresh"));
}

TEST_F(StudioApiCollectionsTest, ProfileSlotsRunQueuedFromAnotherThread)
{
	// The join handles no events, so this would hang if deleting a profile waited for the UI
	// thread.
	std::thread worker([] { vyn_frontend_delete_profile("Second Profile"); });
	worker.join();
	// The UI thread has not run the slot yet.
	EXPECT_TRUE(QDir(root.userPath("basic/profiles/Second")).exists());
	QCoreApplication::processEvents();
	EXPECT_FALSE(QDir(root.userPath("basic/profiles/Second")).exists());

	// Null names are ignored and leave the current profile as it is.
	vyn_frontend_create_profile(nullptr);
	vyn_frontend_delete_profile(nullptr);
	EXPECT_EQ(GlobalValue("Profile"), "Untitled");
}

TEST_F(StudioApiCollectionsTest, ProfilePathIsNullWithoutAFolderAndCutAt511Bytes)
{
	EXPECT_EQ(Take(vyn_frontend_get_current_profile_path()),
		  root.userPath("basic/profiles/Untitled").toStdString());

	// The 600 characters exceed the limit even before the folder is put in front, so the result is
	// the first 511 bytes of the joined path.
	const std::string longName(600, 'p');
	config_set_string(global, "Basic", "ProfileDir", longName.c_str());
	const std::string cut = Take(vyn_frontend_get_current_profile_path());
	EXPECT_EQ(cut.size(), 511u);
	EXPECT_EQ(cut, (root.userPath("basic/profiles/").toStdString() + longName).substr(0, 511));

	config_remove_value(global, "Basic", "ProfileDir");
	EXPECT_EQ(vyn_frontend_get_current_profile_path(), nullptr);
}

TEST_F(StudioApiCollectionsTest, NestedDeferBracketsQueueOneSave)
{
	int saves = 0;
	vyn_frontend_add_save_callback(CountSave, &saves);
	vyn_frontend_defer_save_begin();
	vyn_frontend_defer_save_begin();
	vyn_frontend_save();
	// Closes the inner bracket only. The outer one is still open, so this save and the next are
	// held back and merge into one at the last end call.
	vyn_frontend_defer_save_end();
	vyn_frontend_save();
	QCoreApplication::processEvents();
	EXPECT_EQ(saves, 0);
	vyn_frontend_defer_save_end();
	QCoreApplication::processEvents();
	EXPECT_EQ(saves, 1);

	// Outside a bracket the save is queued, not written on the spot.
	vyn_frontend_save();
	EXPECT_EQ(saves, 1);
	QCoreApplication::processEvents();
	EXPECT_EQ(saves, 2);
	// The counter is a local variable, so the callback must be gone before the test returns.
	vyn_frontend_remove_save_callback(CountSave, &saves);
}
