/*
 * Checks the plug-in calls for docks, menu entries, projectors, dialogs, translations, undo
 * actions and handles against a real main window. Every test gets its own VYNBasic, registered as
 * the standalone instance, with one scene and an English locale. Calls that wait for the UI thread
 * are made through OnWorkerWithLiveUi, which keeps events flowing; a plain join followed by
 * processEvents shows that the work was queued. Callbacks that cannot capture anything report
 * through static or namespace-level variables, which the tests set up before use.
 */
#include "frontend-api/vyn-studio-api.hpp"
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/app-locale.hpp"
#include "shell/vyn-translator.hpp"
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-basic-interaction.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "source-dialogs/vyn-basic-transform.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/base.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void OnWorkerWithLiveUi(const std::function<void()> &fn)
{
	std::atomic<bool> done{false};
	std::thread worker([&] {
		fn();
		done = true;
	});
	// Events must keep running here, because the worker may be blocked until the UI thread has
	// done its part.
	while (!done)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
	worker.join();
}

// A main window with one scene holding a colour source, an English locale and a global
// configuration of the test's own.
struct StudioApiDocksTest : TempRootTest {
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
	VYNSource colour;
	VYNSceneItem item;

	void SetUp() override
	{
		standin_reset();
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		// The locale reads the global configuration, so that is opened first.
		ASSERT_TRUE(locale->InitLocale(global));
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		VYNBasic::SetStandaloneInstance(main.get(), global);
		scene = Adopt(vyn_scene_create("Scene"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), true);
		colour = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
		item = vyn_scene_add(scene, colour);
	}
	void TearDown() override
	{
		// The test's references go first, so that they do not keep the scene and source alive past
		// the window. The instance is unregistered before the window is destroyed, and the wait
		// comes last to let queued destruction finish before the next test.
		item = nullptr;
		colour = nullptr;
		scene = nullptr;
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		locale.reset();
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};

// Serves as the snprintf format below, so it must keep exactly one %s.
const char *const usedWarning = "Dock id '%s' already used!  Duplicate library?";

std::string UsedWarning(const char *id)
{
	char text[256];
	snprintf(text, sizeof(text), usedWarning, id);
	return text;
}

} // namespace

TEST_F(StudioApiDocksTest, UsedIdsAreRefusedWithTheWarningBeforeAnythingElse)
{
	auto *panel = new QLabel("panel");
	ASSERT_TRUE(vyn_frontend_add_dock_by_id("pluginPanel", "Plugin Panel", panel));
	auto *dock = main->findChild<QDockWidget *>("pluginPanel");
	ASSERT_NE(dock, nullptr);
	// A new dock starts floating and hidden, and holds the very widget that was passed in.
	EXPECT_TRUE(dock->isFloating());
	EXPECT_FALSE(dock->isVisible());
	EXPECT_EQ(dock->widget(), panel);

	struct Case {
		const char *id;
		bool customDock;
		bool withWidget;
	};
	// The ids belong either to the plug-in's dock or to a built-in one, and both ways of adding
	// are tried. The cases without a widget still expect the warning, which shows that the id is
	// checked before the pointer.
	for (const Case &c :
	     {Case{"pluginPanel", false, true}, Case{"mixerDock", false, true}, Case{"pluginPanel", false, false},
	      Case{"scenesDock", true, true}, Case{"pluginPanel", true, false}}) {
		// A fresh capture for each case, so that the count of one covers that call alone.
		LogCapture log;
		auto *widget = c.withWidget ? new QLabel("again") : nullptr;
		auto *custom = c.withWidget ? new QDockWidget("again") : nullptr;
		const bool added = c.customDock ? vyn_frontend_add_custom_qdock(c.id, custom)
						: vyn_frontend_add_dock_by_id(c.id, "Again", widget);
		EXPECT_FALSE(added) << c.id;
		EXPECT_EQ(log.count(UsedWarning(c.id)), 1u) << c.id;
		EXPECT_TRUE(log.contains(UsedWarning(c.id), LOG_WARNING)) << c.id;
		// The plug-in keeps what it passed.
		if (custom) {
			EXPECT_EQ(custom->parent(), nullptr);
		}
		// A refused call leaves ownership with the caller, so the test frees both objects.
		// Deleting a null pointer does nothing.
		delete widget;
		delete custom;
	}

	// An unused id without a widget makes nothing and never touches the pointer.
	EXPECT_FALSE(vyn_frontend_add_dock_by_id("noWidget", "None", nullptr));
	EXPECT_FALSE(vyn_frontend_add_custom_qdock("noDock", nullptr));
	// The label is parented to the window, which frees it, since the refused call does not take it
	// over.
	EXPECT_FALSE(vyn_frontend_add_dock_by_id(nullptr, "None", new QLabel("never", main.get())));
	EXPECT_FALSE(main->IsDockObjectNameUsed("noWidget"));

	// Unknown and null ids are ignored; removing the real dock frees its id again.
	vyn_frontend_remove_dock("noSuchDock");
	vyn_frontend_remove_dock(nullptr);
	vyn_frontend_remove_dock("pluginPanel");
	EXPECT_FALSE(main->IsDockObjectNameUsed("pluginPanel"));
}

TEST_F(StudioApiDocksTest, OldStyleDocksWithoutAFreeNameGetAGeneratedOne)
{
	const char *warning = "The object name of the added dock is empty or already used, "
			      "a temporary one will be set to avoid conflicts";
	// Three kinds of name: one that is free, one that is empty and one that a built-in dock
	// already uses. The first is kept without a warning, the other two are replaced.
	auto *kept = new QDockWidget("Kept", main.get());
	kept->setObjectName("keptDock");
	auto *unnamed = new QDockWidget("Unnamed", main.get());
	auto *clash = new QDockWidget("Clash", main.get());
	clash->setObjectName("sourcesDock");

	LogCapture log;
	EXPECT_NE(vyn_frontend_add_dock(kept), nullptr);
	EXPECT_EQ(kept->objectName(), "keptDock");
	EXPECT_EQ(log.count(warning), 0u);

	for (QDockWidget *dock : {unnamed, clash}) {
		log.clear();
		auto *action = static_cast<QAction *>(vyn_frontend_add_dock(dock));
		ASSERT_NE(action, nullptr);
		EXPECT_EQ(action->text(), dock->windowTitle());
		EXPECT_TRUE(dock->objectName().endsWith("_oldExtraDock")) << dock->objectName().toStdString();
		// A UUID before the suffix.
		EXPECT_EQ(dock->objectName().size(), 36 + int(strlen("_oldExtraDock")));
		EXPECT_TRUE(log.contains(warning, LOG_WARNING));
		EXPECT_EQ(log.count(warning), 1u);
	}
	// Two generated names must differ, or the docks would clash again.
	EXPECT_NE(unnamed->objectName(), clash->objectName());
	EXPECT_EQ(vyn_frontend_add_dock(nullptr), nullptr);
}

TEST_F(StudioApiDocksTest, ToolsMenuEntriesAreMadeOnTheUiThreadAndCallBackOnce)
{
	// Disabled first, so the later check shows that adding an entry enables the menu.
	main->ui->menuTools->setEnabled(false);
	int calls = 0;
	void *seen = nullptr;
	// The callback is a plain function pointer, so the lambda cannot capture. It reaches the
	// test's locals through these statics, which are set before the call.
	static int *counter;
	static void **seenData;
	counter = &calls;
	seenData = &seen;
	OnWorkerWithLiveUi([&] {
		vyn_frontend_add_tools_menu_item(
		    "Tool",
		    [](void *data) {
			    ++*counter;
			    *seenData = data;
		    },
		    &calls);
	});
	EXPECT_TRUE(main->ui->menuTools->isEnabled());
	QAction *tool = main->ui->menuTools->actions().last();
	EXPECT_EQ(tool->text(), "Tool");
	// The action was requested on a worker but must live in the window's thread.
	EXPECT_EQ(tool->thread(), main->thread());
	tool->trigger();
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(seen, &calls);

	QAction *bare = nullptr;
	OnWorkerWithLiveUi([&] { bare = static_cast<QAction *>(vyn_frontend_add_tools_menu_qaction("Bare")); });
	ASSERT_NE(bare, nullptr);
	EXPECT_EQ(main->ui->menuTools->actions().last(), bare);

	// A missing name or a missing callback adds no entry, so the count must stay the same.
	const qsizetype count = main->ui->menuTools->actions().size();
	vyn_frontend_add_tools_menu_item(
	    nullptr, [](void *) {}, nullptr);
	vyn_frontend_add_tools_menu_item("No callback", nullptr, nullptr);
	EXPECT_EQ(vyn_frontend_add_tools_menu_qaction(nullptr), nullptr);
	EXPECT_EQ(main->ui->menuTools->actions().size(), count);
}

TEST_F(StudioApiDocksTest, ProjectorTypesIgnoreCaseAndAnythingElseIsThePreview)
{
	struct Case {
		const char *type;
		int expected;
	};
	// "Program" is no known type and falls back to 2, the preview, as null does; the program view
	// is "studioprogram". The mixed spellings show that case is ignored.
	for (const Case &c : {Case{"multiview", 4}, Case{"Program", 2}, Case{"PREVIEW", 2}, Case{nullptr, 2},
			      Case{"studioprogram", 3}, Case{"scene", 1}}) {
		size_t opened = 0;
		int type = -1;
		// From a plug-in's thread the call waits until the projector is open.
		OnWorkerWithLiveUi([&] {
			vyn_frontend_open_projector(c.type, -1, nullptr, "Scene");
			// Counted on the worker right after the call returns, so a projector opened later
			// would be missed.
			opened = main->Projectors().size();
			type = opened ? main->Projectors().back()->GetProjectorType() : -1;
		});
		EXPECT_EQ(opened, 1u) << (c.type ? c.type : "(null)");
		EXPECT_EQ(type, c.expected) << (c.type ? c.type : "(null)");
		// A copy of the list, since deleting a projector may change the window's own. Clearing
		// them all lets the next case expect exactly one.
		const auto open = main->Projectors();
		for (const auto &projector : open)
			delete projector.data();
	}
}

TEST_F(StudioApiDocksTest, DialogOpenersReachTheirSlotsWithTheirOwnReferences)
{
	// These references are for the worker to give up; the fixture keeps its own.
	vyn_source_t *source = vyn_source_get_ref(colour);
	vyn_sceneitem_t *sceneItem = item.Get();
	vyn_sceneitem_addref(sceneItem);
	std::thread worker([&] {
		vyn_frontend_open_source_properties(source);
		vyn_frontend_open_source_filters(source);
		vyn_frontend_open_sceneitem_edit_transform(sceneItem);
		// The plug-in lets go of its own references at once.
		vyn_source_release(source);
		// Both are released before the UI thread has run any of the three slots, so the queued
		// calls have to hold references of their own.
		vyn_sceneitem_release(sceneItem);
	});
	worker.join();
	// No events have been handled yet, so nothing may be open at this point.
	EXPECT_FALSE(main->PropertiesDialog());
	QCoreApplication::processEvents();
	ASSERT_TRUE(main->PropertiesDialog());
	ASSERT_TRUE(main->FiltersDialog());
	ASSERT_TRUE(main->TransformDialog());
	EXPECT_TRUE(main->PropertiesDialog()->isVisible());
	EXPECT_TRUE(main->TransformDialog()->isVisible());

	// Closes the dialogs of the first half, so the checks after the null calls can tell whether
	// those opened anything.
	delete main->PropertiesDialog();
	delete main->FiltersDialog();
	delete main->TransformDialog();
	vyn_frontend_open_source_properties(nullptr);
	vyn_frontend_open_source_interaction(nullptr);
	vyn_frontend_open_sceneitem_edit_transform(nullptr);
	QCoreApplication::processEvents();
	EXPECT_FALSE(main->PropertiesDialog());
	EXPECT_FALSE(main->InteractionDialog());
	EXPECT_FALSE(main->TransformDialog());
}

namespace {
// Answers two keys, one shared with HookB and one of its own, to tell the newest hook from a
// fallback to an older one.
bool HookA(const char *text, const char **out)
{
	if (strcmp(text, "Basic.Main.Scenes") == 0 || strcmp(text, "OnlyA") == 0) {
		*out = "From A";
		return true;
	}
	return false;
}
bool HookB(const char *text, const char **out)
{
	if (strcmp(text, "Basic.Main.Scenes") == 0) {
		*out = "From B";
		return true;
	}
	return false;
}
bool Declines(const char *, const char **)
{
	// Returns false and leaves the output untouched, which passes the question on.
	return false;
}
} // namespace

TEST_F(StudioApiDocksTest, TranslationHooksAreAskedNewestFirstThenTheLocale)
{
	VYNTranslator translator;
	auto tr = [&](const char *text) { return translator.translate("ctx", text).toStdString(); };
	const char *fromLocale = vyn_frontend_get_locale_string("Basic.Main.Scenes");
	// An unknown key comes back unchanged, so this makes sure that the locale really has a text
	// before it is compared against.
	ASSERT_STRNE(fromLocale, "Basic.Main.Scenes");

	vyn_frontend_pop_ui_translation(); // none pushed: nothing happens
	vyn_frontend_push_ui_translation(HookA);
	vyn_frontend_push_ui_translation(HookB);
	EXPECT_EQ(tr("Basic.Main.Scenes"), "From B");
	// HookB is asked first and declines, so the question reaches HookA.
	EXPECT_EQ(tr("OnlyA"), "From A");
	vyn_frontend_pop_ui_translation();
	EXPECT_EQ(tr("Basic.Main.Scenes"), "From A");
	vyn_frontend_pop_ui_translation();

	vyn_frontend_push_ui_translation(Declines);
	EXPECT_EQ(tr("Basic.Main.Scenes"), fromLocale);
	// With no answer from a hook or the locale, the key itself is the result.
	EXPECT_EQ(tr("No.Such.Key"), "No.Such.Key");
	vyn_frontend_pop_ui_translation();
	// One pop more than was pushed; the list must simply stay empty.
	vyn_frontend_pop_ui_translation();
	EXPECT_TRUE(locale->TranslationHooks().empty());

	// The locale string skips the hooks, and an unknown key is the caller's own pointer.
	vyn_frontend_push_ui_translation(HookB);
	EXPECT_STREQ(vyn_frontend_get_locale_string("Basic.Main.Scenes"), fromLocale);
	const char *unknown = "Plugin.NoSuchKey";
	// This compares the addresses, not the characters: the caller gets back its own pointer.
	EXPECT_EQ(vyn_frontend_get_locale_string(unknown), unknown);
	vyn_frontend_pop_ui_translation();
}

namespace {
// The undo callbacks receive nothing but their data string, so they record their calls here. The
// test clears the list before use.
std::vector<std::string> undoCalls;
void PluginUndo(const char *data)
{
	undoCalls.push_back(std::string("undo:") + data);
}
void PluginRedo(const char *data)
{
	undoCalls.push_back(std::string("redo:") + data);
}
} // namespace

TEST_F(StudioApiDocksTest, RepeatableUndoActionsMergeWithinTheWindow)
{
	int64_t now = 1000;
	// A clock set by hand makes the merge independent of real time. The two actions below are
	// added at 1000 and 3999.
	main->UndoStack().set_clock([&now] { return now; });
	undoCalls.clear();
	vyn_frontend_add_undo_redo_action("Nudge", PluginUndo, PluginRedo, "u1", "r1", true);
	now += 2999;
	vyn_frontend_add_undo_redo_action("Nudge", PluginUndo, PluginRedo, "u2", "r2", true);
	// Without both callbacks nothing is added.
	vyn_frontend_add_undo_redo_action("Broken", nullptr, PluginRedo, "u", "r", false);
	vyn_frontend_add_undo_redo_action("Broken", PluginUndo, nullptr, "u", "r", false);

	main->UndoStack().undo();
	main->UndoStack().undo(); // one entry only
	main->UndoStack().redo();
	// The merged entry keeps the oldest undo data and the newest redo data. The second undo finds
	// nothing left, so u2 and r1 never appear.
	EXPECT_EQ(undoCalls, (std::vector<std::string>{"undo:u1", "redo:r2"}));
}

TEST_F(StudioApiDocksTest, HandlesAndPaths)
{
	// The cast matters because the handle is the address of the QMainWindow part.
	EXPECT_EQ(vyn_frontend_get_main_window(), static_cast<QMainWindow *>(main.get()));
	EXPECT_EQ(vyn_frontend_get_system_tray(), nullptr);
	EXPECT_EQ(vyn_frontend_get_global_config(), global.Get());
	EXPECT_EQ(vyn_frontend_get_profile_config(), main->Config());

	char *none = vyn_frontend_get_last_screenshot();
	// Before the first screenshot the result is an empty string, not null, and it still has to be
	// freed.
	EXPECT_STREQ(none, "");
	bfree(none);
	main->ScreenshotSaved("/shots/one.png");
	char *copy = vyn_frontend_get_last_screenshot();
	// A later screenshot must not change the string handed out earlier.
	main->ScreenshotSaved("/shots/two.png");
	EXPECT_STREQ(copy, "/shots/one.png");
	bfree(copy);
}
