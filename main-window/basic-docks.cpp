/*
 * Takes docks into the main window, ties them to the Docks menu, and locks, resets, removes and
 * restores them. Legacy, managed and plugin custom docks sit in separate lists, with a name list
 * beside each that must keep the same order, since one index serves both. Legacy and custom
 * entries may have become null, so loops test them before use. RestoreDockLayout falls back to a
 * forced reset when the stored layout can't be used, then applies the lock and corner settings
 * through their toggle slots.
 */
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"

#include "services/browser-dock.hpp"
#include "services/youtube-app-dock.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QDockWidget>
#include <QSignalBlocker>

namespace {

constexpr QDockWidget::DockWidgetFeatures allFeatures =
    QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
// The form's docks have no close button: hiding them goes through the Docks menu.
constexpr QDockWidget::DockWidgetFeatures formDockFeatures =
    QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

// Leaves the dock floating and hidden, centred on the window, so it turns up there once it is
// shown. The resize comes before the position because the position uses the dock's size; the
// default QSize() is invalid and keeps the present size. For a 1920 wide window at x 0 and a 400
// wide dock, x is 0 + 959 - 199 = 760.
void FloatOverWindow(QDockWidget *dock, QWidget *window, QSize size = QSize())
{
	dock->setVisible(true);
	dock->setFloating(true);
	if (size.isValid())
		dock->resize(size);
	const QRect frame = window->frameGeometry();
	const int x = frame.left() + (window->width() - 1) / 2 - (dock->width() - 1) / 2;
	const int y = frame.top() + (window->height() - 1) / 2 - (dock->height() - 1) / 2;
	dock->move(x, y);
	dock->setVisible(false);
}

} // namespace

void VYNBasic::WireDockToggleAction(QDockWidget *dock)
{
	// Qt's own handler closes the dock when the entry is unticked; dropping it and calling
	// setVisible() hides the dock without a close event.
	QAction *action = dock->toggleViewAction();
	action->disconnect(SIGNAL(triggered(bool)));
	connect(
	    action, &QAction::triggered, dock,
	    [dock](bool checked) {
		    QSignalBlocker block(dock);
		    dock->setVisible(checked);
	    },
	    Qt::DirectConnection);
	// Qt disables the toggle action of a dock that loses its closable feature, as locking does.
	// Enabling it again at once keeps the dock reachable from the menu while locked.
	connect(
	    action, &QAction::enabledChanged, action,
	    [action]() {
		    // Without the block, setEnabled() would emit enabledChanged and enter this handler
		    // again.
		    QSignalBlocker block(action);
		    action->setEnabled(true);
	    },
	    Qt::DirectConnection);
}

void VYNBasic::PurgeLegacyApiDocks()
{
	// Runs from the back so that removals don't shift entries still to be visited. Both lists lose
	// the same index, or the names would belong to the wrong docks.
	for (qsizetype i = legacyApiDocks.size() - 1; i >= 0; --i) {
		if (!legacyApiDocks[i]) {
			legacyApiDocks.removeAt(i);
			legacyApiDockNames.removeAt(i);
		}
	}
}

void VYNBasic::on_resetDocks_triggered(bool force)
{
	// Comes first so that legacy docks already destroyed don't count as extra docks and cause a
	// needless question.
	PurgeLegacyApiDocks();

	const bool hasExtraDocks = !legacyApiDocks.isEmpty() || !managedDocks.isEmpty() ||
				   !pluginCustomDocks.isEmpty() || !extraBrowserDocks.empty();
	if (!force && hasExtraDocks &&
	    QuestionBox(this, LocaleText("ResetUIWarning.Title"), LocaleText("ResetUIWarning.Text")) !=
		QMessageBox::Yes)
		return;

	// The extra docks are floated and hidden before the default state is restored, so they take no
	// room beside the form's docks.
	for (qsizetype i = legacyApiDocks.size() - 1; i >= 0; --i)
		if (legacyApiDocks[i])
			FloatOverWindow(legacyApiDocks[i], this);
	for (qsizetype i = managedDocks.size() - 1; i >= 0; --i)
		if (managedDocks[i])
			FloatOverWindow(managedDocks[i].get(), this);
	for (qsizetype i = pluginCustomDocks.size() - 1; i >= 0; --i)
		if (pluginCustomDocks[i])
			FloatOverWindow(pluginCustomDocks[i], this);
	for (auto it = extraBrowserDocks.rbegin(); it != extraBrowserDocks.rend(); ++it)
		if (*it) // put back at start-up without a layout, it has no more than the docked minimum width
			FloatOverWindow(it->get(), this, BrowserDock::OpeningSize());

	restoreState(defaultDockState);

	// resizeDocks() pairs docks and sizes by position, so this order has to match the widths in
	// DefaultDockSizesFor.
	const QList<QDockWidget *> formDocks = {ui->scenesDock, ui->sourcesDock, ui->mixerDock, ui->transitionsDock,
						ui->controlsDock};
	for (QDockWidget *dock : formDocks)
		dock->setVisible(true);
	statsDock->setVisible(false);
	statsDock->setFloating(true);

	const DefaultDockSizes sizes = DefaultDockSizesFor(width(), height());
	resizeDocks(formDocks, QList<int>(formDocks.size(), sizes.height), Qt::Vertical);
	resizeDocks(formDocks, sizes.widths, Qt::Horizontal);

	activateWindow();
}

VYNBasic::DefaultDockSizes VYNBasic::DefaultDockSizesFor(int w, int h)
{
	// Integer shares of the window, with the third width taking what is left so that the five add
	// up to w. For 1920 x 1080 the height is 243 and the widths are 432, 432, 557, 96 and 403,
	// which make 1920.
	const int s = w * 225 / 1000;
	return {h * 225 / 1000, {s, s, w - w / 20 - w * 21 / 100 - 2 * s, w / 20, w * 21 / 100}};
}

void VYNBasic::on_lockDocks_toggled(bool lock)
{
	const QDockWidget::DockWidgetFeatures formFeatures =
	    lock ? QDockWidget::NoDockWidgetFeatures : formDockFeatures;
	const QDockWidget::DockWidgetFeatures features = lock ? QDockWidget::NoDockWidgetFeatures : allFeatures;

	for (QDockWidget *dock :
	     {ui->scenesDock, ui->sourcesDock, ui->mixerDock, ui->transitionsDock, ui->controlsDock})
		dock->setFeatures(formFeatures);
	statsDock->setFeatures(features);
	for (qsizetype i = managedDocks.size() - 1; i >= 0; --i)
		managedDocks[i]->setFeatures(features);
	for (qsizetype i = pluginCustomDocks.size() - 1; i >= 0; --i)
		if (pluginCustomDocks[i])
			pluginCustomDocks[i]->setFeatures(features);
	for (auto it = extraBrowserDocks.rbegin(); it != extraBrowserDocks.rend(); ++it)
		if (*it)
			(*it)->setFeatures(features);
	// Null entries are dropped on the way, from both lists, which is why this loop has to run from
	// the back.
	for (qsizetype i = legacyApiDocks.size() - 1; i >= 0; --i) {
		if (legacyApiDocks[i]) {
			legacyApiDocks[i]->setFeatures(features);
		} else {
			legacyApiDocks.removeAt(i);
			legacyApiDockNames.removeAt(i);
		}
	}
}

void VYNBasic::on_sideDocks_toggled(bool side)
{
	// A corner belongs to one dock area. With side on, the left and right areas run the full
	// height; otherwise the top and bottom areas run the full width.
	setCorner(Qt::TopLeftCorner, side ? Qt::LeftDockWidgetArea : Qt::TopDockWidgetArea);
	setCorner(Qt::TopRightCorner, side ? Qt::RightDockWidgetArea : Qt::TopDockWidgetArea);
	setCorner(Qt::BottomLeftCorner, side ? Qt::LeftDockWidgetArea : Qt::BottomDockWidgetArea);
	setCorner(Qt::BottomRightCorner, side ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea);
}

void VYNBasic::AddDockWidget(QDockWidget *dock, Qt::DockWidgetArea area, bool extraBrowser)
{
	// A dock is found by its object name in the lists here and in Qt's saved layout, so one
	// without a name is turned away. The caller still owns it then.
	if (dock->objectName().isEmpty())
		return;

	// Must precede setFeatures(): if docks are locked, that call disables the toggle action, and
	// the handler that enables it again has to be connected by then.
	WireDockToggleAction(dock);
	dock->setFeatures(ui->lockDocks->isChecked() ? QDockWidget::NoDockWidgetFeatures : allFeatures);
	addDockWidget(area, dock);

	if (extraBrowser) {
		// The separator is made with the first extra browser dock. Those docks go below it, while
		// the other entries are inserted above it.
		if (!browserDockSeparator)
			browserDockSeparator = ui->menuDocks->addSeparator();
		ui->menuDocks->addAction(dock->toggleViewAction());
		return;
	}

	if (browserDockSeparator)
		ui->menuDocks->insertAction(browserDockSeparator, dock->toggleViewAction());
	else
		ui->menuDocks->addAction(dock->toggleViewAction());
	managedDockNames.append(dock->objectName());
	// From here the list shares ownership, so dropping the last shared pointer destroys the dock.
	managedDocks.append(std::shared_ptr<QDockWidget>(dock));
}

QAction *VYNBasic::AddOldDockWidget(QDockWidget *dock)
{
	// Does not place the dock in the window; it gives it a menu entry of its own and records it.
	// The entry and the dock's toggle action follow each other, and the menu is the entry's
	// parent.
	connect(dock, &QObject::objectNameChanged, this, &VYNBasic::RepairOldExtraDockName);

	auto *action = new QAction(dock->windowTitle(), ui->menuDocks);
	action->setCheckable(true);
	if (browserDockSeparator)
		ui->menuDocks->insertAction(browserDockSeparator, action);
	else
		ui->menuDocks->addAction(action);

	connect(
	    dock->toggleViewAction(), &QAction::toggled, action,
	    [action](bool checked) {
		    // Blocked so that following the dock doesn't emit toggled and send the change back to
		    // the dock.
		    QSignalBlocker block(action);
		    action->setChecked(checked);
	    },
	    Qt::DirectConnection);
	connect(
	    action, &QAction::toggled, dock,
	    [dock](bool checked) {
		    QSignalBlocker block(dock);
		    dock->setVisible(checked);
	    },
	    Qt::DirectConnection);

	legacyApiDocks.append(dock);
	legacyApiDockNames.append(dock->objectName());
	dock->setFeatures(ui->lockDocks->isChecked() ? QDockWidget::NoDockWidgetFeatures : allFeatures);

	PurgeLegacyApiDocks();
	return action;
}

void VYNBasic::AddCustomDockWidget(QDockWidget *dock)
{
	// Adds no menu entry, unlike the two methods above. The name recorded here is the one
	// RepairCustomExtraDockName puts back.
	connect(dock, &QObject::objectNameChanged, this, &VYNBasic::RepairCustomExtraDockName);
	dock->setFeatures(ui->lockDocks->isChecked() ? QDockWidget::NoDockWidgetFeatures : allFeatures);
	addDockWidget(Qt::RightDockWidgetArea, dock);
	pluginCustomDockNames.append(dock->objectName());
	pluginCustomDocks.append(dock);
}

void VYNBasic::RepairOldExtraDockName()
{
	// sender() is set while a signal is being delivered, so a direct call finds no dock and
	// returns.
	auto *dock = qobject_cast<QDockWidget *>(sender());
	if (!dock)
		return;
	// setObjectName() below emits objectNameChanged again; the block keeps that from coming back
	// here.
	QSignalBlocker block(dock);
	const qsizetype index = legacyApiDocks.indexOf(dock);
	if (index < 0) {
		blog(LOG_WARNING, "A dock got its object name changed");
		return;
	}
	const QString &name = legacyApiDockNames[index];
	blog(LOG_WARNING, "The dock '%s' got its object name restored", name.toUtf8().constData());
	dock->setObjectName(name);
}

void VYNBasic::RepairCustomExtraDockName()
{
	auto *dock = qobject_cast<QDockWidget *>(sender());
	if (!dock)
		return;
	// Blocks the same re-entry as in RepairOldExtraDockName, here with the custom lists.
	QSignalBlocker block(dock);
	const qsizetype index = pluginCustomDocks.indexOf(dock);
	if (index < 0) {
		blog(LOG_WARNING, "A custom dock got its object name changed");
		return;
	}
	const QString &name = pluginCustomDockNames[index];
	blog(LOG_WARNING, "The custom dock '%s' got its object name restored", name.toUtf8().constData());
	dock->setObjectName(name);
}

void VYNBasic::RemoveDockWidget(const QString &name)
{
	// A managed dock leaves with its shared pointer and is destroyed if that was the last one. A
	// custom dock is just taken out of the window and lives on. A name in neither list changes
	// nothing.
	if (const qsizetype index = managedDockNames.indexOf(name); index >= 0) {
		managedDockNames.removeAt(index);
		managedDocks.removeAt(index);
	} else if (const qsizetype custom = pluginCustomDockNames.indexOf(name); custom >= 0) {
		pluginCustomDockNames.removeAt(custom);
		if (pluginCustomDocks[custom])
			removeDockWidget(pluginCustomDocks[custom]);
		pluginCustomDocks.removeAt(custom);
	}
}

bool VYNBasic::IsDockObjectNameUsed(const QString &name) const
{
	static const QStringList builtIn = {"scenesDock",      "sourcesDock",  "mixerDock",
					    "transitionsDock", "controlsDock", "statsDock"};
	return builtIn.contains(name) || legacyApiDockNames.contains(name) || managedDockNames.contains(name) ||
	       pluginCustomDockNames.contains(name);
}

void VYNBasic::on_VYNBasic_customContextMenuRequested(const QPoint &pos)
{
	// A click over no child opens the Docks menu. Over a child whose class name contains "Dock",
	// the object name picks which context menu is asked for.
	QWidget *child = childAt(pos);
	const QPoint globalPos = mapToGlobal(pos);

	if (!child) {
		ui->menuDocks->popup(globalPos);
		return;
	}
	if (!QString::fromUtf8(child->metaObject()->className()).contains("Dock"))
		return;

	const QString name = child->objectName();
	if (name == "scenesDock")
		emit ui->scenes->customContextMenuRequested(globalPos);
	else if (name == "sourcesDock")
		emit ui->sources->customContextMenuRequested(globalPos);
	else if (name == "mixerDock")
		StackedMixerAreaContextMenuRequested();
}

void VYNBasic::SetYouTubeAppDock(YouTubeAppDock *dock)
{
	youtubeAppDock = dock;
}

YouTubeAppDock *VYNBasic::GetYouTubeAppDock() const
{
	return youtubeAppDock;
}

void VYNBasic::DeleteYouTubeAppDock()
{
	if (!browserPanelCurrent)
		return;
	if (youtubeAppDock)
		RemoveDockWidget(youtubeAppDock->objectName());
	// Cleared after the removal, which may have destroyed the dock, so that GetYouTubeAppDock
	// doesn't hand out a dangling pointer.
	youtubeAppDock = nullptr;
}

void VYNBasic::RestoreDockLayout(config_t *global)
{
	// The layout is stored as base64 text. A missing, empty or refused one leads to a reset,
	// forced so that no question appears.
	const char *dockState = config_get_string(global, "BasicWindow", "DockState");
	if (!dockState || !*dockState || !restoreState(QByteArray::fromBase64(QByteArray(dockState))))
		on_resetDocks_triggered(true);

	// Runs once, as the flag it sets stops it next time. It must come before DocksLocked is read,
	// so that the removed value gives way to the default.
	if (config_get_bool(global, "General", "Pre23Defaults") &&
	    !config_get_bool(global, "General", "ResetDockLock23")) {
		config_set_bool(global, "General", "ResetDockLock23", true);
		config_remove_value(global, "BasicWindow", "DocksLocked");
		SaveConfig(global, "global.ini");
	}

	const bool locked = config_get_bool(global, "BasicWindow", "DocksLocked");
	// The slot is called directly because setChecked() emits toggled just on a change, and a
	// stored value equal to the box's state would otherwise not be applied. The block below
	// prevents a second run.
	on_lockDocks_toggled(locked);
	{
		QSignalBlocker block(ui->lockDocks);
		ui->lockDocks->setChecked(locked);
	}

	const bool side = config_get_bool(global, "BasicWindow", "SideDocks");
	on_sideDocks_toggled(side);
	QSignalBlocker block(ui->sideDocks);
	ui->sideDocks->setChecked(side);
}
