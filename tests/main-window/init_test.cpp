/*
 * Tests start-up at two levels. Some tests run the whole program in a temporary home folder,
 * interrupt it once the finished-loading event is logged, and judge it by its logs and the files
 * it leaves. The others build a VYNBasic in this process and call VYNInit or single steps of it,
 * with InitFixture doing the preparation of the application object. The in-process tests share
 * global state such as the frontend callbacks and the browser panel pointer, so they have to put
 * it back when they end.
 */
#include "harness/modal-answerer.hpp"
#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "services/youtube-app-dock.hpp"
#include "shell/app-locale.hpp"
#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <standin/fake-browser-panel.hpp>
#include <util/config-file.h>
#include <vyn-module.h>
#include <vyn-frontend-api.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>

namespace {

// Built from the enum, so it follows the event's number if that changes. The newline at the end
// keeps event 1 from matching a line for event 17.
const QString finishedLoading = QString("event-logger: event %1\n").arg(int(VYN_FRONTEND_EVENT_FINISHED_LOADING));

// Puts the event-logging plug-in where a user's plug-ins live.
bool InstallEventLogger(const TempRoot &root)
{
	// QFile::copy does not create folders, so mkpath goes first. It also refuses to overwrite, so
	// a second call on the same root returns false.
	const QString folder = root.userPath("plugins/event-logger.plugin/Contents/MacOS");
	return QDir().mkpath(folder) && QFile::copy(VYN_EVENT_LOGGER_PLUGIN, folder + "/event-logger.so");
}

// Runs the program until plug-ins heard that loading finished, then closes it as Ctrl+C does.
ProgramResult RunUntilLoaded(const TempRoot &root, bool &loaded, QStringList args = {})
{
	ProgramRun run;
	run.home = root.home();
	run.args = args;
	run.whileRunning = [&](qint64 pid) {
		// The interrupt is sent whether or not the line turned up, so a failed start does not
		// leave the program running. loaded tells the caller which it was.
		loaded = WaitForLog(root, finishedLoading);
		kill(pid_t(pid), SIGINT);
	};
	return RunProgram(run);
}

// Asserts that the texts appear in the log in this order, each after the one before.
void ExpectInOrder(const QString &log, const QStringList &texts)
{
	// at marks the end of the last match, so a text listed twice needs two occurrences: in "ab ab"
	// the first "ab" is found at 0, at becomes 2, and the second is found at 3. A missing text
	// leaves at unchanged, so the remaining ones are still checked.
	qsizetype at = 0;
	for (const QString &text : texts) {
		const qsizetype found = log.indexOf(text, at);
		EXPECT_GE(found, 0) << "missing or out of order: " << text.toStdString();
		if (found >= 0)
			at = found + text.size();
	}
}

// The caller owns the handle and has to close it with config_close.
config_t *OpenGlobal(const TempRoot &root)
{
	config_t *config = nullptr;
	const QByteArray path = root.userPath("global.ini").toUtf8();
	config_open(&config, path.constData(), CONFIG_OPEN_ALWAYS);
	return config;
}

} // namespace

TEST_F(TempRootTest, FirstStartLoadsEverythingAndEndsWithTheFinishedLoadingEvent)
{
	// The plug-in has to be in place before the program starts, as it is loaded during start-up.
	ASSERT_TRUE(InstallEventLogger(root));
	bool loaded = false;
	const ProgramResult result = RunUntilLoaded(root, loaded);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	ASSERT_TRUE(loaded) << LogTexts(root).toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();

	const QString log = LogTexts(root);
	// Listed twice before and twice after the plug-in's line below, so four separate occurrences
	// are needed.
	const QString hyphens = QString(33, '-') + "\n";
	// The user's plug-in loads between the hyphen lines, hears nothing before the start-up is
	// complete and gets the finished-loading event once.
	ExpectInOrder(log,
		      {hyphens, hyphens, "event-logger: load\n", hyphens, hyphens,
		       "==== Startup complete ===============================================\n", finishedLoading});
	EXPECT_EQ(log.count(finishedLoading), 1);
	// If the start-up line were missing, indexOf would give -1 and left(-1) the whole log, so the
	// check below would then fail instead of passing on an empty text.
	const QString beforeComplete = log.left(log.indexOf("==== Startup complete"));
	EXPECT_FALSE(beforeComplete.contains("event-logger: event")) << beforeComplete.toStdString();

	// The profiler's sections, in the order they were first opened.
	QStringList sections;
	for (const char *name :
	     {"run_program_init", "VYNApp::AppInit", "VYNApp::VYNInit", "VYNBasic::VYNInit", "VYNBasic::ResetAudio",
	      "VYNBasic::ResetVideo", "VYNBasic::InitVYNCallbacks", "VYNBasic::InitPrimitives", "VYNBasic::Load"})
		sections << QString("profiler: %1: 1 calls").arg(name);
	ExpectInOrder(log, sections);

	// A new user's profile and scene collection, and the first run noted.
	EXPECT_TRUE(QFile::exists(root.userPath("basic/profiles/Untitled/basic.ini")));
	EXPECT_TRUE(QFile::exists(root.userPath("basic/scenes/Untitled.json")));
	// The program has ended by now, so this reads what it left on disk.
	config_t *global = OpenGlobal(root);
	EXPECT_TRUE(config_get_bool(global, "General", "FirstRun"));
	config_close(global);
}

TEST_F(TempRootTest, DockLayoutLockAndCornersComeBackAtTheNextStart)
{
	// A layout with the sources dock hidden, made by a window of this process.
	QByteArray layout;
	{
		// The inner scope destroys this window before the program is started with its layout.
		VYNBasic window;
		// Starts from the default layout, so the hidden sources dock is the one deliberate
		// difference.
		window.on_resetDocks_triggered(true);
		window.ui->sourcesDock->hide();
		// saveState returns binary data; base64 turns it into text that an ini file can hold.
		layout = window.saveState().toBase64();
		vyn_frontend_set_callbacks_internal(nullptr);
	}
	ASSERT_TRUE(QDir().mkpath(root.userPath()));
	config_t *global = OpenGlobal(root);
	// Not a first run, and a configuration new enough to keep its dock lock.
	config_set_string(global, "General", "LastVersion", "1");
	config_set_bool(global, "General", "Pre23Defaults", false);
	config_set_string(global, "BasicWindow", "DockState", layout.constData());
	config_set_bool(global, "BasicWindow", "DocksLocked", true);
	config_set_bool(global, "BasicWindow", "SideDocks", true);
	// The program reads the file in its own process, so the values have to be on disk before it
	// starts.
	ASSERT_EQ(config_save(global), CONFIG_SUCCESS);
	config_close(global);

	ASSERT_TRUE(InstallEventLogger(root));
	bool loaded = false;
	const ProgramResult result = RunUntilLoaded(root, loaded);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	ASSERT_TRUE(loaded) << LogTexts(root).toStdString();

	// What the run wrote back on closing is the layout it restored.
	global = OpenGlobal(root);
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "DocksLocked"));
	EXPECT_TRUE(config_get_bool(global, "BasicWindow", "SideDocks"));
	const char *saved = config_get_string(global, "BasicWindow", "DockState");
	ASSERT_NE(saved, nullptr);
	// The stored layout is opaque, so it is judged by restoring it into a new window and looking
	// at the docks.
	VYNBasic window;
	ASSERT_TRUE(window.restoreState(QByteArray::fromBase64(saved)));
	// isHidden reads the dock's own flag and works although this window is never shown; isVisible
	// would be false for both docks. The scenes dock shows that the layout did not simply hide
	// everything.
	EXPECT_TRUE(window.ui->sourcesDock->isHidden());
	EXPECT_FALSE(window.ui->scenesDock->isHidden());
	// saved points into the configuration, so it is closed only after the string has been used.
	config_close(global);
	vyn_frontend_set_callbacks_internal(nullptr);
}

TEST(BrowserPanelLookup, FindsThePanelAndItsVersionOrLeavesBrowserFeaturesOut)
{
	// found and current differ for the old panel: version 2 is still handed out, but does not
	// count as current.
	struct Case {
		const char *name;
		int version; // 0: no panel offered
		bool moduleLoads;
		bool exports;
		bool found;
		bool current;
	};
	const Case cases[] = {
	    {"current panel", 3, true, true, true, true},
	    {"old panel", 2, true, true, true, false},
	    {"no panel", 0, true, true, false, false},
	    {"module without exports", 3, true, false, false, false},
	    {"module not loaded", 3, false, true, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		standin_reset();
		// Version 0 installs nothing and leaves panel null, which delete accepts at the end of the
		// round.
		FakeBrowserPanel *panel = c.version ? FakeBrowserPanel::Install(c.version) : nullptr;
		const char *const failing[] = {"vyn-browser", nullptr};
		if (!c.moduleLoads)
			standin_set_module_load_failures(failing);
		vyn_module_failure_info failures = {};
		vyn_load_all_modules2(&failures);
		vyn_module_failure_info_free(&failures);
		// Done after loading, so the module is present but has no functions to offer, unlike the
		// case where it does not load.
		if (!c.exports)
			standin_register_module("vyn-browser", nullptr, nullptr);
		// Starts as the opposite of the expected value, so a lookup that leaves the flag untouched
		// fails.
		browserPanelCurrent = !c.current;

		VYNBasic::InitBrowserPanel();

		EXPECT_EQ(browserPanelInterface, c.found ? panel : nullptr);
		EXPECT_EQ(browserPanelCurrent, c.current);
		delete panel;
	}
	// Both are process-wide and would otherwise carry over into later tests.
	browserPanelInterface = nullptr;
	browserPanelCurrent = false;
	standin_reset();
}

TEST_F(TempRootTest, StatsWindowAndYouTubeDockAreMadeOnce)
{
	auto main = std::make_unique<VYNBasic>();

	main->on_stats_triggered();
	// QPointer becomes null when the window is deleted, which the checks below depend on.
	QPointer<VYNBasicStats> stats = main->StatsWindow();
	ASSERT_TRUE(stats);
	EXPECT_TRUE(stats->isVisible());
	// Without a parent it is a window of its own, and the main window does not delete it as a
	// child; the test deletes it by hand.
	EXPECT_EQ(stats->parent(), nullptr);
	stats->hide();
	main->on_stats_triggered();
	EXPECT_EQ(main->StatsWindow(), stats);
	EXPECT_TRUE(stats->isVisible());
	// A hidden stats window is used again, but a deleted one has to be replaced by a new one.
	delete stats.data();
	main->on_stats_triggered();
	EXPECT_TRUE(main->StatsWindow());
	delete main->StatsWindow();

	// Without a current browser panel there is no control-panel dock.
	browserPanelCurrent = false;
	main->NewYouTubeAppDock();
	EXPECT_FALSE(main->GetYouTubeAppDock());

	browserPanelCurrent = true;
	// A clock set by hand makes the five-second limit testable to the nanosecond.
	standin_clock_set_ns(100000000000ULL);
	main->NewYouTubeAppDock();
	QPointer<YouTubeAppDock> first = main->GetYouTubeAppDock();
	ASSERT_TRUE(first);
	EXPECT_EQ(first->windowTitle(), "YouTube Live Control Panel");
	// One nanosecond short of five seconds: the request is ignored and the first dock stays. The
	// single nanosecond added below reaches the limit, and the dock is replaced.
	standin_clock_advance_ns(4999999999ULL);
	main->NewYouTubeAppDock();
	EXPECT_EQ(main->GetYouTubeAppDock(), first);
	standin_clock_advance_ns(1);
	main->NewYouTubeAppDock();
	QPointer<YouTubeAppDock> second = main->GetYouTubeAppDock();
	ASSERT_TRUE(second);
	// The old dock must be destroyed, not just hidden behind the new one.
	EXPECT_TRUE(first.isNull());
	EXPECT_EQ(main->dockWidgetArea(second), Qt::RightDockWidgetArea);

	main->DeleteYouTubeAppDock();
	EXPECT_FALSE(main->GetYouTubeAppDock());
	EXPECT_TRUE(second.isNull());
	browserPanelCurrent = false;
	main.reset();
	vyn_frontend_set_callbacks_internal(nullptr);
	standin_reset();
}

namespace {

// A main window over a temporary configuration root whose global.ini has its defaults and names
// the "Untitled" profile and collection, as the application object leaves it for VYNInit.
struct InitFixture : ::testing::Test {
	// global is declared before main and so outlives it, as the window works with that
	// configuration.
	TempRoot root;
	ConfigHandle global;
	std::unique_ptr<VYNBasic> main;
	// A copy taken before the test body runs; tests change the launch switches freely, and
	// TearDown puts these values back.
	LaunchState savedLaunch = Launch();

	void SetUp() override
	{
		standin_reset();
		QDir().mkpath(root.userPath("basic/scenes"));
		QDir().mkpath(root.userPath("basic/profiles/Untitled"));
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		GlobalConfig::SetDefaults(global);
		GlobalConfig::SetProfileDefaults(global, "Untitled");
		main = std::make_unique<VYNBasic>();
		// Has to come before VYNInit, which runs on the configuration given here.
		VYNBasic::SetStandaloneInstance(main.get(), global);
	}

	void TearDown() override
	{
		// Cleared first, so that the instance pointer does not refer to a destroyed window.
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		Launch() = savedLaunch;
		// Removes the panel a test installed, after the window that may use it. Without a panel
		// the pointer is null and delete does nothing.
		delete browserPanelInterface;
		browserPanelInterface = nullptr;
		browserPanelCurrent = false;
		standin_reset();
	}

	// The text VYNInit threw, or empty when it finished.
	std::string RunInit()
	{
		// Only thrown C strings are caught; an exception of another type passes through and fails
		// the test. Returning text copies it into the string.
		try {
			main->VYNInit();
		} catch (const char *text) {
			return text;
		}
		return {};
	}
};

} // namespace

TEST_F(InitFixture, StartUpFailuresEndWithTheirTexts)
{
	struct Case {
		int videoResult;
		const char *text;
	};
	// Each code is fed to the video reset in turn and must end VYNInit with its own text.
	for (const Case &c : {
		 Case{-2, "Failed to initialize video:\n\nRequired graphics API functionality not found.  Your GPU may "
			  "not be supported."},
		 Case{-3, "Failed to initialize video:  Invalid parameters"},
		 Case{-5, "Failed to initialize video:  Graphics module not found"},
		 Case{-1, "Failed to initialize video.  Your GPU may not be supported, or your graphics drivers may "
			  "need to be updated."},
	     }) {
		standin_set_reset_video_result(c.videoResult);
		EXPECT_EQ(RunInit(), c.text) << c.videoResult;
		// A window whose VYNInit threw is only partly set up, so each round gets a new one, and
		// the instance is pointed at it straight away.
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
	}
	// Lets video start again, so that the next failure can only come from the missing collection
	// name.
	standin_set_reset_video_result(0);

	// A global configuration that names no collection.
	ConfigHandle bare;
	bare.Open(root.userPath("bare.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
	VYNBasic::SetStandaloneInstance(main.get(), bare);
	EXPECT_EQ(RunInit(), "Failed to get scene collection name");
}

TEST_F(InitFixture, NewUsersStartQueuesTheWizardOnceAndReportsFailedModules)
{
	// Deliberately not in alphabetical order: the message is expected to list decklink before
	// vyn-vst. The list ends with a null pointer.
	const char *const failing[] = {"vyn-vst", "decklink", nullptr};
	standin_set_module_load_failures(failing);
	FakeBrowserPanel::Install(3);
	// The saved setting below says off, so studio mode can only come from this launch switch.
	Launch().studioMode = true;
	config_set_bool(global, "BasicWindow", "PreviewProgramMode", false);

	const char *tags[] = {"en-US", nullptr};
	standin_platform_set_preferred_languages(tags);
	AppLocale locale;
	// With the locale loaded, titles and entries are compared as English texts further down.
	ASSERT_TRUE(locale.InitLocale(global));

	ModalAnswerer answers;
	// One answer for each expected dialog, the module report and the wizard.
	answers.reject().reject();
	ASSERT_EQ(RunInit(), "");
	// The failed modules are reported once the window shows; the wizard was queued once (the
	// report's own event loop may already run it).
	QTest::qWait(50);
	ASSERT_EQ(answers.seen().size(), 2);
	QStringList classes;
	// The order of the two dialogs is not fixed, so the class names are collected and sorted
	// before they are compared.
	for (const ModalAnswerer::Seen &window : answers.seen()) {
		classes << window.className;
		if (window.className == "QMessageBox") {
			EXPECT_EQ(window.title, "Plugin Load Error");
			EXPECT_TRUE(window.text.contains("failed to load:\n\ndecklink\nvyn-vst\n\nPlease"))
			    << window.text.toStdString();
		}
	}
	classes.sort();
	EXPECT_EQ(classes, QStringList({"AutoConfig", "QMessageBox"}));
	EXPECT_TRUE(main->isVisible());

	EXPECT_TRUE(main->CollectionLoaded());
	// Holds on saving taken during start-up must all have been released, or later changes would
	// not be saved.
	EXPECT_EQ(main->SaveHoldCount(), 0);
	EXPECT_TRUE(main->IsPreviewProgramMode());
	// The switch is used up by this start and does not stay set.
	EXPECT_FALSE(Launch().studioMode);
	EXPECT_EQ(browserPanelInterface, FakeBrowserPanel::Last());
	EXPECT_TRUE(browserPanelCurrent);
	// The docked stats window is built when its dock is first shown.
	EXPECT_EQ(main->StatsDock()->widget(), nullptr);
	main->StatsDock()->show();
	ASSERT_NE(main->StatsDock()->widget(), nullptr);
	EXPECT_EQ(main->StatsDock()->widget()->metaObject()->className(), std::string("VYNBasicStats"));

	// The custom browser docks entry and a separator come before the scenes dock's entry.
	const QList<QAction *> docks = main->ui->menuDocks->actions();
	const qsizetype scenes = docks.indexOf(main->ui->scenesDock->toggleViewAction());
	// indexOf gives -1 for a missing entry, and the two lookups below need two entries before this
	// one.
	ASSERT_GE(scenes, 2);
	EXPECT_EQ(docks[scenes - 2]->text(), "Custom Browser Docks...");
	EXPECT_TRUE(docks[scenes - 1]->isSeparator());

	EXPECT_EQ(main->ui->actionRepair, nullptr);
	EXPECT_EQ(main->ui->menuCrashLogs, nullptr);

	ConfigHandle saved;
	// A second handle reads the file itself, which shows that the flag was saved and not just set
	// in memory.
	saved.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING);
	EXPECT_TRUE(config_get_bool(saved, "General", "FirstRun"));
}

TEST_F(InitFixture, UpgradedSafeModeStartAsksNothing)
{
	// A recorded last version marks an existing user, so no wizard is expected.
	config_set_string(global, "General", "LastVersion", "1");
	// Here studio mode comes from the saved setting, with the launch switch left alone.
	config_set_bool(global, "BasicWindow", "PreviewProgramMode", true);
	Launch().safeMode = true;
	Launch().updaterDisabled = true;

	ModalAnswerer answers;
	ASSERT_EQ(RunInit(), "");
	// Lets queued dialogs open before the check that there were none.
	QApplication::processEvents();
	EXPECT_TRUE(answers.seen().isEmpty());
	EXPECT_TRUE(config_get_bool(global, "General", "FirstRun"));
	EXPECT_TRUE(main->IsPreviewProgramMode());
	// This test loads no locale, so entries carry their raw text keys, here and in the loop below.
	EXPECT_EQ(main->ui->actionRestartSafe->text(), "Basic.MainMenu.Help.RestartNormal");
	EXPECT_FALSE(main->ui->actionCheckForUpdates->isEnabled());
	// Without a browser panel, no custom browser docks entry.
	EXPECT_EQ(browserPanelInterface, nullptr);
	for (QAction *action : main->ui->menuDocks->actions())
		EXPECT_NE(action->text(), "Basic.MainMenu.Docks.CustomBrowserDocks");
}
