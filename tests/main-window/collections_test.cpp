/*
 * Drives the main window's scene collection actions against real JSON files in a scratch
 * configuration root and checks four results: the files, the two global config values, the menu
 * entries and the emitted events. Tests on CollectionsTest write small files by hand and only name
 * one as current, while those on LoadedCollectionsTest start from a scene that was saved and
 * loaded through the window. Dialogs are answered by steps queued on a ModalAnswerer, so the queue
 * has to be filled before the action is invoked. The event list is shared by set-up and test body,
 * which is why the loaded fixture clears it last.
 */
#include "main-window/basic-collections.hpp"
#include "main-window/switching-fixture.hpp"

#include <util/base.h>
#include <vyn-data.h>
#include <vyn-scene.h>
#include <vyn-source.h>

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLineEdit>

#include <algorithm>

namespace {

using Events = std::vector<vyn_frontend_event>;

struct CollectionsTest : SwitchingFixture {
	void WriteCollection(const QString &file, const QByteArray &json)
	{
		// A fatal assertion in a helper returns from the helper only; the calling test is marked
		// failed but runs on.
		ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/scenes/" + file), json));
	}
	QString ScenePath(const QString &file) const { return root.userPath("basic/scenes/" + file); }

	// Sets the config values only: no file is loaded and the menu stays as it was until
	// RefreshSceneCollections(). The file is given without its extension, so "A" stands for
	// A.json.
	void MakeCurrent(const char *name, const char *file)
	{
		config_set_string(global, "Basic", "SceneCollection", name);
		config_set_string(global, "Basic", "SceneCollectionFile", file);
	}

	// Pairs of entry text and checked state. The sort compares bytes, so capitals come before
	// small letters: "Alpha", "Blank", "alpha".
	std::vector<std::pair<std::string, bool>> SortedEntries()
	{
		auto entries = Entries(main->ui->sceneCollectionMenu);
		std::sort(entries.begin(), entries.end());
		return entries;
	}
};

// Types into the name prompt and presses OK.
std::function<void(QWidget *)> Type(const QString &text)
{
	// The text is captured by value because the step runs later, when the prompt is open and the
	// argument is gone. The prompt has to be a QDialog with a line edit in it.
	return [text](QWidget *w) {
		w->findChild<QLineEdit *>()->setText(text);
		qobject_cast<QDialog *>(w)->accept();
	};
}

// Chooses a file or folder in the file dialog.
std::function<void(QWidget *)> Choose(const QString &path)
{
	return [path](QWidget *w) {
		auto *dialog = qobject_cast<QFileDialog *>(w);
		// Returns from this step only, leaving the dialog unanswered if it is not Qt's own file
		// dialog class.
		ASSERT_NE(dialog, nullptr);
		dialog->selectFile(path);
		// selectFile() leaves the name field alone while it has the focus, which it may
		// already have: the name goes in directly.
		if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
			name->setText(path);
		// accept() is protected in QFileDialog, so it is called by name through the meta-object.
		QMetaObject::invokeMethod(dialog, "accept");
	};
}

// Source name to UUID of a collection file.
std::map<std::string, std::string> SourceUuids(const QString &path)
{
	// Keyed by name, so two sources with the same name would leave a single entry, the later one.
	// The tests that compare sizes rely on distinct names.
	std::map<std::string, std::string> uuids;
	VYNData data = Adopt(vyn_data_create_from_json_file(path.toUtf8().constData()));
	VYNDataArray sources = Adopt(vyn_data_get_array(data, "sources"));
	for (size_t i = 0; i < vyn_data_array_count(sources); i++) {
		VYNData item = Adopt(vyn_data_array_item(sources, i));
		uuids[vyn_data_get_string(item, "name")] = vyn_data_get_string(item, "uuid");
	}
	return uuids;
}

// The collection events among those emitted.
Events CollectionEvents(const Events &events)
{
	// Keeps the order of emission, so a test can compare the whole sequence; events about other
	// things, such as scenes, are dropped.
	Events kept;
	for (vyn_frontend_event event : events)
		switch (event) {
		case VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED:
		case VYN_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED:
		case VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP:
		case VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING:
		case VYN_FRONTEND_EVENT_SCENE_COLLECTION_RENAMED:
			kept.push_back(event);
			break;
		default:
			break;
		}
	return kept;
}

std::string CollectionName(const QString &path)
{
	VYNData data = Adopt(vyn_data_create_from_json_file(path.toUtf8().constData()));
	const char *name = vyn_data_get_string(data, "name");
	// A std::string must not be built from a null pointer, so a missing name reads as empty.
	return name ? name : "";
}

// A collection with a scene and a colour source, loaded and written like the user's own.
struct LoadedCollectionsTest : CollectionsTest {
	void SetUp() override
	{
		CollectionsTest::SetUp();
		MakeCurrent("Untitled", "Untitled");
		// Scenes reach the scene list through the engine's signals, as in the program.
		main->InitVYNCallbacks();
		{
			// The inner block ends these two handles before the save and load below, so the
			// fixture itself holds no reference to the old sources while they are replaced.
			VYNScene scene = Adopt(vyn_scene_create("Scene A"));
			VYNSource colour = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
			vyn_scene_add(scene, colour);
		}
		// The save comes first because it writes the very file that the next line loads.
		main->SaveProjectNow();
		main->Load(ScenePath("Untitled.json").toUtf8().constData());
		main->RefreshSceneCollections();
		// Drops what the set-up itself emitted, so that tests can compare exact sequences.
		events.clear();
	}
	void TearDown() override
	{
		CollectionsTest::TearDown();
		// Waits after the base tear-down, so that destruction still queued by then ends before the
		// next test begins.
		vyn_wait_for_destroy_queue();
	}

	// Changes the loaded scene without asking for a save here. The name "Unsaved" then shows
	// whether a later action wrote the change to a file. "Scene A" must be loaded.
	void AddUnsavedSource()
	{
		VYNSource scene = Adopt(vyn_get_source_by_name("Scene A"));
		ASSERT_TRUE(scene);
		VYNSource extra = Adopt(vyn_source_create("color_source", "Unsaved", nullptr, nullptr));
		vyn_scene_add(vyn_scene_from_source(scene), extra);
	}
};

} // namespace

TEST_F(CollectionsTest, MenuListsCollectionFilesByNameAndChecksTheCurrentOne)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	WriteCollection("a2.json", R"({"name":"alpha"})");
	// An empty name inside the file falls back to the file's own name, hence the entry "Blank"
	// below.
	WriteCollection("Blank.json", R"({"name":""})");
	// Neither a backup without its main file nor a folder with a matching name may be listed.
	WriteCollection("Old.json.bak", R"({"name":"Backup"})");
	QDir().mkpath(ScenePath("Folder.json"));
	MakeCurrent("Alpha", "A");

	main->RefreshSceneCollections();

	const std::vector<std::pair<std::string, bool>> expected = {
	    {"Alpha", true}, {"Blank", false}, {"alpha", false}};
	EXPECT_EQ(SortedEntries(), expected);
	EXPECT_TRUE(main->ui->actionRemoveSceneCollection->isEnabled());
	EXPECT_FALSE(main->ui->actionPasteDup->isEnabled());
	// Each entry carries the full path of its file, not just the name stored in the config.
	EXPECT_EQ(Entry(main->ui->sceneCollectionMenu, "Alpha")->property("file_name").toString(), ScenePath("A.json"));

	// Rebuilding replaces the entries rather than adding to them.
	main->RefreshSceneCollections();
	EXPECT_EQ(SortedEntries().size(), 3u);

	// Names match by exact case: "ALPHA" is free although "Alpha" and "alpha" are both taken.
	// "Backup" is free because only a .bak file holds it.
	const struct {
		const char *name;
		bool exists;
	} cases[] = {{"Alpha", true}, {"alpha", true}, {"ALPHA", false}, {"Blank", true}, {"Backup", false}};
	for (const auto &c : cases)
		EXPECT_EQ(SceneCollectionExists(c.name), c.exists) << c.name;
}

TEST_F(CollectionsTest, ChoosingTheCurrentCollectionOnlyChecksItAgain)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	WriteCollection("B.json", R"({"name":"Beta"})");
	MakeCurrent("Alpha", "A");
	main->RefreshSceneCollections();

	QAction *current = Entry(main->ui->sceneCollectionMenu, "Alpha");
	current->trigger(); // a checkable entry unchecks itself first
	EXPECT_TRUE(current->isChecked());
	EXPECT_TRUE(events.empty());
	EXPECT_EQ(GlobalValue("SceneCollectionFile"), "A");
}

TEST_F(CollectionsTest, NamePromptRefusesEmptyAndTakenNamesUntilCancelled)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	MakeCurrent("Alpha", "A");

	ModalAnswerer answerer;
	// Five dialogs in turn: prompt (empty), warning, prompt (taken name), warning, prompt
	// (cancelled). Prompts are therefore seen at 0, 2 and 4, warnings at 1 and 3.
	answerer.then(Type("")).accept().then(Type("Alpha")).accept().reject();
	EXPECT_FALSE(main->AddSceneCollection(true));

	ASSERT_EQ(answerer.seen().size(), 5);
	EXPECT_EQ(answerer.seen()[0].title, "Basic.Main.AddSceneCollection.Title");
	EXPECT_EQ(answerer.seen()[1].title, "NoNameEntered.Title");
	EXPECT_EQ(answerer.seen()[3].title, "NameExists.Title");
	EXPECT_TRUE(events.empty());
	EXPECT_EQ(GlobalValue("SceneCollection"), "Alpha");
}

TEST_F(CollectionsTest, PluginRequestForATakenNameFailsWithoutAsking)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	ModalAnswerer answerer;
	// A name passed in skips the prompt, so a clash has to come back as false instead of asking
	// again.
	EXPECT_FALSE(main->AddSceneCollection(true, "Alpha"));
	EXPECT_TRUE(answerer.seen().isEmpty());
	EXPECT_TRUE(events.empty());
}

TEST_F(CollectionsTest, RemovingTheOnlyCollectionDoesNothing)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	MakeCurrent("Alpha", "A");
	main->RefreshSceneCollections();
	EXPECT_FALSE(main->ui->actionRemoveSceneCollection->isEnabled());

	ModalAnswerer answerer;
	// Calls the slot directly, since triggering a disabled action would do nothing; this way the
	// handler's own check is exercised.
	QMetaObject::invokeMethod(main.get(), "on_actionRemoveSceneCollection_triggered");
	EXPECT_TRUE(answerer.seen().isEmpty());
	EXPECT_TRUE(QFile::exists(ScenePath("A.json")));
	EXPECT_TRUE(events.empty());
}

TEST_F(CollectionsTest, RemovalAnsweredNoKeepsTheFile)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	// A second collection is needed to get as far as the question, as removing the only one does
	// not ask.
	WriteCollection("B.json", R"({"name":"Beta"})");
	MakeCurrent("Alpha", "A");

	ModalAnswerer answerer;
	answerer.press(QMessageBox::No);
	QMetaObject::invokeMethod(main.get(), "on_actionRemoveSceneCollection_triggered");
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, "ConfirmRemove.Text");
	EXPECT_TRUE(QFile::exists(ScenePath("A.json")));
	EXPECT_TRUE(events.empty());
}

TEST_F(CollectionsTest, RemovalMovesOnlyAFileInsideTheScenesFolder)
{
	WriteCollection("B.json", R"({"name":"Beta"})");
	ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/outside.json"), R"({"name":"Alpha"})"));
	// Joined to the scenes folder, this would lead to basic/scenes/../outside.json, which is the
	// file written above.
	MakeCurrent("Alpha", "../outside");

	ModalAnswerer answerer;
	answerer.press(QMessageBox::Yes);
	QMetaObject::invokeMethod(main.get(), "on_actionRemoveSceneCollection_triggered");
	EXPECT_TRUE(QFile::exists(root.userPath("basic/outside.json")));
	EXPECT_FALSE(QFile::exists(root.userPath("basic/outside.json.bak")));
	// The unsafe name was read as the collection's own file-safe name, inside the folder.
	EXPECT_FALSE(QFile::exists(ScenePath("Alpha.json")));
	EXPECT_TRUE(QFile::exists(ScenePath("B.json")));
}

TEST_F(CollectionsTest, RenameThatCouldNotWriteTheNewFileKeepsTheOldOne)
{
	WriteCollection("A.json", R"({"name":"Alpha"})");
	MakeCurrent("Alpha", "A");
	main->SetSaveHoldCount(1); // the save writes nothing

	ModalAnswerer answerer;
	answerer.then(Type("Renamed")).accept();
	QMetaObject::invokeMethod(main.get(), "on_actionRenameSceneCollection_triggered");

	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[0].title, "Basic.Main.RenameSceneCollection.Title");
	// The old file is given up only once the new one exists. Here it does not, so a failure
	// message follows the prompt and both config values still name "Alpha" and "A".
	EXPECT_EQ(answerer.seen()[1].title, "Basic.Main.RenameFailed.Title");
	EXPECT_TRUE(QFile::exists(ScenePath("A.json")));
	EXPECT_EQ(GlobalValue("SceneCollection"), "Alpha");
	EXPECT_EQ(GlobalValue("SceneCollectionFile"), "A");
}

TEST_F(CollectionsTest, ExportSortsSourcesByNameIgnoringCase)
{
	// Stored as scene 3, Audio, Scene 2, so the expected order can't come from a plain copy.
	WriteCollection("A.json", R"({"name":"Alpha","current_scene":"Scene 2","sources":[
		{"name":"scene 3","id":"scene"},{"name":"Audio","id":"mic"},{"name":"Scene 2","id":"scene"}]})");
	MakeCurrent("Alpha", "A");
	main->SetSaveHoldCount(1); // what is on disk is exported

	const QString target = root.home() + "/exported.json";
	ModalAnswerer answerer;
	answerer.then(Choose(target));
	QMetaObject::invokeMethod(main.get(), "on_actionExportSceneCollection_triggered");

	VYNData exported = Adopt(vyn_data_create_from_json_file(target.toUtf8().constData()));
	ASSERT_TRUE(exported);
	EXPECT_STREQ(vyn_data_get_string(exported, "current_scene"), "Scene 2");
	VYNDataArray sources = Adopt(vyn_data_get_array(exported, "sources"));
	std::vector<std::string> names;
	for (size_t i = 0; i < vyn_data_array_count(sources); i++) {
		VYNData item = Adopt(vyn_data_array_item(sources, i));
		names.emplace_back(vyn_data_get_string(item, "name"));
	}
	EXPECT_EQ(names, (std::vector<std::string>{"Audio", "Scene 2", "scene 3"}));
}

TEST_F(CollectionsTest, ExportWithoutSourcesWritesNothing)
{
	// This file has no "sources" array at all.
	WriteCollection("A.json", R"({"name":"Alpha"})");
	MakeCurrent("Alpha", "A");
	main->SetSaveHoldCount(1);

	const QString target = root.home() + "/exported.json";
	// Has to exist before the export runs in order to catch its warning.
	LogCapture log;
	ModalAnswerer answerer;
	answerer.then(Choose(target));
	QMetaObject::invokeMethod(main.get(), "on_actionExportSceneCollection_triggered");
	EXPECT_FALSE(QFile::exists(target));
	EXPECT_TRUE(log.contains("No sources in exported scene collection", LOG_WARNING));
}

TEST_F(CollectionsTest, RefreshWithNoFileWritesTheCurrentCollectionEvenWhileSavingIsHeld)
{
	main->SetSaveHoldCount(1);
	main->RefreshSceneCollections();
	EXPECT_TRUE(QFile::exists(ScenePath("Untitled.json")));
	EXPECT_EQ(SortedEntries(), (std::vector<std::pair<std::string, bool>>{{"Untitled", true}}));
	// The forced write must leave the hold as it found it, or later saves would go through.
	EXPECT_EQ(main->SaveHoldCount(), 1);
}

TEST_F(LoadedCollectionsTest, DuplicateKeepsTheSourcesUnderNewUuids)
{
	const auto original = SourceUuids(ScenePath("Untitled.json"));
	// Guards the loop below, which would pass without checking anything if the original had no
	// sources.
	ASSERT_EQ(original.count("Colour"), 1u);

	LogCapture log;
	EXPECT_TRUE(main->AddSceneCollection(false, "Copy"));
	// There is no cleanup event here, unlike in a switch to another collection.
	EXPECT_EQ(CollectionEvents(events), (Events{VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING,
						    VYN_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED,
						    VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED}));
	EXPECT_TRUE(log.contains("Added scene collection 'Copy' (duplicate, Copy.json)", LOG_INFO));
	EXPECT_EQ(GlobalValue("SceneCollection"), "Copy");
	EXPECT_EQ(GlobalValue("SceneCollectionFile"), "Copy");

	const auto copied = SourceUuids(ScenePath("Copy.json"));
	ASSERT_EQ(copied.size(), original.size());
	for (const auto &[name, uuid] : original) {
		ASSERT_EQ(copied.count(name), 1u) << name;
		EXPECT_NE(copied.at(name), uuid) << name;
	}
	// The new UUIDs belong to the copy alone; the original file keeps its own.
	EXPECT_EQ(SourceUuids(ScenePath("Untitled.json")), original);
	EXPECT_EQ(SortedEntries(), (std::vector<std::pair<std::string, bool>>{{"Copy", true}, {"Untitled", false}}));
}

TEST_F(LoadedCollectionsTest, NewCollectionStartsEmpty)
{
	EXPECT_TRUE(main->AddSceneCollection(true, "Fresh Start"));
	// The space becomes an underscore in the file name only; the name stored inside the file keeps
	// it.
	EXPECT_EQ(GlobalValue("SceneCollectionFile"), "Fresh_Start");
	const auto sources = SourceUuids(ScenePath("Fresh_Start.json"));
	EXPECT_EQ(sources.count("Colour"), 0u);
	EXPECT_EQ(CollectionName(ScenePath("Fresh_Start.json")), "Fresh Start");
	EXPECT_EQ(SourceUuids(ScenePath("Untitled.json")).count("Colour"), 1u);
}

TEST_F(LoadedCollectionsTest, SwitchSavesTheCurrentOneAndLoadsTheOther)
{
	WriteCollection("B.json", R"({"name":"Beta"})");
	// Puts "Beta" in the menu, where the entry triggered below is looked up.
	main->RefreshSceneCollections();
	AddUnsavedSource();

	Entry(main->ui->sceneCollectionMenu, "Beta")->trigger();
	// No list event, because a switch leaves the set of collections as it was.
	EXPECT_EQ(CollectionEvents(events),
		  (Events{VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING, VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP,
			  VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED}));
	EXPECT_EQ(GlobalValue("SceneCollection"), "Beta");
	EXPECT_EQ(GlobalValue("SceneCollectionFile"), "B");
	// The unsaved source reached the old file, so it was saved before the other was loaded.
	EXPECT_EQ(SourceUuids(ScenePath("Untitled.json")).count("Unsaved"), 1u);
	EXPECT_EQ(SortedEntries(), (std::vector<std::pair<std::string, bool>>{{"Beta", true}, {"Untitled", false}}));
}

TEST_F(LoadedCollectionsTest, RenameWritesTheNewFileThenDeletesTheOld)
{
	// A backup left under the old name has to go along with the old file.
	ASSERT_TRUE(TempRoot::writeFile(ScenePath("Untitled.json.bak"), "{}"));
	ModalAnswerer answerer;
	answerer.then(Type("Renamed"));
	QMetaObject::invokeMethod(main.get(), "on_actionRenameSceneCollection_triggered");

	EXPECT_EQ(CollectionEvents(events), (Events{VYN_FRONTEND_EVENT_SCENE_COLLECTION_RENAMED}));
	EXPECT_FALSE(QFile::exists(ScenePath("Untitled.json")));
	EXPECT_FALSE(QFile::exists(ScenePath("Untitled.json.bak")));
	EXPECT_EQ(CollectionName(ScenePath("Renamed.json")), "Renamed");
	EXPECT_EQ(SourceUuids(ScenePath("Renamed.json")).count("Colour"), 1u);
	EXPECT_EQ(SortedEntries(), (std::vector<std::pair<std::string, bool>>{{"Renamed", true}}));
}

TEST_F(LoadedCollectionsTest, RemovalKeepsTheLastSavedStateAsBackupAndSwitches)
{
	WriteCollection("B.json", R"({"name":"Beta"})");
	// Taken before the edit, to be compared byte for byte with the backup.
	const QByteArray saved = TempRoot::readFile(ScenePath("Untitled.json"));
	// An edit whose save request is dropped, so the file stays as it was.
	main->SetSaveHoldCount(1);
	AddUnsavedSource();
	main->SetSaveHoldCount(0);

	ModalAnswerer answerer;
	answerer.press(QMessageBox::Yes);
	QMetaObject::invokeMethod(main.get(), "on_actionRemoveSceneCollection_triggered");

	EXPECT_EQ(
	    CollectionEvents(events),
	    (Events{VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING, VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP,
		    VYN_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED, VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED}));
	EXPECT_FALSE(QFile::exists(ScenePath("Untitled.json")));
	// Unlike a switch, removal does not save first: the backup equals the earlier bytes, without
	// the source "Unsaved".
	EXPECT_EQ(TempRoot::readFile(ScenePath("Untitled.json.bak")), saved);
	EXPECT_EQ(SourceUuids(ScenePath("Untitled.json.bak")).count("Colour"), 1u);
	EXPECT_EQ(GlobalValue("SceneCollectionFile"), "B");
	EXPECT_EQ(SortedEntries(), (std::vector<std::pair<std::string, bool>>{{"Beta", true}}));
	// One collection is left, so removal is disabled again.
	EXPECT_FALSE(main->ui->actionRemoveSceneCollection->isEnabled());
}
