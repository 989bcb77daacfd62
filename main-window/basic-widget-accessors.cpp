/*
 * Hands out the window's member pointers as they stand: nothing is created, checked or given away,
 * so a caller must expect null and must not delete what it gets. A QPointer turns null when its
 * object is destroyed, but the raw pointer returned from one does not, so it is better to ask
 * again than to keep the result.
 */
#include "main-window/vyn-basic.hpp"

#include "main-window/screenshot-obj.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "services/vyn-dock.hpp"
#include "services/vyn-extra-browsers.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/vyn-qt-display.hpp"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// The window's own widgets and timers as other windows and tests see them; QPointer needs the
// complete types.

VYNDock *VYNBasic::StatsDock() const
{
	return statsDock;
}

QTimer *VYNBasic::CpuUsageTimer() const
{
	return cpuUsageTimer;
}

QTimer *VYNBasic::DiskSpaceTimer() const
{
	return diskSpaceTimer;
}

QAction *VYNBasic::RenameSceneAction() const
{
	return renameSceneAction;
}

QAction *VYNBasic::RenameSourceAction() const
{
	return renameSourceAction;
}

QTimer *VYNBasic::NudgeTimer() const
{
	return nudgeTimer;
}

// The methods are const for the window only; the object returned can still be changed through the
// pointer.
ScreenshotObj *VYNBasic::PendingScreenshot() const
{
	return pendingScreenshot;
}

QAction *VYNBasic::TrayShowHideAction() const
{
	return trayShowHideAction;
}

// The tray getters return the actions themselves, so a change made to one shows in the tray menu.
QAction *VYNBasic::TrayReplayBufferAction() const
{
	return sysTrayReplayBuffer;
}

QAction *VYNBasic::TrayVirtualCamAction() const
{
	return sysTrayVirtualCam;
}

ControlsSplitButton *VYNBasic::VirtualCamButton() const
{
	return vcamButton;
}

ControlsSplitButton *VYNBasic::ReplayBufferButton() const
{
	return replayBufferButton;
}

QPushButton *VYNBasic::PauseButton() const
{
	return pauseButton;
}

VYNExtraBrowsers *VYNBasic::ExtraBrowsersDialog() const
{
	return extraBrowsers;
}

QPushButton *VYNBasic::TransitionButton() const
{
	return transitionButton;
}

QLabel *VYNBasic::ProgramLabel() const
{
	return programLabel;
}

QWidget *VYNBasic::ProgramOptions() const
{
	return programOptions;
}

VYNQTDisplay *VYNBasic::ProgramDisplay() const
{
	return programView;
}

VYNBasicStats *VYNBasic::StatsWindow() const
{
	return statsWindow;
}
