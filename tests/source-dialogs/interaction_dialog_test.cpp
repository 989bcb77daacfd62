#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"
#include "source-dialogs/vyn-basic-interaction.hpp"

#include <standin-control.h>
#include <standin/scene-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A 1920 x 1080 interactive source in the current scene, its dialog's display 800 x 800: bars of
// 175 display pixels above and below the picture.
struct InteractionDialogTest : TempRootTest {
	void SetUp() override
	{
		standin_reset();
		QDir().mkpath(root.userPath());
		// The steps build on each other: InitLocale takes the configuration opened here, and
		// SetStandaloneInstance takes both it and the window.
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		VYNBasic::SetStandaloneInstance(main.get(), global);
		scene = Adopt(vyn_scene_create("Scene"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->SetCurrentSceneHandle(scene.Get());
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "width", 1920);
		vyn_data_set_int(settings, "height", 1080);
		browser = Adopt(vyn_source_create("browser_source", "Page", settings, nullptr));
		vyn_scene_add(scene, browser);
	}
	void TearDown() override
	{
		// The dialog is reached through main, so it goes first. The standalone instance is cleared
		// before main is destroyed, so that it does not refer to a dead window.
		delete main->InteractionDialog();
		main->SetCurrentSceneHandle(nullptr);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// Activating the layout applies the 800 x 800 size without waiting for the event loop, so
	// positions map by it at once. The record is cleared last, so calls caused by opening do not
	// count.
	VYNBasicInteraction *Open()
	{
		main->OpenInteraction(browser);
		VYNBasicInteraction *dialog = main->InteractionDialog();
		dialog->Preview()->setFixedSize(800, 800);
		dialog->layout()->activate();
		standin_interaction_clear(browser);
		return dialog;
	}

	// Reading empties the record, so a second Calls returns just what came in between.
	std::vector<standin_interaction_call> Calls()
	{
		std::vector<standin_interaction_call> calls(standin_interaction_count(browser));
		for (size_t i = 0; i < calls.size(); i++)
			standin_interaction_get(browser, i, &calls[i]);
		standin_interaction_clear(browser);
		return calls;
	}

	bool Send(QEvent &event) { return QCoreApplication::sendEvent(main->InteractionDialog()->Preview(), &event); }

	// Qt reports the buttons held after the event, so a press names its own button in held too and
	// a release leaves it out. That is why the release over the bar arrives with modifiers 0.
	bool Mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
		   Qt::KeyboardModifiers mods = Qt::NoModifier)
	{
		QMouseEvent event(type, pos, pos, button, held, mods);
		return Send(event);
	}

	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
	VYNSource browser;
};

} // namespace

TEST(InteractionMapping, DisplayPixelsMapToSourcePixels)
{
	// The widget size is in logical pixels: 400 at a ratio of 2 is a display of 800. Both ratios
	// are equal in each case here.
	struct Case {
		float ratio;
		double displayRatio;
		int widgetCX, widgetCY;
		uint32_t sourceCX, sourceCY;
		int x, y;
		int wantX, wantY;
		bool onSource;
	};
	// At 800 x 800 the scale is 800 / 1920, so the picture is 450 high and starts at 400 - 225 =
	// 175; y 100 gives -75 / 0.41667 = -180. At 1000 x 400 the picture is 711 wide and, in whole
	// numbers, starts at 500 - 355 = 145; x 100 gives -45 / 0.37037 = -121.5, cut to -121.
	const Case cases[] = {
	    // Bars above and below: the display centre is the source centre.
	    {1, 1, 800, 800, 1920, 1080, 400, 400, 960, 540, true},
	    {1, 1, 800, 800, 1920, 1080, 0, 175, 0, 0, true},
	    // The right and bottom edges still count as on the source.
	    {1, 1, 800, 800, 1920, 1080, 800, 625, 1920, 1080, true},
	    {1, 1, 800, 800, 1920, 1080, 400, 100, 960, -180, false},
	    // Bars left and right.
	    {1, 1, 1000, 400, 1920, 1080, 145, 0, 0, 0, true},
	    {1, 1, 1000, 400, 1920, 1080, 100, 200, -121, 540, false},
	    // Device pixel ratio 2: (100, 50) is (200, 100) on the display of 800 x 800 pixels.
	    {2, 2, 400, 400, 1920, 1080, 100, 50, 480, -180, false},
	    {2, 2, 400, 400, 1920, 1080, 200, 200, 960, 540, true},
	    // A source without a size maps as one of 1 x 1.
	    {1, 1, 100, 100, 0, 0, 50, 50, 0, 0, true},
	};
	for (const Case &c : cases) {
		// A start value that no case expects shows that both outputs are written even when the
		// result is false. Releases and moves beside the picture need them.
		int x = 12345, y = 12345;
		const bool on = VYNBasicInteraction::MapToSource(c.ratio, c.displayRatio, c.widgetCX, c.widgetCY,
								 c.sourceCX, c.sourceCY, c.x, c.y, x, y);
		EXPECT_EQ(on, c.onSource) << c.x << "," << c.y << " in " << c.widgetCX << "x" << c.widgetCY;
		EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
		EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
	}
}

TEST_F(InteractionDialogTest, ClicksReachTheSourceOnlyOnItButReleasesEverywhere)
{
	Open();

	EXPECT_TRUE(Mouse(QEvent::MouseButtonPress, {400, 400}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier));
	EXPECT_TRUE(Mouse(QEvent::MouseButtonPress, {400, 100}, Qt::LeftButton, Qt::LeftButton));
	EXPECT_TRUE(Mouse(QEvent::MouseButtonRelease, {400, 100}, Qt::LeftButton, Qt::NoButton));
	EXPECT_TRUE(Mouse(QEvent::MouseButtonDblClick, {400, 400}, Qt::RightButton, Qt::RightButton));
	EXPECT_TRUE(Mouse(QEvent::MouseButtonPress, {400, 400}, Qt::MiddleButton, Qt::MiddleButton));
	// A button the sources have no code for is left to the display.
	QMouseEvent back(QEvent::MouseButtonPress, {400, 400}, {400, 400}, Qt::BackButton, Qt::BackButton,
			 Qt::NoModifier);
	EXPECT_FALSE(main->InteractionDialog()->ForwardMouseClick(&back));

	const auto calls = Calls();
	// Of the five events sent to the display four arrive: the press at y 100, over the bar, is
	// taken but not passed on.
	ASSERT_EQ(calls.size(), 4u);
	for (const auto &call : calls)
		EXPECT_EQ(call.kind, STANDIN_MOUSE_CLICK);
	EXPECT_EQ(calls[0].mouse.x, 960);
	EXPECT_EQ(calls[0].mouse.y, 540);
	EXPECT_EQ(calls[0].mouse.modifiers, 0x2u | 0x10u);
	EXPECT_EQ(calls[0].button, 0);
	EXPECT_FALSE(calls[0].up);
	EXPECT_EQ(calls[0].click_count, 1u);
	// The release over the bar above the picture, mapped outside it.
	EXPECT_TRUE(calls[1].up);
	EXPECT_EQ(calls[1].mouse.y, -180);
	EXPECT_EQ(calls[1].mouse.modifiers, 0u);
	EXPECT_EQ(calls[2].button, 2);
	EXPECT_EQ(calls[2].click_count, 2u);
	EXPECT_EQ(calls[2].mouse.modifiers, 0x40u);
	EXPECT_EQ(calls[3].button, 1);
	EXPECT_EQ(calls[3].mouse.modifiers, 0x20u);
}

TEST_F(InteractionDialogTest, MovesWheelKeysAndFocusAreForwarded)
{
	Open();

	EXPECT_TRUE(Mouse(QEvent::MouseMove, {400, 400}, Qt::NoButton, Qt::LeftButton));
	EXPECT_TRUE(Mouse(QEvent::MouseMove, {400, 100}, Qt::NoButton, Qt::NoButton));
	QEvent leave(QEvent::Leave);
	EXPECT_TRUE(Send(leave));
	// For moves, up means that the pointer has left the source. The leave event has no position,
	// so it is reported at 0, 0 without modifiers.
	auto calls = Calls();
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].kind, STANDIN_MOUSE_MOVE);
	EXPECT_FALSE(calls[0].up);
	EXPECT_EQ(calls[0].mouse.modifiers, 0x10u);
	EXPECT_EQ(calls[0].mouse.x, 960);
	EXPECT_TRUE(calls[1].up) << "over the bars the pointer has left the source";
	EXPECT_EQ(calls[1].mouse.y, -180);
	EXPECT_TRUE(calls[2].up);
	EXPECT_EQ(calls[2].mouse.x, 0);
	EXPECT_EQ(calls[2].mouse.y, 0);
	EXPECT_EQ(calls[2].mouse.modifiers, 0u);

	// Wheels: over the bars nothing goes out, but the display never sees the turn.
	QWheelEvent overBars({400, 100}, {400, 100}, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
			     Qt::NoScrollPhase, false);
	EXPECT_TRUE(Send(overBars));
	QWheelEvent sideways({400.7, 400.9}, {400, 400}, QPoint(), QPoint(-120, 0), Qt::LeftButton, Qt::AltModifier,
			     Qt::NoScrollPhase, false);
	EXPECT_TRUE(Send(sideways));
	QWheelEvent precise({400, 400}, {400, 400}, QPoint(0, 7), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
			    Qt::NoScrollPhase, false);
	EXPECT_TRUE(Send(precise));
	calls = Calls();
	// Three turns were sent, but the one over the bars is missing. In the last one the pixel delta
	// wins over the angle delta: 7 arrives, not 120.
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].kind, STANDIN_MOUSE_WHEEL);
	EXPECT_EQ(calls[0].x_delta, -120);
	EXPECT_EQ(calls[0].y_delta, 0);
	EXPECT_EQ(calls[0].mouse.modifiers, 0x8u) << "wheel records carry no buttons";
	EXPECT_EQ(calls[1].x_delta, 0);
	EXPECT_EQ(calls[1].y_delta, 7);

	// Keys: the macOS Control key is Qt's Meta, the Command key Qt's Control.
	QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::MetaModifier | Qt::ControlModifier | Qt::KeypadModifier, 11,
			22, 33, "5");
	EXPECT_TRUE(Send(press));
	QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
	EXPECT_TRUE(Send(release));
	QFocusEvent in(QEvent::FocusIn);
	EXPECT_TRUE(Send(in));
	QFocusEvent out(QEvent::FocusOut);
	EXPECT_TRUE(Send(out));
	calls = Calls();
	ASSERT_EQ(calls.size(), 4u);
	EXPECT_EQ(calls[0].kind, STANDIN_KEY_CLICK);
	// Meta, Control and the keypad set one bit each. The three native values differ from one
	// another, so a mix-up of the fields would show.
	EXPECT_EQ(calls[0].key.modifiers, 0x4u | 0x80u | 0x200u);
	EXPECT_STREQ(calls[0].key.text, "5");
	EXPECT_EQ(calls[0].key.native_scancode, 11u);
	EXPECT_EQ(calls[0].key.native_vkey, 22u);
	EXPECT_EQ(calls[0].key.native_modifiers, 33u);
	EXPECT_FALSE(calls[0].up);
	EXPECT_TRUE(calls[1].up);
	EXPECT_EQ(calls[1].key.modifiers, 0x2u);
	EXPECT_EQ(calls[2].kind, STANDIN_FOCUS);
	// For focus calls up means focused: true for FocusIn, false for FocusOut.
	EXPECT_TRUE(calls[2].up);
	EXPECT_FALSE(calls[3].up);
}

TEST_F(InteractionDialogTest, OneDialogThatFollowsItsSourceAndKeepsItsSize)
{
	// A height of 900 alone would do, but the width of 300 is too small, and the pair is taken or
	// refused together.
	config_set_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cx", 300);
	config_set_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cy", 900);
	main->OpenInteraction(browser);
	QPointer<VYNBasicInteraction> first = main->InteractionDialog();
	ASSERT_TRUE(first);
	EXPECT_EQ(first->size(), QSize(664, 562)) << "a stored side of 400 or less keeps the form's size";
	EXPECT_EQ(first->windowTitle().toStdString(), "Interacting with 'Page'");

	vyn_source_set_name(browser, "Renamed");
	QCoreApplication::processEvents();
	EXPECT_EQ(first->windowTitle().toStdString(), "Interacting with 'Renamed'");

	first->resize(700, 500);
	// The plug-in request goes through the window's event loop and replaces the open dialog.
	vyn_frontend_open_source_interaction(browser);
	QCoreApplication::processEvents();
	// processEvents leaves deferred deletes waiting, so they are sent by hand. Without this the
	// old dialog would still exist and the QPointer would not be null.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_FALSE(first);
	ASSERT_TRUE(main->InteractionDialog());
	EXPECT_EQ(config_get_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cx"), 700);
	// The new dialog opens with the size given to the old one, so the old one must store its size
	// before the new one reads it.
	EXPECT_EQ(main->InteractionDialog()->size(), QSize(700, 500));

	// Removing the source closes its dialog.
	vyn_source_remove(browser);
	QCoreApplication::processEvents();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_FALSE(main->InteractionDialog());
}
