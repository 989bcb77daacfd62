#pragma once

#include "main-window/preview-view.hpp"
#include "main-window/scene-access.hpp"
#include "main-window/shared-weak-source.hpp"
#include "main-window/source-copy-info.hpp"
#include "main-window/theme-icons.hpp"
#include "outputs/vcam-config.hpp"
#include "preview/quick-transition.hpp"
#include "shell/owned-thread.hpp"
#include "shell/undo-stack.hpp"
#include "shell/vyn-main-window.hpp"
#include "shell/vyn-refs.hpp"

#include <vyn-hotkeys.h>

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#include <atomic>
#include <deque>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Auth;
class BasicOutputHandler;
struct SavedProjectorInfo;
class ColorSelect;
class ControlsSplitButton;
class SourceTreeItem;
class QWidgetAction;
class BrowserPanel;
class QAction;
class QLabel;
class QDialog;
class QDockWidget;
class QMenu;
class QPushButton;
class QTimer;
class QVBoxLayout;
class SliderIgnoreClick;
class QWindow;
class RemoteTextThread;
class UpdateChecker;
class VolControl;
class VYNDock;
class VYNExtraBrowsers;
class VYNAbout;
class VYNLogViewer;
class VYNRemux;
class VYNBasicFilters;
class VYNBasicProperties;
class VYNBasicInteraction;
class VYNBasicPreview;
class VYNBasicTransform;
class QMessageBox;
class VYNProjector;
class VYNQTDisplay;
class VYNStudioAPI;
class ScreenshotObj;
class VYNBasicStats;
class YouTubeAppDock;
class WhatsNewNotice;
class QuickThread;

typedef struct gs_vertex_buffer gs_vertbuffer_t;
typedef struct os_cpu_usage_info os_cpu_usage_info_t;

namespace Ui {
class VYNBasic;
}

// The program's one main window.
class VYNBasic : public VYNMainWindow, public SceneAccess, public PreviewView {
	Q_OBJECT

public:
	explicit VYNBasic(QWidget *parent = nullptr);
	~VYNBasic() override;

	// The application's main window, or null once it is gone.
	static VYNBasic *Get();

	config_t *Config() const override;
	void VYNInit() override;
	int GetProfilePath(char *path, size_t size, const char *file) const override;

	// New references to the current scene and to its source; empty without a current scene.
	VYNScene GetCurrentScene() override;
	VYNSource GetCurrentSceneSource() override;

	// Profile, scene collection, studio and safe mode, as the title shows them.
	void UpdateTitleBar();

	// The current recording folder, as held by the profile configuration.
	const char *GetCurrentOutputPath();
	QColor GetSelectionColor() const;
	QColor GetCropColor() const;
	QColor GetHoverColor() const;
	float GetDevicePixelRatio() const { return pixelRatio; }
	// Settings of every open projector, after the settings dialog changed them.
	void UpdateProjectorHideCursor();
	void UpdateProjectorAlwaysOnTop(bool top);
	// Windows cannot be hidden from screen capture on this platform.
	void SetDisplayAffinity(QWindow *window) override;

	// The window title: studio mode, the version, safe and portable mode, then the profile and
	// scene collection that the global configuration names.
	static QString TitleBarText(config_t *global, bool studioMode, bool safeMode, bool portableMode,
				    const char *version);
	// The profile folder that the global configuration names, or a file inside it, written as
	// GetProfilePath does.
	static int ProfilePath(config_t *global, char *path, size_t size, const char *file);
	struct PreviewColors {
		QColor selection;
		QColor crop;
		QColor hover;
	};
	// The preview's item colours, or the user's accessibility colours when they override them.
	static PreviewColors ReadPreviewColors(config_t *global);

	// Passes a front-end event on while the front-end API object exists.
	void EmitFrontendEvent(int event);

	// What other windows and the front-end API use of the main window's own widgets.
	VYNBasicPreview *Preview() const override;
	// The scenes in the scene list's order.
	std::vector<VYNScene> ListedScenes() const override;
	// The transitions in the transitions list's order; entries without one are left out.
	std::vector<VYNSource> ListedTransitions() const;
	// Sets the transitions dock's duration in milliseconds.
	void SetTransitionDuration(int duration);
	QMenu *ToolsMenu() const;
	QMenu *SceneCollectionMenu() const;
	QMenu *ProfileMenu() const;
	// The signed-in streaming account, or null; replacing it does not load or save it.
	const std::shared_ptr<Auth> &Account() const { return account; }
	void SetAccount(std::shared_ptr<Auth> newAccount) { account = std::move(newAccount); }
	// The one undo history of the window's edits.
	undo_stack &UndoStack() override { return undo_s; }
	// True while saving the collection is held back.
	bool SaveHeld() const { return saveHoldCount.load() != 0; }
	// The current scene without a new reference; read from any thread.
	vyn_scene_t *PeekCurrentScene() const { return currentScene.load(std::memory_order_acquire); }
	// The preview display as its toggles last set it; setting it shows or hides the display.
	bool PreviewDisplayOn() const { return previewDisplayOn; }
	void SetPreviewDisplayShown(bool shown);
	// While any holder (the settings dialog, the wizard) keeps outputs locked, nothing starts.
	void LockOutputs() { outputLockCount++; }
	void UnlockOutputs()
	{
		if (outputLockCount > 0)
			outputLockCount--;
	}
	int OutputLockCount() const { return outputLockCount; }
	// Held from construction until the first collection load; tests start from their own count.
	int64_t SaveHoldCount() const { return saveHoldCount.load(); }
	void SetSaveHoldCount(int64_t count) { saveHoldCount = count; }
	bool CollectionLoaded() const { return collectionLoaded; }
	VYNStudioAPI *FrontendApi() const { return frontendApi; }
	// The strips of the mixer, in its order.
	const std::vector<VolControl *> &MixerStrips() const { return mixerStrips; }
	// The stats dock and the timers of the status bar's figures; null before the window built them.
	VYNDock *StatsDock() const;
	QTimer *CpuUsageTimer() const;
	QTimer *DiskSpaceTimer() const;
	QObject *ShortcutFilter() const { return shortcutFilter; }
	QAction *RenameSceneAction() const;
	QAction *RenameSourceAction() const;
	// The form's dock layout before anything was restored.
	const QByteArray &DefaultDockState() const { return defaultDockState; }
	bool BroadcastPrepared() const { return broadcastPrepared; }
	bool BroadcastStopsWithStream() const { return broadcastStopsWithStream; }
	bool BroadcastStartsWithStream() const { return broadcastStartsWithStream; }
	bool BroadcastLive() const { return broadcastLive; }
	// What a broadcast dialog or a started broadcast would have left (tests).
	void SetBroadcastStartsWithStream(bool starts) { broadcastStartsWithStream = starts; }
	void SetBroadcastLive(bool live) { broadcastLive = live; }
	// The YouTube stream check while it runs or waits to be deleted; null otherwise.
	QThread *YoutubeStreamCheckThread() const;
	// Changes since the collection was last written.
	bool CollectionDirty() const { return collectionDirty; }
	void SetCollectionDirty(bool dirty) { collectionDirty = dirty; }
	// The context bar's size class as last applied.
	int CurrentContextBarSizeClass() const { return contextBarSizeClass; }
	void SetContextBarSizeClass(int sizeClass) { contextBarSizeClass = sizeClass; }
	// Points the current scene at a scene without switching to it (tests).
	void SetCurrentSceneHandle(vyn_scene_t *scene) { currentScene = scene; }
	// The studio-mode flag alone, without building or tearing down studio mode (tests).
	void SetStudioModeFlag(bool on) { studioModeOn = on; }
	void SetSceneDuplicationMode(bool duplicate) { sceneDuplicationMode = duplicate; }
	// The preview's safe-area and spacing overlays as the settings last applied them.
	bool SafeAreasShown() const { return safeAreasShown; }
	bool SpacingHelpersShown() const { return spacingHelpersShown; }
	void SetSafeAreasShown(bool shown) { safeAreasShown = shown; }
	void SetSpacingHelpersShown(bool shown) { spacingHelpersShown = shown; }
	void SetDevicePixelRatio(float ratio) { pixelRatio = ratio; }
	// The CPU usage counter of the stats, or null before it exists.
	os_cpu_usage_info_t *CpuUsageInfo() const { return cpuUsageInfo; }

	// ---- Source dialogs (basic-source-dialogs.cpp).
	// Opens the properties of the source, closing the open properties dialog first; none opens
	// when that one refuses to close.
	void CreatePropertiesWindow(vyn_source_t *source);
	// Closes the properties dialog of a source that an item removal took out of every scene.
	void ClosePropertiesOfUnusedSource(vyn_source_t *source);
	// The add-source dialog for the type; afterwards the properties of a source it created.
	void AddSourceOfType(const char *id);
	// The properties of the mixer strip that sent the signal.
	void OpenMixerStripProperties();
	// At most one interaction dialog; none opens when the open one refuses to close.
	// Also known as CreateInteractionWindow: the opener creates the window itself.
	Q_INVOKABLE void OpenInteraction(VYNSource source);
	// The edit-transform dialog for the item, in place of the one open.
	// Also known as CreateEditTransformWindow: the opener creates the window itself.
	Q_INVOKABLE void OpenEditTransform(VYNSceneItem item);
	// The open filters dialog, or null.
	VYNBasicFilters *FiltersDialog() const;
	// The one filter a filters dialog copied; empty once that filter is gone.
	void CopySingleFilter(vyn_source_t *filter);
	VYNSource CopiedSingleFilter() const;
	// The open source dialogs, or null; tests hand in their own.
	void SetFiltersDialog(VYNBasicFilters *dialog);
	VYNBasicProperties *PropertiesDialog() const;
	void SetPropertiesDialog(VYNBasicProperties *dialog);
	VYNBasicInteraction *InteractionDialog() const;
	VYNBasicTransform *TransformDialog() const;
	// ---- end of source dialogs.

	std::unique_ptr<Ui::VYNBasic> ui;

public slots:
	void TogglePreview();
	// Re-read after the settings dialog saved.
	void UpdatePreviewSafeAreas();
	void UpdatePreviewSpacingHelpers();
	void UpdatePreviewOverflowSettings();
	// Restarts the counts of every stats window, docked or not.
	void ResetStatsHotkey();

	void on_autoConfigure_triggered();

protected:
	// Copies the dynamic properties of the list toolbars' actions onto their buttons, so the
	// theme can style a button by its action's themeID.
	void CopyToolbarActionProperties();
	void AddNudgeAction(const char *keys, int direction, int distance);
	// Runs when the window changes screens or the preview's display is resized.
	void DisplayGeometryChanged();
	// Restores the stored base64 geometry (none: the form's size, centred) and centres the
	// floating stats dock over the window.
	void RestoreWindowGeometry(const char *storedGeometry);
	void MeasurePixelRatio();

public:
	// The application object's global.ini; none while no application object runs.
	static config_t *GlobalConfig();

private:
	VYNStudioAPI *frontendApi = nullptr;
	std::shared_ptr<Auth> account; // also known as currentAccount
	std::vector<VolControl *> mixerStrips;
	QPointer<VYNBasicFilters> filtersDialog;
	QPointer<VYNBasicProperties> propertiesDialog;
	QPointer<VYNBasicInteraction> interactionDialog;
	QPointer<VYNBasicTransform> transformDialog;
	bool collectionLoaded = false;
	std::atomic<int64_t> saveHoldCount{1};
	bool collectionDirty = false;
	// Read by the preview's draw callback on the graphics thread.
	std::atomic<bool> previewDisplayOn{true};
	int32_t contextBarSizeClass = 2;
	QPointer<VYNDock> statsDock;
	QPointer<QTimer> cpuUsageTimer;
	QPointer<QTimer> diskSpaceTimer; // also known as diskFullTimer
	os_cpu_usage_info_t *cpuUsageInfo = nullptr;
	QPointer<QObject> shortcutFilter;
	QPointer<QAction> renameSceneAction;
	QPointer<QAction> renameSourceAction;
	std::atomic<vyn_scene *> currentScene{nullptr};
	bool sceneDuplicationMode = true;
	std::atomic<bool> studioModeOn{false};
	int32_t outputLockCount = 0; // also known as outputsLockCount
	// The form's dock layout before anything was restored; a dock reset goes back to it.
	QByteArray defaultDockState;
	bool broadcastStartsWithStream = true; // also known as autoStartBroadcast
	bool broadcastStopsWithStream = true;  // also known as autoStopBroadcast
	bool broadcastLive = false;            // also known as broadcastActive
	bool broadcastPrepared = false;        // also known as broadcastReady
	// Watches a started stream until its broadcast's live stream is active, while the broadcast
	// waits to be started by hand; the thread deletes itself once it has ended.
	QPointer<QuickThread> youtubeStreamCheckThread;
	// Set while the window goes: the check stops polling and its request ends early.
	std::atomic<bool> youtubeStreamCheckEnding{false};
	bool safeAreasShown = false;
	bool spacingHelpersShown = true;
	float pixelRatio = 1.0f;
	undo_stack undo_s;

	// The source whose filters were copied last; gone when that source is.
	VYNWeakSource copiedFiltersSource;
	// The one filter copied in a filters dialog; it never keeps the filter alive.
	VYNWeakSource copiedSingleFilter;
	bool editPropertiesMode = false;
	bool swapScenesMode = true;

	// The current profile's basic.ini.
	ConfigHandle basicConfig;

	// Update checks and the what's-new notice (basic-updates.cpp).
public:
	void CheckForUpdates(bool manual);
	// Start-up's what's-new fetch; the browser panel outlives the window.
	void StartWhatsNewFetch(BrowserPanel *browser);
	// Ends update and what's-new work under way and waits for it; for the shutdown.
	void WaitForUpdateThreads();

private slots:
	void on_actionShowWhatsNew_triggered();
	void updateCheckFinished();

	// Child windows opened from the menus (basic-dialogs.cpp).
	void on_actionViewCurrentLog_triggered();
	void on_actionShowMacPermissions_triggered();

private:
	QPointer<UpdateChecker> updateChecker;
	QPointer<WhatsNewNotice> whatsNewNotice;
	QPointer<VYNLogViewer> logView;

	// ---- Profile configuration, streaming service, video and audio reset, engine signals (basic-config.cpp,
	// basic-service.cpp, basic-reset.cpp, basic-signals.cpp).
public:
	// Opens the current profile's basic.ini and gives it its defaults; false after an error box.
	bool InitBasicConfig();
	// Migrations, defaults and the cookie-store identifier of the open profile configuration;
	// false only without any screen.
	bool InitBasicConfigDefaults();
	// Rewrites the section's recording format to its current name; true when it wrote.
	bool MigrateRecFormat(const char *section);
	// The encoder defaults; only once the engine's modules are loaded.
	void InitEncoderDefaults();

	// The canvas a new profile gets on a primary screen of this many device pixels, and the
	// scaled output size for a canvas.
	static void DefaultBaseSize(uint32_t screenCX, uint32_t screenCY, bool pre19Defaults, uint32_t &cx,
				    uint32_t &cy);
	static void DefaultOutputSize(uint32_t baseCX, uint32_t baseCY, uint32_t &cx, uint32_t &cy);

	// The streaming service: never null, an unnamed "rtmp_common" one is made when none is held.
	vyn_service_t *GetService();
	// Holds a new reference to service; null is ignored.
	void SetService(vyn_service_t *service);
	void SaveService();
	bool LoadService();
	// LoadService, falling back to an empty "rtmp_common" service; true when one is held.
	bool InitService();

	bool ResetAudio();
	// 0, or the engine's negative video reset code (-4 while an output is active).
	int ResetVideo();
	void GetFPSCommon(uint32_t &num, uint32_t &den) const;
	// The profile's frame rate by its FPSType.
	void GetConfigFPS(uint32_t &num, uint32_t &den) const;
	// The start-up's failure text for a video reset result other than 0.
	static const char *VideoResetFailureText(int code);

	// Connects the engine's global source signals to the slots they reach by name.
	void InitVYNCallbacks();
	// Builds the preview's shared vertex buffers inside the graphics context.
	void InitPrimitives();
	// The buffers InitPrimitives builds, in its order; the shutdown destroys them.
	std::vector<gs_vertbuffer_t *> PreviewPrimitives() const;
	void DestroyPrimitives();
	size_t EngineSignalCount() const { return engineSignals.size(); }
	// Cuts the engine signal connections, last first.
	void DisconnectEngineSignals();

protected:
	// global.ini as the profile code reads it; tests give their own.
	virtual config_t *ProfileGlobalConfig() const;

private:
	std::vector<VYNSignal> engineSignals;
	gs_vertbuffer_t *unitBoxStrip = nullptr;
	gs_vertbuffer_t *unitBoxLeftEdge = nullptr;
	gs_vertbuffer_t *unitBoxTopEdge = nullptr;
	gs_vertbuffer_t *unitBoxRightEdge = nullptr;
	gs_vertbuffer_t *unitBoxBottomEdge = nullptr;
	gs_vertbuffer_t *unitCircleOutline = nullptr;
	gs_vertbuffer_t *actionSafeFrame = nullptr;
	gs_vertbuffer_t *graphicsSafeFrame = nullptr;
	gs_vertbuffer_t *fourByThreeSafeFrame = nullptr;
	gs_vertbuffer_t *leftCentreTick = nullptr;
	gs_vertbuffer_t *topCentreTick = nullptr;
	gs_vertbuffer_t *rightCentreTick = nullptr;

	static void SourceCreated(void *data, calldata_t *params);
	static void SourceRemoved(void *data, calldata_t *params);
	static void SourceActivated(void *data, calldata_t *params);
	static void SourceDeactivated(void *data, calldata_t *params);
	static void SourceAudioActivated(void *data, calldata_t *params);
	static void SourceAudioDeactivated(void *data, calldata_t *params);
	static void SourceRenamed(void *data, calldata_t *params);

	// Also known as streamService.
	VYNService service;
	// ---- end of section 1.

	// ---- Scene-collection file, deferred saving, scene-data clearing (basic-collection-file.cpp,
	// basic-deferred-save.cpp, basic-scene-data.cpp).
public:
	// Writes the whole collection to the absolute path; a failure is only logged.
	void Save(const char *file);
	// Builds the collection from the file (or its backup), else the default collection.
	void Load(const char *file);
	// Builds the collection from a parsed document; takes the document over.
	void LoadData(vyn_data_t *data, const char *file);
	vyn_data_array_t *SaveSceneListOrder();
	vyn_data_array_t *SaveProjectors();
	void LoadSceneListOrder(vyn_data_array_t *array);
	void LoadSavedProjectors(vyn_data_array_t *array);
	void LogScenes();
	// Takes the list over.
	void ShowMissingFiles(vyn_missing_files_t *files);

	// Writes the collection at once unless saving is held.
	void SaveProjectNow();

	void ClearSceneData();
	void CreateDefaultScene(bool firstStart);
	void CreateFirstRunSources();
	// Sets, changes or clears the global audio device on one engine output channel.
	void ResetAudioDevice(const char *sourceId, const char *deviceId, const char *deviceName, int channel);
	bool ClearLeakDetected() const { return clearLeakDetected; }
	void SetClearLeakDetected(bool detected) { clearLeakDetected = detected; }

public slots:
	void DeferSaveBegin();
	void DeferSaveEnd();
	void SaveProjectDeferred();
	void SaveProject();
	// Removes the context bar's current toolbar.
	void ClearContextBar();

protected:
	// The global configuration that names the current collection; tests give their own.
	virtual config_t *CollectionGlobalConfig() const { return GlobalConfig(); }

private:
	// Set for good once sources survived a clearing: nothing is saved or loaded any more.
	bool clearLeakDetected = false;

	// The file's "modules" object, kept in runs that load only some plug-ins so that the other
	// plug-ins' data is written back.
	VYNData keptModuleData;
	QPointer<QDialog> missingFilesDialog;

	// ---- end of section 2.

	// ---- Scene and source commands, transitions, projectors, outputs, accounts and browser docks
	// (basic-scene-commands.cpp, preview/basic-*.cpp, outputs/basic-*.cpp, services/basic-*.cpp).
	// Scene and source commands, lists and mixer (basic-scene-commands.cpp, basic-sources.cpp,
	// basic-mixer.cpp, basic-drop.cpp).
	Q_PROPERTY(QIcon imageIcon READ GetImageIcon WRITE SetImageIcon DESIGNABLE true)
	Q_PROPERTY(QIcon colorIcon READ GetColorIcon WRITE SetColorIcon DESIGNABLE true)
	Q_PROPERTY(QIcon slideshowIcon READ GetSlideshowIcon WRITE SetSlideshowIcon DESIGNABLE true)
	Q_PROPERTY(QIcon audioInputIcon READ GetAudioInputIcon WRITE SetAudioInputIcon DESIGNABLE true)
	Q_PROPERTY(QIcon audioOutputIcon READ GetAudioOutputIcon WRITE SetAudioOutputIcon DESIGNABLE true)
	Q_PROPERTY(QIcon desktopCapIcon READ GetDesktopCapIcon WRITE SetDesktopCapIcon DESIGNABLE true)
	Q_PROPERTY(QIcon windowCapIcon READ GetWindowCapIcon WRITE SetWindowCapIcon DESIGNABLE true)
	Q_PROPERTY(QIcon gameCapIcon READ GetGameCapIcon WRITE SetGameCapIcon DESIGNABLE true)
	Q_PROPERTY(QIcon cameraIcon READ GetCameraIcon WRITE SetCameraIcon DESIGNABLE true)
	Q_PROPERTY(QIcon textIcon READ GetTextIcon WRITE SetTextIcon DESIGNABLE true)
	Q_PROPERTY(QIcon mediaIcon READ GetMediaIcon WRITE SetMediaIcon DESIGNABLE true)
	Q_PROPERTY(QIcon browserIcon READ GetBrowserIcon WRITE SetBrowserIcon DESIGNABLE true)
	Q_PROPERTY(QIcon groupIcon READ GetGroupIcon WRITE SetGroupIcon DESIGNABLE true)
	Q_PROPERTY(QIcon sceneIcon READ GetSceneIcon WRITE SetSceneIcon DESIGNABLE true)
	Q_PROPERTY(QIcon defaultIcon READ GetDefaultIcon WRITE SetDefaultIcon DESIGNABLE true)
	Q_PROPERTY(
	    QIcon audioProcessOutputIcon READ GetAudioProcessOutputIcon WRITE SetAudioProcessOutputIcon DESIGNABLE true)

public:
	// Source-type icons, set by the theme's style sheet; empty until then.
	QIcon GetImageIcon() const { return themeIcons.imageIcon; }
	QIcon GetColorIcon() const { return themeIcons.colorIcon; }
	QIcon GetSlideshowIcon() const { return themeIcons.slideshowIcon; }
	QIcon GetAudioInputIcon() const { return themeIcons.audioInputIcon; }
	QIcon GetAudioOutputIcon() const { return themeIcons.audioOutputIcon; }
	QIcon GetDesktopCapIcon() const { return themeIcons.desktopCapIcon; }
	QIcon GetWindowCapIcon() const { return themeIcons.windowCapIcon; }
	QIcon GetGameCapIcon() const { return themeIcons.gameCapIcon; }
	QIcon GetCameraIcon() const { return themeIcons.cameraIcon; }
	QIcon GetTextIcon() const { return themeIcons.textIcon; }
	QIcon GetMediaIcon() const { return themeIcons.mediaIcon; }
	QIcon GetBrowserIcon() const { return themeIcons.browserIcon; }
	QIcon GetGroupIcon() const { return themeIcons.groupIcon; }
	QIcon GetSceneIcon() const { return themeIcons.sceneIcon; }
	QIcon GetDefaultIcon() const { return themeIcons.defaultIcon; }
	QIcon GetAudioProcessOutputIcon() const { return themeIcons.audioProcessOutputIcon; }
	// The theme's icon for the engine's icon type of a source type.
	QIcon GetSourceIcon(const char *id) const;
	// Row of the first selected source, -1 when none is selected.
	int GetSelectedSourceRow();
	// Moves the preview's selected items; direction 0 up, 1 down, 2 left, 3 right.
	// dir is the NudgeDirection: 0 up, 1 down, 2 left, 3 right.
	void NudgeSelectedItems(int dist, int dir);
	void ResizeOutputSizeOfSource();
	// Also known as ToggleMixerLayout.
	void SwitchMixerOrientation();
	void UpdateEditMenu();
	static void EditMenuFiltersChanged(void *data, calldata_t *params);
	void UpdateSourceActions();
	void UpdateVolumeControlsDecayRate();
	void UpdateVolumeControlsPeakMeterType();
	void RefreshVolumeColors();
	// The menu of the strip that sent the signal.
	void ShowMixerStripMenu();
	void OpenMixerStripFilters();
	void UpdateContextBarDeferred(bool force = false);
	// The item selected in the source list; null when none.
	VYNSceneItem GetCurrentSceneItem();
	// One undo step from a before and an after scene snapshot; the caller made the change already.
	void CreateSceneUndoRedoAction(const QString &actionName, VYNData undoData, VYNData redoData);
	// Asks before the source goes; the last scene of the list is never given up.
	bool ConfirmRemoveSource(vyn_source_t *source);

	// What a dropped object becomes.
	enum DropType {
		DropType_RawText,
		DropType_TextFile,
		DropType_Image,
		DropType_Media,
		DropType_Html,
		DropType_Url,
	};
	// A new source of the current scene from dropped data, as one undo step.
	void AddDropSource(const char *data, DropType image);
	// Asks before a web link becomes a browser source.
	void AskAddDroppedUrl(const QString &url);
	// Where the last screenshot was written; empty before the first one.
	const std::string &LastScreenshotPath() const { return lastScreenshotPath; }
	// Remembers a written screenshot and tells the front-end API.
	void ScreenshotSaved(const std::string &path);
	// The timer that ends a nudge's undo step, and whether one is open.
	QTimer *NudgeTimer() const;
	bool NudgeInProgress() const { return nudgeInProgress; }
	// The screenshot being taken, or null.
	ScreenshotObj *PendingScreenshot() const;

public slots:
	void ActivateAudioSource(VYNSource source);
	void DeactivateAudioSource(VYNSource source);
	void AddScene(VYNSource source);
	void RemoveScene(VYNSource source);
	void AddSceneItem(VYNSceneItem item);
	void ReorderSources(VYNScene scene);
	void RefreshSources(VYNScene scene);
	void RenameSources(VYNSource source, QString newName, QString prevName);
	void EditSceneName();
	void EditSceneItemName();
	void SceneNameEdited(QWidget *editor);
	void DuplicateSelectedScene();
	void RemoveSelectedScene();
	void on_actionAddScene_triggered();
	void on_actionRemoveScene_triggered();
	// Also known as CreateFiltersWindow: the opener creates the window itself.
	void OpenFilters(VYNSource source = VYNSource());
	void Screenshot(VYNSource source = VYNSource());
	void ScreenshotSelectedSource();
	void ScreenshotProgram();
	void ScreenshotScene();
	// Replaces the status bar's notice for ten seconds.
	void ShowStatusBarMessage(const QString &text);
	void StackedMixerAreaContextMenuRequested();
	void UnhideAllAudioControls();
	void HideAudioControl();
	void ToggleHideMixer();
	void MixerRenameSource();
	void LockVolumeControl(bool lock);
	void AudioMixerCopyFilters();
	void AudioMixerPasteFilters();

	void on_actionAdvAudioProperties_triggered();
	void on_actionInteract_triggered();
	void on_actionEditTransform_triggered();
	void on_actionMainRedo_triggered();
	void on_actionMainUndo_triggered();
	void on_actionSourceProperties_triggered();

	void SetSceneIcon(const QIcon &icon);
	void SetGroupIcon(const QIcon &icon);
	void SetImageIcon(const QIcon &icon);
	void SetColorIcon(const QIcon &icon);
	void SetSlideshowIcon(const QIcon &icon);
	void SetAudioInputIcon(const QIcon &icon);
	void SetAudioOutputIcon(const QIcon &icon);
	void SetDesktopCapIcon(const QIcon &icon);
	void SetWindowCapIcon(const QIcon &icon);
	void SetGameCapIcon(const QIcon &icon);
	void SetCameraIcon(const QIcon &icon);
	void SetTextIcon(const QIcon &icon);
	void SetMediaIcon(const QIcon &icon);
	void SetBrowserIcon(const QIcon &icon);
	void SetDefaultIcon(const QIcon &icon);
	void SetAudioProcessOutputIcon(const QIcon &icon);

protected:
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dragLeaveEvent(QDragLeaveEvent *event) override;
	void dragMoveEvent(QDragMoveEvent *event) override;
	void dropEvent(QDropEvent *event) override;

private slots:
	void on_scenes_currentItemChanged(class QListWidgetItem *current, class QListWidgetItem *prev);

	// ---- Source commands and the scene list's commands (basic-source-commands.cpp,
	// basic-scene-list-menu.cpp).
public:
	// Moves the selected item in the stacking order as one undo step.
	void MoveSelectedItem(vyn_order_movement movement, const char *actionKey);
	// The context bar's size class for a central widget this wide.
	static int ContextBarSizeClass(int width);
	// Moves the current scene entry; the row it must not start from is refused.
	void ChangeSceneIndex(bool relative, int offset, int refused);

public slots:
	void OpenProperties(VYNSource source = VYNSource());
	void UpdateContextBarVisibility();
	void on_actionRemoveSource_triggered();
	void on_actionSourceUp_triggered();
	void on_actionSourceDown_triggered();
	void on_actionMoveUp_triggered();
	void on_actionMoveDown_triggered();
	void on_actionMoveToTop_triggered();
	void on_actionMoveToBottom_triggered();
	void on_scenes_customContextMenuRequested(const QPoint &pos);
	void on_scenes_itemDoubleClicked(class QListWidgetItem *item);
	void on_actionSceneUp_triggered();
	void on_actionSceneDown_triggered();
	void MoveSceneToTop();
	void MoveSceneToBottom();
	void SceneCopyFilters();
	void ScenePasteFilters();
	void OpenSceneFilters();
	void on_actionSceneFilters_triggered();
	void GridActionClicked();
	void on_actionSceneListMode_triggered();
	void on_actionSceneGridMode_triggered();

private slots:
	void on_hMixerScrollArea_customContextMenuRequested();
	void on_vMixerScrollArea_customContextMenuRequested();

private:
	QPointer<QTimer> nudgeTimer;
	bool nudgeInProgress = false;
	// The screenshot being taken, and where the last one was written.
	QPointer<class ScreenshotObj> pendingScreenshot;
	std::string lastScreenshotPath;

	// The selected source's filter list, which Copy Filters depends on; the notices refresh the
	// Edit menu.
	VYNWeakSource editMenuSource;
	VYNSignal editMenuFilterAdd;
	VYNSignal editMenuFilterRemove;
	QPointer<QMenu> sceneProjectorMenu;
	QPointer<QMenu> perSceneTransitionMenu;

	// The one restore behind both undo and redo of snapshot steps.
	void RestoreSceneBackup(const std::string &json);
	// Brings back a removed scene from its removal record.
	void UndoSceneRemoval(const std::string &json);
	// A strip for the source when it is active, audible and shown, in the given orientation.
	void InsertMixerStrip(VYNSource source, bool vertical);

	ThemeIcons themeIcons;
	QPointer<class VYNBasicAdvAudio> advAudioWindow;
	// End of scene and source commands, lists and mixer.
	// Transitions, projectors, outputs, browser docks (preview/basic-transitions.cpp,
	// preview/basic-studio-mode.cpp, preview/basic-projectors.cpp, preview/basic-preview-draw.cpp,
	// outputs/basic-outputs.cpp, outputs/basic-tray.cpp, services/basic-browser-docks.cpp).
public:
	// Transitions: the combo box lists them; the current one feeds output channel 0.
	void InitDefaultTransitions();
	// A transition of the combo box by name; no new reference.
	vyn_source_t *FindTransition(const char *name);
	VYNSource GetCurrentTransition() const;
	vyn_data_array_t *SaveTransitions();
	void LoadTransitions(vyn_data_array_t *transitions, vyn_load_source_cb cb, void *private_data);
	void ClearTransitions();

	void InitTransition(vyn_source_t *transition);
	// A scene's own transition from its private settings, or null; its duration (300 by default).
	VYNSource GetOverrideTransition(vyn_source_t *scene);
	int GetOverrideTransitionDuration(vyn_source_t *scene);
	void EnableTransitionWidgets(bool enable);
	void CreateDefaultQuickTransitions();
	void ClearQuickTransitions();
	void RefreshQuickTransitions();
	void ClearQuickTransitionWidgets();
	vyn_data_array_t *SaveQuickTransitions();
	void LoadQuickTransitions(vyn_data_array_t *array);
	QuickTransition *GetQuickTransition(int id);
	// Appends a record without hotkey or button.
	QuickTransition &AppendQuickTransition(vyn_source_t *source, int duration, int id, bool fadeToBlack);
	void AddQuickTransitionButton(int id);
	void AddQuickTransitionHotkey(QuickTransition *qt);
	QString GetQuickTransitionText(const QuickTransition &qt) const;
	QMenu *CreateTransitionMenu(QWidget *parent, QuickTransition *qt);
	int QuickTransitionIdCounter() const { return quickTransitionIdCounter; }

	void SetCurrentScene(vyn_scene_t *scene, bool force = false);
	void UpdatePreviewProgramLabels();
	void UpdatePreviewProgramLayout();
	static bool ValidTBarTransition(vyn_source_t *transition);
	bool IsPreviewProgramMode() const { return studioModeOn.load(); }

	// Preview and studio-mode program view geometry, from the display and canvas sizes.
	void ResizePreview(uint32_t cx, uint32_t cy);
	void ResizeProgram(uint32_t cx, uint32_t cy);
	// Engine draw callback of the studio-mode program view; runs on the graphics thread.
	static void RenderProgram(void *data, uint32_t cx, uint32_t cy);
	// Engine draw callback of the main preview; runs on the graphics thread.
	static void DrawMainPreview(void *data, uint32_t cx, uint32_t cy);
	// An opaque black canvas under the studio-mode preview scene.
	void DrawBackdrop(float cx, float cy);
	// Device pixels per canvas pixel of the preview, as the UI thread last set it.
	float PreviewPixelScale() const { return previewPixelScale; }
	PreviewGeometry CurrentPreviewGeometry() const override;
	int32_t PreviewOffsetX() const { return previewOffsetX; }
	int32_t PreviewOffsetY() const { return previewOffsetY; }
	// The preview's canvas placement without a resize (tests).
	void SetPreviewPixelScale(float scale) { previewPixelScale = scale; }
	void SetPreviewOffset(int32_t x, int32_t y)
	{
		previewOffsetX = x;
		previewOffsetY = y;
	}
	// The preview's unit square strip, built once the graphics context exists.
	gs_vertbuffer_t *UnitBoxStrip() const override { return unitBoxStrip; }
	int32_t PreviewCanvasWidth() const { return previewCanvasWidth; }
	int32_t PreviewCanvasHeight() const { return previewCanvasHeight; }
	// The open projectors, in the order they opened.
	const std::vector<QPointer<VYNProjector>> &Projectors() const { return projectors; }

	// Projectors (preview/basic-projectors.cpp, preview/basic-view-menus.cpp).
	static void AddProjectorMenuMonitors(QMenu *parent, QObject *target, const char *slot);
	// Null when the monitor is refused; -1 opens a window.
	VYNProjector *OpenProjector(vyn_source_t *source, int monitor, int type);
	// Takes a listed projector out of the list and deletes it later; others are left alone.
	void RemoveProjector(VYNProjector *projector);
	// A new reference to the scene on program, or null when that scene is gone.
	VYNSource GetProgramSource();
	// Also known as RefreshMultiviewProjectorMenu.
	void UpdateMultiviewProjectorMenu();

	// Outputs.
	void ResetOutputs();
	// ResetOutputs with a construction failure shown to the user; false then (no handler).
	bool ResetOutputsReported();
	void CreateVirtualCamButtons();
	void OnDeactivate();
	void OnActivate(bool force = false);
	bool OutputPathValid();
	void OutputPathInvalidMessage();
	// The recording folder has less free space than a recording needs.
	bool LowDiskSpace();
	void DiskSpaceMessage();
	// Once, until dismissed for good: a broadcast that does not go live by itself.
	void ShowYouTubeAutoStartWarning();
	// The stop of StopStreaming and ForceStopStreaming.
	void StopStreamingWith(bool force);
	// Starts the stream check for the service's "stream_id" unless one is alive.
	void StartYoutubeStreamCheck();
	// The stream check's body, on its own thread. It uses the account the check started with: the
	// window's may be replaced meanwhile.
	void YoutubeStreamCheck(const std::string &streamId, const std::shared_ptr<Auth> &owner);
	// Ends a running stream check and waits for it; for the window's destruction.
	void EndYoutubeStreamCheck();
	// Offers the pause button while a recording that can pause runs.
	void UpdatePause(bool activate = true);
	// Remuxes a finished recording into the container the profile asks for.
	void AutoRemux(QString path, bool noShow = false);
	// Where AutoRemux writes a recording; empty when it is left alone.
	static QString AutoRemuxTarget(config_t *profile, const QString &path, const char *videoCodec,
				       const char *audioCodec);
	void DisplayStreamStartError();
	bool Active() const;
	void SystemTrayInit();
	void SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon icon);
	// Null until the profile built the outputs.
	BasicOutputHandler *OutputHandler() const { return outputHandler.get(); }
	const VCamConfig &VirtualCamConfig() const { return vcamConfig; }
	// Replaces the outputs as a profile reset would; tests hand in their stand-ins.
	void ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler> handler);
	// The virtual camera's settings without restarting or logging it.
	void SetVirtualCamConfig(const VCamConfig &config) { vcamConfig = config; }
	QAction *TrayShowHideAction() const;
	QAction *TrayReplayBufferAction() const;
	QAction *TrayVirtualCamAction() const;
	ControlsSplitButton *VirtualCamButton() const;
	ControlsSplitButton *ReplayBufferButton() const;
	QPushButton *PauseButton() const;
	// A restart of the virtual camera waits for its stop.
	bool VirtualCamRestarting() const { return restartingVCam; }
	// Null while the tray is not in use.
	QSystemTrayIcon *TrayIcon() const { return trayIcon.get(); }
	// Path of the replay file saved last; empty before the first one.
	const std::string &LastReplay() const { return lastReplay; }
	// The T-bar's position; 0 outside studio mode.
	int TBarPosition() const;

	void FillTrayProjectorMenus();
	void UpdateReplayBuffer(bool activate = true);
	void LogVirtualCamConfig(const VCamConfig &config, bool starting);

	// Extra browser docks.
	void ClearExtraBrowserDocks();
	void LoadExtraBrowserDocks();
	void SaveExtraBrowserDocks();
	void ManageExtraBrowserDocks();
	void AddExtraBrowserDock(const QString &title, const QString &url, const QString &uuid, bool firstCreate);
	// The manager removed the last extra dock: the next one brings a separator of its own.
	void ForgetExtraDocksSeparator();
	// The extra browser docks by index, as the dock manager edits them.
	size_t ExtraBrowserDockCount() const { return extraBrowserDocks.size(); }
	QDockWidget *ExtraBrowserDock(size_t i) const { return extraBrowserDocks[i].get(); }
	const QString &ExtraBrowserDockName(size_t i) const { return extraBrowserDockNames[i]; }
	const QString &ExtraBrowserDockUrl(size_t i) const { return extraBrowserDockUrls[i]; }
	const std::vector<QString> &ExtraBrowserDockNames() const { return extraBrowserDockNames; }
	void SetExtraBrowserDockName(size_t i, const QString &name) { extraBrowserDockNames[i] = name; }
	void SetExtraBrowserDockUrl(size_t i, const QString &url) { extraBrowserDockUrls[i] = url; }
	// Releases the dock's entry, which deletes the dock.
	void RemoveExtraBrowserDock(size_t i);
	// The user changed the docks: a stored list that could not be read is given up.
	void ExtraBrowserDocksEdited() { keepStoredExtraDocks = false; }
	VYNExtraBrowsers *ExtraBrowsersDialog() const;
	// Studio mode's widgets; null outside it.
	QPushButton *TransitionButton() const;
	QLabel *ProgramLabel() const;
	QWidget *ProgramOptions() const;
	VYNQTDisplay *ProgramDisplay() const;
	bool TBarActive() const { return tBarActive; }
	int ProgramX() const { return programX; }
	int ProgramY() const { return programY; }
	float ProgramScale() const { return programScale; }
	SliderIgnoreClick *TBar() const;
	// The program scene as a switch would record it (tests).
	void SetProgramScene(VYNWeakSource scene) { programScene = std::move(scene); }

public slots:
	void SetCurrentScene(VYNSource scene, bool force = false) override;
	void SetTransition(VYNSource transition);
	void OverrideTransition(VYNSource transition);
	void TransitionToScene(VYNSource scene, bool force = false, bool quickTransition = false, int quickDuration = 0,
			       bool black = false, bool manual = false);
	void TransitionClicked();
	void TransitionStopped();
	void TransitionFullyStopped();
	void SetPreviewProgramMode(bool enabled);
	void OpenSavedProjector(SavedProjectorInfo *info);
	void OpenMultiviewProjector();
	void OpenPreviewProjector();
	void OpenPreviewWindow();
	void OpenStudioProgramProjector();
	void OpenStudioProgramWindow();
	void OpenSceneProjector();
	void OpenSceneWindow();
	void OpenSourceProjector();
	void OpenSourceWindow();
	void ProgramViewContextMenuRequested();
	void ToggleAlwaysOnTop();
	void on_previewDisabledWidget_customContextMenuRequested();
	void on_actionAlwaysOnTop_triggered();
	void on_actionFullscreenInterface_triggered();
	void TriggerQuickTransition(int id);
	void TBarChanged(int value);
	void TBarReleased();
	void QuickTransitionClicked();
	void QuickTransitionRemoveClicked();
	void QuickTransitionChangeDuration(int value);
	void QuickTransitionChange();
	void AddQuickTransition();

	void StartStreaming();
	void StopStreaming();
	void ForceStopStreaming();
	void StartRecording();
	void StopRecording();
	void PauseRecording();
	void UnpauseRecording();
	void StartReplayBuffer();
	void StopReplayBuffer();
	void StartVirtualCam();
	void StopVirtualCam();
	void CheckDiskSpaceRemaining();
	void ReplayBufferClicked();
	void ReplayBufferSave();
	void ShowReplayBufferPauseWarning();
	void VCamButtonClicked();
	void VCamConfigButtonClicked();
	void UpdateVirtualCamConfig(const VCamConfig &config);
	void RestartVirtualCam(const VCamConfig &config);
	void RestartingVirtualCam();
	bool ReplayBufferActive();
	bool VirtualCamActive();
	void IconActivated(QSystemTrayIcon::ActivationReason reason);

	// Reached by name from the output handler's engine callbacks.
	void StreamDelayStarting(int seconds);
	void StreamDelayStopping(int seconds);
	void StreamStopping();
	void StreamingStart();
	void StreamingStop(int code, QString lastError);
	void RecordingStart();
	void RecordStopping();
	void RecordingStop(int code, QString lastError);
	void RecordingFileChanged(QString lastRecordingPath);
	void ReplayBufferStart();
	void ReplayBufferStopping();
	void ReplayBufferStop(int code);
	void ReplayBufferSaved();
	void OnVirtualCamStart();
	void OnVirtualCamStop(int code);
	void PauseToggled();

private slots:
	void on_transitions_currentIndexChanged(int index);
	void on_transitionDuration_valueChanged(int value);
	void on_modeSwitch_clicked();
	void on_streamButton_clicked();
	void on_recordButton_clicked();
	void on_settingsButton_clicked();

private:
	// Where the preview's canvas sits: its top-left in device pixels of the widget, and device
	// pixels per canvas pixel. Written on the UI thread, read by the editor and by the draw
	// callback on the graphics thread.
	std::atomic<int32_t> previewOffsetX{0};
	std::atomic<int32_t> previewOffsetY{0};
	std::atomic<float> previewPixelScale{0.0f};
	// The canvas size in device pixels, as the last preview frame drew it.
	std::atomic<int32_t> previewCanvasWidth{0};
	std::atomic<int32_t> previewCanvasHeight{0};
	std::vector<QPointer<VYNProjector>> projectors;
	std::unique_ptr<BasicOutputHandler> outputHandler;
	VCamConfig vcamConfig;
	std::unique_ptr<QSystemTrayIcon> trayIcon;
	QPointer<QAction> trayShowHideAction; // also known as sysTrayShowHide
	QPointer<QAction> sysTrayReplayBuffer;
	QPointer<QAction> sysTrayVirtualCam;
	QPointer<ControlsSplitButton> vcamButton;
	// Path of the replay file saved last; the front-end API reads it.
	std::string lastReplay;
	// A restart waits for the virtual camera's stop reply.
	bool restartingVCam = false;
	QPointer<ControlsSplitButton> replayBufferButton;
	// Exists only while a recording that can pause runs.
	QPointer<QPushButton> pauseButton;
	// Parallel lists; releasing a dock's entry deletes it.
	std::vector<std::shared_ptr<QDockWidget>> extraBrowserDocks;
	std::vector<QString> extraBrowserDockNames;
	std::vector<QString> extraBrowserDockUrls;
	QPointer<VYNExtraBrowsers> extraBrowsers; // also known as extraBrowsersDialog
	SharedWeakSource programScene;
	QPointer<QPushButton> transitionButton;
	QPointer<QLabel> programLabel;
	QPointer<QWidget> programOptions;
	QPointer<VYNQTDisplay> programView;
	QPointer<SliderIgnoreClick> tBar;
	bool tBarActive = false;
	// Written on the UI thread, read by the program view's draw callback.
	std::atomic<int> programX{0}, programY{0};
	std::atomic<float> programScale{0.0f};

	std::vector<SavedProjectorInfo *> savedProjectorsArray;
	QPointer<QMenu> previewProjectorMenu;
	QPointer<QAction> sysTrayStream;
	QPointer<QAction> sysTrayRecord;
	QPointer<QMenu> trayMenu;
	// The tray's own projector lists; the view menus rebuild theirs each time.
	QPointer<QMenu> trayPreviewProjectorMenu; // the tray's previewProjectorMenu
	QPointer<QMenu> trayProgramProjectorMenu; // also known as studioProgramProjectorMenu
	// The stream button's menu while a stream delay runs.
	QPointer<QMenu> startStreamMenu;
	// The stored list could not be read; it is kept until the user changes the docks.
	bool keepStoredExtraDocks = false;
	// The three scene references that switching and transitions remember.
	VYNWeakSource lastScene;
	VYNWeakSource swapScene;
	VYNWeakSource lastProgramScene;
	// The scene last faded to black; empty while the program is not black.
	VYNSource prevFTBSource;
	QPointer<QWidget> programWidget;
	QPointer<QVBoxLayout> programLayout;
	// Output channel 0 holds another transition than the chosen one, until the run fully stops.
	bool overridingTransition = false;

	VYNSource fadeTransition;
	VYNSource cutTransition;
	std::vector<VYNSignal> transitionSignals;
	// A list, so that records never move: their rename connections hold their addresses.
	std::list<QuickTransition> quickTransitions;
	std::unordered_map<int, QuickTransition *> quickTransitionIndex;
	int quickTransitionIdCounter = 1;
	void CreateProgramDisplay();
	void CreateProgramOptions();
	void ShowStudioOptionsMenu();

	bool streamingStopping = false;
	bool recordingStopping = false;
	bool replayBufferStopping = false;

	int programCX = 0, programCY = 0;
	// ---- end of section 3.

	// ---- Initialisation, browser panel, docks (basic-init.cpp, basic-browser-panel.cpp, basic-docks.cpp).
public:
	// Adds a dock the caller made. Without extraBrowser the window shares its ownership; an
	// extra browser dock stays owned by the browser-dock list. A dock without object name is ignored.
	void AddDockWidget(class QDockWidget *dock, Qt::DockWidgetArea area, bool extraBrowser = false);
	// A plug-in dock of the old add-dock call; returns its new Docks-menu action.
	QAction *AddOldDockWidget(QDockWidget *dock);
	// A plug-in dock whose object name is the plug-in's id.
	void AddCustomDockWidget(QDockWidget *dock);
	// Removes a managed or custom dock by object name.
	void RemoveDockWidget(const QString &name);
	bool IsDockObjectNameUsed(const QString &name) const;
	class YouTubeAppDock *GetYouTubeAppDock() const;
	void DeleteYouTubeAppDock();
	void SetYouTubeAppDock(YouTubeAppDock *dock);
	// Applies the tray settings; true only once, from the start-up.
	void SystemTray(bool firstStarted);
	// Replaces the YouTube control-panel dock, at most once every five seconds.
	void NewYouTubeAppDock();
	// The start-up's last step: the finished-loading event and what follows it.
	void OnFirstLoad();
	// Replaces Qt's show/hide of a dock's toggle-view action, which is disabled for docks
	// without a close button, so every dock stays reachable from the Docks menu.
	static void WireDockToggleAction(QDockWidget *dock);
	// Module sources of the start-up: the built-in allow-list in safe or bundled-only mode,
	// otherwise the environment's and the user's plug-in paths.
	static void AddModuleSources(bool safeMode, bool bundledOnly, bool portableMode);
	// Looks the browser module's panel up; see browser-panel-interface.hpp.
	static void InitBrowserPanel();
	// The start-up's dock layout: the stored state (else the default one), the one-time lock reset
	// of old configurations, the lock and the side corners.
	void RestoreDockLayout(config_t *global);
	struct DefaultDockSizes {
		int height;
		QList<int> widths; // scenes, sources, mixer, transitions, controls
	};
	// What the reset asks of the form's docks in a window of this inner size.
	static DefaultDockSizes DefaultDockSizesFor(int width, int height);
	// The engine offers a virtual camera output.
	bool VirtualCamAvailable() const { return virtualCamAvailable; }
	// Set by the start-up from what the engine offers; tests set it themselves.
	void SetVirtualCamAvailable(bool available) { virtualCamAvailable = available; }
	VYNBasicStats *StatsWindow() const;

public slots:
	void on_resetDocks_triggered(bool force = false);
	void on_lockDocks_toggled(bool lock);
	void on_sideDocks_toggled(bool side);
	void on_stats_triggered();
	void on_VYNBasic_customContextMenuRequested(const QPoint &pos);

private slots:
	void RepairOldExtraDockName();
	void RepairCustomExtraDockName();

private:
	QPointer<class VYNBasicStats> statsWindow;
	QPointer<YouTubeAppDock> youtubeAppDock;
	bool virtualCamAvailable = false;

	uint64_t youtubeAppDockCreatedNs = 0;

	void LoadModules(struct vyn_module_failure_info *failures);
	void PurgeLegacyApiDocks();
	// The global interface toggles, each applied through its own slot.
	void ApplyInterfaceToggles(config_t *global);
	void PreviewDisplayCreated(class VYNQTDisplay *display);
	// What this platform does not offer leaves the form.
	void RemoveUnsupportedActions();

	QList<QPointer<QDockWidget>> legacyApiDocks;
	QStringList legacyApiDockNames;
	QList<std::shared_ptr<QDockWidget>> managedDocks;
	QStringList managedDockNames;
	QList<QPointer<QDockWidget>> pluginCustomDocks;
	QStringList pluginCustomDockNames;
	QPointer<QAction> browserDockSeparator; // also known as extraDocksSeparator
						// ---- end of section 4.

	// ---- Shutdown, child dialogs and menu openers, hotkeys (basic-shutdown.cpp, basic-dialogs.cpp,
	// basic-hotkeys.cpp).
public:
	// Closes every dialog that descends from the window, then the stats window and the remux dialog.
	void CloseDialogs();
	// Refills the lists of visible dialogs, modal dialogs and visible message boxes.
	void CollectVisibleDialogs();

	// Translations and routing of hotkeys (once, before modules load).
	void InitHotkeys();
	// Registers the main window's own hotkeys and loads their bindings from the profile.
	void CreateHotkeys();
	void UnregisterHotkeys();
	// Given to the engine; runs on its hotkey thread and only posts to ProcessHotkey.
	static void RouteHotkeyToMainWindow(void *data, vyn_hotkey_id id, bool pressed);
	// The shutdown has begun.
	bool Closing() const { return closing; }

	// Whether closing asks first: ConfirmOnExit is on, an output is active and no clearing of the
	// scene data left sources behind.
	static bool ExitNeedsConfirmation(config_t *global, const BasicOutputHandler *handler, bool clearLeakDetected);
	// Delay of the retries of closing and of opening the settings dialog while blocking work runs;
	// tests shorten it.
	static int RetryDelayMs() { return retryDelayMs; }
	static void SetRetryDelayMs(int ms) { retryDelayMs = ms; }

public slots:
	void ProcessHotkey(vyn_hotkey_id id, bool pressed);
	void SetShowing(bool showing);
	void ToggleShowHide();
	void EnablePreviewDisplay(bool enable);
	// The preview display on or off, and studio mode on or off; reached by name. The first pair
	// does nothing in studio mode.
	void EnablePreview();
	void DisablePreview();
	void EnablePreviewProgram();
	void DisablePreviewProgram();

private slots:
	void on_actionShow_Recordings_triggered();
	void on_actionRemux_triggered();
	void on_action_Settings_triggered();
	void on_actionShowMissingFiles_triggered();
	void on_actionMixerToolbarAdvAudio_triggered();
	void on_actionMixerToolbarMenu_triggered();

protected:
	// global.ini as closing and the tray handling use it; a test window may give its own.
	virtual config_t *WindowGlobalConfig() const { return GlobalConfig(); }

	void closeEvent(QCloseEvent *event) override;
	void changeEvent(QEvent *event) override;
	bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
	// Set once the shutdown has begun.
	bool closing = false;

	QPointer<VYNRemux> remux;
	static inline int retryDelayMs = 1000;
	QList<QDialog *> visibleDialogs;
	QList<QDialog *> modalDialogs;
	QList<QMessageBox *> visibleMsgBoxes;
	QList<QPoint> visibleDialogPositions;
	// Ends and waits for every worker thread the window owns; their requests time out.
	void WaitForWorkerThreads();

	vyn_hotkey_pair_id streamingHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id recordingHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id pauseHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id replayBufHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id vcamHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id togglePreviewHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id togglePreviewProgramHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_pair_id contextBarHotkeys = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_id forceStreamingStopHotkey = VYN_INVALID_HOTKEY_ID;
	vyn_hotkey_id splitFileHotkey = VYN_INVALID_HOTKEY_ID;
	vyn_hotkey_id transitionHotkey = VYN_INVALID_HOTKEY_ID;
	vyn_hotkey_id statsHotkey = VYN_INVALID_HOTKEY_ID;
	vyn_hotkey_id screenshotHotkey = VYN_INVALID_HOTKEY_ID;
	vyn_hotkey_id sourceScreenshotHotkey = VYN_INVALID_HOTKEY_ID;
	// ---- end of section 5.

	// ---- Scene collections, profiles, browser cookie stores (basic-collections.cpp, basic-profiles.cpp,
	// basic-cookies.cpp).
public:
	// Rebuilds the collection entries of the Scene Collection menu.
	void RefreshSceneCollections();
	// Rebuilds the profile entries of the Profile menu.
	void RefreshProfiles();
	// Applies a newly current profile: video, service, outputs, hotkeys and monitoring device.
	void ResetForProfile();
	// Replaces simple-mode hardware encoders that the engine does not offer by "x264".
	void FallBackSimpleEncoders();
	// Waits for the browser engine when needed, then opens the current profile's cookie store.
	static void InitBrowserPanelSafeBlock();
	// Without an application object (tests), Get() and the global configuration answer with these.
	static void SetStandaloneInstance(VYNBasic *main, config_t *global);

public slots:
	// A new empty collection (create_new) or a duplicate of the current one; an empty name asks
	// the user for one.
	bool AddSceneCollection(bool create_new, const QString &name = QString());
	// Connected to each collection entry of the menu: switches to the sender's collection.
	void ChangeSceneCollection();
	// Connected to each profile entry of the menu: switches to the sender's profile.
	void ChangeProfile();

	bool NewProfile(const QString &name);
	bool DuplicateProfile(const QString &name);
	void DeleteProfile(const QString &profileName);

private slots:
	void on_actionNewSceneCollection_triggered();
	void on_actionDupSceneCollection_triggered();
	void on_actionRenameSceneCollection_triggered();
	void on_actionRemoveSceneCollection_triggered();
	void on_actionImportSceneCollection_triggered();
	void on_actionExportSceneCollection_triggered();

	void on_actionNewProfile_triggered();
	void on_actionDupProfile_triggered();
	void on_actionRenameProfile_triggered();
	void on_actionRemoveProfile_triggered(bool skipConfirmation = false);
	void on_actionImportProfile_triggered();
	void on_actionExportProfile_triggered();

private:
	// Prompts until a usable profile name is given (false when cancelled), then MakeProfile.
	bool RequestProfileName(bool createNew, const QString &title, const QString &text, const char *initialText,
				bool rename);
	// Creates the profile folder and makes it current.
	bool MakeProfile(const char *name, bool createNew, bool wizard, bool rename);
	// Asks for a restart after a switch whose audio format differs; listed names the settings.
	void PromptRestartForProfile(const QString &listed);
	// ---- end of section 6.

	// ---- Context bar, broadcast button, interface toggles and preview scaling (basic-context-bar.cpp,
	// basic-broadcast.cpp, basic-toggles.cpp).
public slots:
	// Sets the broadcast button enabled and visible as given, checked as broadcastPrepared, idle.
	// A slot: accounts reach it by name.
	void ResetBroadcastButtonState(bool enabled);

public:
	// The stream output is running.
	bool StreamingActive() const;
	// Checks the scaling entry that matches the preview's fixed scaling and its amount.
	void UpdatePreviewScalingMenu();

	// What the user chose in the broadcast dialog; accepted is false when it was cancelled.
	struct BroadcastChoice {
		bool accepted = false;
		bool startsWithStream = true;
		bool stopsWithStream = true;
		bool startStream = false;
	};
	// Runs a stand-in for the broadcast dialog (tests); while unset, the YouTube broadcast dialog
	// runs for a YouTube account.
	void SetBroadcastDialogRunner(std::function<BroadcastChoice()> runner)
	{
		runBroadcastDialog = std::move(runner);
	}

public slots:
	// Rebuilds the context bar for the selected source; without force it does nothing while the
	// bar is hidden and keeps a toolbar that already shows the selected source.
	void UpdateContextBar(bool force = false);
	void ShowContextBar();
	void HideContextBar();
	void BroadcastButtonClicked();
	// Runs the broadcast dialog; its result prepares the broadcast and may start the stream.
	void SetupBroadcast();
	// Rebuilds what depends on the theme, then tells plug-ins.
	void ThemeChanged();

	void on_resetUI_triggered();
	void on_multiviewProjectorWindowed_triggered();
	void on_toggleListboxToolbars_toggled(bool visible);
	void on_toggleContextBar_toggled(bool visible);
	void on_toggleStatusBar_toggled(bool visible);
	void on_toggleSourceIcons_toggled(bool visible);
	void on_actionLockPreview_triggered();
	void on_scalingMenu_aboutToShow();
	void on_actionScaleWindow_triggered();
	void on_actionScaleCanvas_triggered();
	void on_actionScaleOutput_triggered();

	void on_sourcePropertiesButton_clicked();
	void on_sourceFiltersButton_clicked();
	void on_sourceInteractButton_clicked();
	// ---- end of section 7.

	// ---- About dialog, log upload, Help menu (basic-log-upload.cpp, basic-help.cpp).
public:
	void SetPatronJsonThread(RemoteTextThread *thread);
	const QByteArray &PatronJson() const { return patronJson; }
	// The run's contributors request was made, whether or not it ended.
	bool PatronJsonRequested() const { return bool(patronJsonThread); }
	RemoteTextThread *PatronJsonThread() const { return patronJsonThread.get(); }
	// Reads a log file below the user configuration folder and uploads it on its own thread.
	void SendLogFile(const char *subdir, const char *file, bool crash);
	// Ends the about window's and the log upload's requests and waits for them; for the shutdown.
	void WaitForHelpRequests();

public slots:
	void UpdatePatronJson(const QString &text, const QString &error);

private slots:
	void on_actionShowAbout_triggered();
	void logUploadFinished(const QString &text, const QString &error);
	void crashUploadFinished(const QString &text, const QString &error);
	void openLogDialog(const QString &text, bool crash);
	void on_actionShowLogs_triggered();
	void on_actionUploadCurrentLog_triggered();
	void on_actionUploadLastLog_triggered();
	void on_actionShowCrashLogs_triggered();
	void on_actionUploadLastCrashLog_triggered();
	void on_actionCheckForUpdates_triggered();
	void on_actionRepair_triggered();
	void on_actionRestartSafe_triggered();
	void on_actionHelpPortal_triggered();
	void on_actionWebsite_triggered();
	void on_actionDiscord_triggered();
	void on_actionReleaseNotes_triggered();
	void on_actionShowSettingsFolder_triggered();
	void on_actionShowProfileFolder_triggered();

private:
	// The contributors list the about window shows; empty until a fetch succeeded.
	QByteArray patronJson;
	// The run's one contributors request; it stays after it ended, so the list is asked for once.
	OwnedThread<RemoteTextThread> patronJsonThread;

	std::function<BroadcastChoice()> runBroadcastDialog;

	// Opens a folder below the user configuration folder in the file manager.
	void OpenUserFolder(const char *name);
	// Greys the Help entries whose web service the build names no address for, with the reason.
	void ApplyHelpEntryAddresses();
	QPointer<VYNAbout> about;
	OwnedThread<RemoteTextThread> logUploadThread;
	// ---- end of section 8.

	// ---- Transition list editing, per-scene and show/hide transitions, the source context menu
	// (preview/basic-transition-list.cpp, preview/basic-transition-menus.cpp,
	// main-window/basic-source-menu.cpp, main-window/basic-properties-window.cpp).
public:
	// The transitions dock's duration in milliseconds.
	int GetTransitionDuration();
	// One entry per transition type with settings; empty when there is none.
	QMenu *BuildAddTransitionMenu(QWidget *parent);
	// Rename and Properties of the selected transition; null for a default transition.
	QMenu *BuildTransitionPropertiesMenu();
	// New menus without parent; the caller owns them.
	QMenu *CreatePerSceneTransitionMenu();
	QMenu *CreateVisibilityTransitionMenu(bool visible);
	void PasteShowHideTransition(vyn_sceneitem_t *item, bool visible, vyn_source_t *transition);
	// The source tree's selected rows' items, in selection order.
	std::vector<VYNSceneItem> GetAllSelectedSourceItems();

	// The source context menu for a source-tree row (-1: no item), with the preview section in front.
	QMenu *BuildSourcePopupMenu(int row, bool preview);
	void CreateSourcePopupMenu(int row, bool preview);
	// A new "Add" menu of the source types, or null when there is no type to offer.
	QMenu *BuildAddSourceMenu();
	void AddSourceTypeAction(QMenu *menu, const char *id, const QString &name);
	void ShowAddSourceMenu(const QPoint &pos);

public slots:
	void AddTransition(const char *id);
	void RenameTransition(VYNSource transition);
	void ShowTransitionProperties();
	void HideTransitionProperties();

private slots:
	void on_transitionAdd_clicked();
	void on_transitionRemove_clicked();
	void on_transitionProps_clicked();
	void on_sources_customContextMenuRequested(const QPoint &pos);
	void on_preview_customContextMenuRequested();
	void on_actionAddSource_triggered();

private:
	// The show or hide transition last copied; gone when that transition is.
	VYNWeakSource copiedTransition;

	// Asks for a transition name until it is neither empty nor taken; false when cancelled.
	bool PromptTransitionName(std::string &name, const QString &initial);
	void RebuildQuickTransitionButtons();
	// The selection routine of a show or hide transition entry.
	void SetVisibilityTransition(bool visible, QAction *entry);
	void AddVisibilityTransitionUndo(vyn_sceneitem_t *item, bool visible, const std::string &before,
					 const std::string &after);

	// What the last source context menu built; deleted when the next one opens.
	QPointer<QMenu> sourceProjectorMenu;
	QPointer<QMenu> scaleFilteringMenu;
	QPointer<QMenu> blendingMethodMenu;
	QPointer<QMenu> blendingModeMenu;
	QPointer<QMenu> colorMenu;
	QPointer<QWidgetAction> colorWidgetAction;
	QPointer<QWidget> colorSelect;
	QPointer<QMenu> deinterlaceMenu;
	// ---- end of section 10.

	// Background colours of source rows.
public:
	QMenu *FillBackgroundColorMenu(QMenu *menu, QWidgetAction *widgetAction, ColorSelect *select,
				       vyn_sceneitem_t *item);
	// The row widget that shows an item in the source list; null when no row shows it.
	SourceTreeItem *GetItemWidgetFromSceneItem(vyn_sceneitem_t *item);

public slots:
	void ColorChange();

	// ---- Transform actions, item rendering options, copy and paste (basic-transform-actions.cpp,
	// basic-item-options.cpp, basic-copy-paste.cpp).
public:
	// The engine's record of the scene's item transforms as JSON text; empty without a scene.
	static std::string SaveTransformStates(vyn_scene_t *scene, bool allItems);
	// Undo and redo of every transform step: shows the recorded scene, then puts its items back.
	void RestoreTransformStates(const std::string &text);
	// One step from two transform records; the caller made the change already.
	void CreateTransformUndoRedoAction(const QString &name, const std::string &before, const std::string &after);
	// Moves the source list's selected items by one offset so that their combined box sits in
	// the canvas centre: mode 0 both axes, 1 vertically only, 2 horizontally only.
	void CenterSelection(int mode);

	// The item rendering submenus; each returns the menu it was given.
	QMenu *FillDeinterlacingMenu(QMenu *menu, vyn_source_t *source);
	QMenu *FillScaleFilteringMenu(QMenu *menu, vyn_sceneitem_t *item);
	QMenu *FillBlendingMethodMenu(QMenu *menu, vyn_sceneitem_t *item);
	QMenu *FillBlendingModeMenu(QMenu *menu, vyn_sceneitem_t *item);

	// One filter-paste step: the target's filter list before and after.
	void CreateFilterPasteUndoRedoAction(const QString &name, vyn_source_t *target, vyn_data_array_t *undoFilters,
					     vyn_data_array_t *redoFilters);
	bool HasCopiedTransform() const { return hasCopiedTransform; }
	// The source clipboard in copy order.
	const std::deque<SourceCopyInfo> &CopiedSources() const { return copiedSources; }

public slots:
	void SetDeinterlacingMode();
	void SetDeinterlacingOrder();
	void SetScaleFilter();
	void SetBlendingMethod();
	void SetBlendingMode();

	void on_actionCopyTransform_triggered();
	void on_actionPasteTransform_triggered();
	void on_actionResetTransform_triggered();
	void on_actionRotate90CW_triggered();
	void on_actionRotate90CCW_triggered();
	void on_actionRotate180_triggered();
	void on_actionFlipHorizontal_triggered();
	void on_actionFlipVertical_triggered();
	void on_actionFitToScreen_triggered();
	void on_actionStretchToScreen_triggered();
	void on_actionCenterToScreen_triggered();
	void on_actionVerticalCenter_triggered();
	void on_actionHorizontalCenter_triggered();

	void on_actionCopySource_triggered();
	void on_actionPasteRef_triggered();
	void on_actionPasteDup_triggered();
	void on_actionCopyFilters_triggered();
	void on_actionPasteFilters_triggered();

private:
	bool hasCopiedTransform = false;
	// The source clipboard in copy order; it never keeps a source alive.
	std::deque<SourceCopyInfo> copiedSources;

	vyn_transform_info copiedTransform{};
	vyn_sceneitem_crop copiedCrop{};

	// Records one step around a change of the current scene's items.
	void TransformCurrentScene(const char *undoKey, const std::function<void(vyn_scene_t *)> &change);
	void PasteSources(bool duplicate);
	// The filter restore behind both undo and redo of filter-paste steps.
	void RestoreFilters(const std::string &text);
	// ---- end of section 9.
};
