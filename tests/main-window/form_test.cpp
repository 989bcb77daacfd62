/*
 * Checks the window that Ui::VYNBasic builds against tables of names, classes, nesting, spacing,
 * texts, owners, shortcuts and pictures, and tries closing, the Delete key and slots wired by
 * name. FormFixture runs setupUi on a plain QMainWindow for each of its tests; find then looks
 * objects up by name, while LayoutItems and MenuEntries turn layouts and action lists into names
 * that can be compared whole. The fixture installs no translator, so the texts compared are the
 * locale keys themselves. Two tests build their own window: one must install its translator before
 * setupUi, the other needs slots to wire.
 */
#include "main-window/dock-icons.hpp"
#include "ui_VYNBasic.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QFrame>
#include <QLayout>
#include <QListView>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QToolBar>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

namespace {

// ui holds plain pointers to objects that belong to window, so they are gone when window is
// destroyed. GoogleTest makes a new fixture for each test, so a test may change the form without
// affecting the next.
struct FormFixture : ::testing::Test {
	QMainWindow window;
	Ui::VYNBasic ui;

	void SetUp() override { ui.setupUi(&window); }

	// Returns null both when no object has the name and when the object with that name is not a T.
	// The window is tried first because findChildren searches the children of an object, not the
	// object itself.
	template <typename T = QObject> T *find(const char *name)
	{
		if (window.objectName() == name)
			return qobject_cast<T *>(&window);
		// The status bar's own form reuses the main form's layout names.
		for (T *child : window.findChildren<T *>(QString::fromUtf8(name))) {
			// The walk starts at the child itself, so a StatusBarWidget is skipped as well as what
			// lies inside it. up ends as null when no such ancestor was met, and the child is then
			// the form's own.
			QObject *up = child;
			while (up && !up->inherits("StatusBarWidget"))
				up = up->parent();
			if (!up)
				return child;
		}
		return nullptr;
	}
	QAction *action(const char *name) { return find<QAction>(name); }
};

// "name" for a widget or layout, "|" for a spacer, "-" for a separator.
QStringList LayoutItems(QLayout *layout)
{
	QStringList items;
	for (int i = 0; i < layout->count(); i++) {
		QLayoutItem *item = layout->itemAt(i);
		// A layout item is a widget, a nested layout or a spacer, and the getters for the other
		// kinds return null. Names come out in layout order.
		if (item->widget())
			items << item->widget()->objectName();
		else if (item->layout())
			items << item->layout()->objectName();
		else if (item->spacerItem())
			items << "|";
	}
	return items;
}

// A submenu appears in its parent as an action that Qt makes without an object name, so it is
// listed under the name of its menu. Separators become "-" whatever their object name is, so an
// expected list need not know it.
QStringList MenuEntries(const QList<QAction *> &actions)
{
	QStringList entries;
	for (QAction *a : actions) {
		if (a->isSeparator())
			entries << "-";
		else if (a->menu())
			entries << a->menu()->objectName();
		else
			entries << a->objectName();
	}
	return entries;
}

} // namespace

TEST_F(FormFixture, MainWindowTakesTheFormsProperties)
{
	EXPECT_EQ(window.objectName(), "VYNBasic");
	EXPECT_EQ(window.size(), QSize(1079, 729));
	EXPECT_EQ(window.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
	EXPECT_EQ(window.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
	EXPECT_EQ(window.minimumSize(), QSize(0, 0));
	EXPECT_EQ(window.windowTitle(), ".MainWindow");
	EXPECT_TRUE(window.styleSheet().isEmpty());
	EXPECT_EQ(window.dockOptions(),
		  QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
	EXPECT_EQ(window.centralWidget(), ui.centralwidget);
	// menuBar() and statusBar() create an empty bar when the window has none, so the comparison
	// with the form's pointers shows that the form's own bars were installed.
	EXPECT_EQ(window.menuBar(), ui.menubar);
	EXPECT_EQ(window.statusBar(), ui.statusbar);
	EXPECT_EQ(ui.statusbar->parent(), &window);
}

TEST_F(FormFixture, EveryObjectHasItsNameAndClass)
{
	static const std::pair<const char *, const char *> objects[] = {
	    {"centralwidget", "QWidget"},
	    {"verticalLayout", "QVBoxLayout"},
	    {"horizontalLayout_2", "QHBoxLayout"},
	    {"previewLayout", "QHBoxLayout"},
	    {"previewDisabledWidget", "QFrame"},
	    {"verticalLayout_7", "QVBoxLayout"},
	    {"label", "QLabel"},
	    {"horizontalLayout", "QHBoxLayout"},
	    {"enablePreviewButton", "QPushButton"},
	    {"previewTextLayout", "QVBoxLayout"},
	    {"previewLabel", "QLabel"},
	    {"preview", "VYNBasicPreview"},
	    {"contextContainer", "QFrame"},
	    {"horizontalLayout9", "QHBoxLayout"},
	    {"contextSubContainer", "QFrame"},
	    {"horizontalLayout_5", "QHBoxLayout"},
	    {"contextSourceIcon", "QLabel"},
	    {"contextSourceLabel", "QLabel"},
	    {"contextSourceIconSpacer", "QLabel"},
	    {"line_3", "QFrame"},
	    {"sourcePropertiesButton", "QPushButton"},
	    {"sourceFiltersButton", "QPushButton"},
	    {"sourceInteractButton", "QPushButton"},
	    {"line", "QFrame"},
	    {"emptySpace", "QFrame"},
	    {"horizontalLayout_6", "QHBoxLayout"},
	    {"menubar", "QMenuBar"},
	    {"statusbar", "VYNBasicStatusBar"},
	    {"scenesDock", "VYNDock"},
	    {"dockWidgetContents_2", "QWidget"},
	    {"verticalLayout_6", "QVBoxLayout"},
	    {"scenesFrame", "QFrame"},
	    {"verticalLayout_12", "QVBoxLayout"},
	    {"scenes", "SceneTree"},
	    {"scenesToolbar", "QToolBar"},
	    {"sourcesDock", "VYNDock"},
	    {"dockWidgetContents_6", "QWidget"},
	    {"verticalLayout_5", "QVBoxLayout"},
	    {"sourcesFrame", "QFrame"},
	    {"verticalLayout_17", "QVBoxLayout"},
	    {"sources", "SourceTree"},
	    {"sourcesToolbar", "QToolBar"},
	    {"mixerDock", "VYNDock"},
	    {"dockWidgetContents_7", "QWidget"},
	    {"verticalLayout_4", "QVBoxLayout"},
	    {"mixerFrame", "QFrame"},
	    {"verticalLayout_2", "QVBoxLayout"},
	    {"stackedMixerArea", "QStackedWidget"},
	    {"hMixerScrollArea", "VScrollArea"},
	    {"hVolumeWidgets", "QWidget"},
	    {"hVolControlLayout", "QVBoxLayout"},
	    {"vMixerScrollArea", "HScrollArea"},
	    {"vVolumeWidgets", "QWidget"},
	    {"vVolControlLayout", "QHBoxLayout"},
	    {"mixerToolbar", "QToolBar"},
	    {"transitionsDock", "VYNDock"},
	    {"dockWidgetContents_5", "QWidget"},
	    {"verticalLayout_3", "QVBoxLayout"},
	    {"transitionsFrame", "QFrame"},
	    {"verticalLayout_8", "QVBoxLayout"},
	    {"transitions", "QComboBox"},
	    {"horizontalLayout_3", "QHBoxLayout"},
	    {"transitionDurationLabel", "QLabel"},
	    {"transitionDuration", "QSpinBox"},
	    {"horizontalLayout_4", "QHBoxLayout"},
	    {"transitionAdd", "QPushButton"},
	    {"transitionRemove", "QPushButton"},
	    {"transitionProps", "QPushButton"},
	    {"controlsDock", "VYNDock"},
	    {"controlsDockContents", "QWidget"},
	    {"buttonsVLayout", "QVBoxLayout"},
	    {"horizontalLayout_7", "QHBoxLayout"},
	    {"streamButton", "QPushButton"},
	    {"broadcastButton", "QPushButton"},
	    {"recordingLayout", "QHBoxLayout"},
	    {"recordButton", "RecordButton"},
	    {"modeSwitch", "QPushButton"},
	    {"settingsButton", "QPushButton"},
	    {"exitButton", "QPushButton"},
	};
	for (auto [name, cls] : objects) {
		// find defaults to QObject here, so widgets and layouts go through one lookup. A missing
		// name stops the test, since the next line uses the pointer.
		QObject *obj = find(name);
		ASSERT_NE(obj, nullptr) << name;
		// inherits compares class names along the whole base chain, so a subclass passes under its
		// base: an object listed as QFrame could also be a QLabel, which derives from it.
		EXPECT_TRUE(obj->inherits(cls)) << name << " is a " << obj->metaObject()->className();
	}
}

TEST_F(FormFixture, LayoutsNestInTheFormsOrder)
{
	// In "horizontalLayout" the spacers on both sides of the button keep it in the middle. An
	// empty list, as for "horizontalLayout_6", means that the layout must hold nothing.
	static const std::pair<const char *, QStringList> layouts[] = {
	    {"verticalLayout", {"horizontalLayout_2", "contextContainer"}},
	    {"horizontalLayout_2", {"previewLayout"}},
	    {"previewLayout", {"previewDisabledWidget", "previewTextLayout"}},
	    {"verticalLayout_7", {"|", "label", "horizontalLayout", "|"}},
	    {"horizontalLayout", {"|", "enablePreviewButton", "|"}},
	    {"previewTextLayout", {"previewLabel", "preview"}},
	    {"horizontalLayout9", {"contextSubContainer", "emptySpace"}},
	    {"horizontalLayout_5",
	     {"contextSourceIcon", "contextSourceLabel", "contextSourceIconSpacer", "line_3", "sourcePropertiesButton",
	      "sourceFiltersButton", "sourceInteractButton", "line"}},
	    {"horizontalLayout_6", {}},
	    {"verticalLayout_6", {"scenesFrame"}},
	    {"verticalLayout_12", {"scenes", "scenesToolbar", "|"}},
	    {"verticalLayout_5", {"sourcesFrame"}},
	    {"verticalLayout_17", {"sources", "sourcesToolbar", "|"}},
	    {"verticalLayout_4", {"mixerFrame"}},
	    {"verticalLayout_2", {"stackedMixerArea", "mixerToolbar"}},
	    {"verticalLayout_3", {"transitionsFrame"}},
	    {"verticalLayout_8", {"transitions", "horizontalLayout_3", "horizontalLayout_4", "|"}},
	    {"horizontalLayout_3", {"transitionDurationLabel", "transitionDuration"}},
	    {"horizontalLayout_4", {"|", "transitionAdd", "transitionRemove", "transitionProps"}},
	    {"buttonsVLayout",
	     {"horizontalLayout_7", "recordingLayout", "modeSwitch", "settingsButton", "exitButton", "|"}},
	    {"horizontalLayout_7", {"streamButton", "broadcastButton"}},
	    {"recordingLayout", {"recordButton"}},
	};
	for (const auto &[name, items] : layouts) {
		auto *layout = find<QLayout>(name);
		ASSERT_NE(layout, nullptr) << name;
		EXPECT_EQ(LayoutItems(layout), items) << name;
	}

	// Owners of the layouts and the widgets that stand for whole areas.
	static const std::pair<const char *, const char *> owners[] = {
	    {"verticalLayout", "centralwidget"},       {"verticalLayout_7", "previewDisabledWidget"},
	    {"horizontalLayout9", "contextContainer"}, {"horizontalLayout_5", "contextSubContainer"},
	    {"horizontalLayout_6", "emptySpace"},      {"verticalLayout_6", "dockWidgetContents_2"},
	    {"verticalLayout_12", "scenesFrame"},      {"verticalLayout_5", "dockWidgetContents_6"},
	    {"verticalLayout_17", "sourcesFrame"},     {"verticalLayout_4", "dockWidgetContents_7"},
	    {"verticalLayout_2", "mixerFrame"},        {"hVolControlLayout", "hVolumeWidgets"},
	    {"vVolControlLayout", "vVolumeWidgets"},   {"verticalLayout_3", "dockWidgetContents_5"},
	    {"verticalLayout_8", "transitionsFrame"},  {"buttonsVLayout", "controlsDockContents"},
	};
	// QWidget::layout() gives the outermost layout of a widget. Layouts placed inside another one,
	// such as "previewLayout", therefore have no entry in this table.
	for (auto [layout, widget] : owners)
		EXPECT_EQ(find<QWidget>(widget)->layout(), find<QLayout>(layout)) << layout;

	// Nested layouts do not become parents of widgets. preview lies in previewTextLayout,
	// previewLayout, horizontalLayout_2 and verticalLayout, and its parent is still the widget
	// that carries the outermost one.
	EXPECT_EQ(ui.preview->parentWidget(), ui.centralwidget);
	EXPECT_EQ(ui.stackedMixerArea->count(), 2);
	// Page 0 is the area with the vertically stacked controls (hVolControlLayout is a
	// QVBoxLayout), page 1 the one with controls side by side. Swapping the pages would change
	// what an index selects.
	EXPECT_EQ(ui.stackedMixerArea->widget(0), ui.hMixerScrollArea);
	EXPECT_EQ(ui.stackedMixerArea->widget(1), ui.vMixerScrollArea);
	EXPECT_EQ(ui.hMixerScrollArea->widget(), ui.hVolumeWidgets);
	EXPECT_EQ(ui.vMixerScrollArea->widget(), ui.vVolumeWidgets);
	// The casts give the list one element type, since the record button has a class of its own.
	// The stream, broadcast and record buttons sit in nested layouts but share the same parent as
	// the rest.
	for (QWidget *button : {static_cast<QWidget *>(ui.streamButton), static_cast<QWidget *>(ui.broadcastButton),
				static_cast<QWidget *>(ui.recordButton), static_cast<QWidget *>(ui.modeSwitch),
				static_cast<QWidget *>(ui.settingsButton), static_cast<QWidget *>(ui.exitButton)})
		EXPECT_EQ(button->parentWidget(), ui.controlsDockContents) << button->objectName().toStdString();
}

TEST_F(FormFixture, LayoutsHaveTheirSpacingAndMargins)
{
	// Margins are in the order left, top, right, bottom. {4, 0, 4, 0} leaves 4 pixels at the sides
	// and none above or below; a left margin of -1 means that the margins are not compared.
	struct Case {
		const char *name;
		int spacing;
		QMargins margins;
	};
	static const Case cases[] = {
	    {"verticalLayout", 0, {4, 0, 4, 0}},         {"previewLayout", 2, {-1, -1, -1, -1}},
	    {"previewTextLayout", 0, {-1, -1, -1, -1}},  {"horizontalLayout9", 6, {6, 4, 6, 4}},
	    {"horizontalLayout_5", 6, {0, 0, 0, 0}},     {"horizontalLayout_6", 0, {0, 0, 0, 0}},
	    {"verticalLayout_6", 0, {0, 0, 0, 0}},       {"verticalLayout_12", 0, {0, 0, 0, 0}},
	    {"verticalLayout_5", 0, {0, 0, 0, 0}},       {"verticalLayout_17", 0, {0, 0, 0, 0}},
	    {"verticalLayout_4", 0, {0, 0, 0, 0}},       {"verticalLayout_2", 0, {0, 0, 0, 0}},
	    {"hVolControlLayout", 0, {0, 0, 0, 0}},      {"vVolControlLayout", 0, {0, 0, 0, 0}},
	    {"verticalLayout_3", 0, {0, 0, 0, 0}},       {"verticalLayout_8", 2, {4, 4, 4, 4}},
	    {"horizontalLayout_3", 4, {-1, -1, -1, -1}}, {"horizontalLayout_4", 4, {-1, -1, -1, -1}},
	    {"buttonsVLayout", 2, {4, 4, 4, 4}},         {"recordingLayout", 2, {0, 0, 0, 0}},
	};
	for (const Case &c : cases) {
		auto *layout = find<QLayout>(c.name);
		ASSERT_NE(layout, nullptr) << c.name;
		EXPECT_EQ(layout->spacing(), c.spacing) << c.name;
		// previewLayout, listed with -1, is checked for its spacing of 2 alone. recordingLayout is
		// nested too, but lists zeros and so has its margins checked.
		if (c.margins.left() >= 0) {
			EXPECT_EQ(layout->contentsMargins(), c.margins) << c.name;
		}
	}
	EXPECT_EQ(ui.horizontalLayout9->sizeConstraint(), QLayout::SetDefaultConstraint);
}

TEST_F(FormFixture, MenuBarHoldsTheEightMenusAndTheirEntries)
{
	EXPECT_EQ(MenuEntries(ui.menubar->actions()),
		  QStringList({"menu_File", "menuBasic_MainMenu_Edit", "viewMenu", "menuDocks", "profileMenu",
			       "sceneCollectionMenu", "menuTools", "menuBasic_MainMenu_Help"}));

	struct Case {
		const char *menu;
		const char *title;
		QStringList entries;
	};
	// A "-" at the end of a list, as in menuDocks or profileMenu, is a separator the form really
	// places last. An empty list, as for multiviewProjectorMenu, means a menu that the form
	// creates without entries.
	const Case cases[] = {
	    {"menu_File",
	     "Basic.MainMenu.File",
	     {"actionShow_Recordings", "actionRemux", "-", "action_Settings", "actionShowSettingsFolder",
	      "actionShowProfileFolder", "-", "actionE_xit"}},
	    {"menuBasic_MainMenu_Edit",
	     "Basic.MainMenu.Edit",
	     {"actionMainUndo", "actionMainRedo", "-", "actionCopySource", "actionPasteRef", "actionPasteDup", "-",
	      "actionCopyFilters", "actionPasteFilters", "-", "transformMenu", "orderMenu", "scalingMenu",
	      "actionLockPreview", "-", "actionAdvAudioProperties", "-"}},
	    {"transformMenu",
	     "Basic.MainMenu.Edit.Transform",
	     {"actionEditTransform", "actionCopyTransform", "actionPasteTransform", "actionResetTransform", "-",
	      "actionRotate90CW", "actionRotate90CCW", "actionRotate180", "-", "actionFlipHorizontal",
	      "actionFlipVertical", "-", "actionFitToScreen", "actionStretchToScreen", "actionCenterToScreen",
	      "actionVerticalCenter", "actionHorizontalCenter"}},
	    {"orderMenu",
	     "Basic.MainMenu.Edit.Order",
	     {"actionMoveUp", "actionMoveDown", "-", "actionMoveToTop", "actionMoveToBottom"}},
	    {"scalingMenu",
	     "Basic.MainMenu.Edit.Scale",
	     {"actionScaleWindow", "actionScaleCanvas", "actionScaleOutput"}},
	    {"viewMenu",
	     "Basic.MainMenu.View",
	     {"resetUI", "actionFullscreenInterface", "-", "sceneListModeMenu", "toggleListboxToolbars",
	      "toggleContextBar", "toggleSourceIcons", "toggleStatusBar", "-", "stats", "-", "multiviewProjectorMenu",
	      "multiviewProjectorWindowed", "-", "actionAlwaysOnTop"}},
	    {"sceneListModeMenu", "Basic.MainMenu.View.SceneListMode", {"actionSceneListMode", "actionSceneGridMode"}},
	    {"multiviewProjectorMenu", "MultiviewProjector", {}},
	    {"menuDocks", "Basic.MainMenu.Docks", {"lockDocks", "sideDocks", "resetDocks", "-"}},
	    {"profileMenu",
	     "Basic.MainMenu.Profile",
	     {"actionNewProfile", "actionDupProfile", "actionRenameProfile", "actionRemoveProfile",
	      "actionImportProfile", "actionExportProfile", "-"}},
	    {"sceneCollectionMenu",
	     "Basic.MainMenu.SceneCollection",
	     {"actionNewSceneCollection", "actionDupSceneCollection", "actionRenameSceneCollection",
	      "actionRemoveSceneCollection", "actionImportSceneCollection", "actionExportSceneCollection", "-",
	      "actionShowMissingFiles", "-"}},
	    {"menuTools", "Basic.MainMenu.Tools", {"autoConfigure", "-"}},
	    {"menuBasic_MainMenu_Help",
	     "Basic.MainMenu.Help",
	     {"actionHelpPortal", "actionWebsite", "actionDiscord", "-", "menuLogFiles", "menuCrashLogs", "-",
	      "actionRepair", "actionCheckForUpdates", "actionRestartSafe", "actionShowMacPermissions", "-",
	      "actionShowWhatsNew", "actionReleaseNotes", "actionShowAbout", "-"}},
	    {"menuLogFiles",
	     "Basic.MainMenu.Help.Logs",
	     {"actionShowLogs", "actionUploadCurrentLog", "actionUploadLastLog", "actionViewCurrentLog"}},
	    {"menuCrashLogs", "Basic.MainMenu.Help.CrashLogs", {"actionShowCrashLogs", "actionUploadLastCrashLog"}},
	};
	for (const Case &c : cases) {
		auto *menu = find<QMenu>(c.menu);
		ASSERT_NE(menu, nullptr) << c.menu;
		EXPECT_EQ(menu->title(), c.title) << c.menu;
		EXPECT_EQ(MenuEntries(menu->actions()), c.entries) << c.menu;
	}
	// Parent and place are separate things: this menu is listed in viewMenu but belongs to the
	// menu bar.
	EXPECT_EQ(ui.multiviewProjectorMenu->parent(), ui.menubar);
}

TEST_F(FormFixture, ActionsHaveTheirTextsAndOwners)
{
	// With no translator installed, each text is a locale key. Different actions may share a key:
	// actionAddScene and actionAddSource both show "Add".
	static const std::pair<const char *, const char *> texts[] = {
	    {"actionAddScene", "Add"},
	    {"actionAddSource", "Add"},
	    {"actionRemoveScene", "Remove"},
	    {"actionRemoveSource", "Remove"},
	    {"actionSourceProperties", "Properties"},
	    {"actionSceneUp", "MoveUp"},
	    {"actionSourceUp", "MoveUp"},
	    {"actionSceneDown", "MoveDown"},
	    {"actionSourceDown", "MoveDown"},
	    {"actionSceneFilters", "SceneFilters"},
	    {"actionMixerToolbarAdvAudio", "AdvAudioProps"},
	    {"actionMixerToolbarMenu", "MixerToolbarMenu"},
	    {"actionShow_Recordings", "Basic.MainMenu.File.ShowRecordings"},
	    {"actionRemux", "Basic.MainMenu.File.Remux"},
	    {"action_Settings", "Basic.MainMenu.File.Settings"},
	    {"actionShowSettingsFolder", "Basic.MainMenu.File.ShowSettingsFolder"},
	    {"actionShowProfileFolder", "Basic.MainMenu.File.ShowProfileFolder"},
	    {"actionE_xit", "Basic.MainMenu.File.Exit"},
	    {"actionMainUndo", "Undo.Undo"},
	    {"actionMainRedo", "Undo.Redo"},
	    {"actionCopySource", "Copy"},
	    {"actionPasteRef", "PasteReference"},
	    {"actionPasteDup", "PasteDuplicate"},
	    {"actionCopyFilters", "Copy.Filters"},
	    {"actionPasteFilters", "Paste.Filters"},
	    {"actionLockPreview", "Basic.MainMenu.Edit.LockPreview"},
	    {"actionAdvAudioProperties", "Basic.MainMenu.Edit.AdvAudio"},
	    {"actionEditTransform", "Basic.MainMenu.Edit.Transform.EditTransform"},
	    {"actionCopyTransform", "Basic.MainMenu.Edit.Transform.CopyTransform"},
	    {"actionPasteTransform", "Basic.MainMenu.Edit.Transform.PasteTransform"},
	    {"actionResetTransform", "Basic.MainMenu.Edit.Transform.ResetTransform"},
	    {"actionRotate90CW", "Basic.MainMenu.Edit.Transform.Rotate90CW"},
	    {"actionRotate90CCW", "Basic.MainMenu.Edit.Transform.Rotate90CCW"},
	    {"actionRotate180", "Basic.MainMenu.Edit.Transform.Rotate180"},
	    {"actionFlipHorizontal", "Basic.MainMenu.Edit.Transform.FlipHorizontal"},
	    {"actionFlipVertical", "Basic.MainMenu.Edit.Transform.FlipVertical"},
	    {"actionFitToScreen", "Basic.MainMenu.Edit.Transform.FitToScreen"},
	    {"actionStretchToScreen", "Basic.MainMenu.Edit.Transform.StretchToScreen"},
	    {"actionCenterToScreen", "Basic.MainMenu.Edit.Transform.CenterToScreen"},
	    {"actionVerticalCenter", "Basic.MainMenu.Edit.Transform.VerticalCenter"},
	    {"actionHorizontalCenter", "Basic.MainMenu.Edit.Transform.HorizontalCenter"},
	    {"actionMoveUp", "Basic.MainMenu.Edit.Order.MoveUp"},
	    {"actionMoveDown", "Basic.MainMenu.Edit.Order.MoveDown"},
	    {"actionMoveToTop", "Basic.MainMenu.Edit.Order.MoveToTop"},
	    {"actionMoveToBottom", "Basic.MainMenu.Edit.Order.MoveToBottom"},
	    {"actionScaleWindow", "Basic.MainMenu.Edit.Scale.Window"},
	    {"actionScaleCanvas", "Basic.MainMenu.Edit.Scale.Canvas"},
	    {"actionScaleOutput", "Basic.MainMenu.Edit.Scale.Output"},
	    {"resetUI", "Basic.MainMenu.View.ResetUI"},
	    {"actionFullscreenInterface", "Basic.MainMenu.View.Fullscreen.Interface"},
	    {"actionSceneListMode", "List"},
	    {"actionSceneGridMode", "Grid"},
	    {"toggleListboxToolbars", "Basic.MainMenu.View.ListboxToolbars"},
	    {"toggleContextBar", "Basic.MainMenu.View.ContextBar"},
	    {"toggleSourceIcons", "Basic.MainMenu.View.SourceIcons"},
	    {"toggleStatusBar", "Basic.MainMenu.View.StatusBar"},
	    {"stats", "Basic.Stats"},
	    {"multiviewProjectorWindowed", "MultiviewWindowed"},
	    {"actionAlwaysOnTop", "Basic.MainMenu.View.AlwaysOnTop"},
	    {"lockDocks", "Basic.MainMenu.Docks.LockDocks"},
	    {"sideDocks", "Basic.MainMenu.Docks.SideDocks"},
	    {"resetDocks", "Basic.MainMenu.Docks.ResetDocks"},
	    {"actionNewProfile", "New"},
	    {"actionDupProfile", "Duplicate"},
	    {"actionRenameProfile", "Rename"},
	    {"actionRemoveProfile", "Remove"},
	    {"actionImportProfile", "Import"},
	    {"actionExportProfile", "Export"},
	    {"actionNewSceneCollection", "New"},
	    {"actionDupSceneCollection", "Duplicate"},
	    {"actionRenameSceneCollection", "Rename"},
	    {"actionRemoveSceneCollection", "Remove"},
	    {"actionImportSceneCollection", "Import"},
	    {"actionExportSceneCollection", "Export"},
	    {"actionShowMissingFiles", "Basic.MainMenu.File.ShowMissingFiles"},
	    {"autoConfigure", "Basic.AutoConfig"},
	    {"actionHelpPortal", "Basic.MainMenu.Help.HelpPortal"},
	    {"actionWebsite", "Basic.MainMenu.Help.Website"},
	    {"actionDiscord", "Basic.MainMenu.Help.Discord"},
	    {"actionShowLogs", "Basic.MainMenu.Help.Logs.ShowLogs"},
	    {"actionUploadCurrentLog", "Basic.MainMenu.Help.Logs.UploadCurrentLog"},
	    {"actionUploadLastLog", "Basic.MainMenu.Help.Logs.UploadLastLog"},
	    {"actionViewCurrentLog", "Basic.MainMenu.Help.Logs.ViewCurrentLog"},
	    {"actionShowCrashLogs", "Basic.MainMenu.Help.CrashLogs.ShowLogs"},
	    {"actionUploadLastCrashLog", "Basic.MainMenu.Help.CrashLogs.UploadLastLog"},
	    {"actionRepair", "Basic.MainMenu.Help.Repair"},
	    {"actionCheckForUpdates", "Basic.MainMenu.Help.CheckForUpdates"},
	    {"actionRestartSafe", "Basic.MainMenu.Help.RestartSafeMode"},
	    {"actionShowMacPermissions", "MacPermissions.MenuAction"},
	    {"actionShowWhatsNew", "Basic.MainMenu.Help.WhatsNew"},
	    {"actionReleaseNotes", "Basic.MainMenu.Help.ReleaseNotes"},
	    {"actionShowAbout", "Basic.MainMenu.Help.About"},
	    {"actionUndo", "Basic.MainMenu.Edit.Undo"},
	    {"actionRedo", "Basic.MainMenu.Edit.Redo"},
	    {"actionInteract", "Interact"},
	    {"autoConfigure2", "Basic.AutoConfig"},
	    {"toggleContextToolbars", "Basic.MainMenu.View.Toolbars.Context"},
	};
	// Owner and menu are not the same: actionPasteDup stands in the Edit menu too, yet belongs to
	// the window, so it is left out of this set.
	static const QSet<QString> editOwned = {"actionCopySource", "actionPasteRef", "actionCopyFilters",
						"actionPasteFilters"};
	static const QSet<QString> viewOwned = {"resetUI", "actionFullscreenInterface"};

	// Guards the table's own length. Together with the count at the end, a new action in the form
	// needs a new row here and both numbers raised.
	EXPECT_EQ(std::size(texts), 97u);
	for (auto [name, text] : texts) {
		QAction *a = action(name);
		ASSERT_NE(a, nullptr) << name;
		EXPECT_EQ(a->text(), text) << name;
		// The casts give the branches of the conditional one type. The two sets do not overlap,
		// and a name in neither must belong to the window.
		QObject *owner = editOwned.contains(name)   ? static_cast<QObject *>(ui.menuBasic_MainMenu_Edit)
				 : viewOwned.contains(name) ? static_cast<QObject *>(ui.viewMenu)
							    : static_cast<QObject *>(&window);
		EXPECT_EQ(a->parent(), owner) << name;
	}

	// The form's own actions, without the ones Qt makes for menus and separators.
	int named = 0;
	// Each row above was found in the form, so an equal count here shows that the form has no
	// named action the table lacks. A menu's own action is left out through menu(), as its text is
	// checked as the menu's title.
	for (QAction *a : window.findChildren<QAction *>())
		if (!a->objectName().isEmpty() && !a->menu() && !a->isSeparator())
			named++;
	EXPECT_EQ(named, 97);
}

TEST_F(FormFixture, ActionsCarryTheirTooltipsShortcutsThemesAndStates)
{
	// An empty shortcut means that none is set. A null themeID means that the property must not
	// exist at all, which differs from an empty value.
	struct Case {
		const char *name;
		const char *tooltip; // nullptr: Qt's default (the text)
		const char *shortcut;
		const char *themeID;
	};
	static const Case cases[] = {
	    {"actionAddScene", "Basic.Main.AddSceneDlg.Title", "", "addIconSmall"},
	    {"actionAddSource", "AddSource", "", "addIconSmall"},
	    {"actionRemoveScene", "RemoveScene", "Del", "removeIconSmall"},
	    {"actionRemoveSource", "RemoveSource", "Del", "removeIconSmall"},
	    {"actionSourceProperties", "SourceProperties", "", "propertiesIconSmall"},
	    {"actionSceneUp", "MoveSceneUp", "", "upArrowIconSmall"},
	    {"actionSourceUp", "MoveSourceUp", "", "upArrowIconSmall"},
	    {"actionSceneDown", "MoveSceneDown", "", "downArrowIconSmall"},
	    {"actionSourceDown", "MoveSourceDown", "", "downArrowIconSmall"},
	    {"actionSceneFilters", "SceneFilters", "", "filtersIcon"},
	    {"actionMixerToolbarAdvAudio", "Basic.AdvAudio", "", "cogsIcon"},
	    {"actionMixerToolbarMenu", nullptr, "", "menuIconSmall"},
	    {"actionEditTransform", nullptr, "Ctrl+E", nullptr},
	    {"actionCopyTransform", nullptr, "Ctrl+Shift+C", nullptr},
	    {"actionPasteTransform", nullptr, "Ctrl+Shift+V", nullptr},
	    {"actionFitToScreen", nullptr, "Ctrl+F", nullptr},
	    {"actionStretchToScreen", nullptr, "Ctrl+S", nullptr},
	    {"actionResetTransform", nullptr, "Ctrl+R", nullptr},
	    {"actionCenterToScreen", nullptr, "Ctrl+D", nullptr},
	    {"actionMoveUp", nullptr, "Ctrl+Up", nullptr},
	    {"actionMoveDown", nullptr, "Ctrl+Down", nullptr},
	    {"actionMoveToTop", nullptr, "Ctrl+Home", nullptr},
	    {"actionMoveToBottom", nullptr, "Ctrl+End", nullptr},
	    {"actionCopySource", nullptr, "Ctrl+C", nullptr},
	    {"actionPasteRef", "PasteReference", "Ctrl+V", nullptr},
	    {"actionFullscreenInterface", nullptr, "F11", nullptr},
	    // The constructor gives these two their shortcuts, not the form.
	    {"actionMainUndo", nullptr, "", nullptr},
	    {"actionMainRedo", nullptr, "", nullptr},
	};
	for (const Case &c : cases) {
		QAction *a = action(c.name);
		ASSERT_NE(a, nullptr) << c.name;
		// QAction falls back to its text when no tooltip is set, so actionMoveUp shows
		// "Basic.MainMenu.Edit.Order.MoveUp" as its tooltip.
		EXPECT_EQ(a->toolTip(), c.tooltip ? QString(c.tooltip) : a->text()) << c.name;
		EXPECT_EQ(a->shortcut(), QKeySequence(QString(c.shortcut))) << c.name;
		// property() returns an invalid QVariant for a name that was not set, which toString()
		// would turn into an empty string; isValid keeps the two cases apart.
		if (c.themeID)
			EXPECT_EQ(a->property("themeID").toString(), c.themeID) << c.name;
		else
			EXPECT_FALSE(a->property("themeID").isValid()) << c.name;
	}

	// Both actions use Del in the same window. With the window-wide context Qt would find the key
	// ambiguous and trigger neither; this context limits each to the widgets that hold the action
	// and their children.
	for (const char *name : {"actionRemoveScene", "actionRemoveSource"}) {
		EXPECT_EQ(action(name)->shortcutContext(), Qt::WidgetWithChildrenShortcut) << name;
		EXPECT_FALSE(action(name)->isIconVisibleInMenu()) << name;
	}
	EXPECT_EQ(ui.actionPasteRef->iconText(), "PasteReference");
	EXPECT_EQ(ui.actionEditTransform->shortcutContext(), Qt::WindowShortcut);

	for (const char *name : {"actionPasteTransform", "actionPasteRef", "actionUndo", "actionRedo", "actionMainUndo",
				 "actionMainRedo", "actionPasteFilters"})
		EXPECT_FALSE(action(name)->isEnabled()) << name;
	EXPECT_TRUE(ui.actionCopySource->isEnabled());
	EXPECT_FALSE(ui.actionReleaseNotes->isVisible());

	// These switches start on, so the first trigger turns them off; the wiring test at the end
	// relies on that for toggleStatusBar.
	for (const char *name :
	     {"toggleListboxToolbars", "toggleStatusBar", "toggleSourceIcons", "toggleContextBar", "lockDocks"}) {
		EXPECT_TRUE(action(name)->isCheckable()) << name;
		EXPECT_TRUE(action(name)->isChecked()) << name;
	}
	// These start off. Neither of the two scene list modes is chosen by the form itself, so both
	// are unchecked until code sets one.
	for (const char *name :
	     {"actionAlwaysOnTop", "actionLockPreview", "actionScaleWindow", "actionScaleCanvas", "actionScaleOutput",
	      "sideDocks", "toggleContextToolbars", "actionSceneGridMode", "actionSceneListMode"}) {
		EXPECT_TRUE(action(name)->isCheckable()) << name;
		EXPECT_FALSE(action(name)->isChecked()) << name;
	}
	EXPECT_FALSE(ui.stats->isCheckable());
}

// The docks' pictures are set after the form, read when first drawn; each draws its own file.
TEST_F(FormFixture, DockButtonsAndActionsDrawTheirPictures)
{
	// setupUi alone is not enough here: the pictures are put in by this separate call, which needs
	// the finished form.
	SetDockIcons(ui);
	const QString plus = ":/res/images/plus.svg", minus = ":/res/images/minus.svg";
	const QString general = ":/settings/images/settings/general.svg", filter = ":/res/images/filter.svg";
	// Expected files are named independently of the themeID: transitionProps has the id
	// "menuIconSmall" but draws the general settings picture.
	const struct {
		const char *name;
		QString path;
	} cases[] = {
	    {"sourcePropertiesButton", general},
	    {"sourceFiltersButton", filter},
	    {"sourceInteractButton", ":/res/images/interact.svg"},
	    {"transitionAdd", plus},
	    {"transitionRemove", minus},
	    {"transitionProps", general},
	    {"actionAddScene", plus},
	    {"actionAddSource", plus},
	    {"actionRemoveScene", minus},
	    {"actionRemoveSource", minus},
	    {"actionSourceProperties", general},
	    {"actionSceneUp", ":/res/images/up.svg"},
	    {"actionSourceUp", ":/res/images/up.svg"},
	    {"actionSceneDown", ":/res/images/down.svg"},
	    {"actionSourceDown", ":/res/images/down.svg"},
	    {"actionSceneFilters", filter},
	    {"actionMixerToolbarAdvAudio", ":/settings/images/settings/advanced.svg"},
	    {"actionMixerToolbarMenu", ":/res/images/dots-vert.svg"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		QIcon icon;
		if (QAction *a = action(c.name))
			icon = a->icon();
		else if (auto *button = find<QAbstractButton>(c.name))
			icon = button->icon();
		else
			FAIL() << "no such action or button";
		// A QIcon cannot be asked which file it draws, so both icons are rendered at 16 by 16 and
		// the pixels compared. The null check matters: with a missing resource both sides could be
		// empty images and pass as equal.
		const QImage expected = QIcon(c.path).pixmap(16, 16).toImage();
		ASSERT_FALSE(expected.isNull());
		EXPECT_EQ(icon.pixmap(16, 16).toImage(), expected);
	}
}

TEST_F(FormFixture, ToolbarsAndWidgetsHoldTheirActions)
{
	struct Case {
		QToolBar *toolbar;
		QStringList entries;
	};
	const Case cases[] = {
	    {ui.scenesToolbar,
	     {"actionAddScene", "actionRemoveScene", "-", "actionSceneFilters", "-", "actionSceneUp",
	      "actionSceneDown"}},
	    {ui.sourcesToolbar,
	     {"actionAddSource", "actionRemoveSource", "-", "actionSourceProperties", "-", "actionSourceUp",
	      "actionSourceDown"}},
	    {ui.mixerToolbar, {"actionMixerToolbarAdvAudio", "-", "actionMixerToolbarMenu"}},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(MenuEntries(c.toolbar->actions()), c.entries) << c.toolbar->objectName().toStdString();
		EXPECT_EQ(c.toolbar->iconSize(), QSize(16, 16));
		EXPECT_FALSE(c.toolbar->isFloatable());
	}
	// A shortcut limited to a widget works just where the action has been added. These three lists
	// are what gives Del its meaning in the scene list, the source list and the preview, and a
	// further action in them fails the check.
	EXPECT_EQ(ui.scenes->actions(), QList<QAction *>({ui.actionRemoveScene}));
	EXPECT_EQ(ui.sources->actions(), QList<QAction *>({ui.actionRemoveSource}));
	EXPECT_EQ(ui.preview->actions(), QList<QAction *>({ui.actionRemoveSource}));
}

TEST_F(FormFixture, DocksStandSideBySideAtTheBottom)
{
	struct Case {
		QDockWidget *dock;
		const char *title;
		QWidget *contents;
	};
	// The order of the rows is the expected order from left to right, which the position check
	// below depends on.
	const Case cases[] = {
	    {ui.scenesDock, "Basic.Main.Scenes", ui.dockWidgetContents_2},
	    {ui.sourcesDock, "Basic.Main.Sources", ui.dockWidgetContents_6},
	    {ui.mixerDock, "Mixer", ui.dockWidgetContents_7},
	    {ui.transitionsDock, "Basic.SceneTransitions", ui.dockWidgetContents_5},
	    {ui.controlsDock, "Basic.Main.Controls", ui.controlsDockContents},
	};
	// Dock positions are settled once the window has been laid out and shown, so x() is read after
	// the window is exposed.
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

	// Starts at -1 so that a first dock at x = 0 passes. Each later dock must start further right;
	// docks tabbed together would share one x and fail.
	int lastX = -1;
	for (const Case &c : cases) {
		const std::string name = c.dock->objectName().toStdString();
		EXPECT_EQ(c.dock->parent(), &window) << name;
		EXPECT_EQ(c.dock->windowTitle(), c.title) << name;
		EXPECT_EQ(c.dock->widget(), c.contents) << name;
		EXPECT_EQ(c.dock->features(), QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
						  QDockWidget::DockWidgetFloatable)
		    << name;
		EXPECT_EQ(window.dockWidgetArea(c.dock), Qt::BottomDockWidgetArea) << name;
		EXPECT_FALSE(c.dock->isFloating()) << name;
		EXPECT_GT(c.dock->x(), lastX) << name;
		lastX = c.dock->x();
	}
	// The controls dock is missing here because its contents carry the button layout directly,
	// without a frame.
	for (QFrame *frame : {ui.scenesFrame, ui.sourcesFrame, ui.mixerFrame, ui.transitionsFrame}) {
		EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
		EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
	}
}

TEST_F(FormFixture, WidgetsHaveTheirPropertiesAndThemes)
{
	// Preview area.
	EXPECT_EQ(ui.label->text(), "Basic.Main.PreviewDisabled");
	EXPECT_EQ(ui.label->alignment(), Qt::AlignCenter);
	EXPECT_EQ(ui.enablePreviewButton->text(), "Basic.Main.PreviewConextMenu.Enable");
	EXPECT_EQ(ui.previewLabel->text(), "StudioMode.PreviewSceneName");
	EXPECT_EQ(ui.previewLabel->property("themeID").toString(), "previewProgramLabels");
	// Ignored makes the layout disregard the label's own width, so a long scene name cannot push
	// the preview wider.
	EXPECT_EQ(ui.previewLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
	EXPECT_EQ(ui.preview->minimumSize(), QSize(32, 32));
	// A click gives the preview the focus, which its Del shortcut for removing sources needs.
	EXPECT_EQ(ui.preview->focusPolicy(), Qt::ClickFocus);
	EXPECT_EQ(ui.preview->contextMenuPolicy(), Qt::CustomContextMenu);
	EXPECT_EQ(ui.preview->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

	// Context bar.
	EXPECT_EQ(ui.contextSourceIcon->minimumSize(), QSize(22, 22));
	EXPECT_EQ(ui.contextSourceIcon->maximumSize(), QSize(22, 22));
	EXPECT_EQ(ui.contextSourceLabel->maximumSize(), QSize(160, 22));
	EXPECT_EQ(ui.contextSourceLabel->text(), "TextLabel");
	EXPECT_EQ(ui.line_3->frameShape(), QFrame::VLine);
	EXPECT_EQ(ui.line->frameShadow(), QFrame::Sunken);
	EXPECT_EQ(ui.emptySpace->minimumHeight(), 22);
	struct Button {
		QPushButton *button;
		const char *text;
		const char *tooltip;
	};
	for (const Button &b : {Button{ui.sourcePropertiesButton, "Properties", "SourceProperties"},
				Button{ui.sourceFiltersButton, "Filters", "SourceFilters"},
				Button{ui.sourceInteractButton, "Interact", "Interact"}}) {
		EXPECT_EQ(b.button->text(), b.text);
		EXPECT_EQ(b.button->toolTip(), b.tooltip);
		EXPECT_EQ(b.button->property("themeID2").toString(), "contextBarButton");
		EXPECT_FALSE(b.button->isFlat());
		EXPECT_EQ(b.button->minimumHeight(), 22);
	}
	EXPECT_EQ(ui.sourcePropertiesButton->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

	// Scene and source lists.
	for (QAbstractItemView *view :
	     {static_cast<QAbstractItemView *>(ui.scenes), static_cast<QAbstractItemView *>(ui.sources)}) {
		const std::string name = view->objectName().toStdString();
		EXPECT_EQ(view->contextMenuPolicy(), Qt::CustomContextMenu) << name;
		EXPECT_EQ(view->frameShape(), QFrame::NoFrame) << name;
		EXPECT_TRUE(view->property("showDropIndicator").toBool()) << name;
		EXPECT_TRUE(view->dragEnabled()) << name;
		// InternalMove lets items be dragged about inside their own list and accepts no drops from
		// elsewhere.
		EXPECT_EQ(view->dragDropMode(), QAbstractItemView::InternalMove) << name;
		EXPECT_EQ(view->defaultDropAction(), Qt::TargetMoveAction) << name;
		EXPECT_EQ(view->property("spacing").toInt(), 0) << name;
	}
	EXPECT_EQ(ui.sources->selectionMode(), QAbstractItemView::ExtendedSelection);
	EXPECT_EQ(ui.scenesFrame->minimumWidth(), 160);

	// Mixer.
	EXPECT_EQ(ui.hMixerScrollArea->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
	// The two areas scroll in opposite directions: hMixerScrollArea stacks its controls and
	// scrolls up and down, vMixerScrollArea puts them side by side and scrolls sideways. In each
	// the bar for the other direction is switched off.
	EXPECT_EQ(ui.hMixerScrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
	EXPECT_EQ(ui.vMixerScrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
	EXPECT_EQ(ui.vMixerScrollArea->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
	EXPECT_TRUE(ui.hMixerScrollArea->widgetResizable());
	EXPECT_EQ(ui.hMixerScrollArea->contextMenuPolicy(), Qt::CustomContextMenu);
	EXPECT_EQ(ui.vVolumeWidgets->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);

	// Transitions.
	EXPECT_EQ(ui.transitions->minimumWidth(), 120);
	EXPECT_EQ(ui.transitions->accessibleName(), "Transition");
	EXPECT_EQ(ui.transitionDurationLabel->buddy(), ui.transitionDuration);
	EXPECT_EQ(ui.transitionDuration->suffix(), " ms");
	EXPECT_EQ(ui.transitionDuration->value(), 300);
	EXPECT_EQ(ui.transitionDuration->singleStep(), 50);
	// setValue clamps to the range, which shows its limits: 10 becomes 50 and 25000 becomes 20000.
	// One step down then takes off 50, giving 19950.
	ui.transitionDuration->setValue(10);
	EXPECT_EQ(ui.transitionDuration->value(), 50);
	ui.transitionDuration->setValue(25000);
	EXPECT_EQ(ui.transitionDuration->value(), 20000);
	ui.transitionDuration->stepDown();
	EXPECT_EQ(ui.transitionDuration->value(), 19950);
	struct TransitionButton {
		QPushButton *button;
		const char *themeID;
		// Kept as a QVariant because the type differs between the buttons: two carry a bool,
		// transitionProps the string "true".
		QVariant toolButton;
		const char *tooltip;
	};
	for (const TransitionButton &b :
	     {TransitionButton{ui.transitionAdd, "addIconSmall", QVariant(true), "Basic.AddTransition"},
	      TransitionButton{ui.transitionRemove, "removeIconSmall", QVariant(true), "Basic.RemoveTransition"},
	      TransitionButton{ui.transitionProps, "menuIconSmall", QVariant(QString("true")),
			       "Basic.TransitionProperties"}}) {
		EXPECT_EQ(b.button->property("themeID").toString(), b.themeID);
		EXPECT_EQ(b.button->property("toolButton"), b.toolButton);
		EXPECT_EQ(b.button->toolTip(), b.tooltip);
		// These buttons have no text, so the tooltip key doubles as the name that screen readers
		// announce.
		EXPECT_EQ(b.button->accessibleName(), b.tooltip);
		EXPECT_TRUE(b.button->text().isEmpty());
		EXPECT_EQ(b.button->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
	}

	// Controls.
	struct Control {
		QPushButton *button;
		const char *text;
		// 0 means that no minimum is set, as for the record button. The horizontal policy ignores
		// the size hint, so for the others this is the width below which the layout does not
		// shrink them.
		int minWidth;
		bool checkable;
	};
	for (const Control &c :
	     {Control{ui.streamButton, "Basic.Main.StartStreaming", 150, true},
	      Control{ui.broadcastButton, "Basic.Main.StartBroadcast", 150, true},
	      Control{ui.recordButton, "Basic.Main.StartRecording", 0, true},
	      Control{ui.modeSwitch, "Basic.TogglePreviewProgramMode", 150, true},
	      Control{ui.settingsButton, "Settings", 150, false}, Control{ui.exitButton, "Exit", 150, false}}) {
		const std::string name = c.button->objectName().toStdString();
		EXPECT_EQ(c.button->text(), c.text) << name;
		EXPECT_EQ(c.button->minimumWidth(), c.minWidth) << name;
		EXPECT_EQ(c.button->isCheckable(), c.checkable) << name;
		EXPECT_EQ(c.button->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored) << name;
		EXPECT_EQ(c.button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed) << name;
	}
}

TEST_F(FormFixture, ExitActionAndButtonCloseTheWindow)
{
	window.show();
	// The window is a plain QMainWindow without code of its own, so the link from the action to
	// closing must be made by setupUi.
	ui.actionE_xit->trigger();
	EXPECT_FALSE(window.isVisible());

	// Closing a plain QMainWindow hides it and does not delete it, which lets the test show the
	// same object again for the button.
	window.show();
	ui.exitButton->click();
	EXPECT_FALSE(window.isVisible());
}

// Del removes scenes while the scene list has focus and sources while the source list or the
// preview has focus.
TEST_F(FormFixture, DeleteKeyFollowsTheFocus)
{
	window.show();
	// Shortcuts with a widget context are matched against the focus widget of the active window,
	// so the test cannot go on before the window is active.
	window.activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

	QSignalSpy scene(ui.actionRemoveScene, &QAction::triggered);
	QSignalSpy source(ui.actionRemoveSource, &QAction::triggered);
	struct Case {
		QWidget *focus;
		// Running totals, not counts for a single row: the preview row expects 1 and 2 because the
		// scene list has added one scene removal and the source list one source removal before it.
		// The spin box leaves both totals as they were.
		int scenes, sources;
	};
	for (const Case &c : {Case{ui.scenes, 1, 0}, Case{ui.sources, 1, 1}, Case{ui.preview, 1, 2},
			      Case{ui.transitionDuration, 1, 2}}) {
		c.focus->setFocus();
		QTest::keyClick(c.focus, Qt::Key_Delete);
		EXPECT_EQ(scene.count(), c.scenes) << c.focus->objectName().toStdString();
		EXPECT_EQ(source.count(), c.sources) << c.focus->objectName().toStdString();
	}
}

namespace {

// Answers like the application's translator: a known key gets its text, anything else comes
// back unchanged.
class TableTranslator : public QTranslator {
public:
	// A null QString tells Qt that there is no translation, and Qt then uses the source text. The
	// "T:" prefix makes a text that was translated here visible: "SourceProperties" becomes
	// "T:SourceProperties".
	QString translate(const char *context, const char *source, const char *, int) const override
	{
		seenContexts.insert(QString::fromUtf8(context));
		const QString key = QString::fromUtf8(source);
		if (key == "Basic.MainMenu.File" || key == "Basic.Main.StartStreaming" || key == "SourceProperties" ||
		    key == "Basic.Main.Scenes" || key == "cogsIcon")
			return "T:" + key;
		return QString();
	}
	// A QTranslator that has loaded no file counts as empty; this one answers from code and has to
	// say otherwise.
	bool isEmpty() const override { return false; }

	// mutable because translate is const in the base class and still has to record its contexts.
	mutable QSet<QString> seenContexts;
};

} // namespace

TEST(FormTranslationTest, TextsPassThroughTheTranslatorByKey)
{
	TableTranslator translator;
	// Has to come before setupUi, which reads the translations as it sets the texts.
	QCoreApplication::installTranslator(&translator);
	{
		// The inner block destroys the window before the translator is removed, so the form does
		// not see the language change that the removal announces.
		QMainWindow window;
		Ui::VYNBasic ui;
		ui.setupUi(&window);

		EXPECT_EQ(ui.menu_File->title(), "T:Basic.MainMenu.File");
		EXPECT_EQ(ui.streamButton->text(), "T:Basic.Main.StartStreaming");
		EXPECT_EQ(ui.sourcePropertiesButton->toolTip(), "T:SourceProperties");
		EXPECT_EQ(ui.scenesDock->windowTitle(), "T:Basic.Main.Scenes");
		// This themeID goes through the translator too, so a locale entry named "cogsIcon" would
		// change the property.
		EXPECT_EQ(ui.actionMixerToolbarAdvAudio->property("themeID").toString(), "T:cogsIcon");
		// Keys the locale lacks, shortcuts and untranslated properties arrive unchanged.
		EXPECT_EQ(ui.menuTools->title(), "Basic.MainMenu.Tools");
		EXPECT_EQ(ui.recordButton->text(), "Basic.Main.StartRecording");
		EXPECT_EQ(ui.actionAddScene->toolTip(), "Basic.Main.AddSceneDlg.Title");
		EXPECT_EQ(ui.actionEditTransform->shortcut(), QKeySequence("Ctrl+E"));
		EXPECT_EQ(ui.actionAddScene->property("themeID").toString(), "addIconSmall");
		EXPECT_EQ(window.windowTitle(), ".MainWindow");
		EXPECT_TRUE(translator.seenContexts.contains("VYNBasic"));
	}
	QCoreApplication::removeTranslator(&translator);
}

// Every text the form shows is a key with an English text in the bundle's locale file.
TEST_F(FormFixture, EveryFormTextHasAnEnglishText)
{
	// VYN_SOURCE_DIR has to be a string literal, since the compiler joins it with the path that
	// follows.
	QFile file(VYN_SOURCE_DIR "/data/locale/en-US.ini");
	ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
	QSet<QString> keys;
	// Takes the part before the first "=" as the key, and only if the value is in double quotes.
	// Add="Add" gives the key Add; lines starting with ";" or white space do not match. White
	// space after the closing quote is allowed.
	static const QRegularExpression line(R"(^([^;=\s][^=]*)=".*"\s*$)");
	for (const QString &l : QString::fromUtf8(file.readAll()).split('\n')) {
		auto m = line.match(l);
		if (m.hasMatch())
			keys.insert(m.captured(1));
	}

	// Placeholders the code replaces before they are seen.
	static const QSet<QString> notKeys = {".MainWindow", "TextLabel", ""};
	// A set, so a text used by several objects is checked and reported once. Titles and tooltips
	// that are not set arrive as empty strings, which notKeys lets through.
	QSet<QString> texts;
	// This includes the actions Qt makes for menus, whose text is the menu title, so menus need no
	// loop of their own.
	for (QAction *a : window.findChildren<QAction *>()) {
		if (a->isSeparator())
			continue;
		// toolTip() and iconText() fall back to the text when unset, so they add nothing new then.
		texts << a->text() << a->toolTip() << a->iconText();
	}
	for (QWidget *w : window.findChildren<QWidget *>()) {
		// Qt's own parts (the dock title buttons) and what the status bar shows of its own.
		if (w->objectName().startsWith("qt_") || ui.statusbar->isAncestorOf(w))
			continue;
		texts << w->windowTitle() << w->accessibleName() << w->toolTip();
		// Labels and buttons are the widget kinds whose text is collected. Text of another kind,
		// such as a spin box suffix, has to be added here to be covered.
		if (auto *label = qobject_cast<QLabel *>(w))
			texts << label->text();
		if (auto *button = qobject_cast<QAbstractButton *>(w))
			texts << button->text();
	}
	for (const QString &text : texts) {
		if (!notKeys.contains(text)) {
			EXPECT_TRUE(keys.contains(text)) << text.toStdString();
		}
	}
}

namespace {

// setupUi connects slots to the form's objects by name: on_, the object's name, then the signal.
// That needs Q_OBJECT and the exact object names; the slots may be private, since they are found
// through the meta-object.
class SlotWindow : public QMainWindow {
	Q_OBJECT

public:
	int streamClicks = 0;
	QList<bool> statusBarToggles;

private slots:
	void on_streamButton_clicked() { streamClicks++; }
	void on_toggleStatusBar_toggled(bool on) { statusBarToggles << on; }
};

} // namespace

TEST(FormWiringTest, SlotsAreWiredByName)
{
	SlotWindow window;
	Ui::VYNBasic ui;
	ui.setupUi(&window);

	ui.streamButton->click();
	// toggleStatusBar starts checked, so this trigger switches it off and the slot gets false. The
	// list holds that one entry: the initial state set by setupUi is not reported.
	ui.toggleStatusBar->trigger();
	EXPECT_EQ(window.streamClicks, 1);
	EXPECT_EQ(window.statusBarToggles, QList<bool>({false}));
}

#include "form_test.moc"
