/*
 * Opens projector windows through a VYNBasic window and checks what they draw, what they are
 * called, where they sit and when they close. The fixture sets up config, locale, engine and
 * window for each test and takes them down in a fixed order. Tests ask for a projector directly,
 * from saved data, through the plug-in call or from a menu, then read the outcome from
 * Projectors(). Closing takes a projector out of that list at once but deletes the object later,
 * so DeferredDelete events are sent by hand before an object's lifetime is checked.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/app-locale.hpp"
#include "ui_VYNBasic.h"
#include "preview/saved-projector-info.hpp"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QAction>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// Readable failures for texts.
void PrintTo(const QString &text, std::ostream *out)
{
	*out << text.toStdString();
}

namespace {

// Opaque red: red is the lowest byte and alpha the highest, so in memory the pixel reads FF 00 00
// FF, the order in which CentrePixel joins the bytes again.
constexpr uint32_t Red = 0xFF0000FF; // 0xAABBGGRR

// A main window with scene "A" holding a red colour source and an empty scene "B".
struct ProjectorTest : TempRootTest {
	// The config must be open before InitLocale reads it, and the engine is reset before the
	// window is built on it. A failed ASSERT ends SetUp early, and the test body then does not
	// run.
	void SetUp() override
	{
		// Titles and menu texts are compared in English, so the language is fixed before
		// InitLocale runs. A null pointer ends the list.
		const char *tags[] = {"en-US", nullptr};
		standin_platform_set_preferred_languages(tags);
		ASSERT_EQ(config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		standin_reset();
		// Frames are drawn by hand.
		standin_set_frame_pump(0);
		main = std::make_unique<VYNBasic>();
		// Ties the window to the config opened above, which is how keys that tests set on global,
		// such as HideProjectorCursor, take effect.
		VYNBasic::SetStandaloneInstance(main.get(), global);
		main->SetSaveHoldCount(0);
		main->InitDefaultTransitions();
		main->SetTransition(VYNSource(main->FindTransition("Fade")));
		// The list widget and the scenes vector are filled in the same order, so row 0 and
		// scenes[0] are both "A", and row 1 and scenes[1] are both "B".
		for (const char *name : {"A", "B"}) {
			VYNScene scene = Adopt(vyn_scene_create(name));
			auto *item = new QListWidgetItem(QString::fromUtf8(name), main->ui->scenes);
			item->setData(Qt::UserRole, QVariant::fromValue(scene));
			scenes.push_back(scene);
		}
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "color", Red);
		colour = Adopt(vyn_source_create("color_source", "Red", settings, nullptr));
		VYNSceneItem item(vyn_scene_add(scenes[0], colour));
	}
	// Undoes SetUp from the users down to what they use: sources and scene data first, then the
	// window, the engine state, and last the locale and the config they were built on.
	void TearDown() override
	{
		colour = nullptr;
		main->ClearSceneData();
		// No event loop runs between tests, so pending deleteLater calls are carried out here,
		// while the window still exists.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		main.reset();
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		scenes.clear();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		// Queued destruction has to finish before the locale and the config go away.
		vyn_wait_for_destroy_queue();
		locale.reset();
		config_close(global);
	}

	// The index must be below scenes.size(); a test that drops a scene from the vector can no
	// longer ask for it here.
	VYNSource Source(int i) const { return VYNSource(vyn_scene_get_source(scenes[size_t(i)])); }

	// The middle pixel of one frame the projector draws (0xAABBGGRR), or 0 without a display.
	static uint32_t CentrePixel(VYNProjector *projector)
	{
		// An unexposed window or a missing display gives 0, which cannot be taken for Red because
		// Red has all alpha bits set.
		if (!QTest::qWaitForWindowExposed(projector) || !projector->GetDisplay())
			return 0;
		standin_render_main(0, 0);
		standin_render_frame(projector->GetDisplay(), 32, 18);
		std::vector<uint8_t> pixels(32 * 18 * 4);
		uint32_t cx = 0;
		uint32_t cy = 0;
		if (!standin_display_frame(projector->GetDisplay(), pixels.data(), 32 * 4, &cx, &cy))
			return 0;
		// Row 9, column 16: (9 * 32 + 16) * 4 = 1216 is the first byte of the middle pixel in the
		// 2304-byte buffer. Joining the bytes by shifts gives the same number on a machine of
		// either byte order.
		const uint8_t *p = &pixels[(9 * 32 + 16) * 4];
		return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
	}

	// A menu entry carrying a monitor, as the monitor entries of every projector menu do.
	static void TriggerWithMonitor(QObject *target, const char *slot, int monitor)
	{
		// Sender and receiver live on one thread, so the connection is direct and the slot
		// finishes inside trigger(), while this local action and its property still exist.
		QAction action;
		action.setProperty("monitor", monitor);
		QObject::connect(&action, SIGNAL(triggered()), target, slot);
		action.trigger();
	}

	config_t *global = nullptr;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	std::vector<VYNScene> scenes;
	VYNSource colour;
};

} // namespace

TEST_F(ProjectorTest, TheContentFitsTheWindowKeepingItsAspect)
{
	// Full width 1000 gives a height of 1000 * 1080 / 1920 = 562, leaving (1000 - 562) / 2 = 219
	// above. Full height 400 gives a width of 711.1, which counts as 710, so x is (1000 - 710) / 2
	// = 145. A window of exactly the content's shape has no bars, and a zero width must give zero
	// offsets instead of a division by zero.
	const struct {
		int cx, cy, contentCX, contentCY;
		int x, y;
	} cases[] = {
	    {1000, 1000, 1920, 1080, 0, 219}, // resized to 1000 x 562
	    {1000, 400, 1920, 1080, 145, 0},  // resized to 710 x 400
	    {480, 270, 1920, 1080, 0, 0},
	    {0, 270, 1920, 1080, 0, 0}, // nothing to fit into
	};
	for (const auto &c : cases) {
		const VYNProjector::Fit fit = VYNProjector::FitContent(c.cx, c.cy, c.contentCX, c.contentCY);
		EXPECT_EQ(fit.x, c.x) << c.cx << "x" << c.cy;
		EXPECT_EQ(fit.y, c.y) << c.cx << "x" << c.cy;
	}

	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "width", 1920);
	vyn_data_set_int(settings, "height", 1080);
	VYNSource wide = Adopt(vyn_source_create("color_source", "Wide", settings, nullptr));
	VYNProjector *projector = main->OpenProjector(wide, -1, VYNProjector::Source);
	ASSERT_TRUE(projector);
	// The window starts with bars of 219 above and below. ResizeToContent has to remove them by
	// shrinking the height and leaving the width alone.
	projector->resize(1000, 1000);
	QMetaObject::invokeMethod(projector, "ResizeToContent");
	EXPECT_EQ(projector->size(), QSize(1000, 562));
}

TEST_F(ProjectorTest, ProjectorsShowWhatTheyProject)
{
	// "B" is made current so that red in the first projector can come only from its own source
	// "A", not from the scene the main window shows.
	main->SetCurrentScene(Source(1), true);

	VYNProjector *scene = main->OpenProjector(Source(0), -1, VYNProjector::Scene);
	ASSERT_TRUE(scene);
	EXPECT_EQ(CentrePixel(scene), Red);
	EXPECT_TRUE(vyn_source_showing(Source(0)));

	// The preview shows the program (the empty "B") until studio mode, then the scene edited.
	VYNProjector *preview = main->OpenProjector(nullptr, -1, VYNProjector::Preview);
	ASSERT_TRUE(preview);
	EXPECT_NE(CentrePixel(preview), Red);
	main->SetPreviewProgramMode(true);
	main->SetCurrentScene(Source(0), true);
	VYNProjector *program = main->OpenProjector(nullptr, -1, VYNProjector::StudioProgram);
	EXPECT_EQ(CentrePixel(preview), Red);
	EXPECT_EQ(preview->GetSource(), Source(0));
	EXPECT_NE(CentrePixel(program), Red) << "the program is still \"B\"";

	// Studio mode off: the scene followed is no longer marked as showing by the preview.
	main->RemoveProjector(scene);
	// The scene projector also marks "A" as showing. It must be really deleted, not just off the
	// list, or the last check would see its mark instead of the one left by the preview.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	main->SetPreviewProgramMode(false);
	EXPECT_FALSE(preview->GetSource());
	main->SetCurrentScene(Source(1), true);
	EXPECT_FALSE(vyn_source_showing(Source(0)));
}

TEST_F(ProjectorTest, TitlesFollowTheTypeTheMonitorAndRenames)
{
	// The cursor setting is on for the whole test, yet only a full-screen projector hides the
	// cursor; a window and the multiview keep the arrow.
	config_set_bool(global, "BasicWindow", "HideProjectorCursor", true);
	VYNProjector *projector = main->OpenProjector(colour, -1, VYNProjector::Source);
	ASSERT_TRUE(projector);
	EXPECT_EQ(projector->windowTitle(), "Windowed Projector (Source) - Red");
	EXPECT_EQ(projector->cursor().shape(), Qt::ArrowCursor);

	// A marker title: if the rename below rebuilt the title, the marker would be gone.
	projector->setWindowTitle("kept");
	projector->RenameProjector("Red", "Red");
	EXPECT_EQ(projector->windowTitle(), "kept") << "a rename to the same name leaves the title";
	// The source gets its new name first, then the window passes the change on to its projectors,
	// with the new name before the old one.
	vyn_source_set_name(colour, "Crimson");
	main->RenameSources(colour, "Crimson", "Red");
	EXPECT_EQ(projector->windowTitle(), "Windowed Projector (Source) - Crimson");

	projector->resize(300, 200);
	// Taken before going full screen, since this is the geometry the projector has to remember and
	// restore.
	const QRect window = projector->geometry();
	TriggerWithMonitor(projector, SLOT(OpenFullScreenProjector()), 0);
	EXPECT_EQ(projector->GetMonitor(), 0);
	EXPECT_EQ(projector->windowTitle(), "Fullscreen Projector (Source) - Crimson");
	EXPECT_EQ(projector->cursor().shape(), Qt::BlankCursor);
	QMetaObject::invokeMethod(projector, "OpenWindowedProjector");
	EXPECT_EQ(projector->GetMonitor(), -1);
	EXPECT_EQ(projector->geometry(), window) << "back to the window it came from";
	EXPECT_EQ(projector->windowTitle(), "Windowed Projector (Source) - Crimson");

	// Opened full screen, "Windowed" gives the default size; the multiview keeps its cursor.
	VYNProjector *multiview = main->OpenProjector(nullptr, 0, VYNProjector::Multiview);
	ASSERT_TRUE(multiview);
	EXPECT_EQ(multiview->windowTitle(), "Multiview (Fullscreen)");
	EXPECT_EQ(multiview->cursor().shape(), Qt::ArrowCursor);
	QMetaObject::invokeMethod(multiview, "OpenWindowedProjector");
	EXPECT_EQ(multiview->size(), QSize(480, 270));
	EXPECT_EQ(main->OpenProjector(nullptr, -1, VYNProjector::Preview)->windowTitle(),
		  "Windowed Projector (Preview)");
}

TEST_F(ProjectorTest, ProjectorsCloseWithTheirSourceTheirScreenOrEscape)
{
	VYNProjector *scene = main->OpenProjector(Source(1), -1, VYNProjector::Scene);
	VYNProjector *full = main->OpenProjector(nullptr, 0, VYNProjector::StudioProgram);
	VYNProjector *window = main->OpenProjector(nullptr, -1, VYNProjector::Preview);
	ASSERT_TRUE(scene && full && window);
	// QPointer turns null when the object is destroyed, so the deletion can be checked without
	// touching a dangling pointer.
	QPointer<VYNProjector> watchScene = scene;

	// The scene goes from the list and the engine: its projector closes.
	vyn_source_remove(Source(1));
	delete main->ui->scenes->takeItem(1);
	// The fixture's own reference has to go as well as the list item, otherwise the scene would
	// stay alive. From here on Source(1) is out of range.
	scenes.pop_back();
	vyn_wait_for_destroy_queue();
	QCoreApplication::processEvents();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(watchScene.isNull());
	EXPECT_EQ(main->Projectors().size(), 2u);

	// Only a full-screen projector on the removed screen goes.
	QMetaObject::invokeMethod(window, "ScreenRemoved", Q_ARG(QScreen *, QGuiApplication::screens()[0]));
	// A null screen matches no projector, so the full-screen one on monitor 0 stays until its own
	// screen is named.
	QMetaObject::invokeMethod(full, "ScreenRemoved", Q_ARG(QScreen *, nullptr));
	EXPECT_EQ(main->Projectors().size(), 2u);
	QMetaObject::invokeMethod(full, "ScreenRemoved", Q_ARG(QScreen *, QGuiApplication::screens()[0]));
	ASSERT_EQ(main->Projectors().size(), 1u);

	// Deletion is held back until the end of the test, so the pointer can still be used for the
	// second call even when the key press has already closed the projector.
	QTest::keyClick(window, Qt::Key_Escape);
	QMetaObject::invokeMethod(window, "EscapeTriggered");
	EXPECT_TRUE(main->Projectors().empty());
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ProjectorTest, MonitorsAreCheckedAndCloseExistingProjectorsIsFollowed)
{
	// Valid indexes run from 0 to screens - 1. With one screen, index 1 is already one past the
	// end, and OpenProjector returns null.
	const int screens = int(QGuiApplication::screens().size());
	EXPECT_FALSE(main->OpenProjector(nullptr, screens, VYNProjector::Preview));
	EXPECT_FALSE(main->OpenProjector(nullptr, 10, VYNProjector::Preview));
	VYNProjector *below = main->OpenProjector(nullptr, -3, VYNProjector::Preview);
	ASSERT_TRUE(below);
	EXPECT_EQ(below->GetMonitor(), -1) << "any index below 0 is a window";

	VYNProjector *first = main->OpenProjector(nullptr, 0, VYNProjector::Preview);
	main->OpenProjector(nullptr, 0, VYNProjector::StudioProgram);
	EXPECT_EQ(main->Projectors().size(), 3u) << "CloseExistingProjectors is off";

	// From now on a new full-screen projector replaces those on the same monitor: of the three
	// open, both on monitor 0 go, the window stays and the new one is added, which makes two.
	config_set_bool(global, "BasicWindow", "CloseExistingProjectors", true);
	VYNProjector *last = main->OpenProjector(nullptr, 0, VYNProjector::Multiview);
	ASSERT_EQ(main->Projectors().size(), 2u);
	EXPECT_EQ(main->Projectors()[0], below) << "windows stay";
	EXPECT_EQ(main->Projectors()[1], last);
	// The object is off the list but not yet deleted, so it can still be watched; sending the
	// deferred deletions then destroys it.
	QPointer<VYNProjector> gone = first;
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(gone.isNull());

	// A projector not in the list is left alone.
	main->RemoveProjector(first == last ? nullptr : last);
	// The same projector is removed a second time. It is no longer in the list, so the count stays
	// at one, the window opened first.
	main->RemoveProjector(last);
	EXPECT_EQ(main->Projectors().size(), 1u);

	const QStringList names = GetMonitorDisplayNames();
	ASSERT_EQ(names.size(), screens);
	const QRect geometry = QGuiApplication::screens()[0]->geometry();
	// The name ends with the screen's top left corner, for example " @ 0,0" for a screen at the
	// origin, which tells apart two screens of the same model.
	EXPECT_TRUE(names[0].endsWith(QStringLiteral(" @ %1,%2").arg(geometry.x()).arg(geometry.y())))
	    << names[0].toStdString();
}

TEST_F(ProjectorTest, UnknownTypesAreRefusedAndPluginRequestsWaitForTheWindow)
{
	// The values are given by position: type, monitor, geometry, name, then two flags. Neither 7
	// nor -1 is a known type, and both must be dropped without opening a window.
	SavedProjectorInfo unknown{7, -1, "", "", false, false};
	main->OpenSavedProjector(&unknown);
	SavedProjectorInfo negative{-1, -1, "", "", false, false};
	main->OpenSavedProjector(&negative);
	EXPECT_TRUE(main->Projectors().empty());

	// From another thread the request returns once the projector is open; names in any case.
	const struct {
		const char *type;
		const char *name;
		int expected;
	} requests[] = {{"sCeNe", "A", VYNProjector::Scene},
			{"multiview", "", VYNProjector::Multiview},
			{"STUDIOPROGRAM", "", VYNProjector::StudioProgram},
			{"source", "Red", VYNProjector::Source},
			{"Something", "", VYNProjector::Preview}};
	for (const auto &r : requests) {
		const size_t before = main->Projectors().size();
		// The thread writes seen before it sets the atomic done, and this thread reads seen only
		// after done is true, so the plain size_t needs no lock.
		std::atomic<bool> done{false};
		size_t seen = 0;
		std::thread plugin([&] {
			vyn_frontend_open_projector(r.type, -1, nullptr, r.name);
			seen = main->Projectors().size();
			done = true;
		});
		// The request is carried out on this thread while the plug-in thread waits for it. Joining
		// straight away would block both, so events are processed until the call has returned.
		while (!done)
			QCoreApplication::processEvents();
		plugin.join();
		ASSERT_EQ(seen, before + 1) << r.type;
		EXPECT_EQ(main->Projectors().back()->GetProjectorType(), r.expected) << r.type;
	}
}

TEST_F(ProjectorTest, ViewMenusOpenTheirProjectors)
{
	// A context menu blocks its caller until it closes. The answer is therefore queued before the
	// menu is opened, and it must close the menu itself.
	ModalAnswerer answers;
	answers.then([](QWidget *menu) {
		auto *popup = qobject_cast<QMenu *>(menu);
		ASSERT_TRUE(popup);
		QStringList texts;
		for (QAction *action : popup->actions())
			texts << action->text();
		EXPECT_EQ(texts, (QStringList{"Enable Preview", "Fullscreen Projector (Preview)",
					      "Windowed Projector (Preview)"}));
		popup->actions()[2]->trigger();
		popup->close();
	});
	QMetaObject::invokeMethod(main.get(), "on_previewDisabledWidget_customContextMenuRequested");
	ASSERT_EQ(main->Projectors().size(), 1u);
	EXPECT_EQ(main->Projectors()[0]->GetProjectorType(), VYNProjector::Preview);
	EXPECT_EQ(main->Projectors()[0]->GetMonitor(), -1);

	answers.then([](QWidget *menu) {
		auto *popup = qobject_cast<QMenu *>(menu);
		ASSERT_TRUE(popup);
		ASSERT_GE(popup->actions().size(), 2);
		EXPECT_EQ(popup->actions()[1]->text(), "Windowed Projector (Program)");
		// The full-screen entry only holds a submenu with the monitors; its first entry stands for
		// monitor 0, as the check after the menu confirms.
		QMenu *monitors = popup->actions()[0]->menu();
		ASSERT_TRUE(monitors);
		ASSERT_FALSE(monitors->actions().isEmpty());
		monitors->actions()[0]->trigger();
		popup->close();
	});
	main->SetPreviewProgramMode(true);
	QMetaObject::invokeMethod(main.get(), "ProgramViewContextMenuRequested");
	ASSERT_EQ(main->Projectors().size(), 2u);
	EXPECT_EQ(main->Projectors()[1]->GetProjectorType(), VYNProjector::StudioProgram);
	EXPECT_EQ(main->Projectors()[1]->GetMonitor(), 0);

	// The scene commands open the current scene; the multiview menu follows the screens.
	main->SetCurrentScene(Source(0), true);
	// This slot takes its monitor from the action that triggered it, so it is reached through an
	// action, while OpenSceneWindow needs no monitor and is invoked directly.
	TriggerWithMonitor(main.get(), SLOT(OpenSceneProjector()), 0);
	QMetaObject::invokeMethod(main.get(), "OpenSceneWindow");
	ASSERT_EQ(main->Projectors().size(), 4u);
	EXPECT_EQ(main->Projectors()[3]->GetSource(), Source(0));
	EXPECT_EQ(main->Projectors()[2]->GetMonitor(), 0);
	main->UpdateMultiviewProjectorMenu();
	EXPECT_EQ(main->ui->multiviewProjectorMenu->actions().size(), QGuiApplication::screens().size());
}

TEST_F(ProjectorTest, AlwaysOnTopOfTheMainWindowAndOfAProjector)
{
	// The starting state is read instead of assumed, so the test checks the flip in either
	// direction, for the menu action and the window flag alike.
	const bool before = main->ui->actionAlwaysOnTop->isChecked();
	main->ToggleAlwaysOnTop();
	EXPECT_NE(main->ui->actionAlwaysOnTop->isChecked(), before);
	EXPECT_TRUE(main->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != before);

	config_set_bool(global, "BasicWindow", "ProjectorAlwaysOnTop", true);
	VYNProjector *projector = main->OpenProjector(nullptr, -1, VYNProjector::Preview);
	ASSERT_TRUE(projector);
	EXPECT_TRUE(projector->IsAlwaysOnTop());
	EXPECT_FALSE(projector->IsAlwaysOnTopOverridden());
	// A projector starts with the config value. Switching it by hand changes the window flag and
	// marks the choice as the projector's own.
	QMetaObject::invokeMethod(projector, "AlwaysOnTopToggled", Q_ARG(bool, false));
	EXPECT_FALSE(projector->IsAlwaysOnTop());
	EXPECT_TRUE(projector->IsAlwaysOnTopOverridden());
	EXPECT_FALSE(projector->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
