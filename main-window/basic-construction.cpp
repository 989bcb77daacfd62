#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/dock-icons.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "outputs/vyn-basic-status-bar.hpp"
#include "preview/vyn-projector.hpp"
#include "services/browser-dock.hpp"
#include "services/restream-auth.hpp"
#include "services/twitch-auth.hpp"
#include "services/vyn-dock.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/elided-button-text.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/output-file-naming.hpp"
#include "shell/proxy-styles.hpp"
#include "shell/remote-text-thread.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-event-filter.hpp"
#include "ui_VYNBasic.h"
#include "widgets/scene-rename-delegate.hpp"
#include "preview/saved-projector-info.hpp"
#include "outputs/basic-output-handler.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QActionGroup>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cmath>
#include <sstream>

namespace {

constexpr QDockWidget::DockWidgetFeatures dockFeatures =
    QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;

} // namespace

VYNBasic::VYNBasic(QWidget *parent) : VYNMainWindow(parent), ui(new Ui::VYNBasic), undo_s(ui)
{
	// The narrow views resolve to whichever window is current, as Get() does.
	SceneAccess::SetFinder([]() -> SceneAccess * { return VYNBasic::Get(); });
	PreviewView::SetFinder([]() -> PreviewView * { return VYNBasic::Get(); });
	BrowserDock::PrepareMainWindow(this);
	setAttribute(Qt::WA_NativeWindow);

	RegisterTwitchAuth();
	RegisterRestreamAuth();
	RegisterYoutubeAuth();

	setAcceptDrops(true);
	setContextMenuPolicy(Qt::CustomContextMenu);

	// Plug-ins loaded later must find the front-end API before any widget exists.
	frontendApi = InitializeFrontendAPI(this);

	ui->setupUi(this);
	SetDockIcons(*ui);

	ui->previewDisabledWidget->setVisible(false);
	auto *contextBarStyle = new VYNContextBarProxyStyle;
	contextBarStyle->setParent(ui->contextContainer);
	ui->contextContainer->setStyle(contextBarStyle);
	ui->broadcastButton->setVisible(false);

	defaultDockState = saveState();

	auto *stats = new VYNDock(this);
	stats->setObjectName("statsDock");
	stats->setFeatures(dockFeatures);
	stats->setWindowTitle(LocaleText("Basic.Stats"));
	addDockWidget(Qt::BottomDockWidgetArea, stats);
	stats->setVisible(false);
	stats->setFloating(true);
	stats->resize(700, 200);
	statsDock = stats;
	// Most runs never open the stats dock: its table is built when the dock first shows. A show
	// event, not visibilityChanged: the Docks menu shows the dock with its signals blocked.
	auto *buildStats = new VYNEventFilter([stats](QObject *, QEvent *event) {
		if (event->type() == QEvent::Show && !stats->widget())
			stats->setWidget(new VYNBasicStats(stats, false));
		return false;
	});
	buildStats->setParent(stats);
	stats->installEventFilter(buildStats);

	CopyToolbarActionProperties();
	ui->preview->setAccessibleName(LocaleText("StudioMode.Preview"));
	// The form's label holds a placeholder until there is a scene to name.
	UpdatePreviewProgramLabels();
	// A narrow Controls dock cuts their texts in the middle rather than at both ends.
	for (QPushButton *button : {ui->streamButton, ui->broadcastButton, static_cast<QPushButton *>(ui->recordButton),
				    ui->modeSwitch, ui->settingsButton, ui->exitButton})
		ElideButtonText(button);

	// Every edit lands on the undo stack, also while recording is off; each one is saved.
	connect(&undo_s, &undo_stack::edited, this, &VYNBasic::SaveProject);

	qRegisterMetaType<int64_t>("int64_t");
	qRegisterMetaType<uint32_t>("uint32_t");
	qRegisterMetaType<VYNScene>("VYNScene");
	qRegisterMetaType<VYNSceneItem>("VYNSceneItem");
	qRegisterMetaType<VYNSource>("VYNSource");
	qRegisterMetaType<SavedProjectorInfo *>("SavedProjectorInfo *");

	ui->scenes->setAttribute(Qt::WA_MacShowFocusRect, false);
	ui->sources->setAttribute(Qt::WA_MacShowFocusRect, false);

	const bool gridMode = config_get_bool(GlobalConfig(), "BasicWindow", "gridMode");
	ui->scenes->SetGridMode(gridMode);
	(gridMode ? ui->actionSceneGridMode : ui->actionSceneListMode)->setChecked(true);

	ui->scenes->setItemDelegate(new SceneRenameDelegate(ui->scenes));

	MeasurePixelRatio();

	// The native window exists from here on; its screen decides the pixel ratio.
	if (QWindow *window = windowHandle())
		connect(window, &QWindow::screenChanged, this, &VYNBasic::DisplayGeometryChanged, Qt::DirectConnection);
	connect(ui->preview, &VYNQTDisplay::DisplayResized, this, &VYNBasic::DisplayGeometryChanged,
		Qt::DirectConnection);

	delete shortcutFilter.data();
	shortcutFilter = CreateShortcutFilter();
	installEventFilter(shortcutFilter);

	std::ostringstream name;
	name << "VYN " << GetAppVersionString(true);
	blog(LOG_INFO, "%s", name.str().c_str());
	blog(LOG_INFO, "---------------------------------");

	UpdateTitleBar();

	connect(ui->scenes->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &VYNBasic::SceneNameEdited);

	cpuUsageInfo = os_cpu_usage_info_start();
	cpuUsageTimer = new QTimer(this);
	connect(cpuUsageTimer.data(), &QTimer::timeout, ui->statusbar, &VYNBasicStatusBar::UpdateCPUUsage);
	cpuUsageTimer->start(3000);

	diskSpaceTimer = new QTimer(this);
	connect(diskSpaceTimer.data(), &QTimer::timeout, this, &VYNBasic::CheckDiskSpaceRemaining);
	// A bad recording folder is reported in the tray while the window is hidden.
	SetOutputPathWarningTarget(this, [window = QPointer<VYNBasic>(this)](const QString &text) {
		if (window)
			window->SysTrayNotify(text, QSystemTrayIcon::Warning);
	});

	renameSceneAction = new QAction(LocaleText("Rename"), ui->scenesDock);
	renameSceneAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
	connect(renameSceneAction.data(), &QAction::triggered, this, &VYNBasic::EditSceneName);
	ui->scenesDock->addAction(renameSceneAction);
	renameSourceAction = new QAction(LocaleText("Rename"), ui->sourcesDock);
	renameSourceAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
	connect(renameSourceAction.data(), &QAction::triggered, this, &VYNBasic::EditSceneItemName);
	ui->sourcesDock->addAction(renameSourceAction);

	// This platform's rename and delete keys first, so that the menus show them; Return and
	// Backspace work as well.
	renameSceneAction->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return)});
	renameSourceAction->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return)});
	// The preview renames its selected item as the source list does.
	ui->preview->addAction(renameSourceAction);

	ui->actionRemoveSource->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
	ui->actionRemoveScene->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});

	ui->actionCheckForUpdates->setMenuRole(QAction::AboutQtRole);
	ui->action_Settings->setMenuRole(QAction::PreferencesRole);
	ui->actionShowMacPermissions->setMenuRole(QAction::ApplicationSpecificRole);
	ui->actionE_xit->setMenuRole(QAction::QuitRole);
	ui->actionE_xit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

	AddNudgeAction("Up", 0, 1);
	AddNudgeAction("Down", 1, 1);
	AddNudgeAction("Left", 2, 1);
	AddNudgeAction("Right", 3, 1);
	AddNudgeAction("Shift+Up", 0, 10);
	AddNudgeAction("Shift+Down", 1, 10);
	AddNudgeAction("Shift+Left", 2, 10);
	AddNudgeAction("Shift+Right", 3, 10);

	// Every dock stays hidden until the start-up restores or resets the layout.
	for (QDockWidget *dock : {ui->scenesDock, ui->sourcesDock, ui->mixerDock, ui->transitionsDock, ui->controlsDock,
				  statsDock.data()}) {
		WireDockToggleAction(dock);
		ui->menuDocks->addAction(dock->toggleViewAction());
		dock->setVisible(false);
	}

	ui->actionMainUndo->setShortcut(Qt::CTRL | Qt::Key_Z);
	ui->actionMainRedo->setShortcuts(
	    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
	ui->actionMainUndo->setShortcutContext(Qt::ApplicationShortcut);
	ui->actionMainRedo->setShortcutContext(Qt::ApplicationShortcut);

	RestoreWindowGeometry(config_get_string(GlobalConfig(), "BasicWindow", "geometry"));

	ui->actionReleaseNotes->setVisible(true);
	ApplyHelpEntryAddresses();
	ui->previewDisabledWidget->setContextMenuPolicy(Qt::CustomContextMenu);

	connect(ui->enablePreviewButton, &QPushButton::clicked, this, &VYNBasic::TogglePreview);
	connect(
	    ui->scenes, &SceneTree::scenesReordered, this, []() { VYNProjector::UpdateMultiviewProjectors(); },
	    Qt::DirectConnection);
	connect(ui->broadcastButton, &QPushButton::clicked, this, &VYNBasic::BroadcastButtonClicked);
	if (VYNApp *app = App())
		connect(app, &VYNApp::StyleChanged, this, &VYNBasic::ThemeChanged);

	auto *listModeGroup = new QActionGroup(this);
	listModeGroup->addAction(ui->actionSceneGridMode);
	listModeGroup->addAction(ui->actionSceneListMode);
	listModeGroup->setExclusive(true);

	UpdatePreviewSafeAreas();
	UpdatePreviewSpacingHelpers();
	UpdatePreviewOverflowSettings();
}

void VYNBasic::CopyToolbarActionProperties()
{
	for (QToolBar *toolbar : {ui->scenesToolbar, ui->sourcesToolbar, ui->mixerToolbar}) {
		for (QAction *action : toolbar->actions()) {
			QWidget *widget = toolbar->widgetForAction(action);
			if (!widget)
				continue;
			for (const QByteArray &name : action->dynamicPropertyNames())
				widget->setProperty(name, action->property(name));
			// The scenes' and the sources' buttons share their texts ("Add", "Remove"); an
			// assistive tool reads the name, so they are named by what their tips say.
			if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
				widget->setAccessibleName(action->toolTip());
		}
		KeepToolBarThemeIcons(toolbar);
	}
}

void VYNBasic::AddNudgeAction(const char *keys, int direction, int distance)
{
	auto *action = new QAction(ui->preview);
	action->setShortcut(QKeySequence(QString::fromUtf8(keys)));
	action->setShortcutContext(Qt::WidgetShortcut);
	ui->preview->addAction(action);
	connect(
	    action, &QAction::triggered, this,
	    [this, distance, direction]() { NudgeSelectedItems(distance, direction); }, Qt::DirectConnection);
}

void VYNBasic::MeasurePixelRatio()
{
	pixelRatio = float(devicePixelRatio());
}

void VYNBasic::DisplayGeometryChanged()
{
	// The canvas follows every resize of the display and every change of screen.
	vyn_video_info ovi = {};
	if (vyn_get_video_info(&ovi))
		ResizePreview(ovi.base_width, ovi.base_height);

	const int width = ui->centralwidget->width();
	const int sizeClass = ContextBarSizeClass(width);
	if (sizeClass != contextBarSizeClass) {
		contextBarSizeClass = sizeClass;
		QMetaObject::invokeMethod(this, "UpdateContextBar", Qt::QueuedConnection, Q_ARG(bool, false));
	}
	MeasurePixelRatio();
}

void VYNBasic::RestoreWindowGeometry(const char *storedGeometry)
{
	const QRect screen = QGuiApplication::primaryScreen()->geometry();
	QPoint anchor;
	if (storedGeometry && *storedGeometry) {
		restoreGeometry(QByteArray::fromBase64(QByteArray(storedGeometry)));
		// The screen it was saved on may be gone.
		if (!WindowPositionValid(normalGeometry()))
			setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen));
		anchor = pos();
	} else {
		anchor = QPoint(screen.width() / 2 - width() / 2, screen.height() / 2 - height() / 2);
	}

	// Halves round away from zero, so an odd size centres the same way on every run.
	auto half = [](int size) { return int(std::lround(size / 2.0)); };
	statsDock->move(anchor.x() + half(width()) - half(statsDock->width()),
			anchor.y() + half(height()) - half(statsDock->height()));
}

void VYNBasic::TogglePreview()
{
	previewDisplayOn = !previewDisplayOn;
	vyn_display_set_enabled(ui->preview->GetDisplay(), previewDisplayOn);
	ui->preview->setVisible(previewDisplayOn);
	ui->previewDisabledWidget->setVisible(!previewDisplayOn);
}

void VYNBasic::UpdatePreviewSafeAreas()
{
	safeAreasShown = config_get_bool(GlobalConfig(), "BasicWindow", "ShowSafeAreas");
}

void VYNBasic::UpdatePreviewSpacingHelpers()
{
	spacingHelpersShown = config_get_bool(GlobalConfig(), "BasicWindow", "SpacingHelpersEnabled");
}

void VYNBasic::UpdatePreviewOverflowSettings()
{
	config_t *global = GlobalConfig();
	ui->preview->overflowHidden = config_get_bool(global, "BasicWindow", "OverflowHidden");
	ui->preview->overflowSelectionHidden = config_get_bool(global, "BasicWindow", "OverflowSelectionHidden");
	ui->preview->overflowAlwaysVisible = config_get_bool(global, "BasicWindow", "OverflowAlwaysVisible");
}

VYNMainWindow *CreateMainWindow()
{
	return new VYNBasic();
}
