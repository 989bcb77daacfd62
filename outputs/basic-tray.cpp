#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <QMenu>
#include <QPushButton>

// The tray icon and its menu: the output actions while the window is hidden.

void VYNBasic::SystemTrayInit()
{
	trayIcon = std::make_unique<QSystemTrayIcon>(QIcon::fromTheme("vyn-tray", QIcon(":/res/images/vyn.png")), this);
	trayIcon->setToolTip(QStringLiteral("VYN Studio"));

	QSystemTrayIcon *icon = trayIcon.get();
	trayShowHideAction = new QAction(LocaleText("Basic.SystemTray.Show"), icon);
	sysTrayStream = new QAction(ui->streamButton->text(), icon);
	sysTrayRecord = new QAction(ui->recordButton->text(), icon);
	sysTrayReplayBuffer = new QAction(LocaleText("Basic.Main.StartReplayBuffer"), icon);
	sysTrayVirtualCam = new QAction(LocaleText("Basic.Main.StartVirtualCam"), icon);
	auto *exit = new QAction(LocaleText("Exit"), icon);

	connect(trayShowHideAction.data(), &QAction::triggered, this,
		[this] { QMetaObject::invokeMethod(this, "ToggleShowHide"); });
	connect(sysTrayStream.data(), &QAction::triggered, this, &VYNBasic::on_streamButton_clicked);
	connect(sysTrayRecord.data(), &QAction::triggered, this, &VYNBasic::on_recordButton_clicked);
	connect(sysTrayReplayBuffer.data(), &QAction::triggered, this, [this] {
		if (outputHandler && outputHandler->ReplayBufferActive())
			StopReplayBuffer();
		else
			StartReplayBuffer();
	});
	connect(sysTrayVirtualCam.data(), &QAction::triggered, this, [this] {
		if (outputHandler && outputHandler->VirtualCamActive())
			StopVirtualCam();
		else
			StartVirtualCam();
	});
	connect(exit, &QAction::triggered, this, &QWidget::close);

	// Without a parent: the tray, not the window, shows it.
	delete trayMenu.data();
	trayMenu = new QMenu;
	trayMenu->addAction(trayShowHideAction);
	trayMenu->addSeparator();
	trayMenu->addAction(sysTrayStream);
	trayMenu->addAction(sysTrayRecord);
	trayMenu->addAction(sysTrayReplayBuffer);
	trayMenu->addAction(sysTrayVirtualCam);
	trayMenu->addSeparator();
	trayMenu->addAction(exit);
	trayIcon->setContextMenu(trayMenu);
	connect(this, &QObject::destroyed, [menu = trayMenu] { delete menu.data(); });

	sysTrayReplayBuffer->setEnabled(outputHandler && outputHandler->replayOutput);
	sysTrayVirtualCam->setEnabled(virtualCamAvailable);

	connect(icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
		if (reason == QSystemTrayIcon::Trigger)
			QMetaObject::invokeMethod(this, "ToggleShowHide");
	});
}

void VYNBasic::SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon icon)
{
	if (!trayIcon || !trayIcon->isVisible() || !QSystemTrayIcon::supportsMessages())
		return;
	trayIcon->showMessage(QStringLiteral("VYN Studio"), text, icon, 10000);
}
