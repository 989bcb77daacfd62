#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <vyn-platform.hpp>
#include <vyn.h>

#include <QCursor>
#include <QMenu>

// Context menus of the disabled preview and of the studio-mode program view, and the main
// window's always-on-top and full-screen toggles.

void VYNBasic::on_previewDisabledWidget_customContextMenuRequested()
{
	delete previewProjectorMenu.data();

	QMenu popup(this);
	QAction *enable =
	    popup.addAction(LocaleText("Basic.Main.PreviewConextMenu.Enable"), this, &VYNBasic::TogglePreview);
	enable->setCheckable(true);
	vyn_display_t *display = ui->preview->GetDisplay();
	enable->setChecked(display ? vyn_display_enabled(display) : previewDisplayOn.load());

	previewProjectorMenu = new QMenu(LocaleText("PreviewProjector"), &popup);
	AddProjectorMenuMonitors(previewProjectorMenu, this, SLOT(OpenPreviewProjector()));
	popup.addMenu(previewProjectorMenu);

	popup.addAction(LocaleText("PreviewWindow"), this, &VYNBasic::OpenPreviewWindow);
	popup.exec(QCursor::pos());
}

void VYNBasic::ProgramViewContextMenuRequested()
{
	QMenu popup(this);
	auto *projectorMenu = new QMenu(LocaleText("StudioProgramProjector"), &popup);
	AddProjectorMenuMonitors(projectorMenu, this, SLOT(OpenStudioProgramProjector()));
	popup.addMenu(projectorMenu);
	popup.addAction(LocaleText("StudioProgramWindow"), this, &VYNBasic::OpenStudioProgramWindow);
	// The program screenshot comes with the screenshot commands; no entry that cannot act.
	if (metaObject()->indexOfSlot("ScreenshotProgram()") >= 0)
		popup.addAction(LocaleText("Screenshot.StudioProgram"), this, SLOT(ScreenshotProgram()));
	popup.exec(QCursor::pos());
}

void VYNBasic::on_actionAlwaysOnTop_triggered()
{
	CloseDialogs();
	// After the dialogs' close events have run.
	QMetaObject::invokeMethod(this, "ToggleAlwaysOnTop", Qt::QueuedConnection);
}

void VYNBasic::ToggleAlwaysOnTop()
{
	const bool onTop = IsAlwaysOnTop(this);
	ui->actionAlwaysOnTop->setChecked(!onTop);
	ApplyAlwaysOnTop(this, !onTop);
	show();
}

void VYNBasic::on_actionFullscreenInterface_triggered()
{
	if (isFullScreen())
		showNormal();
	else
		showFullScreen();
}
