/*
 * Builds main windows and checks the state their constructor leaves, then how that state answers
 * clicks, keys, resizes and stored geometry. BasicFixture gives a test a new hidden TestBasic,
 * whose slot records context bar updates in a list. Those updates and the stats reset are queued,
 * so their tests run processEvents before reading the result. The key test first restores the
 * docks and activates the window, because docks start hidden. The two tests without the fixture
 * make their own window and clear the front-end callbacks themselves.
 */
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "services/auth.hpp"
#include "services/vyn-dock.hpp"
#include "shell/launch-state.hpp"
#include "shell/vyn-app.hpp"
#include "widgets/scene-rename-delegate.hpp"
#include "shell/proxy-styles.hpp"
#include "ui_VYNBasic.h"

#include <standin/frontend-control.h>
#include <vyn-engine.h>
#include <vyn-frontend-api.h>

#include <QAccessible>
#include <QActionGroup>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMetaType>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWizard>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Opens the protected steps and stands in for the context bar's update slot, which is reached by
// name only.
class TestBasic : public VYNBasic {
	Q_OBJECT

public:
	using VYNBasic::CopyToolbarActionProperties;
	using VYNBasic::DisplayGeometryChanged;
	using VYNBasic::RestoreWindowGeometry;

	// The force argument of each recorded call, oldest first; the length tells how many updates
	// have arrived.
	QList<bool> contextBarUpdates;

public slots:
	// A call by name also matches the parameter types, so changing bool here would stop the update
	// from arriving.
	void UpdateContextBar(bool force) { contextBarUpdates << force; }
};

// The order of the members matters: ui refers into the window, so main has to be built first.
// TearDown runs while both still exist.
struct BasicFixture : ::testing::Test {
	std::unique_ptr<TestBasic> main = std::make_unique<TestBasic>();
	Ui::VYNBasic &ui = *main->ui;

	// The shutdown unregisters the front-end API; these windows never run it.
	void TearDown() override { vyn_frontend_set_callbacks_internal(nullptr); }
};

// Turns actions into strings that compare in one go: "-" for a separator, the text for an action
// without an object name, otherwise the object name. Dock toggle actions therefore appear by their
// titles.
QStringList ActionNames(const QList<QAction *> &actions)
{
	QStringList names;
	for (QAction *a : actions)
		names << (a->isSeparator() ? "-" : a->objectName().isEmpty() ? a->text() : a->objectName());
	return names;
}

} // namespace

TEST_F(BasicFixture, ConstructionLeavesTheWindowHiddenWithItsFormReady)
{
	EXPECT_FALSE(main->isVisible());
	EXPECT_TRUE(main->testAttribute(Qt::WA_NativeWindow));
	EXPECT_TRUE(main->acceptDrops());
	EXPECT_EQ(main->contextMenuPolicy(), Qt::CustomContextMenu);
	EXPECT_EQ(main->objectName(), "VYNBasic");

	// isHidden reads the widget's own hide flag. isVisible would be false for every child here, as
	// the window itself is not shown.
	EXPECT_TRUE(ui.previewDisabledWidget->isHidden());
	EXPECT_EQ(ui.previewDisabledWidget->contextMenuPolicy(), Qt::CustomContextMenu);
	EXPECT_TRUE(ui.broadcastButton->isHidden());
	EXPECT_FALSE(ui.streamButton->isHidden());
	auto *style = dynamic_cast<VYNContextBarProxyStyle *>(ui.contextContainer->style());
	ASSERT_NE(style, nullptr);
	// The container owns its style, so the two go away together.
	EXPECT_EQ(style->parent(), ui.contextContainer);
	EXPECT_FALSE(ui.scenes->testAttribute(Qt::WA_MacShowFocusRect));
	EXPECT_FALSE(ui.sources->testAttribute(Qt::WA_MacShowFocusRect));
	EXPECT_TRUE(ui.actionReleaseNotes->isVisible());

	EXPECT_EQ(main->SaveHoldCount(), 1);
	EXPECT_TRUE(main->PreviewDisplayOn());
	// Class 2 is the widest, from 740 pixels up; the width test relies on this start value when
	// its first step expects no update.
	EXPECT_EQ(main->CurrentContextBarSizeClass(), 2);
	// The cast brings both sides to float precision; a ratio such as 1.1 has different values as
	// float and as double.
	EXPECT_EQ(main->GetDevicePixelRatio(), float(main->devicePixelRatio()));
	EXPECT_TRUE(main->ShortcutFilter());
	// A hidden window normally gets its handle on first show; the native window attribute makes it
	// exist already.
	EXPECT_NE(main->windowHandle(), nullptr);
	EXPECT_EQ(main->PeekCurrentScene(), nullptr);
	EXPECT_FALSE(main->IsPreviewProgramMode());

	// Lookup by name finds a typedef spelling such as these only if it was registered under
	// exactly that name, which queued calls by name depend on.
	for (const char *type : {"int64_t", "uint32_t"})
		EXPECT_TRUE(QMetaType::fromName(type).isValid()) << type;
}

TEST_F(BasicFixture, StatsDockStartsHiddenAndFloatingAndEveryDockHidden)
{
	QDockWidget *stats = main->StatsDock();
	ASSERT_NE(stats, nullptr);
	EXPECT_EQ(stats->objectName(), "statsDock");
	// 7 is closable (1) plus movable (2) plus floatable (4); a vertical title bar would add 8.
	EXPECT_EQ(int(stats->features()), 7);
	EXPECT_EQ(stats->windowTitle(), "Basic.Stats");
	// A floating dock still keeps the area it would return to when docked.
	EXPECT_EQ(main->dockWidgetArea(stats), Qt::BottomDockWidgetArea);
	EXPECT_TRUE(stats->isFloating());
	EXPECT_EQ(stats->size(), QSize(700, 200));

	// In menu order, with the stats dock last, so that the first five are the form's own docks.
	const QList<QDockWidget *> docks = {ui.scenesDock,      ui.sourcesDock,  ui.mixerDock,
					    ui.transitionsDock, ui.controlsDock, stats};
	// Four fixed entries come first, then one toggle per dock in the order of the list above.
	QStringList menu = {"lockDocks", "sideDocks", "resetDocks", "-"};
	for (QDockWidget *dock : docks) {
		EXPECT_TRUE(dock->isHidden()) << dock->objectName().toStdString();
		menu << dock->toggleViewAction()->text();
	}
	EXPECT_EQ(ActionNames(ui.menuDocks->actions()), menu);

	// The default layout was taken from the form itself: the five docks showing, no stats dock.
	EXPECT_TRUE(main->restoreState(main->DefaultDockState()));
	for (QDockWidget *dock : docks.mid(0, 5))
		EXPECT_FALSE(dock->isHidden()) << dock->objectName().toStdString();
	EXPECT_TRUE(stats->isHidden());
	EXPECT_TRUE(stats->isFloating());
}

TEST_F(BasicFixture, ToolbarButtonsCarryTheirActionsThemes)
{
	struct Case {
		QToolBar *toolbar;
		QAction *action;
		const char *themeID;
	};
	for (const Case &c : {Case{ui.scenesToolbar, ui.actionAddScene, "addIconSmall"},
			      Case{ui.scenesToolbar, ui.actionRemoveScene, "removeIconSmall"},
			      Case{ui.scenesToolbar, ui.actionSceneFilters, "filtersIcon"},
			      Case{ui.sourcesToolbar, ui.actionAddSource, "addIconSmall"},
			      Case{ui.sourcesToolbar, ui.actionSourceProperties, "propertiesIconSmall"},
			      Case{ui.sourcesToolbar, ui.actionSourceDown, "downArrowIconSmall"},
			      Case{ui.mixerToolbar, ui.actionMixerToolbarAdvAudio, "cogsIcon"},
			      Case{ui.mixerToolbar, ui.actionMixerToolbarMenu, "menuIconSmall"}}) {
		// A style sheet selects widgets, not actions, so the property has to be on the button the
		// toolbar made for the action.
		QWidget *button = c.toolbar->widgetForAction(c.action);
		ASSERT_NE(button, nullptr) << c.themeID;
		EXPECT_EQ(button->property("themeID").toString(), c.themeID);
	}

	// Separators have no properties to give; a property added later arrives on the next copy.
	int separators = 0;
	for (QToolBar *toolbar : {ui.scenesToolbar, ui.sourcesToolbar, ui.mixerToolbar}) {
		for (QAction *action : toolbar->actions()) {
			QWidget *widget = toolbar->widgetForAction(action);
			if (action->isSeparator() && widget) {
				separators++;
				EXPECT_TRUE(widget->dynamicPropertyNames().isEmpty());
			}
		}
	}
	// Guards the loop above, which would pass just as well if it had met no separator.
	EXPECT_EQ(separators, 5);
	// Set on the action alone; the button has it only after the copy below.
	ui.actionSceneUp->setProperty("themeID2", "extra");
	main->CopyToolbarActionProperties();
	EXPECT_EQ(ui.scenesToolbar->widgetForAction(ui.actionSceneUp)->property("themeID2").toString(), "extra");
	// A button takes properties from its own action, so the neighbour stays without the new one.
	EXPECT_FALSE(ui.scenesToolbar->widgetForAction(ui.actionSceneDown)->property("themeID2").isValid());
}

// An assistive tool tells the scenes' buttons from the sources' ones by their names.
TEST_F(BasicFixture, SceneAndSourceToolbarButtonsHaveNamesOfTheirOwn)
{
	// Collected over both toolbars, so a scenes button and a sources button with the same name
	// fail as a duplicate.
	QStringList names;
	for (QToolBar *toolbar : {ui.scenesToolbar, ui.sourcesToolbar}) {
		for (QAction *action : toolbar->actions()) {
			QWidget *widget = toolbar->widgetForAction(action);
			if (action->isSeparator() || !widget)
				continue;
			QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
			ASSERT_NE(iface, nullptr);
			const QString name = iface->text(QAccessible::Name);
			EXPECT_FALSE(name.isEmpty()) << action->objectName().toStdString();
			EXPECT_FALSE(names.contains(name)) << name.toStdString() << " twice";
			names << name;
		}
	}
	// A lower bound, so that the checks cannot pass on nearly empty toolbars.
	EXPECT_GE(names.size(), 9);
}

TEST_F(BasicFixture, ActionsGetTheirPlatformShortcutsAndRoles)
{
	ASSERT_NE(main->RenameSceneAction(), nullptr);
	ASSERT_NE(main->RenameSourceAction(), nullptr);
	struct Rename {
		QAction *action;
		QDockWidget *dock;
	};
	for (const Rename &r :
	     {Rename{main->RenameSceneAction(), ui.scenesDock}, Rename{main->RenameSourceAction(), ui.sourcesDock}}) {
		EXPECT_EQ(r.action->text(), "Rename");
		EXPECT_EQ(r.action->parent(), r.dock);
		EXPECT_TRUE(r.dock->actions().contains(r.action));
		// The action sits on the dock, so its keys work while the focus is on the dock or a child
		// such as the list.
		EXPECT_EQ(r.action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
		// This platform's key first, as the menus show it; Return as well.
		EXPECT_EQ(r.action->shortcuts(),
			  QList<QKeySequence>({QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return)}));
	}

	const QList<QKeySequence> removeKeys = {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)};
	EXPECT_EQ(ui.actionRemoveScene->shortcuts(), removeKeys);
	EXPECT_EQ(ui.actionRemoveSource->shortcuts(), removeKeys);

	EXPECT_EQ(ui.actionMainUndo->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Z")}));
	EXPECT_EQ(ui.actionMainRedo->shortcuts(),
		  QList<QKeySequence>({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
	// Undo and redo answer in any window of the application, not just the main one.
	EXPECT_EQ(ui.actionMainUndo->shortcutContext(), Qt::ApplicationShortcut);
	EXPECT_EQ(ui.actionMainRedo->shortcutContext(), Qt::ApplicationShortcut);

	EXPECT_EQ(ui.actionCheckForUpdates->menuRole(), QAction::AboutQtRole);
	EXPECT_EQ(ui.action_Settings->menuRole(), QAction::PreferencesRole);
	EXPECT_EQ(ui.actionShowMacPermissions->menuRole(), QAction::ApplicationSpecificRole);
	EXPECT_EQ(ui.actionE_xit->menuRole(), QAction::QuitRole);
	EXPECT_EQ(ui.actionE_xit->shortcut(), QKeySequence("Ctrl+Q")) << "the File menu shows it";
	// This is Qt's default role, in contrast to the ones set above.
	EXPECT_EQ(ui.actionShowAbout->menuRole(), QAction::TextHeuristicRole);

	// The nudge keys act only while the preview has focus.
	QStringList nudgeKeys;
	for (QAction *a : ui.preview->actions()) {
		// The preview also carries the two source actions, which share their keys with the sources
		// list; what remains are the nudges.
		if (a == ui.actionRemoveSource || a == main->RenameSourceAction())
			continue;
		EXPECT_EQ(a->parent(), ui.preview);
		EXPECT_EQ(a->shortcutContext(), Qt::WidgetShortcut);
		nudgeKeys << a->shortcut().toString();
	}
	// The order counts too: the key test takes the first remaining action as the one for Up.
	EXPECT_EQ(nudgeKeys,
		  QStringList({"Up", "Down", "Left", "Right", "Shift+Up", "Shift+Down", "Shift+Left", "Shift+Right"}));

	auto *group = ui.actionSceneGridMode->actionGroup();
	ASSERT_NE(group, nullptr);
	EXPECT_EQ(group, ui.actionSceneListMode->actionGroup());
	EXPECT_TRUE(group->isExclusive());
	EXPECT_EQ(group->parent(), main.get());
	// Triggering both in turn shows the exclusive group at work: the second choice unchecks the
	// first.
	ui.actionSceneGridMode->trigger();
	ui.actionSceneListMode->trigger();
	EXPECT_FALSE(ui.actionSceneGridMode->isChecked());
	EXPECT_TRUE(ui.actionSceneListMode->isChecked());
}

TEST_F(BasicFixture, TimersForCpuUsageAndDiskSpace)
{
	ASSERT_NE(main->CpuUsageTimer(), nullptr);
	ASSERT_NE(main->DiskSpaceTimer(), nullptr);
	EXPECT_TRUE(main->CpuUsageTimer()->isActive());
	EXPECT_EQ(main->CpuUsageTimer()->interval(), 3000);
	EXPECT_EQ(main->CpuUsageTimer()->parent(), main.get());
	// Made but not started, unlike the CPU timer. Both are children of the window and are deleted
	// with it.
	EXPECT_FALSE(main->DiskSpaceTimer()->isActive());
	EXPECT_EQ(main->DiskSpaceTimer()->parent(), main.get());
	EXPECT_NE(main->CpuUsageInfo(), nullptr);
}

TEST_F(BasicFixture, EnablePreviewButtonTogglesThePreview)
{
	ui.enablePreviewButton->click();
	EXPECT_FALSE(main->PreviewDisplayOn());
	EXPECT_TRUE(ui.preview->isHidden());
	EXPECT_FALSE(ui.previewDisabledWidget->isHidden());

	// The same switch without the button; the preview and its placeholder always swap, so exactly
	// one of them is unhidden.
	main->TogglePreview();
	EXPECT_TRUE(main->PreviewDisplayOn());
	EXPECT_FALSE(ui.preview->isHidden());
	EXPECT_TRUE(ui.previewDisabledWidget->isHidden());
}

// The context bar is refreshed once per change of the central widget's width class.
TEST_F(BasicFixture, WidthClassChangesQueueOneContextBarUpdate)
{
	// The updates field is the running total after the step, not the number the step adds.
	struct Step {
		int width;
		int sizeClass;
		int updates;
	};
	int previous = 0;
	// Below 600 is class 0, 600 to 739 class 1, 740 and up class 2. Going to 800 stays in class 2
	// and adds nothing; 599, 600 and the first 740 each cross a border, giving totals 1, 2 and 3.
	for (const Step &s : {Step{800, 2, 0}, Step{599, 0, 1}, Step{600, 1, 2}, Step{650, 1, 2}, Step{739, 1, 2},
			      Step{740, 2, 3}, Step{740, 2, 3}}) {
		ui.centralwidget->resize(s.width, 300);
		main->DisplayGeometryChanged();
		EXPECT_EQ(main->CurrentContextBarSizeClass(), s.sizeClass) << s.width;
		// Read before the event loop runs, so the total must still be that of the step before.
		EXPECT_EQ(main->contextBarUpdates.size(), previous) << "queued, not direct: " << s.width;
		QCoreApplication::processEvents();
		EXPECT_EQ(main->contextBarUpdates.size(), s.updates) << s.width;
		previous = s.updates;
	}
	EXPECT_EQ(main->contextBarUpdates, QList<bool>({false, false, false}));

	// The preview's signal leads to the same check: at an unchanged 740 it adds nothing, while 500
	// falls into class 0 and brings the total to 4.
	emit ui.preview->DisplayResized();
	QCoreApplication::processEvents();
	EXPECT_EQ(main->contextBarUpdates.size(), 3);
	ui.centralwidget->resize(500, 300);
	emit ui.preview->DisplayResized();
	QCoreApplication::processEvents();
	EXPECT_EQ(main->contextBarUpdates.size(), 4);
}

// Without a stored geometry the window keeps the form's size and the floating stats dock is
// centred where the window would stand centred on the primary screen.
TEST_F(BasicFixture, StatsDockIsCentredOverTheCentredWindow)
{
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	EXPECT_EQ(main->size(), QSize(1079, 729));
	const QPoint anchor(screen.width() / 2 - 1079 / 2, screen.height() / 2 - 729 / 2);
	// The window's half is rounded, 539.5 to 540 and 364.5 to 365, while the anchor uses truncated
	// halves. The offset is (190, 265): on a 1920 by 1080 screen the anchor is (421, 176) and the
	// dock stands at (611, 441).
	EXPECT_EQ(main->StatsDock()->pos(), anchor + QPoint(540 - 350, 365 - 100));

	// Odd sizes: halves round away from zero.
	main->resize(1001, 601);
	main->StatsDock()->resize(301, 201);
	main->RestoreWindowGeometry(nullptr);
	const QPoint oddAnchor(screen.width() / 2 - 1001 / 2, screen.height() / 2 - 601 / 2);
	// 500.5 becomes 501 and 150.5 becomes 151, and likewise 301 and 101 for the heights, so the
	// offset is (350, 200).
	EXPECT_EQ(main->StatsDock()->pos(), oddAnchor + QPoint(501 - 151, 301 - 101));
}

// A stored geometry comes back as it was while a screen still shows it, and the floating stats
// dock is centred over the window wherever it ends up.
TEST_F(BasicFixture, StoredGeometryIsRestoredOrReplacedByACentredOne)
{
	// Makes a stored value the way Qt writes one, from a throwaway widget: saveGeometry in Base64.
	// The callers pass constData of the returned temporary, which lives until the end of that
	// statement.
	auto stored = [](QRect rect) {
		QWidget other;
		other.setGeometry(rect);
		return other.saveGeometry().toBase64();
	};
	// Both centres measured from the window's position, as the dock is placed.
	auto dockCentre = [this]() { return main->StatsDock()->geometry().center(); };
	auto windowCentre = [this]() { return QRect(main->pos(), main->size()).center(); };
	const QRect screen = QGuiApplication::primaryScreen()->geometry();

	const QRect onScreen(screen.x() + 40, screen.y() + 30, 500, 400);
	main->RestoreWindowGeometry(stored(onScreen).constData());
	EXPECT_EQ(main->geometry(), onScreen);
	// Allows about a pixel of rounding per axis.
	EXPECT_LE((dockCentre() - windowCentre()).manhattanLength(), 2);

	// Starts 5000 pixels beyond the primary screen's bottom right corner, as if saved on a screen
	// since unplugged.
	const QRect gone(screen.right() + 5000, screen.bottom() + 5000, 500, 400);
	main->RestoreWindowGeometry(stored(gone).constData());
	// Qt already pulls a window saved on a lost screen back onto one; it must end up visible.
	EXPECT_TRUE(screen.contains(main->geometry()));
	EXPECT_EQ(main->size(), QSize(500, 400));
	EXPECT_LE((dockCentre() - windowCentre()).manhattanLength(), 2);

	// Nothing stored: the size stays and the dock goes where a centred window would be.
	main->RestoreWindowGeometry("");
	EXPECT_EQ(main->size(), QSize(500, 400));
	// The dock is measured against the screen here, not the window, since it goes where a centred
	// window would have its middle.
	EXPECT_LE((dockCentre() - screen.center()).manhattanLength(), 2);
}

TEST(BasicRegistrationTest, AccountsAndFrontEndApiAreRegistered)
{
	// The registration is global and could be left from an earlier test, so it is cleared to make
	// the check after the constructor mean something.
	vyn_frontend_set_callbacks_internal(nullptr);
	ASSERT_FALSE(standin_frontend_registered());
	{
		VYNBasic main;
		EXPECT_NE(main.FrontendApi(), nullptr);
		EXPECT_TRUE(standin_frontend_registered());
		for (const char *service : {"Twitch", "Restream", "YouTube - RTMP", "YouTube - RTMPS", "YouTube - HLS"})
			EXPECT_NE(Auth::AuthType(service), Auth::Type::NoAccount) << service;
		// The counterpart to the loop: an unknown service yields NoAccount, so the other answers
		// come from registration.
		EXPECT_EQ(Auth::AuthType("Nowhere"), Auth::Type::NoAccount);
	}
	vyn_frontend_set_callbacks_internal(nullptr);
}

// The run's banner and the first title, before the window is shown.
TEST(BasicStartTest, LogsTheVersionBannerAndSetsTheTitle)
{
	// Has to exist before the window, because the constructor writes the banner.
	LogCapture log;
	VYNBasic main;
	const std::string banner = "VYN " + GetAppVersionString(true);
	const auto texts = log.texts();
	const auto at = std::find(texts.begin(), texts.end(), banner);
	ASSERT_NE(at, texts.end()) << banner;
	// The banner could be the last line captured; the next check reads the one after it.
	ASSERT_NE(at + 1, texts.end());
	EXPECT_EQ(*(at + 1), std::string(33, '-'));

	EXPECT_EQ(main.windowTitle(),
		  VYNBasic::TitleBarText(nullptr, false, Launch().safeMode, false, vyn_get_version_string()));
	// The comparison above uses the same function that builds titles, so this one checks the
	// beginning against literal text.
	EXPECT_TRUE(main.windowTitle().startsWith(QString("VYN ") + vyn_get_version_string() + " - "));

	// No stored grid mode: the list.
	EXPECT_FALSE(main.ui->scenes->GetGridMode());
	EXPECT_TRUE(main.ui->actionSceneListMode->isChecked());
	EXPECT_FALSE(main.ui->actionSceneGridMode->isChecked());
	for (const char *type : {"VYNScene", "VYNSceneItem", "VYNSource"})
		EXPECT_TRUE(QMetaType::fromName(type).isValid()) << type;
	vyn_frontend_set_callbacks_internal(nullptr);
}

// Studio mode changes the title only when the title is rebuilt.
TEST_F(BasicFixture, TitleFollowsStudioMode)
{
	const QString plain = main->windowTitle();
	main->SetStudioModeFlag(true);
	EXPECT_EQ(main->windowTitle(), plain);
	main->UpdateTitleBar();
	EXPECT_TRUE(main->windowTitle().startsWith("VYN Studio "));
	// Cuts "VYN Studio " (11 characters) and "VYN " (4); version, profile and collection must be
	// the same in both modes.
	EXPECT_EQ(main->windowTitle().mid(11), plain.mid(4));
}

TEST_F(BasicFixture, DocksListsAndStatusBarAreTheStudiosOwn)
{
	EXPECT_NE(qobject_cast<VYNDock *>(main->StatsDock()), nullptr);
	EXPECT_NE(dynamic_cast<SceneRenameDelegate *>(ui.scenes->itemDelegate()), nullptr);
	// A view does not take ownership of its delegate, so the parent is what frees it.
	EXPECT_EQ(ui.scenes->itemDelegate()->parent(), ui.scenes);
}

// Docked and free stats windows alike restart their counts.
TEST_F(BasicFixture, ResetStatsHotkeyResetsEveryStatsWindow)
{
	auto *docked = new VYNBasicStats(main->StatsDock(), false);
	main->StatsDock()->setWidget(docked);
	auto *window = new VYNBasicStats(main.get());
	// Still a child of the main window and deleted with it, but the flag makes it a window of its
	// own.
	window->setWindowFlag(Qt::Window);
	QList<QTimer *> timers;
	for (VYNBasicStats *stats : {docked, window}) {
		auto *timer = stats->findChild<QTimer *>();
		ASSERT_NE(timer, nullptr);
		// Stopped by hand, so that a running timer afterwards can only come from the reset.
		timer->stop();
		timers << timer;
	}

	// True means just that a method of this name was found and queued; it runs in processEvents
	// below.
	ASSERT_TRUE(QMetaObject::invokeMethod(main.get(), "ResetStatsHotkey", Qt::QueuedConnection));
	QCoreApplication::processEvents();
	for (QTimer *timer : timers)
		EXPECT_TRUE(timer->isActive());
}

TEST_F(BasicFixture, ToolsMenuRunsTheWizardModally)
{
	// The answer is prepared before the trigger, since a modal wizard keeps control until
	// something closes it.
	ModalAnswerer answerer;
	answerer.then([](QWidget *w) {
		EXPECT_TRUE(w->isModal());
		EXPECT_NE(qobject_cast<VYNBasic *>(w->parentWidget()), nullptr);
		static_cast<QDialog *>(w)->reject();
	});
	main->show();
	ui.autoConfigure->trigger();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].className, "AutoConfig");
	// The wizard is gone after the run, so repeated runs do not pile up children.
	EXPECT_EQ(main->findChildren<QWizard *>().size(), 0);
}

// Backspace removes, Return renames and the arrows nudge only where their focus is.
TEST_F(BasicFixture, KeysActWhereTheirFocusIs)
{
	// The docks start hidden, and a hidden list can take neither focus nor keys.
	main->restoreState(main->DefaultDockState());
	main->show();
	main->activateWindow();
	// Qt matches widget shortcuts only in the active window, so the key presses have to wait for
	// it.
	ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));

	QList<QAction *> nudges;
	for (QAction *a : ui.preview->actions())
		if (a != ui.actionRemoveSource && a != main->RenameSourceAction())
			nudges << a;
	ASSERT_EQ(nudges.size(), 8);

	// Running totals since the start of the test, in the order the braces below list them. A press
	// that should do nothing is seen by five unchanged numbers.
	struct Counts {
		int removeScene, removeSource, renameScene, renameSource, nudgeUp;
	};
	QSignalSpy removeScene(ui.actionRemoveScene, &QAction::triggered);
	QSignalSpy removeSource(ui.actionRemoveSource, &QAction::triggered);
	QSignalSpy renameScene(main->RenameSceneAction(), &QAction::triggered);
	QSignalSpy renameSource(main->RenameSourceAction(), &QAction::triggered);
	QSignalSpy nudgeUp(nudges[0], &QAction::triggered);
	auto counts = [&] {
		return Counts{int(removeScene.count()), int(removeSource.count()), int(renameScene.count()),
			      int(renameSource.count()), int(nudgeUp.count())};
	};
	auto press = [&](QWidget *focus, Qt::Key key) {
		focus->setFocus();
		QTest::keyClick(focus, key);
		return counts();
	};
	auto same = [](Counts a, Counts b) {
		return a.removeScene == b.removeScene && a.removeSource == b.removeSource &&
		       a.renameScene == b.renameScene && a.renameSource == b.renameSource && a.nudgeUp == b.nudgeUp;
	};

	EXPECT_TRUE(same(press(ui.scenes, Qt::Key_Backspace), {1, 0, 0, 0, 0}));
	EXPECT_TRUE(same(press(ui.sources, Qt::Key_Backspace), {1, 1, 0, 0, 0}));
	// The preview shares the sources' remove action, so its Backspace raises the second number
	// from 1 to 2.
	EXPECT_TRUE(same(press(ui.preview, Qt::Key_Backspace), {1, 2, 0, 0, 0}));
	EXPECT_TRUE(same(press(ui.scenes, Qt::Key_Return), {1, 2, 1, 0, 0}));
	EXPECT_TRUE(same(press(ui.sources, Qt::Key_Return), {1, 2, 1, 1, 0}));
	EXPECT_TRUE(same(press(ui.preview, Qt::Key_Up), {1, 2, 1, 1, 1}));
	// Return in the duration field and Up in the scenes list belong to those widgets: no rename,
	// no nudge, totals unchanged.
	EXPECT_TRUE(same(press(ui.transitionDuration, Qt::Key_Return), {1, 2, 1, 1, 1}));
	EXPECT_TRUE(same(press(ui.scenes, Qt::Key_Up), {1, 2, 1, 1, 1}));
	// This platform's keys do the same where they are.
	EXPECT_TRUE(same(press(ui.scenes, Qt::Key_Delete), {2, 2, 1, 1, 1}));
	EXPECT_TRUE(same(press(ui.sources, Qt::Key_Delete), {2, 3, 1, 1, 1}));
	EXPECT_TRUE(same(press(ui.preview, Qt::Key_Delete), {2, 4, 1, 1, 1}));
	EXPECT_TRUE(same(press(ui.scenes, Qt::Key_F2), {2, 4, 2, 1, 1}));
	EXPECT_TRUE(same(press(ui.sources, Qt::Key_F2), {2, 4, 2, 2, 1}));
	// F2 in the preview renames the source, taking the fourth number from 2 to 3.
	EXPECT_TRUE(same(press(ui.preview, Qt::Key_F2), {2, 4, 2, 3, 1}));
}

#include "basic_construction_test.moc"
