/*
 * Builds the tray icon, its menu and the two projector submenus, and shows messages through the
 * icon. SystemTrayInit takes the captions from the handler's present state, then connects the
 * actions to the slots that toggle the outputs, so the checks made there hold for the tray too.
 * The actions belong to the icon, while the menus have no parent and are deleted by hand. Later
 * caption changes come from the output replies, through the stored action pointers.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <QMenu>
#include <QPushButton>

// The tray icon and its menu: the output actions while the window is hidden.

namespace {

// The stop text comes first: an active output offers to stop.
QString OutputText(bool active, const char *stop, const char *start)
{
	return LocaleText(active ? stop : start);
}

} // namespace

// Each menu is cleared before it is filled, or every use of the tray would add the monitors once
// more. SLOT turns the slot names into strings, so the compiler does not notice when one of those
// slots is renamed.
void VYNBasic::FillTrayProjectorMenus()
{
	if (trayPreviewProjectorMenu) {
		trayPreviewProjectorMenu->clear();
		AddProjectorMenuMonitors(trayPreviewProjectorMenu, this, SLOT(OpenPreviewProjector()));
	}
	if (trayProgramProjectorMenu) {
		trayProgramProjectorMenu->clear();
		AddProjectorMenuMonitors(trayProgramProjectorMenu, this, SLOT(OpenStudioProgramProjector()));
	}
}

void VYNBasic::SystemTrayInit()
{
	// The idle image, the same one the tray goes back to when the last output stops.
	QIcon idle(QStringLiteral(":/res/images/vyn_macos.svg"));
	// As a mask, the image can be tinted by macOS to suit a light or dark menu bar.
	idle.setIsMask(true);
	// The window is the parent, yet the smart pointer frees the icon first: members go before the
	// QObject base deletes its children, and a deleted child leaves its parent's list.
	trayIcon = std::make_unique<QSystemTrayIcon>(QIcon::fromTheme("vyn-tray", idle), this);
	trayIcon->setToolTip(QStringLiteral("VYN Studio"));

	BasicOutputHandler *handler = outputHandler.get();
	QSystemTrayIcon *icon = trayIcon.get();
	trayShowHideAction = new QAction(LocaleText("Basic.SystemTray.Show"), icon);
	sysTrayStream = new QAction(
	    OutputText(handler && handler->StreamingActive(), "Basic.Main.StopStreaming", "Basic.Main.StartStreaming"),
	    icon);
	sysTrayRecord = new QAction(
	    OutputText(handler && handler->RecordingActive(), "Basic.Main.StopRecording", "Basic.Main.StartRecording"),
	    icon);
	sysTrayReplayBuffer = new QAction(OutputText(handler && handler->ReplayBufferActive(),
						     "Basic.Main.StopReplayBuffer", "Basic.Main.StartReplayBuffer"),
					  icon);
	sysTrayVirtualCam = new QAction(OutputText(handler && handler->VirtualCamActive(), "Basic.Main.StopVirtualCam",
						   "Basic.Main.StartVirtualCam"),
					icon);
	// Also known as sysTrayExit; the tray icon owns it like the others.
	auto *exit = new QAction(LocaleText("Exit"), icon);

	// Without a parent: the tray, not the window, shows them.
	delete trayPreviewProjectorMenu.data();
	delete trayProgramProjectorMenu.data();
	trayPreviewProjectorMenu = new QMenu(LocaleText("PreviewProjector"));
	trayProgramProjectorMenu = new QMenu(LocaleText("StudioProgramProjector"));
	FillTrayProjectorMenus();

	// Frees the menu of an earlier call, which no parent would do.
	delete trayMenu.data();
	trayMenu = new QMenu;
	trayMenu->addAction(trayShowHideAction);
	trayMenu->addSeparator();
	trayMenu->addMenu(trayPreviewProjectorMenu);
	trayMenu->addMenu(trayProgramProjectorMenu);
	trayMenu->addSeparator();
	trayMenu->addAction(sysTrayStream);
	trayMenu->addAction(sysTrayRecord);
	trayMenu->addAction(sysTrayReplayBuffer);
	trayMenu->addAction(sysTrayVirtualCam);
	trayMenu->addSeparator();
	trayMenu->addAction(exit);
	trayIcon->setContextMenu(trayMenu);
	trayIcon->setVisible(true);
	// The lambda holds its own copies of the menu pointers, because destroyed is emitted from the
	// QObject destructor, when the window's members no longer exist.
	connect(this, &QObject::destroyed,
		[menu = trayMenu, preview = trayPreviewProjectorMenu, program = trayProgramProjectorMenu] {
			delete menu.data();
			delete preview.data();
			delete program.data();
		});

	// The replay action is disabled only when a handler exists and has no replay output.
	if (handler && !handler->replayOutput)
		sysTrayReplayBuffer->setEnabled(false);
	sysTrayVirtualCam->setEnabled(virtualCamAvailable);
	if (!virtualCamAvailable)
		sysTrayVirtualCam->setToolTip(LocaleText("Basic.Main.VirtualCam.NoDevice"));

	// Outputs that were already running sent their start replies before there was a tray to
	// update.
	if (handler && handler->Active())
		OnActivate(true);

	connect(icon, &QSystemTrayIcon::activated, this, &VYNBasic::IconActivated);
	connect(trayShowHideAction.data(), &QAction::triggered, this, &VYNBasic::ToggleShowHide);
	connect(sysTrayStream.data(), &QAction::triggered, this, &VYNBasic::on_streamButton_clicked);
	connect(sysTrayRecord.data(), &QAction::triggered, this, &VYNBasic::on_recordButton_clicked);
	connect(sysTrayReplayBuffer.data(), &QAction::triggered, this, &VYNBasic::ReplayBufferClicked);
	connect(sysTrayVirtualCam.data(), &QAction::triggered, this, &VYNBasic::VCamButtonClicked);
	// Leaving goes through close, so the window's close event can still refuse it.
	connect(exit, &QAction::triggered, this, &QWidget::close);
}

// Monitors come and go: the projector lists are built again whenever the tray is used.
void VYNBasic::IconActivated(QSystemTrayIcon::ActivationReason)
{
	FillTrayProjectorMenus();
}

// Does nothing without a visible icon or where the system has no tray messages. The last argument
// is in milliseconds, so a message asks for 10 seconds.
void VYNBasic::SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon icon)
{
	if (!trayIcon || !trayIcon->isVisible() || !QSystemTrayIcon::supportsMessages())
		return;
	trayIcon->showMessage(QStringLiteral("VYN Studio"), text, icon, 10000);
}
