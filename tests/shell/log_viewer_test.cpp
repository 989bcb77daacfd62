/*
 * Exercises the log viewer window against a real log file in a temporary root. The fixture saves
 * the process's log handler, opens a config and starts a log file, so lines sent through blog()
 * reach both the file and an open viewer. The tests then read the viewer's text blocks, scroll
 * bar, buttons and config keys. Lines logged while a viewer is open are awaited with the event
 * loop running, while text already in the file is expected as soon as the viewer is constructed. A
 * viewer has to be gone before the config it was given is closed.
 */
#include "harness/temp-root.hpp"
#include "shell/launch-state.hpp"
#include "shell/log-file.hpp"
#include "shell/vyn-log-viewer.hpp"
#include "shell/vyn-plain-text-edit.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Log handler, launch flags and repeat filter are state of the whole process, so each test starts
// from known values and hands the handler back at the end.
class LogViewerTest : public TempRootTest {
protected:
	void SetUp() override
	{
		Launch().verboseLog = false;
		Launch().unfilteredLog = false;
		// Taken before anything below can replace the handler, because TearDown() puts exactly
		// this pair back.
		base_get_log_handler(&previous, &previousData);
		KeepDefaultLogHandler();
		// Otherwise lines repeated from an earlier test could count towards the filter in this
		// one.
		ResetLogRepeatFilter();
		QDir().mkpath(root.userPath("logs"));
		const std::string path = (root.home() + "/global.ini").toStdString();
		ASSERT_EQ(config_open(&global, path.c_str(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		StartLogFile(logFile, 10);
		ASSERT_TRUE(logFile.is_open());
	}
	void TearDown() override
	{
		// The handler goes back first, so that later log lines no longer take the route this test
		// set up.
		base_set_log_handler(previous, previousData);
		ResetLogRepeatFilter();
		config_close(global);
	}

	// The block holding the text, or an invalid block.
	static QTextBlock FindBlock(VYNLogViewer &viewer, const QString &text)
	{
		for (QTextBlock b = viewer.TextArea()->document()->begin(); b.isValid(); b = b.next()) {
			if (b.text().contains(text))
				return b;
		}
		return {};
	}
	static bool WaitForLine(VYNLogViewer &viewer, const QString &text)
	{
		// qWaitFor() processes events while it polls, which lets lines queued for the viewer
		// arrive. It gives up after 5000 ms and then returns false.
		return QTest::qWaitFor([&] { return FindBlock(viewer, text).isValid(); }, 5000);
	}
	static QColor LineColour(const QTextBlock &block)
	{
		// Only the first fragment is examined, so this suits lines that carry one colour
		// throughout. A format without a foreground has the style NoBrush and gives an invalid
		// QColor, which the tests read as "default colour".
		const QBrush brush = block.begin().fragment().charFormat().foreground();
		return brush.style() == Qt::NoBrush ? QColor() : brush.color();
	}

	std::fstream logFile;
	config_t *global = nullptr;
	log_handler_t previous = nullptr;
	void *previousData = nullptr;
};

} // namespace

TEST_F(LogViewerTest, ShowsTheFileThenNewLinesColouredByLevel)
{
	blog(LOG_INFO, "written before <opening>");
	auto *viewer = new VYNLogViewer(nullptr, global);
	EXPECT_EQ(viewer->windowTitle(), "LogViewer");
	const QTextBlock loaded = FindBlock(*viewer, "written before <opening>");
	ASSERT_TRUE(loaded.isValid());
	// Text loaded from the file has no colour of its own.
	EXPECT_FALSE(LineColour(loaded).isValid());

	// Markup characters and an entity in the message have to show up literally and not be read as
	// HTML.
	blog(LOG_ERROR, "broken <b>&amp;");
	blog(LOG_WARNING, "careful");
	blog(LOG_INFO, "fine");
	blog(LOG_DEBUG, "detail");
	// "fine" was logged after the error and the warning, so once it is there those two can be
	// looked up as well.
	ASSERT_TRUE(WaitForLine(*viewer, "fine"));

	EXPECT_EQ(LineColour(FindBlock(*viewer, "broken <b>&amp;")), QColor("#c00000"));
	EXPECT_EQ(LineColour(FindBlock(*viewer, "careful")), QColor("#c08000"));
	EXPECT_FALSE(LineColour(FindBlock(*viewer, "fine")).isValid());
	// Debug lines are not written without --verbose, so they never arrive.
	EXPECT_FALSE(FindBlock(*viewer, "detail").isValid());
	delete viewer;
	// A line after the viewer went goes nowhere.
	blog(LOG_INFO, "after the viewer");
	// Delivers whatever is still queued, so a late line aimed at the deleted viewer would show
	// itself here.
	QCoreApplication::processEvents();
}

TEST_F(LogViewerTest, FollowsTheEndOnlyFromTheBottom)
{
	VYNLogViewer viewer(nullptr, global);
	viewer.show();
	for (int i = 0; i < 200; ++i)
		viewer.AddLine(LOG_INFO, QString("line %1").arg(i));
	QScrollBar *scroll = viewer.TextArea()->verticalScrollBar();
	// The positions used below are 10 and 11 steps above the end, so the range must be large
	// enough for both to exist.
	ASSERT_GT(scroll->maximum(), 20);
	EXPECT_EQ(scroll->value(), scroll->maximum());

	// Ten steps from the end still counts as being at the bottom: with a maximum of 180, a value
	// of 170 follows the new line.
	scroll->setValue(scroll->maximum() - 10);
	viewer.AddLine(LOG_INFO, "near the end");
	EXPECT_EQ(scroll->value(), scroll->maximum());

	// One step further, 169 of 180 in the same example, the viewer must leave the position alone.
	scroll->setValue(scroll->maximum() - 11);
	const int scrolledTo = scroll->value();
	viewer.AddLine(LOG_INFO, "while scrolled up");
	EXPECT_EQ(scroll->value(), scrolledTo);
	// This viewer lives on the stack, so closing it must not delete it.
	viewer.setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(LogViewerTest, ClearEmptiesTheViewOnlyAndANewViewerReloadsTheFile)
{
	blog(LOG_INFO, "first line");
	auto *viewer = new VYNLogViewer(nullptr, global);
	viewer->findChild<QPushButton *>("clearButton")->click();
	EXPECT_TRUE(viewer->TextArea()->toPlainText().isEmpty());
	blog(LOG_WARNING, "second line");
	ASSERT_TRUE(WaitForLine(*viewer, "second line"));
	EXPECT_FALSE(FindBlock(*viewer, "first line").isValid());
	delete viewer;

	// The new viewer reads the log file again, which shows that the clear button never touched the
	// file.
	VYNLogViewer again(nullptr, global);
	again.setAttribute(Qt::WA_DeleteOnClose, false);
	EXPECT_TRUE(FindBlock(again, "first line").isValid());
	EXPECT_TRUE(FindBlock(again, "second line").isValid());
}

TEST_F(LogViewerTest, KeepsItsGeometryAndTheStartUpChoice)
{
	auto *viewer = new VYNLogViewer(nullptr, global);
	EXPECT_FALSE(viewer->findChild<QCheckBox *>("showStartup")->isChecked());
	viewer->show();
	viewer->setGeometry(120, 140, 640, 420);
	viewer->findChild<QCheckBox *>("showStartup")->click();
	EXPECT_TRUE(config_get_bool(global, "LogViewer", "ShowLogStartup"));
	// Read before the delete, to compare with the restored window further down.
	const QSize size = viewer->size();
	// Deleting the viewer without closing it first must still leave its geometry in the config.
	delete viewer;
	ASSERT_NE(config_get_string(global, "LogViewer", "geometry"), nullptr);

	// Both are in the file, for the next run.
	config_t *reread = nullptr;
	// A second config object reads from the disk, so values held only in the memory of the first
	// would not be found.
	ASSERT_EQ(config_open(&reread, (root.home() + "/global.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING),
		  CONFIG_SUCCESS);
	EXPECT_TRUE(config_get_bool(reread, "LogViewer", "ShowLogStartup"));
	{
		// The inner block ends the viewer before the config it uses is closed.
		VYNLogViewer restored(nullptr, reread);
		restored.setAttribute(Qt::WA_DeleteOnClose, false);
		EXPECT_TRUE(restored.findChild<QCheckBox *>("showStartup")->isChecked());
		EXPECT_EQ(restored.size(), size);
	}
	config_close(reread);
}

TEST_F(LogViewerTest, MenuUseBringsBackTheOneViewer)
{
	// A QPointer turns null when its object is destroyed, which is how the test sees the deletion
	// below.
	QPointer<VYNLogViewer> viewer;
	VYNLogViewer *first = VYNLogViewer::ShowOrRaise(viewer, global);
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(first->isVisible());

	first->setWindowState(Qt::WindowMinimized);
	EXPECT_EQ(VYNLogViewer::ShowOrRaise(viewer, global), first);
	EXPECT_FALSE(first->windowState() & Qt::WindowMinimized);

	// Closing deletes it; the next use makes a new one.
	first->findChild<QPushButton *>("closeButton")->click();
	// Deletion on close is deferred to the event loop, so events have to run before the pointer
	// turns null.
	ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.isNull(); }, 5000));
	VYNLogViewer *second = VYNLogViewer::ShowOrRaise(viewer, global);
	ASSERT_NE(second, nullptr);
	delete second;
}
