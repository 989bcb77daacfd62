/*
 * Checks how scene collections are saved, loaded and recovered from a backup, by comparing the
 * engine, the window and the files on disk. BuildCollection fills the engine, ReadEngine turns it
 * into comparable maps, and Save, ClearSceneData and Load carry it through a file; LoadText feeds
 * JSON straight to LoadData instead. Plug-in callbacks registered by the fixture record what they
 * are given and add one key on saving. Launch options are shared global state, so TearDown resets
 * them. Work that a load leaves for later, such as the missing files dialog, shows only after
 * events are processed.
 */
#include "collection-fixture.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "importers/vyn-missing-files.hpp"
#include "outputs/vcam-config.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/launch-state.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string Dashes(48, '-');

// What a collection leaves in the engine, in a form that compares.
struct EngineState {
	std::map<std::string, std::vector<std::string>> scenes; // scene or group -> item names
	std::map<std::string, std::string> sources;             // name -> type and settings
	std::map<uint32_t, std::string> channels;               // channel -> source name

	// Maps sort by key, so the order in which the engine lists sources does not matter, while the
	// item order within a scene does.
	bool operator==(const EngineState &) const = default;
};

std::string SettingsJson(vyn_source_t *source)
{
	VYNData settings = Adopt(vyn_source_get_settings(source));
	return vyn_data_get_json(settings);
}

EngineState ReadEngine()
{
	EngineState state;
	vyn_enum_all_sources(
	    [](void *param, vyn_source_t *source) {
		    auto &s = *static_cast<EngineState *>(param);
		    const char *name = vyn_source_get_name(source);
		    // Transitions stay out of the comparison; the test reads the current one from the
		    // window instead.
		    if (vyn_source_get_type(source) == VYN_SOURCE_TYPE_TRANSITION)
			    return true;
		    vyn_scene_t *scene =
			vyn_source_is_group(source) ? vyn_group_from_source(source) : vyn_scene_from_source(source);
		    if (scene) {
			    // Makes the entry even for a scene without items, so an empty scene still counts.
			    auto &items = s.scenes[name];
			    vyn_scene_enum_items(
				scene,
				[](vyn_scene_t *, vyn_sceneitem_t *item, void *p) {
					static_cast<std::vector<std::string> *>(p)->push_back(
					    vyn_source_get_name(vyn_sceneitem_get_source(item)));
					return true;
				},
				&items);
		    }
		    s.sources[name] = std::string(vyn_source_get_id(source)) + " " + SettingsJson(source);
		    return true;
	    },
	    &state);
	// Covers channels 1 to 6; BuildCollection uses 1 and 4. Channel 0 is left out.
	for (uint32_t channel = 1; channel <= 6; channel++) {
		VYNSource source = Adopt(vyn_get_output_source(channel));
		if (source)
			state.channels[channel] = vyn_source_get_name(source);
	}
	return state;
}

nlohmann::ordered_json ReadJson(const QString &path)
{
	// With exceptions off, text that cannot be parsed gives a discarded value, so is_object() is
	// false and the test fails at its own check instead of by a throw. The ordered type keeps the
	// keys as they stand in the file.
	return nlohmann::ordered_json::parse(TempRoot::readFile(path).toStdString(), nullptr, false);
}

std::vector<std::string> TopLevelKeys(const nlohmann::ordered_json &doc)
{
	std::vector<std::string> keys;
	for (auto it = doc.begin(); it != doc.end(); ++it)
		keys.push_back(it.key());
	return keys;
}

// Scenes with a colour source, a group holding a text, and two global audio devices.
void BuildCollection(VYNBasic &main)
{
	vyn_scene_t *first = vyn_scene_create("Scene A");
	vyn_scene_t *second = vyn_scene_create("Scene B");

	VYNData colourSettings = Adopt(vyn_data_create());
	vyn_data_set_int(colourSettings, "color", 0xff336699);
	VYNSource colour = Adopt(vyn_source_create("color_source", "Colour", colourSettings, nullptr));
	vyn_scene_add(first, colour);
	// The same source in both scenes, so a load has to share it again rather than make two.
	vyn_scene_add(second, colour);

	VYNSource text = Adopt(vyn_source_create("text_ft2_source", "Title", nullptr, nullptr));
	vyn_sceneitem_t *title = vyn_scene_add(second, text);
	// Moves the title into the group, so Scene B holds the colour and the group, and the engine
	// has three entries with items.
	vyn_scene_insert_group(second, "Group", &title, 1);

	main.ResetAudioDevice(OutputAudioSourceId(), "default", "Desktop Audio", 1);
	main.ResetAudioDevice(InputAudioSourceId(), "mic-2", "Mic/Aux 2", 4);

	main.InitDefaultTransitions();
	main.SetTransition(main.FindTransition("Cut"));
	// Not the default of 300, so a value of 450 after a load must have come from the file.
	main.ui->transitionDuration->setValue(450);
	main.SetCurrentScene(second, true);

	// Gives up the creation references; the window and the engine keep the scenes from here on.
	vyn_scene_release(first);
	vyn_scene_release(second);
}

struct CollectionFileTest : CollectionTest {
	// What the plug-in callbacks saw; the saving callback adds its own key.
	std::vector<std::string> loads, preloads;

	// One callback serves both directions: saving picks the branch. The static function reaches
	// the fixture through param, and a missing object is noted as the text null, which is how
	// tests see that a file had no modules.
	static void PluginSave(vyn_data_t *data, bool saving, void *param)
	{
		auto *self = static_cast<CollectionFileTest *>(param);
		if (saving)
			vyn_data_set_string(data, "loaded-plugin", "its data");
		else
			self->loads.push_back(data ? vyn_data_get_json(data) : "null");
	}
	static void PluginPreload(vyn_data_t *data, bool, void *param)
	{
		static_cast<CollectionFileTest *>(param)->preloads.push_back(data ? vyn_data_get_json(data) : "null");
	}

	void SetUp() override
	{
		CollectionTest::SetUp();
		vyn_frontend_add_save_callback(PluginSave, this);
		vyn_frontend_add_preload_callback(PluginPreload, this);
	}
	void TearDown() override
	{
		vyn_frontend_remove_save_callback(PluginSave, this);
		vyn_frontend_remove_preload_callback(PluginPreload, this);
		// The launch state is global; an option left set would act in the next test's first load.
		Launch() = LaunchState();
		CollectionTest::TearDown();
	}

	void LoadText(const char *json, const char *file = "Untitled")
	{
		vyn_data_t *doc = vyn_data_create_from_json(json);
		// ASSERT_TRUE in a helper leaves only the helper, so bad JSON marks the test failed and
		// skips the load while the test goes on.
		ASSERT_TRUE(doc);
		// As Load does: the hold is raised around the load, and LoadData lowers it.
		main->SetSaveHoldCount(main->SaveHoldCount() + 1);
		main->LoadData(doc, CollectionFile(file).c_str());
	}
};

} // namespace

TEST_F(CollectionFileTest, SavedCollectionLoadsBackToTheSameEngineStateAndBytes)
{
	BuildCollection(*main);
	main->SetVirtualCamAvailable(true);
	main->SetVirtualCamConfig({SourceOutput, "", "Colour"});
	const EngineState built = ReadEngine();
	// Two scenes and the group, which is listed like a scene.
	ASSERT_EQ(built.scenes.size(), 3u);
	ASSERT_EQ(built.channels.size(), 2u);

	main->Save(CollectionFile().c_str());
	main->ClearSceneData();
	// Anything still alive after the clearing is reported by name, since the load must rebuild the
	// state and not find it.
	for (const auto &[name, what] : ReadEngine().sources)
		ADD_FAILURE() << name << " " << what;
	// Emptied, so the camera settings checked below can only come from the file.
	main->SetVirtualCamConfig({});

	main->Load(CollectionFile().c_str());
	EXPECT_EQ(ReadEngine(), built);
	VYNSource current = main->GetCurrentSceneSource();
	ASSERT_TRUE(current);
	EXPECT_STREQ(vyn_source_get_name(current), "Scene B");
	EXPECT_STREQ(vyn_source_get_name(main->GetCurrentTransition()), "Cut");
	EXPECT_EQ(main->ui->transitionDuration->value(), 450);
	EXPECT_EQ(main->VirtualCamConfig().type, SourceOutput);
	EXPECT_EQ(main->VirtualCamConfig().source, "Colour");
	EXPECT_EQ(main->SaveHoldCount(), 0);

	// Saving what was just loaded must give the same bytes, which also catches changed key order
	// or defaults that a comparison of the engine cannot see.
	main->Save(CollectionFile("Again").c_str());
	EXPECT_EQ(TempRoot::readFile(CollectionPath("Again")).toStdString(),
		  TempRoot::readFile(CollectionPath()).toStdString());
}

TEST_F(CollectionFileTest, DocumentKeysComeInTheirOrderWithTheChannelsFirst)
{
	BuildCollection(*main);
	main->Save(CollectionFile().c_str());

	const auto doc = ReadJson(CollectionPath());
	ASSERT_TRUE(doc.is_object());
	const std::vector<std::string> expected = {
	    "Desktop Audio",       "Mic/Aux 2",      "current_scene",    "current_program_scene",
	    "scene_order",         "name",           "sources",          "groups",
	    "quick_transitions",   "transitions",    "saved_projectors", "current_transition",
	    "transition_duration", "preview_locked", "scaling_enabled",  "scaling_level",
	    "scaling_off_x",       "scaling_off_y",  "modules"};
	EXPECT_EQ(TopLevelKeys(doc), expected);

	EXPECT_EQ(doc["current_scene"], "Scene B");
	EXPECT_EQ(doc["current_program_scene"], "Scene B");
	EXPECT_EQ(doc["current_transition"], "Cut");
	EXPECT_EQ(doc["transition_duration"], 450);
	EXPECT_EQ(doc["name"], "Untitled");
	ASSERT_EQ(doc["groups"].size(), 1u);
	EXPECT_EQ(doc["groups"][0]["name"], "Group");
	for (const auto &source : doc["sources"])
		EXPECT_NE(source["name"], "Desktop Audio") << "a channel source is saved only under its channel";
	EXPECT_EQ(doc["modules"]["loaded-plugin"], "its data");

	// Without a current scene the names are empty rather than the save failing.
	main->ClearSceneData();
	main->Save(CollectionFile().c_str());
	const auto empty = ReadJson(CollectionPath());
	EXPECT_EQ(empty["current_scene"], "");
	EXPECT_EQ(empty["current_program_scene"], "");
	EXPECT_TRUE(empty["sources"].empty());
}

TEST_F(CollectionFileTest, CorruptFileWithAReadableBackupLoadsTheBackupAndKeepsBoth)
{
	BuildCollection(*main);
	main->Save(CollectionFile().c_str());
	main->Save(CollectionFile().c_str()); // the first copy becomes the backup
	// The first save's bytes, now the backup; the save after the recovery must leave them as they
	// are.
	const QByteArray good = TempRoot::readFile(CollectionPath() + ".bak");
	const EngineState built = ReadEngine();
	// Cut off in the middle, so it cannot be parsed.
	ASSERT_TRUE(TempRoot::writeFile(CollectionPath(), "{\"sources\": [tru"));

	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	main->Load(CollectionFile().c_str());
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_TRUE(answers.seen()[0].text.contains("Untitled.json.invalid"));
	EXPECT_EQ(ReadEngine(), built);
	EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".invalid"), "{\"sources\": [tru");

	// The next save must not turn the unreadable file into the backup.
	main->SaveProjectNow();
	EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".bak"), good);
	EXPECT_TRUE(ReadJson(CollectionPath()).is_object());
}

TEST_F(CollectionFileTest, WithNothingReadableTheDefaultIsCreatedAndTheCorruptFileKept)
{
	ASSERT_TRUE(TempRoot::writeFile(CollectionPath(), "not json"));
	ASSERT_TRUE(TempRoot::writeFile(CollectionPath() + ".bak", "{broken"));

	LogCapture log;
	ModalAnswerer answers;
	// One Ok for each of the two loads of an unreadable file below.
	answers.press(QMessageBox::Ok).press(QMessageBox::Ok);
	main->Load(CollectionFile().c_str());
	EXPECT_TRUE(log.contains("No scene file found, creating default scene"));
	EXPECT_EQ(ReadEngine().scenes.size(), 1u);
	EXPECT_EQ(main->ui->transitionDuration->value(), 300);

	// Lets pending work run before the file is read, so that the default collection has been
	// written.
	QCoreApplication::processEvents();
	EXPECT_EQ(ReadJson(CollectionPath())["sources"][0]["name"], "Scene");
	EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".invalid"), "not json");
	EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".bak"), "{broken");

	// A second unreadable file does not replace the first one kept aside.
	ASSERT_TRUE(TempRoot::writeFile(CollectionPath(), "also not json"));
	main->Load(CollectionFile().c_str());
	EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".invalid"), "not json");
	EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".invalid.2"), "also not json");
}

TEST_F(CollectionFileTest, WrongTypedFileKeepsEverySourceInSomeFileAfterTwoRuns)
{
	BuildCollection(*main);
	main->Save(CollectionFile().c_str());
	const nlohmann::ordered_json good = ReadJson(CollectionPath());
	ASSERT_GE(good["sources"].size(), 3u);

	// spoil changes a copy of the good document, and named is the part of the warning that must
	// point at the fault.
	struct Case {
		const char *label;
		std::function<void(nlohmann::ordered_json &)> spoil;
		const char *named;
	};
	const std::vector<Case> cases = {
	    {"items as a text",
	     [](nlohmann::ordered_json &doc) {
		     for (auto &source : doc["sources"])
			     if (source["settings"].contains("items"))
				     source["settings"]["items"] = "not items";
	     },
	     "settings \"items\" is not an array"},
	    {"sources as a text", [](nlohmann::ordered_json &doc) { doc["sources"] = "x"; },
	     "\"sources\" is not an array"},
	    {"sources as a number", [](nlohmann::ordered_json &doc) { doc["sources"] = 29; },
	     "\"sources\" is not an array"},
	    {"sources as an object",
	     [](nlohmann::ordered_json &doc) { doc["sources"] = nlohmann::ordered_json::object(); },
	     "\"sources\" is not an array"},
	    {"an item without a text name",
	     [](nlohmann::ordered_json &doc) {
		     for (auto &source : doc["sources"])
			     if (source["settings"].contains("items"))
				     source["settings"]["items"][0]["name"] = 7;
	     },
	     "\"name\" is not a text"},
	    {"a source name over 4 KiB",
	     [](nlohmann::ordered_json &doc) { doc["sources"][0]["name"] = std::string(5000, 'n'); },
	     "sources entry 0: \"name\" is longer than 4096 bytes"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		// Empties the folder first, or the kept files of the case before would supply the names
		// this one looks for.
		QDir scenes(root.userPath("basic/scenes"));
		for (const QString &name : scenes.entryList(QDir::Files))
			scenes.remove(name);
		nlohmann::ordered_json doc = good;
		c.spoil(doc);
		std::vector<std::string> names;
		// A case that replaces the whole list leaves no names to look for; there the final
		// comparison with the .invalid file carries the check.
		if (doc["sources"].is_array())
			for (const auto &source : doc["sources"])
				names.push_back(source["name"]);
		ASSERT_TRUE(TempRoot::writeFile(CollectionPath(), QByteArray::fromStdString(doc.dump())));

		LogCapture log;
		ModalAnswerer answers;
		answers.press(QMessageBox::Ok);
		// Twice, because a loss could show late: the first save rewrites the file, and the second
		// could push the last full copy out of the backup.
		for (int run = 0; run < 2; run++) {
			main->Load(CollectionFile().c_str());
			main->SaveProjectNow();
		}
		EXPECT_TRUE(log.contains(c.named, LOG_WARNING));
		// Told once: the second run read a sound file.
		EXPECT_EQ(answers.seen().size(), 1);

		// All files joined: it is enough that a source survives in one of them, whichever that is.
		QByteArray everything;
		for (const QString &name : scenes.entryList(QDir::Files))
			everything += TempRoot::readFile(scenes.filePath(name));
		for (const std::string &name : names)
			EXPECT_TRUE(everything.contains(QByteArray::fromStdString("\"" + name + "\""))) << name;
		EXPECT_EQ(TempRoot::readFile(CollectionPath() + ".invalid"), QByteArray::fromStdString(doc.dump()));
	}
}

// A name no user types is refused with a line of its own, and the other sources still load.
TEST_F(CollectionFileTest, ASourceNameOver4KiBIsNotLoaded)
{
	BuildCollection(*main);
	main->Save(CollectionFile().c_str());
	nlohmann::ordered_json doc = ReadJson(CollectionPath());
	// The order of the saved sources is not assumed, so the colour is found by its id.
	size_t colour = 0;
	while (colour < doc["sources"].size() && doc["sources"][colour]["id"] != "color_source")
		colour++;
	ASSERT_LT(colour, doc["sources"].size());
	const std::string kept = doc["sources"][colour]["name"];
	doc["sources"][colour]["name"] = std::string(4097, 'n');
	// A second entry at the limit, 4096 bytes against 4097, with its own uuid so the two do not
	// clash.
	nlohmann::ordered_json edge = doc["sources"][colour];
	edge["name"] = std::string(4096, 'e');
	edge["uuid"] = "be4c0000-0000-4000-8000-000000004096";
	doc["sources"].push_back(edge);
	ASSERT_TRUE(TempRoot::writeFile(CollectionPath(), QByteArray::fromStdString(doc.dump())));

	LogCapture log;
	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	main->Load(CollectionFile().c_str());
	EXPECT_TRUE(log.contains("Source " + std::to_string(colour) +
				     " of the collection not loaded: its name of 4097 bytes is longer than 4096",
				 LOG_WARNING));
	EXPECT_FALSE(VYNSource(Adopt(vyn_get_source_by_name(std::string(4097, 'n').c_str()))));
	EXPECT_FALSE(log.contains("its name of 4096 bytes")) << "a name of 4 KiB is still a name";
	// The old name is gone from the file, so finding it would mean the source came from somewhere
	// else.
	EXPECT_FALSE(VYNSource(Adopt(vyn_get_source_by_name(kept.c_str()))));
	EXPECT_FALSE(ReadEngine().scenes.empty()) << "the scenes load";
	for (const std::string &line : log.texts())
		EXPECT_LT(line.size(), 4096u) << "no line carries the name";
}

TEST_F(CollectionFileTest, AnUnsafeFileNameNeverSavesOutsideTheScenesFolder)
{
	BuildCollection(*main);
	config_set_string(main->global, "Basic", "SceneCollectionFile", "../../../../outside-collection");
	LogCapture log;
	main->SaveProjectNow();
	EXPECT_TRUE(log.contains("is not a plain file name, using 'Untitled'", LOG_WARNING));
	EXPECT_TRUE(QFileInfo::exists(CollectionPath()));
	EXPECT_STREQ(config_get_string(main->global, "Basic", "SceneCollectionFile"), "Untitled");
	// Climbs four folders, one for each ../ in the name, to where the file would have landed.
	QDir up(root.userPath("basic/scenes"));
	for (int i = 0; i < 4; i++)
		up.cdUp();
	EXPECT_FALSE(up.exists("outside-collection.json"));
}

TEST_F(CollectionFileTest, PluginsGetNoObjectWhenTheFileHasNoModules)
{
	LoadText(R"({"name":"Plain"})");
	EXPECT_EQ(preloads, std::vector<std::string>{"null"});
	EXPECT_EQ(loads, std::vector<std::string>{"null"});

	LoadText(R"({"modules":{"other-plugin":{"x":1}}})");
	ASSERT_EQ(loads.size(), 2u);
	// Compared as parsed JSON, so spacing in the engine's text makes no difference.
	EXPECT_EQ(nlohmann::json::parse(loads[1]), nlohmann::json::parse(R"({"other-plugin":{"x":1}})"));
}

TEST_F(CollectionFileTest, OnlyPartOfThePluginsLoadedKeepsTheOthersData)
{
	struct Case {
		bool safeMode, bundledOnly, kept;
	};
	// In a normal start, data that no loaded plug-in saved is dropped; in the two partial modes it
	// is kept, as its owner may just not be loaded.
	for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
		SCOPED_TRACE(std::to_string(c.safeMode) + std::to_string(c.bundledOnly));
		Launch().safeMode = c.safeMode;
		Launch().includedPluginsOnly = c.bundledOnly;
		LoadText(R"({"modules":{"other-plugin":{"x":1}}})");
		main->Save(CollectionFile().c_str());

		const auto modules = ReadJson(CollectionPath())["modules"];
		EXPECT_EQ(modules["loaded-plugin"], "its data");
		EXPECT_EQ(modules.contains("other-plugin"), c.kept);
	}
}

TEST_F(CollectionFileTest, LoadFillsDefaultsAndNamesTheCurrentCollection)
{
	config_set_string(main->global, "Basic", "SceneCollection", "Global Name");
	// The empty name falls back to the one in the global config, while the file name is taken from
	// the path.
	LoadText(R"({"name":""})", "Other");
	EXPECT_EQ(main->ui->transitionDuration->value(), 300);
	EXPECT_STREQ(config_get_string(main->global, "Basic", "SceneCollection"), "Global Name");
	EXPECT_STREQ(config_get_string(main->global, "Basic", "SceneCollectionFile"), "Other");

	LoadText(R"({"name":"Shows","transition_duration":750,"preview_locked":true})");
	EXPECT_EQ(main->ui->transitionDuration->value(), 750);
	EXPECT_STREQ(config_get_string(main->global, "Basic", "SceneCollection"), "Shows");
	EXPECT_TRUE(main->ui->actionLockPreview->isChecked());
}

TEST_F(CollectionFileTest, VirtualCameraChoiceIsReadFromItsOldAndNewForms)
{
	main->SetVirtualCamAvailable(true);
	struct Case {
		const char *json;
		int type;
	};
	// A type2 of 1 or 2 decides alone. At 0 it gives way to type, where 4 means the preview; with
	// both at 0 or absent, internal decides: 0 the program, 1 the preview, 2 the internal output.
	const Case cases[] = {
	    {R"({"type2":1,"scene":"S"})", SceneOutput},
	    {R"({"type2":2,"source":"Cam"})", SourceOutput},
	    {R"({"type2":0,"type":4})", PreviewOutput},
	    {R"({"internal":0})", ProgramView},
	    {R"({"type2":0,"type":0,"internal":1})", PreviewOutput},
	    {R"({"internal":2})", InternalOutput},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.json);
		LoadText((std::string(R"({"virtual-camera":)") + c.json + "}").c_str());
		EXPECT_EQ(main->VirtualCamConfig().type, c.type);
	}
	// The last case names no scene, so the S of the first case must not remain.
	EXPECT_EQ(main->VirtualCamConfig().scene, "");

	// Only the field that fits the type is written: the source is given here but does not reach
	// the file.
	main->SetVirtualCamConfig({SceneOutput, "S", "ignored"});
	main->Save(CollectionFile().c_str());
	EXPECT_EQ(ReadJson(CollectionPath())["virtual-camera"],
		  nlohmann::ordered_json::parse(R"({"type2":1,"scene":"S"})"));

	main->SetVirtualCamAvailable(false);
	main->Save(CollectionFile().c_str());
	EXPECT_FALSE(ReadJson(CollectionPath()).contains("virtual-camera"));
}

TEST_F(CollectionFileTest, MissingMediaIsReportedAfterTheLoadUnlessTheCheckIsOff)
{
	const char *json =
	    R"({"sources":[{"id":"image_source","name":"Logo","settings":{"file":"/nowhere/logo.png"}}]})";
	LoadText(json);
	// Not during the load itself: the dialog comes from the event queue.
	EXPECT_FALSE(main->findChild<VYNMissingFiles *>());
	QCoreApplication::processEvents();
	auto *dialog = main->findChild<VYNMissingFiles *>();
	ASSERT_TRUE(dialog);
	EXPECT_EQ(dialog->FileCount(), 1);
	// Deleted so that the next search can only find a dialog of the second load.
	delete dialog;

	Launch().missingFilesCheckDisabled = true;
	LoadText(json);
	QCoreApplication::processEvents();
	EXPECT_FALSE(main->findChild<VYNMissingFiles *>());

	// Asked from the menu, outside a load, an empty list says so.
	ModalAnswerer answers;
	answers.pressRole(QMessageBox::AcceptRole);
	main->ShowMissingFiles(vyn_missing_files_create());
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, "No Missing Files");
}

TEST_F(CollectionFileTest, StartOptionsActOnceAndNeverInSafeMode)
{
	LogCapture log;
	Launch().safeMode = true;
	Launch().startStreaming = true;
	LoadText("{}");
	// Safe mode leaves the option set instead of using it up, so the next load without safe mode
	// acts on it.
	EXPECT_TRUE(Launch().startStreaming);
	EXPECT_FALSE(log.contains("Starting stream due to command line parameter"));

	Launch().safeMode = false;
	Launch().startRecording = true;
	LoadText("{}");
	// A second load, which must find both options already cleared; the counts of 1 depend on it.
	LoadText("{}");
	EXPECT_FALSE(Launch().startStreaming);
	EXPECT_FALSE(Launch().startRecording);
	EXPECT_EQ(log.count("Starting stream due to command line parameter"), 1u);
	EXPECT_EQ(log.count("Starting recording due to command line parameter"), 1u);
}

TEST_F(CollectionFileTest, EveryStartOptionActsOnAFirstStartAsOnAReturningOne)
{
	struct Flag {
		// A pointer to member, so one loop can set and read a different option each round;
		// Launch().*f.flag reads as Launch().*(f.flag).
		bool LaunchState::*flag;
		const char *line;
	} flags[] = {{&LaunchState::startStreaming, "Starting stream due to command line parameter"},
		     {&LaunchState::startRecording, "Starting recording due to command line parameter"},
		     {&LaunchState::startReplayBuffer, "Starting replay buffer due to command line parameter"},
		     {&LaunchState::startVirtualCam, "Starting virtual camera due to command line parameter"}};
	Launch().safeMode = false;
	for (const Flag &f : flags)
		for (bool firstStart : {true, false}) {
			SCOPED_TRACE(std::string(f.line) + (firstStart ? ", first start" : ", returning start"));
			QFile::remove(CollectionPath());
			// The backup goes as well, or it could be loaded and no first start would take place.
			QFile::remove(CollectionPath() + ".bak");
			if (!firstStart) {
				ASSERT_TRUE(TempRoot::writeFile(CollectionPath(), R"({"name": "Untitled"})"));
			}
			LogCapture log;
			Launch().*f.flag = true;
			main->Load(CollectionFile().c_str());
			EXPECT_EQ(log.contains("No scene file found, creating default scene"), firstStart);
			EXPECT_EQ(log.count(f.line), 1u);
			EXPECT_FALSE(Launch().*f.flag) << "acted on once";
			// Cleared even if the check above failed, so the next round starts with its own option
			// only.
			Launch().*f.flag = false;
		}
}

TEST_F(CollectionFileTest, ProjectorsAreWrittenAndReopenedWhenTheSettingAsks)
{
	VYNSource colour = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
	main->OpenProjector(colour, -1, 0);
	VYNProjector *preview = main->OpenProjector(nullptr, -1, 2);
	ASSERT_TRUE(preview);
	preview->SetAlwaysOnTopState(true, true);
	main->Save(CollectionFile().c_str());
	// Drops the test's reference, so the load's clearing can remove the source.
	colour = nullptr;

	const auto saved = ReadJson(CollectionPath())["saved_projectors"];
	ASSERT_EQ(saved.size(), 2u);
	EXPECT_EQ(saved[0]["name"], "Colour");
	// Written only for a projector that overrides the setting, as the preview does through
	// SetAlwaysOnTopState.
	EXPECT_FALSE(saved[0].contains("alwaysOnTop"));
	EXPECT_EQ(saved[0]["alwaysOnTopOverridden"], false);
	EXPECT_FALSE(saved[1].contains("name"));
	EXPECT_EQ(saved[1]["type"], 2);
	EXPECT_EQ(saved[1]["monitor"], -1);
	EXPECT_EQ(saved[1]["alwaysOnTop"], true);
	const std::string geometry = saved[1]["geometry"];
	// Base64 text comes in groups of four characters; a length that does not divide by 4 would
	// mean it was cut.
	EXPECT_EQ(geometry.size() % 4, 0u);
	EXPECT_FALSE(QByteArray::fromBase64(QByteArray::fromStdString(geometry)).isEmpty());

	for (bool reopen : {false, true}) {
		SCOPED_TRACE(reopen);
		config_set_bool(main->global, "BasicWindow", "SaveProjectors", reopen);
		main->Load(CollectionFile().c_str());
		std::vector<int> types;
		for (const QPointer<VYNProjector> &projector : main->Projectors())
			if (projector)
				types.push_back(projector->GetProjectorType());
		// The source projector's source went with the clearing; only the preview comes back.
		EXPECT_EQ(types, reopen ? std::vector<int>{2} : std::vector<int>{});
	}
}

TEST_F(CollectionFileTest, SceneOrderIsRestoredAndTheScenesAreLogged)
{
	LoadText(R"({"sources":[
		{"id":"scene","name":"One","settings":{}},
		{"id":"color_source","name":"Red","settings":{},"filters":[{"id":"standin_video_filter","name":"Tint","settings":{}}]},
		{"id":"scene","name":"Two","settings":{"items":[{"name":"Red","id":1}]}},
		{"id":"scene","name":"Three","settings":{}}],
		"scene_order":[{"name":"Three"},{"name":"Gone"},{"name":"One"}]})");

	// The list after loading, newest on top, is Three, Two, One; the order puts Three in row 0 and
	// One in row 2.
	QStringList rows;
	for (int i = 0; i < main->ui->scenes->count(); i++)
		rows << main->ui->scenes->item(i)->text();
	// "Gone" names no scene and moves nothing; the scenes not named keep their load order.
	EXPECT_EQ(rows, (QStringList{"Three", "Two", "One"}));

	LogCapture log;
	main->LogScenes();
	// The log gives the id the engine resolved, color_source_v3, where the file says color_source;
	// a filter is indented four spaces deeper than its source.
	const std::vector<std::string> expected = {Dashes,
						   "Loaded scenes:",
						   "- scene 'Three':",
						   "- scene 'Two':",
						   "    - source: 'Red' (color_source_v3)",
						   "        - filter: 'Tint' (standin_video_filter)",
						   "- scene 'One':",
						   Dashes};
	EXPECT_EQ(log.texts(), expected);
}

TEST_F(CollectionFileTest, SceneOrderPlacesEachNamedSceneOnceAndFillsTheRestInLoadOrder)
{
	LoadText(R"({"sources":[
		{"id":"scene","name":"A","settings":{}},{"id":"scene","name":"B","settings":{}},
		{"id":"scene","name":"C","settings":{}},{"id":"scene","name":"D","settings":{}}],
		"scene_order":[{"name":"A"},{"name":"B"},{"name":"A"},{"name":"X"},{"name":"X"},{"name":"C"}]})");

	// The position in scene_order is the target row. Loading leaves D, C, B, A; A goes to row 0
	// and B to row 1, the second A and the first X stand for rows 2 and 3, and the second X and C
	// fall past row 3.
	QStringList rows;
	for (int i = 0; i < main->ui->scenes->count(); i++)
		rows << main->ui->scenes->item(i)->text();
	// The repeated "A" and the places past the last row move nothing; "D" and "C" fill the
	// free rows in the order the list had them after loading (the newest scene on top).
	EXPECT_EQ(rows, (QStringList{"A", "B", "D", "C"}));
}

TEST_F(CollectionFileTest, SceneOptionChoosesTheStartScene)
{
	const char *json = R"({"sources":[
		{"id":"scene","name":"A","settings":{}},{"id":"scene","name":"B","settings":{}}],
		"current_scene":"A","current_program_scene":"A"})";
	// An empty text stands for no current scene, so a check fails instead of reading a null name.
	auto current = [this] {
		VYNSource scene = main->GetCurrentSceneSource();
		return std::string(scene ? vyn_source_get_name(scene) : "");
	};

	Launch().startScene = "B";
	LoadText(json);
	EXPECT_EQ(current(), "B");
	EXPECT_TRUE(Launch().startScene.empty());

	// Used once: the next load takes the file's scene.
	LoadText(json);
	EXPECT_EQ(current(), "A");

	// A name that no scene has falls back to the file's choice and is used up as well, so it is
	// not tried again later.
	Launch().startScene = "Missing";
	LoadText(json);
	EXPECT_EQ(current(), "A");
	EXPECT_TRUE(Launch().startScene.empty());
}
