#pragma once

// One dialog, two sets of descriptions. The construction, change tracking and page behaviour
// use the names on the right; the loaders, savers, close handling and hotkeys page were first
// described with the names on the left, which mean the same members here:
//
//   generalDirty ... advancedDirty      generalModified, stream1Modified, outputsModified,
//     (streamDirty for the stream page)   audioModified, videoModified, hotkeysModified,
//                                         a11yModified, advancedModified
//   isLoading                           pagesLoading
//   currentPageRow                      currentPage
//   reloadAccountOnClose                accountReloadPending
//   checkUpdatesOnClose                 updateCheckPending
//   themeAtOpen                         openingTheme
//   languageIndexAtOpen                 loadedLanguageIndex
//   sampleRateIndexAtOpen               loadedSampleRateIndex
//   channelSetupIndexAtOpen             loadedChannelIndex
//   lowLatencyAtOpen                    loadedLowLatencyBuffering
//   browserAccelAtOpen                  loadedBrowserAccel
//   hotkeysPageBuilt                    hotkeyPageBuilt
//   hotkeyWidgets                       hotkeyRows
//   simpleVodTrackCheck                 simpleVodTrackBox
//   advVodTrackCheck                    advVodTrackBox
//   vodTrackRadio                       advVodTrackButtons
//   curPreset, curQSVPreset,            savedX264Preset, savedQSVPreset,
//     curNVENCPreset, curAMDPreset,       savedNVENCPreset, savedAMDPreset,
//     curAMDAV1Preset                     savedAMDAV1Preset
//   LoadSettings                        ReloadPages
//   LoadOutputSettings                  LoadOutputPage
//   LoadSimpleOutputSettings            LoadSimpleOutputPage
//   SaveOutputSettings                  SaveOutputPage
//   NearestComboBitrate                 ClosestListedBitrate
//   FillSimpleAudioBitrates             RebuildSimpleAudioBitrates
//   FillTrackAudioBitrates              RebuildTrackBitrates
//   CapAudioBitrateCombos               CapAudioBitrates
//   MarkSimpleEncoderCompat             MarkIncompatibleSimpleEncoders
//   SaveComboText                       StoreComboText
//   SaveComboData                       StoreComboData
//   SaveLineEdit                        StoreEditText
//   SaveStreamPage                      SaveStream1Settings
//   RefillEncoderCombos                 ResetEncoders
//   RefillScaledResolutions             RebuildScaledResolutions
//   BuildAudioSourceControls            BuildAudioSourceRows
//   BuildHotkeysPage                    BuildHotkeyPage
//   SetupSettingsForm                   the form's setupUi
//   streamEncoderProps,                 streamEncoderView, recordEncoderView
//     recordEncoderProps
//   curAdvStreamEncoder,                streamEncoderId, recordEncoderId
//     curAdvRecordEncoder
//   LoadMonitoringDevices               FillMonitoringDeviceList
//   AudioSourcesChangedCallback,        AudioSourceSignal, HotkeyRegistered,
//     HotkeyRegisteredCallback,           HotkeyUnregistered
//     HotkeyUnregisteredCallback
//
// The FFmpeg output lists and the advanced recording tab use the first names: FillFormatCombos
// (the FFmpeg and advanced parts of FillContainerFormatLists), ReloadFFmpegCodecs
// (ReloadFFmpegEncoderLists), FindEncoder (FindFFmpegEncoderItem) and MarkRecordEncoderCompat
// (MarkIncompatibleAdvancedEncoders).
//
// The saving, applying and closing routines (SaveChangedPages, CheckOutputSetupBeforeClose,
// AskToApplyChanges, ConfirmCloseWithChanges, SyncYouTubeDockAfterApply), the page-icon setters
// and SettingsEventFilter have one name in both.

#include "outputs/ffmpeg-formats.hpp"
#include "settings/encoder-compat.hpp"
#include "shell/vyn-refs.hpp"
// The filter key slot takes a key combination, whose meta-type is declared there.
#include "source-dialogs/vyn-hotkey-edit.hpp"

#include <vyn-hotkeys.h>

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;
class VYNBasic;
class VYNEventFilter;
class VYNHotkeyWidget;
class VYNPropertiesView;
class Auth;
struct calldata;
struct vyn_service_resolution;
typedef struct calldata calldata_t;

namespace Ui {
class VYNBasicSettings;
}

// Hands key events of the dialog to the engine's hotkeys, except Escape, which the dialog keeps
// so that it rejects.
class SettingsEventFilter : public QObject {
	Q_OBJECT

public:
	explicit SettingsEventFilter(QObject *parent);
	~SettingsEventFilter() override;

protected:
	bool eventFilter(QObject *obj, QEvent *event) override;

private:
	VYNEventFilter *shortcutFilter;
};

// The settings dialog.
class VYNBasicSettings : public QDialog {
	Q_OBJECT
	Q_PROPERTY(QIcon generalIcon READ GetGeneralIcon WRITE SetGeneralIcon DESIGNABLE true)
	Q_PROPERTY(QIcon streamIcon READ GetStreamIcon WRITE SetStreamIcon DESIGNABLE true)
	Q_PROPERTY(QIcon outputIcon READ GetOutputIcon WRITE SetOutputIcon DESIGNABLE true)
	Q_PROPERTY(QIcon audioIcon READ GetAudioIcon WRITE SetAudioIcon DESIGNABLE true)
	Q_PROPERTY(QIcon videoIcon READ GetVideoIcon WRITE SetVideoIcon DESIGNABLE true)
	Q_PROPERTY(QIcon hotkeysIcon READ GetHotkeysIcon WRITE SetHotkeysIcon DESIGNABLE true)
	Q_PROPERTY(QIcon accessibilityIcon READ GetAccessibilityIcon WRITE SetAccessibilityIcon DESIGNABLE true)
	Q_PROPERTY(QIcon advancedIcon READ GetAdvancedIcon WRITE SetAdvancedIcon DESIGNABLE true)

public:
	explicit VYNBasicSettings(QWidget *parent);
	~VYNBasicSettings() override;

	// A per-source row of the audio page: push-to-mute and push-to-talk of one source.
	struct AudioSourceRow {
		VYNWeakSource source;
		QPointer<QCheckBox> pushToMute;
		QPointer<QSpinBox> pushToMuteDelay;
		QPointer<QCheckBox> pushToTalk;
		QPointer<QSpinBox> pushToTalkDelay;
	};

	// Shared state of the pages, in the order the pages rely on.
	VYNBasic *mainWindow;
	std::unique_ptr<Ui::VYNBasicSettings> ui;
	std::shared_ptr<Auth> streamAuth;

	bool generalModified = false;
	bool stream1Modified = false;
	bool outputsModified = false;
	bool audioModified = false;
	bool videoModified = false;
	bool hotkeysModified = false;
	bool a11yModified = false;
	bool advancedModified = false;

	int currentPage = 0;
	bool pagesLoading = true;
	bool accountReloadPending = false;
	bool updateCheckPending = false;
	std::string openingTheme;
	int loadedSampleRateIndex = 0;
	int loadedChannelIndex = 0;
	bool loadedLowLatencyBuffering = false;
	bool hotkeyPageBuilt = false;
	int acceptedRecQualityIndex = 0;
	int acceptedServiceIndex = -1;
	int acceptedChannelSetupIndex = 0;

	std::vector<FFmpegFormat> muxerFormats;
	VYNPropertiesView *streamEncoderView = nullptr;
	VYNPropertiesView *recordEncoderView = nullptr;
	QPointer<QWidget> advOutputWarningLabel;
	QPointer<QWidget> simpleOutputWarningLabel;

	QString savedX264Preset;
	QString savedQSVPreset;
	QString savedNVENCPreset;
	QString savedAMDPreset;
	QString savedAMDAV1Preset;
	std::string streamEncoderId;
	std::string recordEncoderId;

	std::vector<AudioSourceRow> audioSourceRows;
	std::vector<VYNSignal> audioSourceSignals;
	VYNSignal sourceCreateSignal;
	VYNSignal channelChangeSignal;

	// A row of the hotkeys page; front-end hotkeys are also kept in the profile.
	struct HotkeyRow {
		bool frontEnd = false;
		QPointer<VYNHotkeyWidget> widget;
	};
	std::vector<HotkeyRow> hotkeyRows;
	VYNSignal hotkeyRegisterSignal;
	VYNSignal hotkeyUnregisterSignal;

	int outputResCX = 0;
	int outputResCY = 0;

	QPointer<QCheckBox> simpleVodTrackBox;
	QPointer<QCheckBox> advVodTrackBox;
	QPointer<QWidget> advVodTrackPanel;
	QPointer<QRadioButton> advVodTrackButtons[6];

	QIcon duplicateHotkeyIcon;
	QString lastServiceName;
	QString streamProtocol;
	QString acceptedCustomServer;
	int loadedLanguageIndex = 0;
	bool loadedBrowserAccel = false;

	int a11yPreset = 0;
	// Packed 0xAABBGGRR, in the order of the Accessibility keys; preset 0's until loaded.
	uint32_t selectRedColor = 0x0000FF;
	uint32_t selectGreenColor = 0x00FF00;
	uint32_t selectBlueColor = 0xFF7F00;
	uint32_t mixerGreenColor = 0x267F26;
	uint32_t mixerYellowColor = 0x267F7F;
	uint32_t mixerRedColor = 0x26267F;
	uint32_t mixerGreenActiveColor = 0x4CFF4C;
	uint32_t mixerYellowActiveColor = 0x4CFFFF;
	uint32_t mixerRedActiveColor = 0x4C4CFF;

	QIcon generalIcon, streamIcon, outputIcon, audioIcon, videoIcon, hotkeysIcon, accessibilityIcon, advancedIcon;

	using ChangeSlot = void (VYNBasicSettings::*)();

	// Connects a widget's change signal to a page's change slot and marks it unchanged.
	template <typename Widget, typename Signal> void HookWidget(Widget *widget, Signal signal, ChangeSlot slot)
	{
		if (!widget)
			return;
		connect(widget, signal, this, slot);
		widget->setProperty("changed", false);
	}

	// Page loading. Each sets pagesLoading while it fills its page.
	void ReloadPages(bool changedOnly);
	void LoadGeneralPage();
	void LoadStream1Settings();
	void LoadOutputPage();
	void LoadSimpleOutputPage();
	void LoadAudioPage();
	void LoadVideoPage();
	void LoadAccessibilityPage(bool presetChanged = false);
	void LoadAdvancedPage();
	void SetUpStreamPage();

	// Fixed lists filled once.
	void FillColorRangeList();
	void FillColorSpaceList();
	void FillColorFormatList();
	void FillContainerFormatLists();
	void FillSimpleOutputChoices();
	void FillMonitoringDeviceList();
	void FillNetworkLists();

	// Saving. The store routines write only widgets marked "changed", to the profile.
	void StoreComboText(QComboBox *widget, const char *section, const char *key);
	void StoreComboData(QComboBox *widget, const char *section, const char *key);
	void StoreCheckState(QAbstractButton *widget, const char *section, const char *key, bool invert = false);
	void StoreEditText(QLineEdit *widget, const char *section, const char *key);
	static void AddComboItem(QComboBox *combo, const QString &text, const QVariant &data);

	void SaveGeneralPage();
	void SaveStream1Settings();
	void SaveOutputPage();
	void SaveAudioPage();
	void SaveVideoPage();
	void SaveHotkeysPage();
	void SaveAccessibilityPage();
	void SaveAdvancedPage();
	// False when basic.ini or global.ini could not be written; the user has been told.
	bool SaveChangedPages();
	bool CheckOutputSetupBeforeClose(); // also known as OutputChoicesComplete
	bool AskToApplyChanges();           // also known as AskToKeepChanges
	bool ConfirmCloseWithChanges();     // also known as AllowClose
	void RestoreOpeningTheme();
	void ClearPageFlags();
	bool AnyPageModified() const;

	bool CheckResolutionTexts();
	void UpdateSimpleDelayEstimate();
	void UpdateAdvDelayEstimate();
	void BuildAudioSourceRows();
	void BuildHotkeyPage(vyn_hotkey_id ignoreKey = VYN_INVALID_HOTKEY_ID);
	// Audio and hotkeys pages (settings-audio-page.cpp, settings-hotkeys.cpp).
	void FillAudioDeviceBoxes();
	void AddAudioSourceRow(QFormLayout *rows, vyn_source_t *source);
	void AddHotkeyRow(void *build, vyn_hotkey_id id, vyn_hotkey_t *key);
	// True when some key combination is bound twice (a pair's two hotkeys may share one).
	bool ScanDuplicateHotkeys(QFormLayout *layout);
	void FilterHotkeyRows(const QString &text, vyn_key_combination_t key);
	void UpdateAudioWarnings();
	void UpdateNetworkOptionsForProtocol();
	void UpdateAutomaticReplayBufferCheckboxes();

	// Custom FFmpeg output lists (settings-ffmpeg-lists.cpp): the format list once, the encoder
	// lists per format, both without change signals.
	void FillFormatCombos();
	void ReloadFFmpegCodecs(const FFmpegFormat &format);
	static void AddFFmpegEncoderItem(QComboBox *combo, const FFmpegCodec &codec);
	static void AddDefaultFFmpegEncoderItem(QComboBox *combo, const FFmpegFormat &format, FFmpegCodecType type);
	// The first item whose codec has this id and name (null and empty names alike); -1 when none.
	static int FindEncoder(QComboBox *combo, const char *name, int id);

	// Stream page: services, servers and protocols, and the stream encoders the service allows.
	enum ServiceEntryKind { ListedService = 0, ShowAll = 1, Custom = 2, Whip = 3 };
	ServiceEntryKind CurrentServiceKind() const;
	void LoadServices(bool showAll);
	void UpdateServerList();
	void RefreshServiceWidgets(bool resetFields);
	void UpdateKeyLink();
	void UpdateMoreInfoLink();
	QString DetectStreamProtocol();
	VYNService CurrentStreamService();
	void AdoptConnectedAccount();
	void ShowConnectedAccount();
	// Shows, refreshes or drops the YouTube control-panel dock for the applied service.
	void SyncYouTubeDockAfterApply();
	void UpdateRecommendationsText();
	bool StreamVideoCodecSupported();
	bool StreamAudioCodecSupported();
	bool CheckServiceCodecs();
	void ResetEncoders(bool streamOnly);
	void UpdateVodTrackWidgets();

	// Advanced streaming and recording encoders with their property views, the custom FFmpeg
	// output and the stream-delay help (settings-adv-encoders.cpp, settings-ffmpeg-output.cpp,
	// settings-adv-estimates.cpp).
	VYNPropertiesView *MakeEncoderPropertiesView(const char *encoder, const char *file, bool changed);
	// Lays the encoder settings stored in the profile's file over these; no file changes nothing.
	void ApplyStoredEncoderSettings(vyn_data_t *settings, const char *file);
	// Puts a new view of the encoder in its tab, in place of the one before, with the estimates
	// following its settings.
	void PlaceStreamEncoderView(const char *encoder, const char *file, bool changed);
	void PlaceRecordEncoderView(const char *encoder, const char *file, bool changed);
	void LoadAdvStreamSettings();
	void LoadAdvStreamEncoderView();
	void LoadAdvRecordSettings();
	void LoadAdvRecordEncoderView();
	void LoadAdvFFmpegSettings();
	void SaveAdvStreamSettings();
	void SaveAdvFFmpegSettings();
	void SaveVodTrackSettings();
	void SaveAdvReplayBufferSettings();
	// False when the file could not be written; its name is then in unsavedEncoderFiles.
	bool SaveEncoderFile(VYNPropertiesView *view, const char *file);
	int CheckedFLVTrack() const;
	void InstallFilenameFormatHelp();
	void EnableFFmpegCodecWidgets(int type, bool enabled, bool encoderCombo);
	void SaveFormat(QComboBox *combo);
	void SaveEncoder(QComboBox *combo, const char *section, const char *key);
	// Encoder files the last save could not write; SaveChangedPages reports them.
	QStringList unsavedEncoderFiles;
	// Why the last of them failed, for the message.
	std::string unsavedCause;

	// Output page: simple mode, audio tracks (settings-output.cpp, settings-simple-output.cpp).
	void LoadAdvAudioTrackSettings();
	void SaveSimpleOutputPage();
	void SaveAudioTrackSettings();
	// The six track bitrates alone; a channel layout change on the audio page caps them.
	void SaveTrackBitrates();

	QIcon GetGeneralIcon() const { return generalIcon; }
	QIcon GetStreamIcon() const { return streamIcon; }
	QIcon GetOutputIcon() const { return outputIcon; }
	QIcon GetAudioIcon() const { return audioIcon; }
	QIcon GetVideoIcon() const { return videoIcon; }
	QIcon GetHotkeysIcon() const { return hotkeysIcon; }
	QIcon GetAccessibilityIcon() const { return accessibilityIcon; }
	QIcon GetAdvancedIcon() const { return advancedIcon; }

protected:
	void closeEvent(QCloseEvent *event) override;

public slots:
	void reject() override;

	// Reached from the engine by name.
	void ReloadAudioSources();
	void ReloadHotkeys(vyn_hotkey_id ignoreKey = VYN_INVALID_HOTKEY_ID);

	void SetGeneralIcon(const QIcon &icon);
	void SetStreamIcon(const QIcon &icon);
	void SetOutputIcon(const QIcon &icon);
	void SetAudioIcon(const QIcon &icon);
	void SetVideoIcon(const QIcon &icon);
	void SetHotkeysIcon(const QIcon &icon);
	void SetAccessibilityIcon(const QIcon &icon);
	void SetAdvancedIcon(const QIcon &icon);

	// Change slots.
	void GeneralChanged();
	void Stream1Changed();
	void OutputsChanged();
	void AudioChanged();
	void AudioChangedRestart();
	void VideoChanged();
	void VideoChangedResolution();
	void A11yChanged();
	void AdvancedChanged();
	void AdvancedChangedRestart();
	void HotkeysChanged();
	void UpdateStreamDelayEstimate();

	// Page slots connected by the constructor.
	void SurroundWarning(int index);
	void SpeakerLayoutChanged(int index);
	void LowLatencyBufferingChanged(bool checked);
	void SimpleRecordingQualityChanged();
	void SimpleRecordingQualityLosslessWarning(int index);
	void SimpleRecordingEncoderChanged();
	void SimpleStreamingEncoderChanged();
	void SimpleReplayBufferChanged();
	void SimpleStreamAudioEncoderChanged();
	void AdvOutSplitFileChanged();
	void AdvReplayBufferChanged();
	void AdvOutRecCheckWarnings();
	void AdvOutRecCheckCodecs();
	void AdvAudioEncodersChanged();
	void UseStreamKeyAdvClicked();

	// Stream page slots; the limit check is also queued by name.
	VYNService SpawnTempService();
	bool UpdateResFPSLimits();
	void DisplayEnforceWarning(bool checked);

private slots:
	void on_buttonBox_clicked(QAbstractButton *button);
	void on_service_currentIndexChanged(int index);
	void on_customServer_textChanged(const QString &text);
	void on_connectAccount_clicked();
	void on_disconnectAccount_clicked();
	void on_useStreamKey_clicked();
	void on_useAuth_toggled();
	void on_show_clicked();
	void on_authPwShow_clicked();
	void on_listWidget_itemSelectionChanged();
	void on_hotkeyFilterSearch_textChanged(const QString &text);
	void on_hotkeyFilterInput_KeyChanged(vyn_key_combination_t combo);
	void on_hotkeyFilterReset_clicked();
	void on_simpleOutputBrowse_clicked();

	// Advanced streaming, recording and custom FFmpeg output tabs.
	void on_advOutEncoder_currentIndexChanged();
	void on_advOutRecEncoder_currentIndexChanged(int idx);
	void on_advOutRecPathBrowse_clicked();
	void on_advOutFFPathBrowse_clicked();
	void on_advOutFFIgnoreCompat_stateChanged(int state);
	void on_advOutFFFormat_currentIndexChanged(int idx);
	void on_advOutFFAEncoder_currentIndexChanged(int idx);
	void on_advOutFFVEncoder_currentIndexChanged(int idx);
	void on_advOutFFType_currentIndexChanged(int idx);

public:
	// General page lists, accessibility colours (settings-general.cpp, settings-accessibility.cpp).
	void FillLanguageList();
	void FillThemeList();
	void FillUpdateChannelList();
	static void TranslateBranchTexts(const QString &name, QString &displayName, QString &description);
	void SetColorDefaults();
	void PaintColorSwatches();
	static void PaintSwatch(QLabel *label, uint32_t color);

private slots:
	void on_theme_activated(int index);
	void on_colorPreset_currentIndexChanged(int index);
	void on_choose1_clicked();
	void on_choose2_clicked();
	void on_choose3_clicked();
	void on_choose4_clicked();
	void on_choose5_clicked();
	void on_choose6_clicked();
	void on_choose7_clicked();
	void on_choose8_clicked();
	void on_choose9_clicked();

public:
	// Video page lists and the stream service's limits (settings-video.cpp,
	// settings-service-limits.cpp).
	void AppendBaseResolution(int cx, int cy);
	void FillResolutionLists();
	void ParseOutputResolution(const QString &text);
	void RebuildScaledResolutions(int cx, int cy, bool ignoreAllSignals);
	void FillDownscaleFilters();
	void LoadFrameRateValues();
	bool OutputMatchesServiceLimits(const vyn_service_resolution *resolutions, size_t count, int maxFPS);
	void SetApplyEnabled(bool on);
	// The output size last loaded, typed or set by the service's limits.
	void KeepChosenOutput();
	int chosenOutputCX = 0;
	int chosenOutputCY = 0;

public slots:
	void RecreateOutputResolutionWidget();

private slots:
	void on_baseResolution_editTextChanged(const QString &text);
	void on_outputResolution_editTextChanged(const QString &text);

public:
	// Advanced page (settings-advanced.cpp) and the general page's capture warning.
	void UpdateColorFormatWarning();

public slots:
	void HideVYNWindowWarning(int state);

private slots:
	void on_colorFormat_currentIndexChanged(int index);
	void on_colorSpace_currentIndexChanged(int index);
	void on_filenameFormatting_textEdited(const QString &text);
	void on_disableOSXVSync_clicked();

private:
	void ChooseColor(int number);
	uint32_t *ColorMember(int number);

private:
	void HookWidgets();
	void DeletePlatformWidgets();
	void SetPageIcon(int row, const QIcon &icon);

	static void AudioSourceSignal(void *data, calldata_t *params);
	static void HotkeyRegistered(void *data, calldata_t *params);
	static void HotkeyUnregistered(void *data, calldata_t *params);
};

// Selects the item whose data is exactly value; false, and the combo left alone, when none is.
bool SelectComboByData(QComboBox *combo, const char *value);
// The recording containers, in the pages' order; HLS only where the output can write it.
void AddRecordingFormats(QComboBox *combo, bool withHls);
// The most memory a replay buffer may take, in megabytes: three quarters of the machine's.
int64_t ReplayMemoryLimit();
// Megabytes that seconds of output at bitrate kbit/s take; at least 1.
int64_t ReplayMegabytes(int64_t bitrate, int64_t seconds);
// A known replay estimate in its label, worded as a warning when it is over the limit.
void ShowReplayEstimate(QLabel *label, int64_t estimate, int64_t limit);
// "Estimated memory" text for a stream delay of seconds at bitrate kbit/s.
QString DelayMemoryText(int bitrate, int seconds);

// The stream page's account rows for a service: sign-in, key entry or both.
void ResetServiceFields(Ui::VYNBasicSettings *ui, const std::string &service, bool loading);

// Fallbacks of stream encoders a service does not take.
void SimpleFallbackEncoder(const QString &in, QString &out);
void AdvFallbackEncoder(const QString &in, QString &out);
void AdvFallbackAudioEncoder(const QString &in, QString &out);

// "<width>x<height>" with both sides in 32 ... 16384; when both numbers were read but a side is
// out of range, both outputs become 0.
bool ParseResolutionText(const QString &text, int &width, int &height);

// Puts a stored value that the list lacks in front of it as a disabled item and selects it, so
// that an untouched combo keeps the value.
void SelectUnlistedValue(QComboBox *combo, const QString &text, const QString &data);

// Enumeration callback of the monitoring devices: appends the device to the combo in param.
bool AddMonitoringDeviceItem(void *param, const char *name, const char *id);
