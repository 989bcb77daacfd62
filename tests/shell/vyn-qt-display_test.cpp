#include "shell/vyn-qt-display.hpp"

#include "harness/child-process.hpp"

#include <standin-control.h>

#include <QPlatformSurfaceEvent>
#include <QProcess>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class DisplayWidgetTest : public ::testing::Test {
protected:
	void SetUp() override { standin_reset(); }

	// Passes no buffer, since only the returned count is wanted.
	static size_t LiveDisplays() { return standin_displays(nullptr, 0); }

	// A failed lookup is recorded but does not stop the test, as the ASSERT macros need a function
	// that returns void. Tests therefore check GetDisplay before they rely on these values.
	static standin_display_info Info(const VYNQTDisplay &widget)
	{
		standin_display_info info{};
		EXPECT_TRUE(standin_display_get_info(widget.GetDisplay(), &info));
		return info;
	}
};

// A failed ASSERT in here leaves only this helper, not the test that called it, so callers still
// check for the display themselves.
void ShowAndExpose(QWidget &widget)
{
	widget.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
	QCoreApplication::processEvents();
}

} // namespace

TEST_F(DisplayWidgetTest, CreatesItsDisplayOnceExposed)
{
	VYNQTDisplay widget;
	QSignalSpy created(&widget, &VYNQTDisplay::DisplayCreated);
	widget.resize(640, 360);
	// Without show() there is no exposed window, so running the event loop must not bring up a
	// display.
	QCoreApplication::processEvents();
	EXPECT_EQ(widget.GetDisplay(), nullptr);
	EXPECT_EQ(created.count(), 0);

	ShowAndExpose(widget);
	ASSERT_NE(widget.GetDisplay(), nullptr);
	EXPECT_EQ(created.count(), 1);
	EXPECT_EQ(created.first().at(0).value<VYNQTDisplay *>(), &widget);
	EXPECT_EQ(LiveDisplays(), 1u);

	const standin_display_info info = Info(widget);
	// Display sizes are in device pixels: at a ratio of 1.5, a width of 640 becomes 960.
	const qreal ratio = widget.devicePixelRatioF();
	EXPECT_EQ(info.cx, uint32_t(std::lround(640 * ratio)));
	EXPECT_EQ(info.cy, uint32_t(std::lround(360 * ratio)));
	EXPECT_EQ(info.view, reinterpret_cast<void *>(widget.windowHandle()->winId()));
	EXPECT_EQ(info.format, uint32_t(GS_BGRA));
	EXPECT_EQ(info.zsformat, uint32_t(GS_ZS_NONE));
	EXPECT_EQ(info.num_backbuffers, 0u);
	EXPECT_EQ(info.adapter, 0u);
	EXPECT_EQ(info.background_color, 0xFF4C4C4Cu);

	// Later paints and shows make no second display.
	widget.update();
	widget.hide();
	ShowAndExpose(widget);
	EXPECT_EQ(created.count(), 1);
	EXPECT_EQ(LiveDisplays(), 1u);
}

TEST_F(DisplayWidgetTest, FollowsTheWidgetSizeWhileVisible)
{
	VYNQTDisplay widget;
	widget.resize(320, 240);
	ShowAndExpose(widget);
	ASSERT_NE(widget.GetDisplay(), nullptr);
	// Attached after the first show, so the count starts with the resize below.
	QSignalSpy resized(&widget, &VYNQTDisplay::DisplayResized);

	widget.resize(400, 300);
	QCoreApplication::processEvents();
	EXPECT_EQ(Info(widget).cx, uint32_t(std::lround(400 * widget.devicePixelRatioF())));
	EXPECT_EQ(resized.count(), 1);

	// Hidden: the display keeps its size, the users still hear of the resize. Qt holds a hidden
	// widget's resize back until it is shown, so it is sent here as it would come then.
	widget.hide();
	widget.resize(500, 500);
	QResizeEvent resize(QSize(500, 500), QSize(400, 300));
	QCoreApplication::sendEvent(&widget, &resize);
	EXPECT_EQ(Info(widget).cx, uint32_t(std::lround(400 * widget.devicePixelRatioF())));
	EXPECT_EQ(resized.count(), 2);

	// Shown again, it catches up.
	ShowAndExpose(widget);
	EXPECT_EQ(Info(widget).cx, uint32_t(std::lround(500 * widget.devicePixelRatioF())));

	// Moving the window must refresh the colour space. Showing and resizing may already have
	// raised the counter, so it is compared with its earlier value.
	const uint32_t before = Info(widget).color_space_updates;
	widget.move(widget.pos() + QPoint(10, 10));
	QCoreApplication::processEvents();
	EXPECT_GT(Info(widget).color_space_updates, before);
}

TEST_F(DisplayWidgetTest, BackgroundColourReachesTheEngineOnlyWhenItChanges)
{
	VYNQTDisplay widget;
	EXPECT_EQ(widget.property("displayBackgroundColor").value<QColor>(), QColor(76, 76, 76, 255));

	// Set before a display exists, the colour is part of the creation data, so no separate
	// background call is counted.
	widget.setProperty("displayBackgroundColor", QColor(10, 20, 30, 40));
	ShowAndExpose(widget);
	ASSERT_NE(widget.GetDisplay(), nullptr);
	// Packed as alpha, blue, green, red from the top byte down: 40, 30, 20, 10 are 0x28, 0x1E,
	// 0x14, 0x0A.
	EXPECT_EQ(Info(widget).background_color, 0x281E140Au);
	EXPECT_EQ(Info(widget).background_calls, 0u);

	// The same colour again must not reach the engine.
	widget.SetDisplayBackgroundColor(QColor(10, 20, 30, 40));
	EXPECT_EQ(Info(widget).background_calls, 0u);

	widget.SetDisplayBackgroundColor(QColor(0, 0, 0));
	EXPECT_EQ(Info(widget).background_calls, 1u);
	EXPECT_EQ(Info(widget).background_color, 0xFF000000u);
	EXPECT_EQ(widget.GetDisplayBackgroundColor(), QColor(0, 0, 0));
}

TEST_F(DisplayWidgetTest, NoDisplayAfterTheSurfaceWentAway)
{
	VYNQTDisplay widget;
	widget.resize(200, 100);
	ShowAndExpose(widget);
	ASSERT_NE(widget.GetDisplay(), nullptr);

	// Sent by hand, so the window itself stays alive and the steps below can still ask for a
	// display.
	QPlatformSurfaceEvent goingAway(QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
	QCoreApplication::sendEvent(widget.windowHandle(), &goingAway);
	EXPECT_EQ(widget.GetDisplay(), nullptr);
	EXPECT_EQ(LiveDisplays(), 0u);

	// A resize, a paint and a direct request must all leave the widget without a display.
	widget.resize(300, 100);
	widget.repaint();
	widget.EnsureDisplay();
	QCoreApplication::processEvents();
	EXPECT_EQ(widget.GetDisplay(), nullptr);
}

TEST_F(DisplayWidgetTest, FailedCreationIsRetriedAndTheWidgetDestroysItsDisplay)
{
	{
		VYNQTDisplay widget;
		QSignalSpy created(&widget, &VYNQTDisplay::DisplayCreated);
		standin_display_fail_next_create();
		ShowAndExpose(widget);
		EXPECT_EQ(widget.GetDisplay(), nullptr);
		// The signal comes even though the creation failed, so receivers cannot take it as proof
		// that GetDisplay is not null.
		EXPECT_GE(created.count(), 1);

		widget.repaint();
		QCoreApplication::processEvents();
		EXPECT_NE(widget.GetDisplay(), nullptr);
		EXPECT_EQ(LiveDisplays(), 1u);
	}
	// The widget has left its scope, so its destructor must have given the display back.
	EXPECT_EQ(LiveDisplays(), 0u);
}

// Run in a child process with QT_SCALE_FACTOR set, since the ratio is fixed at start-up.
TEST_F(DisplayWidgetTest, ScaledScreenChild)
{
	const QByteArray expected = qgetenv("VYN_TEST_EXPECTED_DISPLAY");
	if (expected.isEmpty())
		GTEST_SKIP() << "only run by ScaledScreenUsesDevicePixels";
	// The fields are widget width, widget height, display width and display height.
	const QList<QByteArray> parts = expected.split('x');
	ASSERT_EQ(parts.size(), 4);

	VYNQTDisplay widget;
	widget.resize(parts[0].toInt(), parts[1].toInt());
	ShowAndExpose(widget);
	ASSERT_NE(widget.GetDisplay(), nullptr);
	EXPECT_EQ(Info(widget).cx, parts[2].toUInt());
	EXPECT_EQ(Info(widget).cy, parts[3].toUInt());
}

TEST_F(DisplayWidgetTest, ScaledScreenUsesDevicePixels)
{
	struct Case {
		const char *scale;
		const char *expected; // widget size, then display size
	};
	const Case cases[] = {
	    {"2", "640x360x1280x720"}, {"1.5", "333x100x500x150"}, // 499.5 rounds up
	};
	for (const Case &c : cases) {
		QProcess child;
		QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
		env.insert("QT_SCALE_FACTOR", c.scale);
		env.insert("QT_QPA_PLATFORM", "offscreen");
		env.insert("VYN_TEST_EXPECTED_DISPLAY", c.expected);
		child.setProcessEnvironment(env);
		EndWithTestProcess(child);
		child.start(QCoreApplication::applicationFilePath(),
			    {"--gtest_filter=DisplayWidgetTest.ScaledScreenChild"});
		ASSERT_TRUE(child.waitForFinished(60000));
		const QByteArray output = child.readAllStandardOutput();
		EXPECT_EQ(child.exitCode(), 0) << c.scale << "\n" << output.toStdString();
		// A skipped test also exits with 0. Without this check, a child that missed the
		// environment variable would count as a success.
		EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
	}
}
