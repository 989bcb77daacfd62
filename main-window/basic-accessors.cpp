/*
 * Gives other windows and tests access to the main window's state: configs and paths, listed
 * scenes and transitions, preview geometry, widgets and actions. Get() finds the window and
 * GlobalConfig() the application-wide settings; SetStandaloneInstance() supplies both where no
 * application object runs. Several instance methods just feed live state into helpers that take
 * the config as a parameter, such as TitleBarText(), ProfilePath() and ReadPreviewColors().
 */
#include "main-window/vyn-basic.hpp"

#include "main-window/screenshot-obj.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "preview/vyn-projector.hpp"
#include "services/vyn-dock.hpp"
#include "services/vyn-extra-browsers.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasic.h"
#include "wizard/auto-config.hpp"

#include <vyn-platform.hpp>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <util/bmem.h>
#include <util/config-file.h>

#include <cstdio>
#include <cstring>

config_t *VYNBasic::Config() const
{
	return basicConfig;
}

namespace {
// What GlobalConfig() answers while no application object runs (tests).
config_t *standaloneGlobal = nullptr;
} // namespace

// The config is kept as a bare pointer, so it must outlive its use here; GlobalConfig() ignores it
// whenever an application object exists.
void VYNBasic::SetStandaloneInstance(VYNBasic *main, config_t *global)
{
	VYNMainWindow::SetStandalone(main);
	standaloneGlobal = global;
}

config_t *VYNBasic::GlobalConfig()
{
	VYNApp *app = App();
	return app ? app->GetGlobalConfig() : standaloneGlobal;
}

// Mode and type are compared without regard to case. An unset mode, or one other than Advanced,
// means the simple output's path; in Advanced mode a RecType of FFmpeg selects FFFilePath and
// anything else, unset included, RecFilePath.
const char *VYNBasic::GetCurrentOutputPath()
{
	config_t *config = Config();
	const char *mode = config_get_string(config, "Output", "Mode");
	if (!mode || astrcmpi(mode, "Advanced") != 0)
		return config_get_string(config, "SimpleOutput", "FilePath");

	const char *type = config_get_string(config, "AdvOut", "RecType");
	if (type && astrcmpi(type, "FFmpeg") == 0)
		return config_get_string(config, "AdvOut", "FFFilePath");
	return config_get_string(config, "AdvOut", "RecFilePath");
}

namespace {

// Searches the application's top-level windows at each call, so no list has to be kept in step as
// projectors open and close; qobject_cast gives null for windows of other classes.
QList<VYNProjector *> OpenProjectors()
{
	QList<VYNProjector *> projectors;
	for (QWidget *window : QApplication::topLevelWidgets())
		if (auto *projector = qobject_cast<VYNProjector *>(window))
			projectors << projector;
	return projectors;
}

} // namespace

void VYNBasic::UpdateProjectorHideCursor()
{
	for (VYNProjector *projector : OpenProjectors())
		projector->SetHideCursor();
}

void VYNBasic::UpdateProjectorAlwaysOnTop(bool top)
{
	for (VYNProjector *projector : OpenProjectors())
		ApplyAlwaysOnTop(projector, top);
}

// The "::" in the call selects the free function; without it the name would resolve to this member
// and recurse without end.
void VYNBasic::SetDisplayAffinity(QWindow *window)
{
	if (!CanHideWindowsFromCapture())
		return;
	::SetDisplayAffinity(window);
}

// Null when there is no current main window or it is of another class, so callers must check.
VYNBasic *VYNBasic::Get()
{
	return qobject_cast<VYNBasic *>(VYNMainWindow::Current());
}

int VYNBasic::GetProfilePath(char *path, size_t size, const char *file) const
{
	return ProfilePath(GlobalConfig(), path, size, file);
}

VYNScene VYNBasic::GetCurrentScene()
{
	return VYNScene(currentScene.load(std::memory_order_acquire));
}

VYNSource VYNBasic::GetCurrentSceneSource()
{
	VYNScene scene = GetCurrentScene();
	return VYNSource(vyn_scene_get_source(scene));
}

void VYNBasic::UpdateTitleBar()
{
	const std::string version = GetAppVersionString(false);
	setWindowTitle(
	    TitleBarText(GlobalConfig(), studioModeOn, Launch().safeMode, IsPortableMode(), version.c_str()));
}

QColor VYNBasic::GetSelectionColor() const
{
	return ReadPreviewColors(GlobalConfig()).selection;
}

QColor VYNBasic::GetCropColor() const
{
	return ReadPreviewColors(GlobalConfig()).crop;
}

QColor VYNBasic::GetHoverColor() const
{
	return ReadPreviewColors(GlobalConfig()).hover;
}

// Uses just its arguments and the locale. With studio mode on, version "1.0" and the other flags
// off it builds "VYN Studio 1.0", then profile and scene collection, each after " - " and its
// label.
QString VYNBasic::TitleBarText(config_t *global, bool studioMode, bool safeMode, bool portableMode, const char *version)
{
	QString title = "VYN ";
	if (studioMode)
		title += "Studio ";
	title += QString::fromUtf8(version);
	if (safeMode)
		title += " (" + LocaleText("TitleBar.SafeMode") + ")";
	if (portableMode)
		title += " - " + LocaleText("TitleBar.PortableMode");
	title += " - " + LocaleText("TitleBar.Profile") + ": " +
		 QString::fromUtf8(config_get_string(global, "Basic", "Profile"));
	title += " - " + LocaleText("TitleBar.Scenes") + ": " +
		 QString::fromUtf8(config_get_string(global, "Basic", "SceneCollection"));
	return title;
}

// Returns -1 for a null buffer or an unusable folder name, passes on a result of 0 or less from
// GetUserConfigPath(), and otherwise gives snprintf()'s length. A length equal to or above size
// means the path was cut off, so callers must compare the two.
int VYNBasic::ProfilePath(config_t *global, char *path, size_t size, const char *file)
{
	const char *profileDir = config_get_string(global, "Basic", "ProfileDir");
	// A folder name that would lead out of the profiles folder names no profile.
	if (!path || !profileDir || !IsSafeConfigPathName(profileDir))
		return -1;

	char profiles[512];
	const int ret = GetUserConfigPath(profiles, sizeof(profiles), "vyn-studio/basic/profiles");
	if (ret <= 0)
		return ret;

	if (file && *file)
		return snprintf(path, size, "%s/%s/%s", profiles, profileDir, file);
	return snprintf(path, size, "%s/%s", profiles, profileDir);
}

VYNBasic::PreviewColors VYNBasic::ReadPreviewColors(config_t *global)
{
	if (!config_get_bool(global, "Accessibility", "OverrideColors"))
		return {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 127, 255)};

	// Stored as 0xAABBGGRR; drawn opaque, since the presets store alpha 0.
	auto color = [global](const char *key) {
		// For 0xFF7F00 the lowest byte is red 0, the next green 127, the third blue 255: the same
		// colour as the third default above.
		const auto value = uint32_t(config_get_int(global, "Accessibility", key));
		return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
	};
	return {color("SelectRed"), color("SelectGreen"), color("SelectBlue")};
}

// findChildren() searches the whole tree below the window, so stats widgets nested inside other
// children are reached as well.
void VYNBasic::ResetStatsHotkey()
{
	for (VYNBasicStats *stats : findChildren<VYNBasicStats *>())
		stats->Reset();
}

void VYNBasic::on_autoConfigure_triggered()
{
	// On the heap: closing the main window while the wizard runs deletes it with its parent.
	QPointer<AutoConfig> wizard = new AutoConfig(this);
	wizard->setModal(true);
	CenterOnParentWindow(wizard);
	wizard->show();
	wizard->exec();
	// The QPointer is null by now if the wizard was destroyed during exec(), and deleting null
	// does nothing.
	delete wizard.data();
}

VYNBasicPreview *VYNBasic::Preview() const
{
	return ui->preview;
}

PreviewGeometry VYNBasic::CurrentPreviewGeometry() const
{
	PreviewGeometry geometry;
	geometry.pixelScale = previewPixelScale;
	geometry.offsetX = previewOffsetX;
	geometry.offsetY = previewOffsetY;
	geometry.canvasWidth = previewCanvasWidth;
	geometry.canvasHeight = previewCanvasHeight;
	geometry.devicePixelRatio = pixelRatio;
	return geometry;
}

// Gives one entry per row, in list order, so an index matches its row; a row without a scene
// yields an empty handle.
std::vector<VYNScene> VYNBasic::ListedScenes() const
{
	std::vector<VYNScene> scenes;
	scenes.reserve(size_t(ui->scenes->count()));
	for (int row = 0; row < ui->scenes->count(); row++)
		scenes.push_back(ui->scenes->item(row)->data(Qt::UserRole).value<VYNScene>());
	return scenes;
}

// Entries without a source are left out, so unlike in ListedScenes() an index here need not match
// the position in the widget.
std::vector<VYNSource> VYNBasic::ListedTransitions() const
{
	std::vector<VYNSource> transitions;
	for (int i = 0; i < ui->transitions->count(); i++) {
		VYNSource transition = ui->transitions->itemData(i).value<VYNSource>();
		if (transition)
			transitions.push_back(std::move(transition));
	}
	return transitions;
}

void VYNBasic::SetTransitionDuration(int duration)
{
	ui->transitionDuration->setValue(duration);
}

QMenu *VYNBasic::ToolsMenu() const
{
	return ui->menuTools;
}

QMenu *VYNBasic::SceneCollectionMenu() const
{
	return ui->sceneCollectionMenu;
}

QMenu *VYNBasic::ProfileMenu() const
{
	return ui->profileMenu;
}

// The window's own widgets and timers as other windows and tests see them; QPointer needs the
// complete types.

VYNDock *VYNBasic::StatsDock() const
{
	// A QPointer reads as null once its object is destroyed, so test the result before use.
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

ScreenshotObj *VYNBasic::PendingScreenshot() const
{
	return pendingScreenshot;
}

QAction *VYNBasic::TrayShowHideAction() const
{
	return trayShowHideAction;
}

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

// ResetStatsHotkey() does not use this pointer; it finds stats widgets by searching the window's
// children.
VYNBasicStats *VYNBasic::StatsWindow() const
{
	return statsWindow;
}
