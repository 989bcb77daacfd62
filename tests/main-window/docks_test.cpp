/*
 * Tests how the main window lays out, locks, registers and restores its docks. Five docks come
 * from the form, a stats dock belongs to the window, and others are added as managed, legacy,
 * custom or extra browser docks, each with its own rules for the Docks menu, for names and for
 * removal. Resetting and locking have to reach the added docks too. The slots are mostly called
 * directly, with a modal answerer standing by where a question may come up. The last test runs the
 * start-up path, which reads layout and lock state from the global configuration.
 */
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What an unlocked dock gets back, except for the form's docks, which have no close button.
constexpr QDockWidget::DockWidgetFeatures allFeatures =
    QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

// The temporary root is declared before the window, so it is in place when the window is built and
// outlives it. ui refers into the window and must not be used once main has been reset.
struct DocksFixture : ::testing::Test {
	TempRoot root;
	std::unique_ptr<VYNBasic> main = std::make_unique<VYNBasic>();
	Ui::VYNBasic &ui = *main->ui;

	void TearDown() override
	{
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	// Left to right as in the default layout; the position check in the reset test relies on this
	// order.
	QList<QDockWidget *> FormDocks() const
	{
		return {ui.scenesDock, ui.sourcesDock, ui.mixerDock, ui.transitionsDock, ui.controlsDock};
	}

	// A dock made as a plug-in or a service makes it.
	QDockWidget *NewDock(const QString &name)
	{
		// The window is the parent and so owns the dock. The object name is what the window later
		// looks docks up and removes them by.
		auto *dock = new QDockWidget(name, main.get());
		dock->setObjectName(name);
		dock->setWidget(new QLabel(name));
		return dock;
	}

	// Separators show as "-", so that their place can be compared along with the entries.
	QStringList MenuTexts() const
	{
		QStringList texts;
		for (QAction *action : ui.menuDocks->actions())
			texts << (action->isSeparator() ? "-" : action->text());
		return texts;
	}
};

} // namespace

TEST_F(DocksFixture, ResetGivesTheDefaultLayoutSizes)
{
	main->resize(1000, 800);
	main->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
	// True resets without asking, as at start-up; false may ask first.
	main->on_resetDocks_triggered(true);
	QApplication::processEvents();

	for (QDockWidget *dock : FormDocks()) {
		EXPECT_TRUE(dock->isVisible()) << dock->objectName().toStdString();
		EXPECT_EQ(main->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
	}
	EXPECT_TRUE(main->StatsDock()->isHidden());
	EXPECT_TRUE(main->StatsDock()->isFloating());

	// Left to right in the form's order, as tall as asked for; the widths the layout gives
	// depend on the docks' minimum sizes, so the request itself is checked below.
	const QList<QDockWidget *> docks = FormDocks();
	for (int i = 1; i < docks.size(); ++i)
		EXPECT_LT(docks[i - 1]->x(), docks[i]->x());
	// 180 is the default height for a window 800 high. The tolerance of 2 leaves room for the
	// layout's own rounding.
	for (QDockWidget *dock : docks)
		EXPECT_NEAR(dock->height(), 180, 2) << dock->objectName().toStdString();
}

TEST_F(DocksFixture, TheStatsDockShowsItsTableWheneverItIsShownFromTheDocksMenu)
{
	main->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
	QDockWidget *stats = main->StatsDock();
	QAction *entry = stats->toggleViewAction();
	ASSERT_TRUE(ui.menuDocks->actions().contains(entry));
	// isVisible is true only if all parents are shown too, so this checks that the table is really
	// on screen and not merely created.
	auto tableShows = [stats] {
		QWidget *table = stats->widget();
		auto *fps = table ? table->findChild<QLabel *>("fpsValue") : nullptr;
		return stats->isVisible() && table && table->isVisible() && fps && fps->isVisible();
	};
	entry->trigger();
	ASSERT_EVENTUALLY(tableShows(), 5000) << "the first time";
	// Kept to check at the end that hiding and showing again reuses this widget.
	QWidget *table = stats->widget();
	entry->trigger();
	ASSERT_EVENTUALLY(!stats->isVisible(), 5000);
	entry->trigger();
	ASSERT_EVENTUALLY(tableShows(), 5000) << "shown again";
	EXPECT_EQ(stats->widget(), table) << "built once";
}

TEST(DefaultDockSizes, FollowTheWindowsInnerSize)
{
	struct Case {
		int w, h;
		int height;
		QList<int> widths;
	};
	// The numbers fit a height of 22.5 % and widths of 22.5, 22.5, 29, 5 and 21 %, rounded down,
	// with the third dock taking what is left. For 1919 by 1079 the height is 242 (from 242.775),
	// and 1919 - 431 - 431 - 95 - 402 leaves 560 for the third, where 29 % alone would give 556.
	for (const Case &c : {Case{1000, 800, 180, {225, 225, 290, 50, 210}},
			      Case{1919, 1079, 242, {431, 431, 560, 95, 402}}, Case{0, 0, 0, {0, 0, 0, 0, 0}}}) {
		const VYNBasic::DefaultDockSizes sizes = VYNBasic::DefaultDockSizesFor(c.w, c.h);
		EXPECT_EQ(sizes.height, c.height) << c.w;
		EXPECT_EQ(sizes.widths, c.widths) << c.w;
	}
}

TEST_F(DocksFixture, LockingTakesEveryFeatureAndTheMenuEntriesStayUsable)
{
	main->show();
	QDockWidget *managed = NewDock("managed");
	main->AddDockWidget(managed, Qt::RightDockWidgetArea);
	QDockWidget *custom = NewDock("custom");
	main->AddCustomDockWidget(custom);
	QDockWidget *legacy = NewDock("legacy");
	QAction *legacyAction = main->AddOldDockWidget(legacy);

	const QList<QDockWidget *> others = {main->StatsDock(), managed, custom, legacy};
	// Two full rounds, so that locking again after an unlock is covered as well.
	for (bool lock : {true, false, true, false}) {
		SCOPED_TRACE(lock);
		main->on_lockDocks_toggled(lock);
		for (QDockWidget *dock : FormDocks())
			EXPECT_EQ(dock->features(),
				  lock ? QDockWidget::NoDockWidgetFeatures
				       : QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable)
			    << dock->objectName().toStdString();
		for (QDockWidget *dock : others)
			EXPECT_EQ(dock->features(), lock ? QDockWidget::NoDockWidgetFeatures : allFeatures)
			    << dock->objectName().toStdString();
		// Qt disables a dock's toggle action when the dock is not closable, so the window has to
		// enable it again after every change of features.
		for (QAction *action : ui.menuDocks->actions())
			EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
	}

	// A dock without close button still shows and hides from its entry.
	QAction *scenes = ui.scenesDock->toggleViewAction();
	// The docks have not been laid out yet and this one is still hidden, so the first trigger
	// shows it and the second hides it.
	scenes->trigger();
	EXPECT_FALSE(ui.scenesDock->isHidden());
	scenes->trigger();
	EXPECT_TRUE(ui.scenesDock->isHidden());
	// The legacy dock's own entry follows the dock both ways.
	legacyAction->setChecked(true);
	EXPECT_FALSE(legacy->isHidden());
	legacy->toggleViewAction()->trigger();
	EXPECT_TRUE(legacy->isHidden());
	EXPECT_FALSE(legacyAction->isChecked());

	// Docks added while locked come without features.
	main->on_lockDocks_toggled(true);
	// Calling the slot directly does not check the action, so it is checked here too before a dock
	// is added.
	ui.lockDocks->setChecked(true);
	QDockWidget *late = NewDock("late");
	main->AddDockWidget(late, Qt::LeftDockWidgetArea);
	EXPECT_EQ(late->features(), QDockWidget::NoDockWidgetFeatures);
}

TEST_F(DocksFixture, ResetAsksOnlyWhenExtraDocksWouldBeHidden)
{
	ModalAnswerer answers;
	main->resize(1000, 800);
	main->on_resetDocks_triggered(false);
	EXPECT_TRUE(answers.seen().isEmpty());
	EXPECT_FALSE(ui.scenesDock->isHidden());

	QDockWidget *managed = NewDock("managed");
	main->AddDockWidget(managed, Qt::RightDockWidgetArea);
	managed->show();
	// Serves as a marker: the scenes dock stays hidden if the reset is refused and comes back if
	// it runs.
	ui.scenesDock->hide();

	answers.press(QMessageBox::No);
	main->on_resetDocks_triggered(false);
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, LocaleText("ResetUIWarning.Title"));
	EXPECT_FALSE(managed->isHidden());
	EXPECT_TRUE(ui.scenesDock->isHidden());

	answers.press(QMessageBox::Yes);
	main->on_resetDocks_triggered(false);
	// seen() keeps adding up, so 2 means one new question, and the same 2 after the start-up reset
	// means none.
	EXPECT_EQ(answers.seen().size(), 2);
	EXPECT_TRUE(managed->isHidden());
	EXPECT_TRUE(managed->isFloating());
	EXPECT_FALSE(ui.scenesDock->isHidden());

	// The start-up's reset never asks.
	managed->show();
	main->on_resetDocks_triggered(true);
	EXPECT_EQ(answers.seen().size(), 2);
	EXPECT_TRUE(managed->isHidden());
}

// The browser dock is the only extra one here, so it must be enough by itself to bring up the
// question. Locking has to reach it too.
TEST_F(DocksFixture, ResetAsksForAnExtraBrowserDockAlone)
{
	ModalAnswerer answers;
	main->AddExtraBrowserDock("Chat", "https://chat.example.invalid/", QString(), false);
	ASSERT_EQ(main->ExtraBrowserDockCount(), 1u);
	QDockWidget *extra = main->ExtraBrowserDock(0);
	extra->show();

	answers.press(QMessageBox::Yes);
	main->on_resetDocks_triggered(false);
	EXPECT_EQ(answers.seen().size(), 1);
	EXPECT_TRUE(extra->isHidden());
	EXPECT_TRUE(extra->isFloating());

	main->on_lockDocks_toggled(true);
	EXPECT_EQ(extra->features(), QDockWidget::NoDockWidgetFeatures);
	main->on_resetDocks_triggered(true);
	EXPECT_EQ(answers.seen().size(), 1);
}

TEST_F(DocksFixture, AddedDocksKeepTheirMenuPlaceAndLeaveByName)
{
	main->AddDockWidget(NewDock(QString()), Qt::RightDockWidgetArea);
	// Taken after the nameless dock was added, so the comparison below covers just the docks that
	// follow.
	const QStringList initial = MenuTexts();

	QDockWidget *browser = NewDock("browser");
	// Although added first, this dock ends up last: true puts it behind the separator, and later
	// docks go in before that.
	main->AddDockWidget(browser, Qt::RightDockWidgetArea, true);
	QPointer<QDockWidget> managed = NewDock("managed");
	main->AddDockWidget(managed, Qt::RightDockWidgetArea);
	main->AddOldDockWidget(NewDock("legacy"));
	QPointer<QDockWidget> custom = NewDock("custom");
	main->AddCustomDockWidget(custom);

	// The custom dock gets no entry, though it is placed in the right dock area.
	const QStringList added = {"managed", "legacy", "-", "browser"};
	EXPECT_EQ(MenuTexts(), initial + added);
	EXPECT_EQ(main->dockWidgetArea(custom), Qt::RightDockWidgetArea);

	struct Case {
		const char *name;
		bool used;
	};
	// The lookup is case-sensitive: "statsDock" is taken, "StatsDock" is free. The browser dock's
	// name does not count as used, unlike those of the managed, legacy and custom docks.
	for (const Case &c :
	     {Case{"statsDock", true}, Case{"StatsDock", false}, Case{"scenesDock", true}, Case{"managed", true},
	      Case{"legacy", true}, Case{"custom", true}, Case{"browser", false}})
		EXPECT_EQ(main->IsDockObjectNameUsed(c.name), c.used) << c.name;

	// A managed dock goes with its last owner; a custom one only leaves the dock areas.
	main->RemoveDockWidget("managed");
	EXPECT_TRUE(managed.isNull());
	main->RemoveDockWidget("custom");
	ASSERT_FALSE(custom.isNull());
	EXPECT_EQ(main->dockWidgetArea(custom), Qt::NoDockWidgetArea);
	EXPECT_FALSE(main->IsDockObjectNameUsed("custom"));
	// An unknown name must be ignored without disturbing the docks that remain.
	main->RemoveDockWidget("nothing");
	main->RemoveDockWidget("browser");
	EXPECT_TRUE(main->IsDockObjectNameUsed("legacy"));
	// The window let go of this dock without deleting it, so the test does.
	delete custom.data();
}

TEST_F(DocksFixture, RenamedPluginDocksGetTheirNamesBack)
{
	LogCapture log;
	QDockWidget *legacy = NewDock("legacy");
	main->AddOldDockWidget(legacy);
	QDockWidget *custom = NewDock("custom");
	main->AddCustomDockWidget(custom);

	// The window puts the name back while setObjectName is still running, so the old name can be
	// checked on the very next line.
	legacy->setObjectName("other");
	custom->setObjectName("other");
	EXPECT_EQ(legacy->objectName(), "legacy");
	EXPECT_EQ(custom->objectName(), "custom");
	EXPECT_TRUE(log.contains("The dock 'legacy' got its object name restored", LOG_WARNING));
	EXPECT_TRUE(log.contains("The custom dock 'custom' got its object name restored", LOG_WARNING));
	// Restoring a name is itself a name change. A count of 2 for two renames shows that this does
	// not log again.
	EXPECT_EQ(log.count("object name"), 2u);

	// A destroyed legacy dock's name counts until the next purge.
	delete legacy;
	EXPECT_TRUE(main->IsDockObjectNameUsed("legacy"));
	// Applying the lock state, even to unlock, also purges docks that no longer exist.
	main->on_lockDocks_toggled(false);
	EXPECT_FALSE(main->IsDockObjectNameUsed("legacy"));
}

TEST_F(DocksFixture, ContextMenuOverDocksAndEmptySpace)
{
	main->resize(1000, 800);
	main->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
	main->on_resetDocks_triggered(true);
	QApplication::processEvents();

	// One of the lists opens its own menu on these requests; it is closed as soon as it shows.
	ModalAnswerer answerer;
	const auto close = [](QWidget *menu) { menu->close(); };
	answerer.then(close);
	QSignalSpy scenesMenu(ui.scenes, &QWidget::customContextMenuRequested);
	QSignalSpy sourcesMenu(ui.sources, &QWidget::customContextMenuRequested);
	// The docks' title bars belong to the dock widgets themselves.
	const QPoint scenesTitle = ui.scenesDock->geometry().topLeft() + QPoint(20, 3);
	// The test depends on this point hitting the dock itself; over the list inside it, childAt
	// would return another widget.
	ASSERT_EQ(main->childAt(scenesTitle), ui.scenesDock);
	main->on_VYNBasic_customContextMenuRequested(scenesTitle);
	ASSERT_EQ(scenesMenu.count(), 1);
	// The list gets the click as a global position, not in the window's own coordinates.
	EXPECT_EQ(scenesMenu[0][0].toPoint(), main->mapToGlobal(scenesTitle));
	const QPoint sourcesTitle = ui.sourcesDock->geometry().topLeft() + QPoint(20, 3);
	ASSERT_EQ(main->childAt(sourcesTitle), ui.sourcesDock);
	main->on_VYNBasic_customContextMenuRequested(sourcesTitle);
	EXPECT_EQ(sourcesMenu.count(), 1);
	EXPECT_EQ(scenesMenu.count(), 1);

	// Over a widget that is not a dock nothing opens.
	main->on_VYNBasic_customContextMenuRequested(ui.preview->mapTo(main.get(), QPoint(5, 5)));
	EXPECT_FALSE(ui.menuDocks->isVisible());

	// Space that no child covers: the Docks menu.
	main->setContentsMargins(0, 0, 10, 0);
	// The right margin of 10 leaves a strip without children, and 3 pixels in from the edge lies
	// within it.
	const QPoint empty(main->width() - 3, main->height() / 2);
	ASSERT_EQ(main->childAt(empty), nullptr);
	main->on_VYNBasic_customContextMenuRequested(empty);
	EXPECT_TRUE(ui.menuDocks->isVisible());
	ui.menuDocks->hide();
}

TEST_F(DocksFixture, StartUpRestoresTheStoredLayoutOrFallsBackToTheDefault)
{
	// A stored layout with the sources dock hidden.
	main->on_resetDocks_triggered(true);
	ui.sourcesDock->hide();
	// Base64, because the configuration holds the state as text.
	const QByteArray stored = main->saveState().toBase64();

	struct Case {
		const char *name;
		QByteArray dockState; // empty: unset
		bool pre23;
		bool locked;
		bool side;
		bool sourcesShown;
		bool lockedAfter;
	};
	// "stored" brings back the hidden sources dock and the lock. "unset" and "broken" fall back to
	// the default layout, which shows the sources dock, and "broken" still applies its lock. "old
	// configuration" restores the layout but drops the stored lock.
	const Case cases[] = {
	    {"stored", stored, false, true, true, false, true},
	    {"unset", QByteArray(), false, false, false, true, false},
	    {"broken", "bm90IGEgc3RhdGU=", false, true, false, true, true},
	    {"old configuration", stored, true, true, false, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		auto window = std::make_unique<VYNBasic>();
		ASSERT_TRUE(QDir().mkpath(root.userPath()));
		config_t *global = nullptr;
		const QByteArray path = root.userPath("global.ini").toUtf8();
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		if (!c.dockState.isEmpty())
			config_set_string(global, "BasicWindow", "DockState", c.dockState.constData());
		config_set_bool(global, "General", "Pre23Defaults", c.pre23);
		config_set_bool(global, "BasicWindow", "DocksLocked", c.locked);
		config_set_bool(global, "BasicWindow", "SideDocks", c.side);
		QSignalSpy lockToggled(window->ui->lockDocks, &QAction::toggled);

		window->RestoreDockLayout(global);

		EXPECT_EQ(!window->ui->sourcesDock->isHidden(), c.sourcesShown);
		EXPECT_FALSE(window->ui->scenesDock->isHidden());
		EXPECT_EQ(window->ui->lockDocks->isChecked(), c.lockedAfter);
		EXPECT_EQ(window->ui->sideDocks->isChecked(), c.side);
		// The check mark is set without emitting toggled, yet the features checked next must match
		// it, so the lock has to be applied separately.
		EXPECT_EQ(lockToggled.count(), 0);
		EXPECT_EQ(window->ui->scenesDock->features() == QDockWidget::NoDockWidgetFeatures, c.lockedAfter);
		// With side docks the left and right areas own the corners and run the full height;
		// otherwise the top and bottom areas do.
		EXPECT_EQ(window->corner(Qt::TopLeftCorner), c.side ? Qt::LeftDockWidgetArea : Qt::TopDockWidgetArea);
		EXPECT_EQ(window->corner(Qt::BottomRightCorner),
			  c.side ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea);
		if (c.pre23) {
			// Once only, and saved to the file.
			EXPECT_TRUE(config_get_bool(global, "General", "ResetDockLock23"));
			// Opened a second time from disk, as the open configuration would show the change even
			// if it had not been saved.
			config_t *saved = nullptr;
			ASSERT_EQ(config_open(&saved, path.constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
			EXPECT_FALSE(config_has_user_value(saved, "BasicWindow", "DocksLocked"));
			EXPECT_TRUE(config_get_bool(saved, "General", "ResetDockLock23"));
			config_close(saved);
			// With the reset already marked as done, a lock set afterwards must be respected,
			// although Pre23Defaults is still true.
			config_set_bool(global, "BasicWindow", "DocksLocked", true);
			window->RestoreDockLayout(global);
			EXPECT_TRUE(window->ui->lockDocks->isChecked());
		}
		config_close(global);
		// The next case opens the same path and must not find these values.
		QFile::remove(QString::fromUtf8(path));
	}
}
