/*
 * Runs the main window's start-up and holds most of its steps. VYNInit works out the scene
 * collection's path, starts audio and video, loads the plug-in modules, sets up service, outputs
 * and hotkeys, loads the scenes, and only then shows the window and restores docks, tray and
 * menus. Stored choices come from the global config and those of the current run from the launch
 * state, where two flags are cleared once used. A failure that makes the start impossible is
 * thrown, while modules that fail to load are collected and reported at the very end.
 */
#include "main-window/vyn-basic.hpp"

#include "outputs/basic-output-handler.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "services/youtube-app-dock.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/auth.hpp"
#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/service-address.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree.hpp"
#include "shell/config-save.hpp"

#include <vyn-platform.hpp>

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn-display.h>
#include <vyn-engine.h>
#include <vyn-module.h>

#include <QString>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// The program's own plug-in modules: the only ones that load in safe or bundled-only mode.
constexpr const char *builtInModuleList =
    "vyn-ffmpeg|vyn-x264|vyn-outputs|vyn-filters|vyn-transitions|rtmp-services|image-source|"
    "text-freetype2|mac-grab|mac-avcapture|mac-capture|mac-syphon|mac-virtualcam|mac-videotoolbox|"
    "coreaudio-encoder|picture-input|vyn-browser|vyn-websocket|frontend-kit|vyn-libfdk|vyn-vst|"
    "vyn-scripting|vlc-video|decklink|aja|vyn-webrtc|vyn-captions";
// Remote control and front-end tools stay off in safe mode.
constexpr const char *safeModeExcludedModules[] = {"frontend-kit", "vyn-websocket"};

// Freed on every way out of the start-up, a thrown failure included.
struct ModuleFailures {
	// Zeroed, so the destructor has defined values to hand to the free call even if nothing has
	// filled the struct.
	vyn_module_failure_info info = {};
	ModuleFailures() = default;
	// A copy would hold the same pointers, and the two destructors would free them twice.
	ModuleFailures(const ModuleFailures &) = delete;
	ModuleFailures &operator=(const ModuleFailures &) = delete;
	~ModuleFailures() { vyn_module_failure_info_free(&info); }
};

constexpr const char *hyphenLine = "---------------------------------";

} // namespace

// Errors leave as const char * literals, so a handler has to catch that type; one for
// std::exception would not match. The order of the steps is part of the contract, as many of them
// read what an earlier one has set up.
void VYNBasic::VYNInit()
{
	ScopedProfile section("VYNBasic::VYNInit");
	config_t *global = GlobalConfig();
	LaunchState &launch = Launch();

	const std::string collectionName = SafeSceneCollectionFile(global);
	if (collectionName.empty())
		throw "Failed to get scene collection name";
	char relativePath[1024];
	// snprintf returns the length the full text needs, not the length written. With 1024 bytes, a
	// result of 1023 still fits beside the terminator, while 1024 or more means the path was cut
	// and would name another file.
	const int printed =
	    snprintf(relativePath, sizeof(relativePath), "vyn-studio/basic/scenes/%s.json", collectionName.c_str());
	if (printed <= 0 || size_t(printed) >= sizeof(relativePath))
		throw "Failed to create scene collection file name";
	char collectionPath[1024];
	if (GetUserConfigPath(collectionPath, sizeof(collectionPath), relativePath) <= 0)
		throw "Failed to get scene collection json file path";

	if (!InitBasicConfig())
		throw "Failed to load basic.ini";
	if (!ResetAudio())
		throw "Failed to initialize audio";
	// Zero is success. Three negative codes have a message of their own, and every other value
	// gets the general one about GPU and drivers.
	switch (ResetVideo()) {
	case 0:
		break;
	case -2:
		throw "Failed to initialize video:\n\nRequired graphics API functionality not found.  Your GPU may not "
		      "be "
		      "supported.";
	case -3:
		throw "Failed to initialize video:  Invalid parameters";
	case -5:
		throw "Failed to initialize video:  Graphics module not found";
	default:
		throw "Failed to initialize video.  Your GPU may not be supported, or your graphics drivers may need "
		      "to be "
		      "updated.";
	}

	if (vyn_audio_monitoring_available() && Config()) {
		const char *deviceName = config_get_string(Config(), "Audio", "MonitoringDeviceName");
		const char *deviceId = config_get_string(Config(), "Audio", "MonitoringDeviceId");
		vyn_set_audio_monitoring_device(deviceName, deviceId);
		// Passing null for %s is undefined behaviour, so a missing name or id is logged as empty
		// text.
		blog(LOG_INFO, "Audio monitoring device:\n\tname: %s\n\tid: %s", deviceName ? deviceName : "",
		     deviceId ? deviceId : "");
	}

	InitVYNCallbacks();
	InitHotkeys();

	// Declared at this level because the names are needed again in the last step, long after
	// LoadModules has returned.
	ModuleFailures failures;
	LoadModules(&failures.info);

	InitBrowserPanel();

	VYNData privateData = Adopt(vyn_get_private_data());
	// Read after LoadModules, so that a value which a module stores in the private data while
	// loading is seen.
	virtualCamAvailable = vyn_data_get_bool(privateData, "vcamEnabled");
	// Without a camera device the button stays, disabled, saying what it needs.
	CreateVirtualCamButtons();

	InitEncoderDefaults();
	FallBackSimpleEncoders();

	blog(LOG_INFO, "==== Startup complete ===============================================");

	if (!InitService())
		throw "Failed to initialize service";

	ResetOutputs();
	CreateHotkeys();
	InitPrimitives();

	sceneDuplicationMode = config_get_bool(global, "BasicWindow", "SceneDuplicationMode");
	swapScenesMode = config_get_bool(global, "BasicWindow", "SwapScenesMode");
	editPropertiesMode = config_get_bool(global, "BasicWindow", "EditPropertiesMode");

	// The launch request wins over the stored PreviewProgramMode, which is read only in the other
	// branch.
	if (launch.studioMode) {
		SetPreviewProgramMode(true);
		// Only this start: a later window follows the stored mode.
		launch.studioMode = false;
	} else {
		SetPreviewProgramMode(config_get_bool(global, "BasicWindow", "PreviewProgramMode"));
	}

	ApplyInterfaceToggles(global);

	UpdateEditMenu();

	{
		ScopedProfile loadSection("VYNBasic::Load");
		// The count is lowered by one just for the load and raised again after it, so the
		// refreshes below run under the hold until the last decrement. Starting from 1 it goes 0,
		// 1 and finally 0. A step added between these lines has to keep the pairs balanced.
		--saveHoldCount;
		Load(collectionPath);
		++saveHoldCount;
	}
	// Set only after Load has returned, so code that runs during the load still sees the earlier
	// value.
	collectionLoaded = true;

	previewDisplayOn = config_get_bool(global, "BasicWindow", "PreviewEnabled");
	// The call is queued and runs from the event loop later, but its argument is taken now: a
	// change of studio mode in between does not alter it.
	if (!previewDisplayOn) {
		// Studio mode keeps the preview display on.
		QMetaObject::invokeMethod(this, "EnablePreviewDisplay", Qt::QueuedConnection,
					  Q_ARG(bool, studioModeOn.load()));
	}

	RefreshSceneCollections();
	RefreshProfiles();

	--saveHoldCount;

	// Connected before show(), so a display that is created by showing the window is not missed.
	// The direct connection runs the slot within the signal itself.
	connect(ui->preview, &VYNQTDisplay::DisplayCreated, this, &VYNBasic::PreviewDisplayCreated,
		Qt::DirectConnection);

	// Starting hidden takes a system tray, the tray icon enabled, and either the stored wish or
	// the launch flag. With the launch flag set but SysTrayEnabled off, the window is shown as
	// usual. The result has to be worked out before SystemTray(true), which clears
	// launch.minimizeToTray, and is used again for activateWindow().
	const bool hideAtStart =
	    QSystemTrayIcon::isSystemTrayAvailable() && config_get_bool(global, "BasicWindow", "SysTrayEnabled") &&
	    (config_get_bool(global, "BasicWindow", "SysTrayWhenStarted") || launch.minimizeToTray);

	if (config_get_bool(global, "BasicWindow", "AlwaysOnTop") || launch.alwaysOnTop) {
		ApplyAlwaysOnTop(this, true);
		ui->actionAlwaysOnTop->setChecked(true);
	}

	if (!hideAtStart)
		show();

	YouTubeAppDock::RemoveLegacyYouTubeDocks();

	if (browserPanelInterface) {
		// Both insertions go in front of the scenes entry, one after the other, which gives the
		// order: manage entry, separator, scenes dock.
		QAction *scenesEntry = ui->scenesDock->toggleViewAction();
		auto *manage = new QAction(LocaleText("Basic.MainMenu.Docks.CustomBrowserDocks"), this);
		ui->menuDocks->insertAction(scenesEntry, manage);
		connect(manage, &QAction::triggered, this, &VYNBasic::ManageExtraBrowserDocks);
		ui->menuDocks->insertSeparator(scenesEntry);
		LoadExtraBrowserDocks();
	}

	if (YouTubeAppDock::IsYouTubeServiceSelected())
		NewYouTubeAppDock();

	// Comes after the custom browser docks and the YouTube dock have been made, so that they exist
	// when the stored layout is applied.
	RestoreDockLayout(global);

	// Has to follow show(), because the Show or Hide text of the tray entry is chosen from
	// isVisible().
	SystemTray(true);

	UseSRGBWindowColorSpace(this);

	const bool hadLastVersion = config_has_user_value(global, "General", "LastVersion");
	// The stored flag reads the other way round from its name: true means that a first start has
	// already got this far. It is saved at once, so the write happens a single time per
	// configuration.
	if (!config_get_bool(global, "General", "FirstRun")) {
		config_set_bool(global, "General", "FirstRun", true);
		SaveConfig(global, "global.ini");
	}
	// The wizard is offered only if no LastVersion was stored and nothing is being output; a
	// missing output handler counts as idle. Being queued, it opens after the start-up steps
	// below.
	if (!hadLastVersion && (!outputHandler || !outputHandler->Active()))
		QMetaObject::invokeMethod(this, "on_autoConfigure_triggered", Qt::QueuedConnection);

	if (!IsServiceAddressSet(ServiceAddress::UpdateHost))
		blog(LOG_INFO, "Update checks are off: no update host is configured");
	else if (!IsUpdaterDisabled() && config_get_bool(global, "General", "EnableAutoUpdates"))
		CheckForUpdates(false);

	// Page 1 of the stack is used for the vertical layout and page 0 for the other. The minimum
	// size changes with the page: vertical strips need height (180 by 220), horizontal ones only
	// width (220, no minimum height).
	if (config_get_bool(global, "BasicWindow", "VerticalVolControl")) {
		ui->stackedMixerArea->setMinimumSize(180, 220);
		ui->stackedMixerArea->setCurrentIndex(1);
	} else {
		ui->stackedMixerArea->setMinimumSize(220, 0);
		ui->stackedMixerArea->setCurrentIndex(0);
	}

	if (Config() && config_get_bool(Config(), "General", "OpenStatsOnStartup"))
		on_stats_triggered();
	VYNBasicStats::InitializeValues();

	ui->viewMenu->addSeparator();
	AddProjectorMenuMonitors(ui->multiviewProjectorMenu, this, SLOT(OpenMultiviewProjector()));
	connect(ui->viewMenu->menuAction(), &QAction::hovered, this, &VYNBasic::UpdateMultiviewProjectorMenu);

	ui->sources->UpdateIcons();

	RemoveUnsupportedActions();
	if (IsUpdaterDisabled())
		ui->actionCheckForUpdates->setEnabled(false);
	// on_actionRestartSafe_triggered switches to the opposite mode, so in safe mode the entry has
	// to offer the normal restart.
	if (launch.safeMode)
		ui->actionRestartSafe->setText(LocaleText("Basic.MainMenu.Help.RestartNormal"));

	UpdatePreviewProgramLabels();
	OnFirstLoad();

	if (!hideAtStart)
		activateWindow();

	if (failures.info.count) {
		QString failed;
		// The list ends with a null entry, and the first test also covers a list pointer that is
		// null.
		for (char **name = failures.info.failed_modules; name && *name; ++name)
			failed += QString::fromUtf8(*name) + "\n";
		WarningBox(this, LocaleText("PluginsFailedToLoad.Title"),
			   LocaleText("PluginsFailedToLoad.Text").arg(failed));
	}
}

// The first two toggles are touched only if the user has a stored value; otherwise the state they
// already have stands. The source icon and context bar toggles take the config's value in either
// case.
void VYNBasic::ApplyInterfaceToggles(config_t *global)
{
	// Each check change runs the toggle's own slot.
	if (config_has_user_value(global, "BasicWindow", "ShowListboxToolbars"))
		ui->toggleListboxToolbars->setChecked(config_get_bool(global, "BasicWindow", "ShowListboxToolbars"));
	if (config_has_user_value(global, "BasicWindow", "ShowStatusBar"))
		ui->toggleStatusBar->setChecked(config_get_bool(global, "BasicWindow", "ShowStatusBar"));
	ui->toggleSourceIcons->setChecked(config_get_bool(global, "BasicWindow", "ShowSourceIcons"));

	const bool contextBar = config_get_bool(global, "BasicWindow", "ShowContextToolbars");
	ui->toggleContextBar->setChecked(contextBar);
	// Set directly as well, because setChecked emits nothing when the state stays the same: with
	// the toggle already off and false stored, no slot would run to hide the container.
	ui->contextContainer->setVisible(contextBar);
	if (contextBar)
		UpdateContextBar(true);
}

void VYNBasic::PreviewDisplayCreated(VYNQTDisplay *display)
{
	// Runs on the UI thread when the preview's native display exists.
	vyn_display_add_draw_callback(display->GetDisplay(), VYNBasic::DrawMainPreview, this);
	// The struct is uninitialised until the call succeeds, so its base size is read only then.
	vyn_video_info ovi;
	if (vyn_get_video_info(&ovi))
		ResizePreview(ovi.base_width, ovi.base_height);
}

// Deleting a QAction also takes it out of the menus that show it. The ui pointers are cleared
// because they would otherwise dangle, so code that runs after this step has to test them before
// use.
void VYNBasic::RemoveUnsupportedActions()
{
	// Crash logs, repair and a full-screen interface do not exist on this platform.
	delete ui->actionShowCrashLogs;
	ui->actionShowCrashLogs = nullptr;
	delete ui->actionUploadLastCrashLog;
	ui->actionUploadLastCrashLog = nullptr;
	delete ui->menuCrashLogs;
	ui->menuCrashLogs = nullptr;
	delete ui->actionRepair;
	ui->actionRepair = nullptr;
	delete ui->actionFullscreenInterface;
	ui->actionFullscreenInterface = nullptr;
}

// Chooses where modules may come from and has to run before they are loaded. The restricted modes
// register names and return before any extra path is added, so neither the environment nor the
// user's plug-in folder counts in them.
void VYNBasic::AddModuleSources(bool safeMode, bool bundledOnly, bool portableMode)
{
	if (safeMode || bundledOnly) {
		// Bundled-only allows every module of the program's own set, safe mode or not.
		for (const QString &name : QString::fromLatin1(builtInModuleList).split('|')) {
			// Comparing a QByteArray with a const char * compares the text, not the pointers. In
			// plain safe mode "vyn-websocket" is therefore skipped and "vyn-x264" is added; with
			// bundledOnly set, both are added.
			const QByteArray utf8 = name.toUtf8();
			if (!bundledOnly && std::find_if(std::begin(safeModeExcludedModules),
							 std::end(safeModeExcludedModules), [&](const char *excluded) {
								 return utf8 == excluded;
							 }) != std::end(safeModeExcludedModules))
				continue;
			vyn_add_safe_module(utf8.constData());
		}
		return;
	}

	// Both variables have to be set; one alone is ignored. Only the data path gets the module
	// placeholder: "/data" becomes "/data/%module%", while the binary path is used as given.
	const QByteArray pluginPath = qgetenv("VYN_PLUGINS_PATH");
	const QByteArray pluginDataPath = qgetenv("VYN_PLUGINS_DATA_PATH");
	if (!pluginPath.isEmpty() && !pluginDataPath.isEmpty())
		vyn_add_module_path(pluginPath.constData(), (pluginDataPath + "/%module%").constData());

	// Portable mode leaves out the plug-in folder in the user's configuration, but paths from the
	// environment have been added by now.
	if (portableMode)
		return;
	char userPlugins[512];
	if (GetUserConfigPath(userPlugins, sizeof(userPlugins), "vyn-studio/plugins/%module%.plugin") > 0) {
		// A plug-in here is a macOS bundle, with its binary in Contents/MacOS and its data in
		// Contents/Resources. The placeholder stays in both paths for the engine to fill in. If
		// the folder's path cannot be built, the start goes on without it.
		const std::string base = userPlugins;
		vyn_add_module_path((base + "/Contents/MacOS").c_str(), (base + "/Contents/Resources").c_str());
	}
}

// Registers the sources first, then loads, and runs the post-load step only when every module has
// had its turn. The caller owns the failure list and frees it.
void VYNBasic::LoadModules(vyn_module_failure_info *failures)
{
	const LaunchState &launch = Launch();
	AddModuleSources(launch.safeMode, launch.includedPluginsOnly, launch.portableMode);

	blog(LOG_INFO, "%s", hyphenLine);
	vyn_load_all_modules2(failures);
	blog(LOG_INFO, "%s", hyphenLine);
	vyn_log_loaded_modules();
	blog(LOG_INFO, "%s", hyphenLine);
	vyn_post_load_modules();
}

// The first call creates the icon and applies the start-in-tray choice; later calls only bring its
// visibility and menu text in line with the settings.
void VYNBasic::SystemTray(bool firstStarted)
{
	if (!QSystemTrayIcon::isSystemTrayAvailable())
		return;
	// Without an icon a later call has nothing to update, and the code below would use a null
	// pointer.
	if (!trayIcon && !firstStarted)
		return;

	config_t *global = GlobalConfig();
	LaunchState &launch = Launch();
	const bool whenStarted = config_get_bool(global, "BasicWindow", "SysTrayWhenStarted");
	const bool enabled = config_get_bool(global, "BasicWindow", "SysTrayEnabled");

	if (firstStarted) {
		SystemTrayInit();
		if (enabled) {
			trayIcon->show();
			// Together with the enabled test this is the same condition as hideAtStart in VYNInit.
			// The two have to stay in step, or the window would be shown with its preview switched
			// off.
			if (whenStarted || launch.minimizeToTray) {
				vyn_display_set_enabled(ui->preview->GetDisplay(), false);
				ui->preview->setVisible(false);
				ui->previewDisabledWidget->setVisible(true);
				SetDockIconVisible(false);
				// Only the first window of the run starts in the tray.
				launch.minimizeToTray = false;
			}
		} else {
			trayIcon->hide();
		}
	} else {
		trayIcon->setVisible(enabled);
	}

	if (trayShowHideAction)
		trayShowHideAction->setText(
		    LocaleText(isVisible() ? "Basic.SystemTray.Hide" : "Basic.SystemTray.Show"));
}

void VYNBasic::NewYouTubeAppDock()
{
	if (!browserPanelCurrent)
		return;
	// Account and settings changes come in bursts; one dock is enough. A dock that has gone in
	// the meantime (another service applied) is made again at once, or there would be none.
	const uint64_t now = os_gettime_ns();
	// Five seconds in nanoseconds. With a dock made at 10 s, a call at 13 s is dropped and one at
	// 15 s replaces it.
	if (youtubeAppDock && now - youtubeAppDockCreatedNs < 5000000000ULL)
		return;
	youtubeAppDockCreatedNs = now;

	if (youtubeAppDock)
		RemoveDockWidget(youtubeAppDock->objectName());
	auto *dock = new YouTubeAppDock("YouTube Live Control Panel");
	// The window owns the panel like any service dock, so that replacing or deleting it frees it.
	if (!managedDockNames.contains(dock->objectName()))
		AddDockWidget(dock, Qt::RightDockWidgetArea);
	youtubeAppDock = dock;
}

void VYNBasic::on_stats_triggered()
{
	if (!statsWindow)
		statsWindow = new VYNBasicStats(nullptr, true);
	// A window of its own: asked for, it comes to the front of the main window.
	statsWindow->show();
	statsWindow->raise();
	statsWindow->activateWindow();
}

// Called near the end of VYNInit, when the scenes are loaded and the window is set up, so
// listeners to the finished-loading event can count on both.
void VYNBasic::OnFirstLoad()
{
	EmitFrontendEvent(VYN_FRONTEND_EVENT_FINISHED_LOADING);

	if (browserPanelInterface)
		StartWhatsNewFetch(browserPanelInterface);

	Auth::Load();

	if (config_t *global = GlobalConfig(); global && config_get_bool(global, "LogViewer", "ShowLogStartup"))
		on_actionViewCurrentLog_triggered();
}
