/*
 * Checks the main window's view switches, preview lock and scaling menu through the real widgets
 * and the global configuration. Switches are driven through their actions or slots, then compared
 * in up to three places: the widget shown or hidden, the action's check mark and the stored key.
 * The window can be rebuilt over the same open configuration, which plays the part of a restart.
 * The scaling tests set the video sizes first and announce the menu before reading its check
 * marks.
 */
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-basic-preview.hpp"
#include "shell/app-locale.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_VYNBasic.h"
#include "widgets/scene-tree.hpp"
#include "widgets/source-tree.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct TogglesFixture : ::testing::Test {
	// Members are destroyed in reverse order, so the directory outlives the configuration handle
	// and the window.
	TempRoot root;
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;

	void SetUp() override
	{
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// English texts, so what the user reads can be checked.
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		OpenWindow();
	}

	void TearDown() override
	{
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		// The video settings outlive the window, and the test without a canvas depends on none
		// being left.
		standin_clear_video_info();
	}

	// Also used for a restart: the old window is taken down completely before the new one is made,
	// while global stays open and keeps the stored switches. On the first call there is no window
	// and the reset does nothing.
	void OpenWindow()
	{
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		main->resize(1100, 700);
		main->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
	}

	Ui::VYNBasic &ui() { return *main->ui; }

	static void ResetVideo(uint32_t baseWidth, uint32_t baseHeight, uint32_t outputWidth, uint32_t outputHeight)
	{
		vyn_video_info ovi{};
		ovi.graphics_module = "libvyn-opengl.dylib";
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = baseWidth;
		ovi.base_height = baseHeight;
		ovi.output_width = outputWidth;
		ovi.output_height = outputHeight;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}

	struct ScaleChecks {
		bool window;
		bool canvas;
		bool output;
	};
	ScaleChecks OpenScalingMenu()
	{
		// The check marks and texts are brought up to date when the menu is about to show. Without
		// this signal the values read would be those of the previous opening.
		emit ui().scalingMenu->aboutToShow();
		return {ui().actionScaleWindow->isChecked(), ui().actionScaleCanvas->isChecked(),
			ui().actionScaleOutput->isChecked()};
	}
};

} // namespace

TEST_F(TogglesFixture, ViewSwitchesHideTheirPartsAndPersistAcrossARestart)
{
	// setChecked emits toggled but not triggered, so the parts must react to the change of state
	// itself.
	ui().toggleListboxToolbars->setChecked(false);
	ui().toggleStatusBar->setChecked(false);
	ui().toggleSourceIcons->setChecked(false);
	ui().toggleContextBar->setChecked(false);

	// The three list toolbars go together.
	EXPECT_TRUE(ui().scenesToolbar->isHidden());
	// isHidden reports the widget's own state; isVisible would also be false when just a parent is
	// hidden.
	EXPECT_TRUE(ui().sourcesToolbar->isHidden());
	EXPECT_TRUE(ui().mixerToolbar->isHidden());
	EXPECT_TRUE(ui().statusbar->isHidden());
	EXPECT_TRUE(ui().contextContainer->isHidden());
	EXPECT_FALSE(ui().sources->IconsVisible());

	// Written at once and saved with the global configuration.
	ASSERT_EQ(config_save(global), CONFIG_SUCCESS);
	// A second handle reads the file from disk, so values held only in the memory of global would
	// not pass.
	ConfigHandle reread;
	ASSERT_EQ(reread.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	for (const char *key : {"ShowListboxToolbars", "ShowStatusBar", "ShowSourceIcons", "ShowContextToolbars"}) {
		// A missing key also reads as false, so its presence is checked separately.
		EXPECT_TRUE(config_has_user_value(reread, "BasicWindow", key)) << key;
		EXPECT_FALSE(config_get_bool(reread, "BasicWindow", key)) << key;
	}

	// The next window starts from the stored switches: turning one back on shows its part again.
	OpenWindow();
	// Switching off first makes the next call a real change whatever the starting state, since
	// QAction emits toggled only when its state changes.
	ui().toggleListboxToolbars->setChecked(false);
	ui().toggleListboxToolbars->setChecked(true);
	EXPECT_FALSE(ui().scenesToolbar->isHidden());
	EXPECT_FALSE(ui().sourcesToolbar->isHidden());
	EXPECT_FALSE(ui().mixerToolbar->isHidden());
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "ShowListboxToolbars"));
}

TEST_F(TogglesFixture, ContextBarSlotsKeepTheMenuSwitchInStep)
{
	// The slot is called without touching the menu action, so widget, check mark and stored key
	// all have to be updated by the slot.
	main->HideContextBar();
	EXPECT_TRUE(ui().contextContainer->isHidden());
	EXPECT_FALSE(ui().toggleContextBar->isChecked());
	EXPECT_FALSE(config_get_bool(global, "BasicWindow", "ShowContextToolbars"));

	main->ShowContextBar();
	EXPECT_FALSE(ui().contextContainer->isHidden());
	EXPECT_TRUE(ui().toggleContextBar->isChecked());
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "ShowContextToolbars"));
}

TEST_F(TogglesFixture, ResetUITurnsEverySwitchOnAndShowsTheSceneList)
{
	// The stored choice and the shown mode both start as grid, so the checks below can tell a
	// changed view from a changed setting.
	config_set_bool(global, "BasicWindow", "gridMode", true);
	ui().actionSceneGridMode->setChecked(true);
	for (QAction *action :
	     {ui().toggleListboxToolbars, ui().toggleContextBar, ui().toggleSourceIcons, ui().toggleStatusBar})
		action->setChecked(false);

	main->on_resetUI_triggered();

	for (QAction *action :
	     {ui().toggleListboxToolbars, ui().toggleContextBar, ui().toggleSourceIcons, ui().toggleStatusBar})
		EXPECT_TRUE(action->isChecked()) << action->objectName().toStdString();
	EXPECT_FALSE(ui().statusbar->isHidden());
	EXPECT_FALSE(ui().contextContainer->isHidden());
	EXPECT_TRUE(ui().actionSceneListMode->isChecked());
	EXPECT_FALSE(ui().scenes->GetGridMode());
	// Only what is shown changes; the stored choice stays.
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "gridMode"));
}

TEST_F(TogglesFixture, LockPreviewFlipsAndTheMenuFollows)
{
	// Triggering a checkable action would flip its mark by itself. Calling the slot shows that the
	// mark follows the lock.
	main->on_actionLockPreview_triggered();
	EXPECT_TRUE(ui().preview->editingLocked);
	EXPECT_TRUE(ui().actionLockPreview->isChecked());
	main->on_actionLockPreview_triggered();
	EXPECT_FALSE(ui().preview->editingLocked);
	EXPECT_FALSE(ui().actionLockPreview->isChecked());
}

TEST_F(TogglesFixture, ScalingMenuSwitchesBetweenWindowCanvasAndOutput)
{
	ResetVideo(1920, 1080, 1280, 720);
	QSignalSpy resized(ui().preview, &VYNQTDisplay::DisplayResized);

	// The preview starts unfixed at an amount of 1.0, yet Canvas is not checked: a free zoom
	// counts as Window whatever its amount.
	ScaleChecks checks = OpenScalingMenu();
	EXPECT_TRUE(checks.window && !checks.canvas && !checks.output);
	EXPECT_EQ(ui().actionScaleCanvas->text(), "Canvas (1920x1080)");
	EXPECT_EQ(ui().actionScaleOutput->text(), "Output (1280x720)");
	EXPECT_TRUE(ui().actionScaleOutput->isVisible());

	ui().actionScaleOutput->trigger();
	EXPECT_TRUE(ui().preview->fixedZoom);
	// The amount is kept exactly and not derived from the whole-number level: 1.1220185 to the
	// power of -4 is about 0.631, not 0.667.
	EXPECT_FLOAT_EQ(ui().preview->GetScalingAmount(), 1280.0f / 1920.0f);
	// ln(0.6667) / ln(1.1220185) is about -3.52.
	EXPECT_EQ(ui().preview->GetScalingLevel(), -4);
	checks = OpenScalingMenu();
	EXPECT_TRUE(!checks.window && !checks.canvas && checks.output);

	ui().actionScaleCanvas->trigger();
	// The canvas at full size is 1.0, and since ln(1) is 0 the level is 0 too.
	EXPECT_FLOAT_EQ(ui().preview->GetScalingAmount(), 1.0f);
	EXPECT_EQ(ui().preview->GetScalingLevel(), 0);
	checks = OpenScalingMenu();
	EXPECT_TRUE(!checks.window && checks.canvas && !checks.output);

	// A zoom of the user's own matches no entry.
	ui().preview->SetScalingAmount(1.5f);
	// The zoom is still fixed, which rules out Window, and 1.5 equals neither 1.0 nor 0.667.
	checks = OpenScalingMenu();
	EXPECT_TRUE(!checks.window && !checks.canvas && !checks.output);

	ui().actionScaleWindow->trigger();
	EXPECT_FALSE(ui().preview->fixedZoom);
	checks = OpenScalingMenu();
	EXPECT_TRUE(checks.window && !checks.canvas && !checks.output);
	// One signal for each of the three triggered entries; opening the menu and setting the amount
	// directly add none.
	EXPECT_EQ(resized.count(), 3);
}

TEST_F(TogglesFixture, OutputEntryHidesWhenOutputEqualsCanvas)
{
	// Output over canvas is 1280 / 1280 = 1.0, the same amount as the canvas entry.
	ResetVideo(1280, 720, 1280, 720);
	ui().actionScaleCanvas->trigger();

	const ScaleChecks checks = OpenScalingMenu();
	EXPECT_FALSE(ui().actionScaleOutput->isVisible());
	// At 100 % both the canvas and the (hidden) output entries match.
	EXPECT_TRUE(checks.canvas);
	EXPECT_TRUE(checks.output);
}

TEST_F(TogglesFixture, ScaleToOutputWithoutACanvasChangesNothing)
{
	// No video reset yet: there is no output scale to divide out.
	ui().actionScaleOutput->trigger();
	// All three values are still those of a fresh preview.
	EXPECT_FALSE(ui().preview->fixedZoom);
	EXPECT_FLOAT_EQ(ui().preview->GetScalingAmount(), 1.0f);
	EXPECT_EQ(ui().preview->GetScalingLevel(), 0);
}
