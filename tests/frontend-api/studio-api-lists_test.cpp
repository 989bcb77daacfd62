/*
 * Checks the front-end functions that hand out or change what a window lists: scenes, transitions,
 * projectors, docks, the tools menu, collections and profiles. The fixture builds a window and
 * registers it; a test then calls the library's function and compares the answer with the window's
 * widgets or with files written under the temporary root. What a call returns for the caller to
 * keep is released or freed by the test.
 */
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/bmem.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the names before freeing the list, so the result does not depend on the sources staying
// alive. The list is freed here through the reference, so a caller hands it over and does not
// release the entries itself.
std::vector<std::string> Names(vyn_frontend_source_list &list)
{
	std::vector<std::string> names;
	for (size_t i = 0; i < list.num; i++)
		names.emplace_back(vyn_source_get_name(list.array[i]));
	vyn_frontend_source_list_free(&list);
	return names;
}

// A window with a scene list and the default transitions, registered as the plug-ins' front end.
struct StudioApiListsTest : TempRootTest {
	void SetUp() override
	{
		standin_reset();
		main = std::make_unique<VYNBasic>();
		main->InitDefaultTransitions();
		main->SetTransition(VYNSource(main->FindTransition("Cut")));
		for (const char *name : {"Intro", "Game"}) {
			VYNScene scene = Adopt(vyn_scene_create(name));
			// Giving the list widget as parent appends the item, so the scenes stand in the order
			// Intro, Game that the first test expects.
			auto *item = new QListWidgetItem(QString::fromUtf8(name), main->ui->scenes);
			item->setData(Qt::UserRole, QVariant::fromValue(scene));
		}
	}
	void TearDown() override
	{
		// The window goes while the library still has its callbacks; then the callbacks and the
		// output source are cleared. Waiting for the destroy queue comes last, so sources dropped
		// by the earlier steps are gone before the next test.
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	std::unique_ptr<VYNBasic> main;
};

} // namespace

TEST_F(StudioApiListsTest, ScenesAndTransitionsComeFromTheWindow)
{
	vyn_frontend_source_list scenes = {};
	vyn_frontend_get_scenes(&scenes);
	EXPECT_EQ(Names(scenes), (std::vector<std::string>{"Intro", "Game"}));

	vyn_frontend_source_list transitions = {};
	vyn_frontend_get_transitions(&transitions);
	const std::vector<std::string> names = Names(transitions);
	EXPECT_NE(std::find(names.begin(), names.end(), "Fade"), names.end());
	EXPECT_NE(std::find(names.begin(), names.end(), "Cut"), names.end());

	VYNSource current = Adopt(vyn_frontend_get_current_transition());
	EXPECT_STREQ(vyn_source_get_name(current), "Cut");
	vyn_frontend_set_current_transition(main->FindTransition("Fade"));
	EXPECT_EQ(main->ui->transitions->currentText(), "Fade");

	vyn_frontend_set_transition_duration(650);
	EXPECT_EQ(main->ui->transitionDuration->value(), 650);
	EXPECT_EQ(vyn_frontend_get_transition_duration(), 650);
}

TEST_F(StudioApiListsTest, StudioModeAndProjectorsAnswerThroughTheWindow)
{
	vyn_frontend_set_preview_program_mode(true);
	EXPECT_TRUE(vyn_frontend_preview_program_mode_active());
	vyn_frontend_set_preview_program_mode(false);
	EXPECT_FALSE(main->IsPreviewProgramMode());

	// Only "Game" names an existing source, so two requests leave one projector. Events are
	// handled before counting, so that a projector opened late would be counted too.
	vyn_frontend_open_projector("Scene", -1, nullptr, "Game");
	vyn_frontend_open_projector("Source", -1, nullptr, "No such source");
	QCoreApplication::processEvents();
	ASSERT_EQ(main->Projectors().size(), 1u);
	EXPECT_EQ(main->Projectors()[0]->GetProjectorType(), 1);
	EXPECT_STREQ(vyn_source_get_name(main->Projectors()[0]->GetSource()), "Game");
	delete main->Projectors()[0].data();
}

TEST_F(StudioApiListsTest, DocksNeedAnUnusedId)
{
	auto *widget = new QLabel("panel");
	EXPECT_TRUE(vyn_frontend_add_dock_by_id("pluginPanel", "Plugin Panel", widget));
	auto *dock = main->findChild<QDockWidget *>("pluginPanel");
	ASSERT_NE(dock, nullptr);
	EXPECT_EQ(dock->windowTitle(), "Plugin Panel");
	EXPECT_EQ(dock->widget(), widget);

	auto *other = new QLabel("other");
	// A refused widget stays with the caller, which is why the same label can be offered twice and
	// is then deleted by the test.
	EXPECT_FALSE(vyn_frontend_add_dock_by_id("pluginPanel", "Again", other));
	EXPECT_FALSE(vyn_frontend_add_dock_by_id("scenesDock", "Built in", other));
	delete other;

	vyn_frontend_remove_dock("pluginPanel");
	EXPECT_EQ(main->findChild<QDockWidget *>("pluginPanel"), nullptr);

	int calls = 0;
	// A lambda without captures converts to a plain function pointer, so the counter has to travel
	// through the data pointer.
	vyn_frontend_add_tools_menu_item(
	    "Tool", [](void *data) { ++*static_cast<int *>(data); }, &calls);
	QAction *tool = main->ui->menuTools->actions().last();
	EXPECT_EQ(tool->text(), "Tool");
	tool->trigger();
	EXPECT_EQ(calls, 1);
}

TEST_F(StudioApiListsTest, CollectionsAndProfilesComeAsTheMenusListThem)
{
	QDir().mkpath(root.userPath("basic/scenes"));
	// b.json is written before a.json, so a list in order of creation would start with "Second"
	// instead of "First".
	TempRoot::writeFile(root.userPath("basic/scenes/b.json"), R"({"name": "Second"})");
	TempRoot::writeFile(root.userPath("basic/scenes/a.json"), R"({"name": "First", "sources": []})");
	TempRoot::writeFile(root.userPath("basic/scenes/broken.json"), "{");
	TempRoot::writeFile(root.userPath("basic/scenes/notes.txt"), R"({"name": "Not a collection"})");
	for (const char *folder : {"One", "Two"}) {
		QDir().mkpath(root.userPath(QString("basic/profiles/") + folder));
		TempRoot::writeFile(root.userPath(QString("basic/profiles/") + folder + "/basic.ini"),
				    QByteArray("[General]\nName=Profile ") + folder + "\n");
	}
	// A folder without basic.ini is not listed as a profile.
	QDir().mkpath(root.userPath("basic/profiles/Empty"));

	char **collections = vyn_frontend_get_scene_collections();
	std::vector<std::string> collectionNames;
	// The array ends with a null pointer, and a null array gives no names. One bfree returns the
	// whole result, so the names are copied first.
	for (char **name = collections; name && *name; name++)
		collectionNames.emplace_back(*name);
	bfree(collections);
	// A file without a readable name is listed under its file name, as in the menu.
	EXPECT_EQ(collectionNames, (std::vector<std::string>{"First", "Second", "broken"}));

	char **profiles = vyn_frontend_get_profiles();
	std::vector<std::string> profileNames;
	for (char **name = profiles; name && *name; name++)
		profileNames.emplace_back(*name);
	bfree(profiles);
	EXPECT_EQ(profileNames, (std::vector<std::string>{"Profile One", "Profile Two"}));
}
