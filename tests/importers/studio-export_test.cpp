/*
 * Checks that a scene collection survives the round trip through the program's own export and
 * import. A collection is built in the running main window, exported by triggering the menu action
 * and answering its file dialog, and the written file is then imported through the registry. The
 * two JSON values must be equal except for the name. The base fixture has to be set up first,
 * because the window and the temporary home come from it.
 */
#include "importers/importer-registry.hpp"
#include "main-window/switching-fixture.hpp"
// Named here so that this folder's tests build the form the fixture uses.
#include "ui_VYNBasic.h"

#include <vyn-scene.h>
#include <vyn-source.h>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

struct StudioExportTest : SwitchingFixture {
	void SetUp() override
	{
		SwitchingFixture::SetUp();
		InitImporters();
		// The scene list follows the engine's scenes, as in the running program. The stand-in
		// declares its global signals with its first source.
		vyn_source_release(vyn_source_create("color_source", "", nullptr, nullptr));
		vyn_wait_for_destroy_queue();
		main->InitVYNCallbacks();
	}
	void TearDown() override
	{
		importerList.clear();
		SwitchingFixture::TearDown();
	}

	// Scenes, a group and sources with settings, as the program holds them.
	void BuildCollection()
	{
		// The two scenes are plain pointers released by hand at the end, after the second one has
		// been made current. The settings and sources are held by the owners that Adopt returns.
		vyn_scene_t *first = vyn_scene_create("Scene A");
		vyn_scene_t *second = vyn_scene_create("Scene B");
		VYNData colourSettings = Adopt(vyn_data_create());
		vyn_data_set_int(colourSettings, "color", 0xff336699);
		VYNSource colour = Adopt(vyn_source_create("color_source", "Colour", colourSettings, nullptr));
		vyn_scene_add(first, colour);
		// The same source goes into both scenes, so the export has to keep one source that is used
		// twice.
		vyn_scene_add(second, colour);
		VYNData imageSettings = Adopt(vyn_data_create());
		vyn_data_set_string(imageSettings, "file", "/media/logo.png");
		VYNSource image = Adopt(vyn_source_create("image_source", "Logo", imageSettings, nullptr));
		vyn_sceneitem_t *logo = vyn_scene_add(second, image);
		vyn_scene_insert_group(second, "Group", &logo, 1);
		main->SetCurrentScene(second, true);
		vyn_scene_release(first);
		vyn_scene_release(second);
	}
};

json ReadJson(const QString &path)
{
	// With exceptions turned off, text that does not parse gives a discarded value. A missing or
	// broken export therefore fails the is_object check in the test instead of throwing.
	return json::parse(TempRoot::readFile(path).toStdString(), nullptr, false);
}

} // namespace

TEST_F(StudioExportTest, AnExportedCollectionImportsToTheSameValueUnderItsNewName)
{
	BuildCollection();

	const QString target = root.home() + "/exported.json";
	ModalAnswerer answerer;
	// The answer is prepared before the action is triggered, since the dialog is modal and has to
	// be answered while that call is still running.
	answerer.then([&target](QWidget *w) {
		auto *dialog = qobject_cast<QFileDialog *>(w);
		ASSERT_NE(dialog, nullptr);
		dialog->selectFile(target);
		if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
			name->setText(target);
		QMetaObject::invokeMethod(dialog, "accept");
	});
	QMetaObject::invokeMethod(main.get(), "on_actionExportSceneCollection_triggered");
	json exported = ReadJson(target);
	ASSERT_TRUE(exported.is_object());
	// Two scenes, the colour and the image make four. The group is looked for under its own key.
	ASSERT_GE(exported["sources"].size(), 4u);
	ASSERT_TRUE(exported.contains("groups"));

	const std::string path = target.toStdString();
	EXPECT_EQ(DetectCollectionProgram(path), "VYNStudio");
	EXPECT_EQ(CollectionNameFromFile(path, "VYNStudio"), "Untitled");

	std::string name = "Moved Here";
	json imported;
	EXPECT_EQ(ImportCollectionFile(path, name, imported), ImportSucceeded);
	// The exported value becomes the expected one by changing its name alone, so any other
	// difference made by the import fails the comparison.
	exported["name"] = "Moved Here";
	EXPECT_EQ(imported, exported);
}
