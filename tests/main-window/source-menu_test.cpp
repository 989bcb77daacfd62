/*
 * Checks the source context menu, the Add menu, the transition menus and the resizing of the
 * canvas to a source. The menus are built directly and their entries looked up and triggered
 * without being shown, and the outcome is read back from the engine, the undo stack or the config.
 * SourceMenuTest gives each test a window with one current scene, into which AddSelected puts a
 * source and selects it for the menu builders to act on. CanvasResizeTest uses SwitchingFixture,
 * as it needs an opened config, and makes the video reset fail and then succeed.
 */
#include "harness/modal-answerer.hpp"
#include "main-window/switching-fixture.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct SourceMenuTest : ::testing::Test {
	void SetUp() override
	{
		// Reset before and after each test, so that engine state such as a forced result does not
		// reach the next one.
		standin_reset();
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		main->InitDefaultTransitions();
		scene = Adopt(vyn_scene_create("Main"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->ui->scenes->setCurrentRow(0);
	}
	void TearDown() override
	{
		// The window goes first, while the engine state it may use on its way out is still there.
		// The wait comes last, so that it covers destruction queued by the steps before it.
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// Adds a source and selects its row, the only one.
	vyn_sceneitem_t *AddSelected(const char *type, const char *name, int width = 64, int height = 64)
	{
		// The settings give the source its size, which decides whether the resize entry is
		// enabled.
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "width", width);
		vyn_data_set_int(settings, "height", height);
		VYNSource source = Adopt(vyn_source_create(type, name, settings, nullptr));
		vyn_sceneitem_t *item = vyn_scene_add(scene, source);
		SourceTreeModel *stm = main->ui->sources->GetStm();
		// The newest item is the top row, so row 0 is right even with an older source below it, as
		// Mic is below Colour in the flags test.
		main->ui->sources->selectionModel()->select(stm->index(0, 0), QItemSelectionModel::ClearAndSelect);
		return item;
	}

	// Matches an action's own text or the title of its submenu, in this menu's top level only, and
	// returns the first match. Null means the entry is not offered, which tests rely on.
	static QAction *Find(QMenu *menu, const QString &text)
	{
		for (QAction *action : menu->actions())
			if (action->text() == text || (action->menu() && action->menu()->title() == text))
				return action;
		return nullptr;
	}

	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
};

} // namespace

TEST_F(SourceMenuTest, EntriesFollowTheSourcesFlags)
{
	// No row: only the Add menu and the clipboard.
	std::unique_ptr<QMenu> empty(main->BuildSourcePopupMenu(-1, false));
	EXPECT_TRUE(Find(empty.get(), LocaleText("Add")));
	EXPECT_EQ(Find(empty.get(), LocaleText("Properties")), nullptr);
	EXPECT_EQ(Find(empty.get(), LocaleText("Basic.Main.PreviewConextMenu.Enable")), nullptr);

	// An audio input has a mixer entry but none of the entries for a picture; the colour source
	// below is the reverse.
	AddSelected("coreaudio_input_capture", "Mic");
	std::unique_ptr<QMenu> audio(main->BuildSourcePopupMenu(0, false));
	EXPECT_TRUE(Find(audio.get(), LocaleText("HideMixer")));
	EXPECT_EQ(Find(audio.get(), LocaleText("ResizeOutputSizeOfSource")), nullptr);
	EXPECT_EQ(Find(audio.get(), LocaleText("ShowTransition")), nullptr);
	EXPECT_EQ(Find(audio.get(), LocaleText("SourceWindow")), nullptr);

	// 31x1080 is refused although its height is ample, so one short side is enough to disable the
	// entry; 32x32 is the smallest size tested that enables it.
	struct Case {
		int width, height;
		bool enabled;
	} cases[] = {{31, 1080, false}, {32, 32, true}};
	for (const Case &c : cases) {
		// From the second round on this takes out the Colour of the round before, so the menu is
		// built for the new size.
		vyn_sceneitem_remove(vyn_scene_find_source(scene, "Colour"));
		AddSelected("color_source", "Colour", c.width, c.height);
		// Built with true, the menu must hold the preview's Enable entry, which the menu built
		// with false for no row lacked.
		std::unique_ptr<QMenu> menu(main->BuildSourcePopupMenu(0, true));
		EXPECT_TRUE(Find(menu.get(), LocaleText("Basic.Main.PreviewConextMenu.Enable")));
		EXPECT_EQ(Find(menu.get(), LocaleText("HideMixer")), nullptr);
		EXPECT_TRUE(Find(menu.get(), LocaleText("ShowTransition")));
		EXPECT_TRUE(Find(menu.get(), LocaleText("HideTransition")));
		QAction *resize = Find(menu.get(), LocaleText("ResizeOutputSizeOfSource"));
		ASSERT_TRUE(resize);
		EXPECT_EQ(resize->isEnabled(), c.enabled) << c.width << "x" << c.height;
	}
}

TEST_F(SourceMenuTest, AddMenuIsOrderedByNameWithTheSceneEntryAmongTheTypes)
{
	std::unique_ptr<QMenu> menu(main->BuildAddSourceMenu());
	ASSERT_TRUE(menu);
	QStringList names;
	// Only the entries above the first separator have to be in order; Group and Deprecated are
	// looked up in the whole menu.
	for (QAction *action : menu->actions()) {
		if (action->isSeparator())
			break;
		names << action->text();
	}
	QStringList sorted = names;
	// Case is ignored as a reader would: a plain comparison would put "Zebra" before "apple",
	// because capitals have the lower code points.
	std::sort(sorted.begin(), sorted.end(),
		  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
	EXPECT_EQ(names, sorted);
	EXPECT_TRUE(names.contains(LocaleText("Basic.Scene")));
	EXPECT_TRUE(Find(menu.get(), LocaleText("Group")));
	EXPECT_EQ(Find(menu.get(), LocaleText("Deprecated")), nullptr) << "no deprecated type is registered";
}

TEST_F(SourceMenuTest, ShowTransitionIsUndoneAndPastedAsPrivateCopies)
{
	vyn_sceneitem_t *item = AddSelected("color_source", "Colour");
	// The argument picks the side: true builds the menu for the show transition and false the one
	// for the hide transition, as in the engine's own calls below.
	std::unique_ptr<QMenu> menu(main->CreateVisibilityTransitionMenu(true));
	// The first entry stands for no transition and is checked, since the item has none yet.
	QAction *none = menu->actions().first();
	EXPECT_TRUE(none->isChecked());
	QAction *fade = Find(menu.get(), "Fade");
	ASSERT_TRUE(fade);

	// "None" on an item without a transition makes no step.
	none->trigger();
	EXPECT_FALSE(main->ui->actionMainUndo->isEnabled());

	fade->trigger();
	vyn_source_t *shown = vyn_sceneitem_get_transition(item, true);
	ASSERT_TRUE(shown);
	EXPECT_STREQ(vyn_source_get_id(shown), "fade_transition");
	EXPECT_EQ(int(vyn_sceneitem_get_transition_duration(item, true)), main->GetTransitionDuration());
	main->UndoStack().undo();
	EXPECT_EQ(vyn_sceneitem_get_transition(item, true), nullptr);
	main->UndoStack().redo();
	// The item is asked again rather than the old pointer used, because the undo took that
	// transition off the item.
	ASSERT_TRUE(vyn_sceneitem_get_transition(item, true));

	// Copy, then paste as hide transition: the item gets its own copy.
	std::unique_ptr<QMenu> again(main->CreateVisibilityTransitionMenu(true));
	Find(again.get(), LocaleText("Copy"))->trigger();
	// Built after the copy, as Paste is expected to be enabled in it.
	std::unique_ptr<QMenu> hide(main->CreateVisibilityTransitionMenu(false));
	QAction *paste = Find(hide.get(), LocaleText("Paste"));
	ASSERT_TRUE(paste->isEnabled());
	paste->trigger();
	vyn_source_t *hidden = vyn_sceneitem_get_transition(item, false);
	ASSERT_TRUE(hidden);
	// Two different objects, so a later change to the hide transition cannot alter the show
	// transition it was copied from.
	EXPECT_NE(hidden, vyn_sceneitem_get_transition(item, true));

	// An undo whose item went does nothing.
	vyn_sceneitem_remove(item);
	// Nothing is asserted afterwards; the test passes if the step returns without touching the
	// item that is gone.
	main->UndoStack().undo();
}

TEST_F(SourceMenuTest, PerSceneMenuStoresTheChosenTransitionName)
{
	std::unique_ptr<QMenu> menu(main->CreatePerSceneTransitionMenu());
	EXPECT_TRUE(menu->actions().first()->isChecked());
	Find(menu.get(), "Cut")->trigger();
	VYNData settings = Adopt(vyn_source_get_private_settings(vyn_scene_get_source(scene)));
	EXPECT_STREQ(vyn_data_get_string(settings, "transition"), "Cut");
	// A duration is stored along with the name, 300 here, though the test chose none.
	EXPECT_EQ(vyn_data_get_int(settings, "transition_duration"), 300);
	menu->actions().first()->trigger();
	// The settings were fetched before this second choice and still show it, so they are the
	// source's live data and not a snapshot. The first entry stores an empty name.
	EXPECT_STREQ(vyn_data_get_string(settings, "transition"), "");
}

// Adds nothing to the fixture; it gives the canvas test a suite name of its own.
struct CanvasResizeTest : SwitchingFixture {};

TEST_F(CanvasResizeTest, AFailedVideoResetPutsTheOldCanvasBackAndSaysSo)
{
	OpenCurrent("Untitled", "Untitled");
	// Base and output sizes differ, so a rollback that mixed the two up would show: 1920x1080
	// against 1280x720, with a 640x480 source to resize to.
	config_set_uint(main->Config(), "Video", "BaseCX", 1920);
	config_set_uint(main->Config(), "Video", "BaseCY", 1080);
	config_set_uint(main->Config(), "Video", "OutputCX", 1280);
	config_set_uint(main->Config(), "Video", "OutputCY", 720);
	VYNScene scene = Adopt(vyn_scene_create("Main"));
	main->AddScene(VYNSource(vyn_scene_get_source(scene)));
	main->ui->scenes->setCurrentRow(0);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "width", 640);
	vyn_data_set_int(settings, "height", 480);
	VYNSource colour = Adopt(vyn_source_create("color_source", "Colour", settings, nullptr));
	vyn_scene_add(scene, colour);
	main->ui->sources->selectionModel()->select(main->ui->sources->GetStm()->index(0, 0),
						    QItemSelectionModel::ClearAndSelect);
	// Forces the next video reset to fail. It is lifted straight after the resize, so the second
	// attempt can succeed.
	standin_set_reset_video_result(VYN_VIDEO_FAIL);

	ModalAnswerer answerer;
	// Two boxes are expected in this order: the question, answered with yes, and then the failure
	// message, which is just accepted.
	answerer.pressRole(QMessageBox::YesRole).accept();
	main->ResizeOutputSizeOfSource();
	standin_set_reset_video_result(VYN_VIDEO_SUCCESS);
	ASSERT_EQ(answerer.seen().size(), 2);
	// seen()[1] is the second box. Only the start is compared, as more text may follow.
	EXPECT_TRUE(answerer.seen()[1].text.startsWith(LocaleText("ResizeOutputSizeOfSource.Failed")));
	EXPECT_EQ(config_get_uint(main->Config(), "Video", "BaseCX"), 1920u);
	EXPECT_EQ(config_get_uint(main->Config(), "Video", "OutputCY"), 720u);

	// Succeeding, the canvas takes the source's size.
	answerer.pressRole(QMessageBox::YesRole);
	main->ResizeOutputSizeOfSource();
	// Both sizes follow the source this time: the base width goes from 1920 to 640 and the output
	// height from 720 to 480.
	EXPECT_EQ(config_get_uint(main->Config(), "Video", "BaseCX"), 640u);
	EXPECT_EQ(config_get_uint(main->Config(), "Video", "OutputCY"), 480u);
}
