/*
 * Checks the settings form that Ui::VYNBasicSettings builds, without the application dialog that
 * normally surrounds it. Most tests share a fixture that runs setupUi on a plain QDialog, then
 * look widgets up by object name and compare them with tables of expected classes, captions,
 * ranges, entries and start states. Others drive a control and read what the form's own
 * connections did to its receivers, or walk the focus chain and the label buddies. Three tests
 * build the form themselves, because the dialog's name, its by-name slots or the installed
 * translator must be in place before setupUi runs.
 */
#include "harness/english-locale.hpp"
#include "harness/temp-root.hpp"
#include "shell/vyn-translator.hpp"
#include "ui_VYNBasicSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Expected state of one named widget straight after setupUi, before anything has been clicked.
// EveryWidgetHasItsClassCaptionAndState walks these rows, so a widget added to the form is covered
// there only once it has a row.
struct WidgetRow {
	// Object name handed to the fixture's find(), which searches the whole tree below the dialog.
	// The row therefore need not say which page or container holds the widget, and moving it to
	// another page leaves the row valid.
	const char *name;
	// Compared with the meta-object's class name, so it must be the exact class and not a base:
	// moreInfoButton has to say UrlPushButton, and QPushButton would fail.
	const char *cls;
	// An empty string is not the same as nullptr: enforceSettingsLabel carries "" and must really
	// have an empty caption, while advOutFFFormatDesc carries nullptr and its text is left alone.
	// The texts are locale keys, as the form shows them with no translation in force.
	const char *text; // text of labels and buttons, title of group boxes; nullptr: not checked
	// The effective state, which includes disabled ancestors. simpleFlvTrack1 to simpleFlvTrack6
	// expect false because the page simpleFlvTracks that holds them starts disabled.
	bool enabled;
	// The test compares this with 1 alone, so for a checkable widget 0 and -1 both mean that it
	// must start unticked. openStatsOnStartup, a check box with -1, fails if the form ticks it.
	int checked; // -1: not checkable
};

// Generated once from the page tables; each row is name, class, text or title, enabled, checked (-1: not a check box).
const WidgetRow kWidgets[] = {
    {"buttonBox", "QDialogButtonBox", nullptr, true, -1},
    {"groupBox_15", "QGroupBox", "Basic.Settings.General", true, -1},
    {"label", "QLabel", "Basic.Settings.General.Language", true, -1},
    {"language", "QComboBox", nullptr, true, -1},
    {"label_42", "QLabel", "Basic.Settings.General.Theme", true, -1},
    {"theme", "QComboBox", nullptr, true, -1},
    {"openStatsOnStartup", "QCheckBox", "Basic.Settings.General.OpenStatsOnStartup", true, -1},
    {"hideVYNFromCapture", "QCheckBox", "Basic.Settings.General.HideVYNWindowsFromCapture", true, -1},
    {"updateSettingsGroupBox", "QGroupBox", "Basic.Settings.General.Updater", true, -1},
    {"updateChannelLabel", "QLabel", "Basic.Settings.General.UpdateChannel", true, -1},
    {"updateChannelBox", "QComboBox", nullptr, true, -1},
    {"enableAutoUpdates", "QCheckBox", "Basic.Settings.General.EnableAutoUpdates", true, 1},
    {"groupBox_16", "QGroupBox", "Basic.Settings.Output", true, -1},
    {"warnBeforeStreamStart", "QCheckBox", "Basic.Settings.General.WarnBeforeStartingStream", true, -1},
    {"warnBeforeStreamStop", "QCheckBox", "Basic.Settings.General.WarnBeforeStoppingStream", true, -1},
    {"warnBeforeRecordStop", "QCheckBox", "Basic.Settings.General.WarnBeforeStoppingRecord", true, -1},
    {"recordWhenStreaming", "QCheckBox", "Basic.Settings.General.RecordWhenStreaming", true, -1},
    {"keepRecordStreamStops", "QCheckBox", "Basic.Settings.General.KeepRecordingWhenStreamStops", false, -1},
    {"replayWhileStreaming", "QCheckBox", "Basic.Settings.General.ReplayBufferWhileStreaming", true, -1},
    {"keepReplayStreamStops", "QCheckBox", "Basic.Settings.General.KeepReplayBufferStreamStops", false, -1},
    {"groupBox_10", "QGroupBox", "Basic.Settings.General.Snapping", true, -1},
    {"snappingEnabled", "QCheckBox", "Enable", true, 1},
    {"label_9", "QLabel", "Basic.Settings.General.SnapDistance", true, -1},
    {"snapDistance", "QDoubleSpinBox", nullptr, true, -1},
    {"screenSnapping", "QCheckBox", "Basic.Settings.General.ScreenSnapping", true, 1},
    {"sourceSnapping", "QCheckBox", "Basic.Settings.General.SourceSnapping", true, 1},
    {"centerSnapping", "QCheckBox", "Basic.Settings.General.CenterSnapping", true, 1},
    {"groupBox_14", "QGroupBox", "Basic.Settings.General.Projectors", true, -1},
    {"hideProjectorCursor", "QCheckBox", "Basic.Settings.General.HideProjectorCursor", true, -1},
    {"projectorAlwaysOnTop", "QCheckBox", "Basic.Settings.General.ProjectorAlwaysOnTop", true, -1},
    {"saveProjectors", "QCheckBox", "Basic.Settings.General.SaveProjectors", true, -1},
    {"closeProjectors", "QCheckBox", "Basic.Settings.General.CloseExistingProjectors", true, -1},
    {"groupBox_13", "QGroupBox", "Basic.Settings.General.SysTray", true, -1},
    {"systemTrayEnabled", "QCheckBox", "Enable", true, -1},
    {"systemTrayWhenStarted", "QCheckBox", "Basic.Settings.General.SysTrayWhenStarted", false, -1},
    {"systemTrayAlways", "QCheckBox", "Basic.Settings.General.SystemTrayHideMinimize", false, -1},
    {"groupBox_18", "QGroupBox", "StudioMode.Preview", true, -1},
    {"overflowHide", "QCheckBox", "Basic.Settings.General.OverflowHidden", true, -1},
    {"overflowAlwaysVisible", "QCheckBox", "Basic.Settings.General.OverflowAlwaysVisible", true, -1},
    {"overflowSelectionHide", "QCheckBox", "Basic.Settings.General.OverflowSelectionHidden", true, -1},
    {"previewSafeAreas", "QCheckBox", "Basic.Settings.General.Multiview.DrawSafeAreas", true, -1},
    {"previewSpacingHelpers", "QCheckBox", "Basic.Settings.General.SpacingHelpers", true, -1},
    {"groupBox_19", "QGroupBox", "Basic.Settings.General.Importers", true, -1},
    {"automaticSearch", "QCheckBox", "Basic.Settings.General.AutomaticCollectionSearch", true, -1},
    {"groupBox_11", "QGroupBox", "Basic.TogglePreviewProgramMode", true, -1},
    {"doubleClickSwitch", "QCheckBox", "Basic.Settings.General.SwitchOnDoubleClick", true, -1},
    {"studioPortraitLayout", "QCheckBox", "Basic.Settings.General.StudioPortraitLayout", true, -1},
    {"prevProgLabelToggle", "QCheckBox", "Basic.Settings.General.TogglePreviewProgramLabels", true, 1},
    {"groupBoxMultiview", "QGroupBox", "Basic.Settings.General.Multiview", true, -1},
    {"multiviewMouseSwitch", "QCheckBox", "Basic.Settings.General.Multiview.MouseSwitch", true, 1},
    {"multiviewDrawNames", "QCheckBox", "Basic.Settings.General.Multiview.DrawSourceNames", true, 1},
    {"multiviewDrawAreas", "QCheckBox", "Basic.Settings.General.Multiview.DrawSafeAreas", true, 1},
    {"label_64", "QLabel", "Basic.Settings.General.MultiviewLayout", true, -1},
    {"multiviewLayout", "QComboBox", nullptr, true, -1},
    {"widget_5", "QFrame", nullptr, true, -1},
    {"streamStackWidget", "QStackedWidget", nullptr, true, -1},
    {"serviceLabel", "QLabel", "Basic.AutoConfig.StreamPage.Service", true, -1},
    {"serviceWidget", "QFrame", nullptr, true, -1},
    {"service", "QComboBox", nullptr, true, -1},
    {"moreInfoButton", "UrlPushButton", "Basic.AutoConfig.StreamPage.MoreInfo", true, -1},
    {"connectAccount", "QPushButton", "Basic.AutoConfig.StreamPage.ConnectAccount", true, -1},
    {"useStreamKey", "QPushButton", "Basic.AutoConfig.StreamPage.UseStreamKey", true, -1},
    {"serverLabel", "QLabel", "Basic.AutoConfig.StreamPage.Server", true, -1},
    {"serverStackedWidget", "QStackedWidget", nullptr, true, -1},
    {"server", "QComboBox", nullptr, true, -1},
    {"customServer", "QLineEdit", nullptr, true, -1},
    {"streamKeyLabel", "QLabel", "Basic.AutoConfig.StreamPage.StreamKey", true, -1},
    {"streamKeyWidget", "QFrame", nullptr, true, -1},
    {"key", "QLineEdit", nullptr, true, -1},
    {"show", "QPushButton", "Show", true, -1},
    {"getStreamKeyButton", "UrlPushButton", "Basic.AutoConfig.StreamPage.GetStreamKey", true, -1},
    {"connectAccount2", "QPushButton", "Basic.AutoConfig.StreamPage.ConnectAccount", true, -1},
    {"connectedAccountLabel", "QLabel", "Basic.AutoConfig.StreamPage.ConnectedAccount", true, -1},
    {"connectedAccountText", "QLabel", "Auth.LoadingChannel.Title", true, -1},
    {"disconnectAccount", "QPushButton", "Basic.AutoConfig.StreamPage.DisconnectAccount", true, -1},
    {"useStreamKeyAdv", "QPushButton", "Basic.AutoConfig.StreamPage.UseStreamKeyAdvanced", true, -1},
    {"bandwidthTestEnable", "QCheckBox", "Basic.Settings.Stream.BandwidthTestMode", true, -1},
    {"useAuth", "QCheckBox", "Basic.Settings.Stream.Custom.UseAuthentication", true, -1},
    {"twitchAddonLabel", "QLabel", "Basic.Settings.Stream.TTVAddon", true, -1},
    {"twitchAddonDropdown", "QComboBox", nullptr, true, -1},
    {"authUsernameLabel", "QLabel", "Basic.Settings.Stream.Custom.Username", true, -1},
    {"authUsername", "QLineEdit", nullptr, true, -1},
    {"authPwLabel", "QLabel", "Basic.Settings.Stream.Custom.Password", true, -1},
    {"authPwWidget", "QFrame", nullptr, true, -1},
    {"authPw", "QLineEdit", nullptr, true, -1},
    {"authPwShow", "QPushButton", "Show", true, -1},
    {"ignoreRecommended", "QCheckBox", "Basic.Settings.Stream.IgnoreRecommended", true, -1},
    {"enforceSettingsLabel", "QLabel", "", true, -1},
    {"widget", "QFrame", nullptr, true, -1},
    {"outputModeLabel", "QLabel", "Basic.Settings.Output.Mode", true, -1},
    {"outputMode", "QComboBox", nullptr, true, -1},
    {"outputModePages", "QStackedWidget", nullptr, true, -1},
    {"simpleOutScroll", "QScrollArea", nullptr, true, -1},
    {"simpleStreamingGroupBox", "QGroupBox", "Basic.Settings.Output.Adv.Streaming", true, -1},
    {"label_19", "QLabel", "Basic.Settings.Output.VideoBitrate", true, -1},
    {"simpleOutputVBitrate", "QSpinBox", nullptr, true, -1},
    {"label_20", "QLabel", "Basic.Settings.Output.AudioBitrate", true, -1},
    {"simpleOutputABitrate", "QComboBox", nullptr, true, -1},
    {"simpleOutStrEncoderLabel", "QLabel", "Basic.Settings.Output.Encoder.Video", true, -1},
    {"simpleOutStrEncoder", "QComboBox", nullptr, true, -1},
    {"simpleOutPresetLabel", "QLabel", "Basic.Settings.Output.EncoderPreset", true, -1},
    {"simpleOutPreset", "QComboBox", nullptr, true, -1},
    {"simpleOutAdvanced", "QCheckBox", "Basic.Settings.Output.Advanced", true, 1},
    {"label_23", "QLabel", "Basic.Settings.Output.CustomEncoderSettings", true, -1},
    {"simpleOutCustom", "QLineEdit", nullptr, true, -1},
    {"simpleOutStrAEncoderLabel", "QLabel", "Basic.Settings.Output.Encoder.Audio", true, -1},
    {"simpleOutStrAEncoder", "QComboBox", nullptr, true, -1},
    {"simpleRecordingGroupBox", "QGroupBox", "Basic.Settings.Output.Adv.Recording", true, -1},
    {"label_18", "QLabel", "Basic.Settings.Output.Simple.SavePath", true, -1},
    {"simpleOutputPath", "QLineEdit", nullptr, true, -1},
    {"simpleOutputBrowse", "QPushButton", "Browse", true, -1},
    {"simpleNoSpace", "QCheckBox", "Basic.Settings.Output.NoSpaceFileName", true, 1},
    {"label_26", "QLabel", "Basic.Settings.Output.Simple.RecordingQuality", true, -1},
    {"simpleOutRecQuality", "QComboBox", nullptr, true, -1},
    {"simpleOutRecFormatLabel", "QLabel", "Basic.Settings.Output.Format", true, -1},
    {"simpleOutRecFormat", "QComboBox", nullptr, true, -1},
    {"simpleOutRecEncoderLabel", "QLabel", "Basic.Settings.Output.Encoder.Video", true, -1},
    {"simpleOutRecEncoder", "QComboBox", nullptr, true, -1},
    {"simpleOutRecAEncoderLabel", "QLabel", "Basic.Settings.Output.Encoder.Audio", true, -1},
    {"simpleOutRecAEncoder", "QComboBox", nullptr, true, -1},
    {"simplerectrack_label", "QLabel", "Basic.Settings.Output.Simple.RecAudioTrack", true, -1},
    {"simpleRecTrackWidget", "QStackedWidget", nullptr, true, -1},
    {"label_420", "QLabel", "Basic.Settings.Output.CustomMuxerSettings", true, -1},
    {"simpleOutMuxCustom", "QLineEdit", nullptr, true, -1},
    {"simpleReplayBuf", "QCheckBox", "Basic.Settings.Output.UseReplayBuffer", true, 1},
    {"replayBufferGroupBox", "QGroupBox", "ReplayBuffer", true, -1},
    {"label_35", "QLabel", "Basic.Settings.Output.ReplayBuffer.SecondsMax", true, -1},
    {"simpleRBSecMax", "QSpinBox", nullptr, true, -1},
    {"simpleRBMegsMaxLabel", "QLabel", "Basic.Settings.Output.ReplayBuffer.MegabytesMax", true, -1},
    {"simpleRBMegsMax", "QSpinBox", nullptr, true, -1},
    {"simpleRBEstimate", "QLabel", "", true, -1},
    {"scrollArea_50", "QScrollArea", nullptr, true, -1},
    {"audioMsg", "QLabel", "", true, -1},
    {"audioMsg_2", "QLabel", "", true, -1},
    {"audioGeneralGroupBox", "QGroupBox", "Basic.Settings.General", true, -1},
    {"label_14", "QLabel", "Basic.Settings.Audio.SampleRate", true, -1},
    {"sampleRate", "QComboBox", nullptr, true, -1},
    {"label_15", "QLabel", "Basic.Settings.Audio.Channels", true, -1},
    {"channelSetup", "QComboBox", nullptr, true, -1},
    {"audioDevicesGroupBox", "QGroupBox", "Basic.Settings.Audio.Devices", true, -1},
    {"label_2", "QLabel", "Basic.Settings.Audio.DesktopDevice", true, -1},
    {"desktopAudioDevice1", "QComboBox", nullptr, true, -1},
    {"label_3", "QLabel", "Basic.Settings.Audio.DesktopDevice2", true, -1},
    {"desktopAudioDevice2", "QComboBox", nullptr, true, -1},
    {"label_4", "QLabel", "Basic.Settings.Audio.AuxDevice", true, -1},
    {"auxAudioDevice1", "QComboBox", nullptr, true, -1},
    {"label_5", "QLabel", "Basic.Settings.Audio.AuxDevice2", true, -1},
    {"auxAudioDevice2", "QComboBox", nullptr, true, -1},
    {"label_6", "QLabel", "Basic.Settings.Audio.AuxDevice3", true, -1},
    {"auxAudioDevice3", "QComboBox", nullptr, true, -1},
    {"label_67", "QLabel", "Basic.Settings.Audio.AuxDevice4", true, -1},
    {"auxAudioDevice4", "QComboBox", nullptr, true, -1},
    {"audioMetersGroupBox", "QGroupBox", "Basic.Settings.Audio.Meters", true, -1},
    {"label_65", "QLabel", "Basic.Settings.Audio.MeterDecayRate", true, -1},
    {"meterDecayRate", "QComboBox", nullptr, true, -1},
    {"label_66", "QLabel", "Basic.Settings.Audio.PeakMeterType", true, -1},
    {"peakMeterType", "QComboBox", nullptr, true, -1},
    {"audioAdvGroupBox", "QGroupBox", "Basic.Settings.Advanced", true, -1},
    {"monitoringDeviceLabel", "QLabel", "Basic.Settings.Advanced.Audio.MonitoringDevice", true, -1},
    {"monitoringDevice", "QComboBox", nullptr, true, -1},
    {"disableAudioDucking", "QCheckBox", "Basic.Settings.Advanced.Audio.DisableAudioDucking", true, -1},
    {"lowLatencyBuffering", "QCheckBox", "Basic.Settings.Audio.LowLatencyBufferingMode", true, -1},
    {"audioHotkeysGroupBox", "QGroupBox", "Basic.Settings.Hotkeys", true, -1},
    {"label_8", "QLabel", "Basic.Settings.Video.BaseResolution", true, -1},
    {"baseResolution", "QComboBox", nullptr, true, -1},
    {"baseAspect", "QLabel", "AspectRatio", true, -1},
    {"outputResLabel", "QLabel", "Basic.Settings.Video.ScaledResolution", true, -1},
    {"outputResolution", "QComboBox", nullptr, true, -1},
    {"scaledAspect", "QLabel", "AspectRatio", true, -1},
    {"label_11", "QLabel", "Basic.Settings.Video.DownscaleFilter", true, -1},
    {"downscaleFilter", "QComboBox", nullptr, true, -1},
    {"fpsType", "QComboBox", nullptr, true, -1},
    {"fpsTypes", "QStackedWidget", nullptr, true, -1},
    {"videoMsg", "QLabel", "", true, -1},
    {"fpsCommon", "QComboBox", nullptr, true, -1},
    {"fpsInteger", "QSpinBox", nullptr, true, -1},
    {"label_12", "QLabel", "Basic.Settings.Video.Numerator", true, -1},
    {"fpsNumerator", "QSpinBox", nullptr, true, -1},
    {"label_13", "QLabel", "Basic.Settings.Video.Denominator", true, -1},
    {"fpsDenominator", "QSpinBox", nullptr, true, -1},
    {"hotkeySearchLabel", "QLabel", "Basic.Settings.Hotkeys.Filter", true, -1},
    {"hotkeyFilterSearch", "QLineEdit", nullptr, true, -1},
    {"hotkeyFilterLabel", "QLabel", "Basic.Settings.Hotkeys.FilterByHotkey", true, -1},
    {"hotkeyFilterInput", "VYNHotkeyEdit", nullptr, true, -1},
    {"hotkeyFilterReset", "QPushButton", nullptr, true, -1},
    {"hotkeyScrollArea", "QScrollArea", nullptr, true, -1},
    {"pleaseWaitLabel", "QLabel", "Basic.Settings.Hotkeys.PleaseWait", true, -1},
    {"scrollArea_7", "QScrollArea", nullptr, true, -1},
    {"colorsGroupBox", "QGroupBox", "Basic.Settings.Accessibility.ColorOverrides", true, 0},
    {"colorPresetLabel", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.Preset", false, -1},
    {"colorPreset", "QComboBox", nullptr, false, -1},
    {"scrollArea", "QScrollArea", nullptr, true, -1},
    {"advancedGeneralGroupBox", "QGroupBox", "Basic.Settings.General", true, -1},
    {"processPriorityLabel", "QLabel", "Basic.Settings.Advanced.General.ProcessPriority", true, -1},
    {"processPriority", "QComboBox", nullptr, true, -1},
    {"confirmOnExit", "QCheckBox", "Basic.Settings.Advanced.General.ConfirmOnExit", true, -1},
    {"advancedVideoContainer", "QGroupBox", "Basic.Settings.Video", true, -1},
    {"rendererLabel", "QLabel", "Basic.Settings.Video.Renderer", true, -1},
    {"renderer", "QComboBox", nullptr, true, -1},
    {"adapterLabel", "QLabel", "Basic.Settings.Video.Adapter", true, -1},
    {"adapter", "QComboBox", nullptr, false, -1},
    {"label_30", "QLabel", "Basic.Settings.Advanced.Video.ColorFormat", true, -1},
    {"colorFormat", "QComboBox", nullptr, true, -1},
    {"label_33", "QLabel", "Basic.Settings.Advanced.Video.ColorSpace", true, -1},
    {"colorSpace", "QComboBox", nullptr, true, -1},
    {"label_34", "QLabel", "Basic.Settings.Advanced.Video.ColorRange", true, -1},
    {"colorRange", "QComboBox", nullptr, true, -1},
    {"label_sdrWhiteLevel", "QLabel", "Basic.Settings.Advanced.Video.SdrWhiteLevel", true, -1},
    {"sdrWhiteLevel", "QSpinBox", nullptr, true, -1},
    {"label_hdrNominalPeakLevel", "QLabel", "Basic.Settings.Advanced.Video.HdrNominalPeakLevel", true, -1},
    {"hdrNominalPeakLevel", "QSpinBox", nullptr, true, -1},
    {"disableOSXVSync", "QCheckBox", "DisableOSXVSync", true, -1},
    {"resetOSXVSync", "QCheckBox", "ResetOSXVSyncOnExit", true, -1},
    {"groupBox_6", "QGroupBox", "Basic.Settings.Output.Adv.Recording", true, -1},
    {"label_7", "QLabel", "Basic.Settings.Output.Adv.Recording.Filename", true, -1},
    {"filenameFormatting", "QLineEdit", nullptr, true, -1},
    {"overwriteIfExists", "QCheckBox", "Basic.Settings.Output.Adv.Recording.OverwriteIfExists", true, -1},
    {"autoRemux", "QCheckBox", "Basic.Settings.Advanced.AutoRemux", true, -1},
    {"label_57", "QLabel", "Basic.Settings.Output.ReplayBuffer.Prefix", true, -1},
    {"simpleRBPrefix", "QLineEdit", nullptr, true, -1},
    {"label_58", "QLabel", "Basic.Settings.Output.ReplayBuffer.Suffix", true, -1},
    {"simpleRBSuffix", "QLineEdit", nullptr, true, -1},
    {"groupBox_5", "QGroupBox", "Basic.Settings.Advanced.StreamDelay", true, -1},
    {"streamDelayEnable", "QCheckBox", "Enable", true, 1},
    {"label_56", "QLabel", "Basic.Settings.Advanced.StreamDelay.Duration", true, -1},
    {"widget_12", "QFrame", nullptr, true, -1},
    {"streamDelaySec", "QSpinBox", nullptr, true, -1},
    {"streamDelayInfo", "QLabel", "Estimated RAM goes here", true, -1},
    {"streamDelayPreserve", "QCheckBox", "Basic.Settings.Advanced.StreamDelay.Preserve", true, -1},
    {"groupBox_7", "QGroupBox", "Basic.Settings.Output.Reconnect", true, -1},
    {"reconnectEnable", "QCheckBox", "Enable", true, 1},
    {"label_17", "QLabel", "Basic.Settings.Output.RetryDelay", true, -1},
    {"reconnectRetryDelay", "QSpinBox", nullptr, true, -1},
    {"label_22", "QLabel", "Basic.Settings.Output.MaxRetries", true, -1},
    {"reconnectMaxRetries", "QSpinBox", nullptr, true, -1},
    {"advNetworkGroupBox", "QGroupBox", "Basic.Settings.Advanced.Network", true, -1},
    {"advNetworkDisabled", "QLabel", "Basic.Settings.Advanced.Network.Disabled", true, -1},
    {"ipFamilyLabel", "QLabel", "Basic.Settings.Advanced.Network.IPFamily", true, -1},
    {"ipFamily", "QComboBox", nullptr, true, -1},
    {"bindToIPLabel", "QLabel", "Basic.Settings.Advanced.Network.BindToIP", true, -1},
    {"bindToIP", "QComboBox", nullptr, true, -1},
    {"dynBitrate", "QCheckBox", "Basic.Settings.Output.DynamicBitrate.Beta", true, -1},
    {"enableNewSocketLoop", "QCheckBox", "Basic.Settings.Advanced.Network.EnableNewSocketLoop", true, -1},
    {"enableLowLatencyMode", "QCheckBox", "Basic.Settings.Advanced.Network.EnableLowLatencyMode", false, -1},
    {"sourcesGroup", "QGroupBox", "Basic.Main.Sources", true, -1},
    {"browserHWAccel", "QCheckBox", "BrowserSource.EnableHardwareAcceleration", true, -1},
    {"groupBox_17", "QGroupBox", "Basic.Settings.Hotkeys", true, -1},
    {"label_21", "QLabel", "Basic.Settings.Advanced.Hotkeys.HotkeyFocusBehavior", true, -1},
    {"hotkeyFocusType", "QComboBox", nullptr, true, -1},
    {"advOutTopContainer", "QGroupBox", "Basic.Settings.Output.Adv.Streaming.Settings", true, -1},
    {"label_28", "QLabel", "Basic.Settings.Output.Adv.AudioTrack", true, -1},
    {"widget_8", "QFrame", nullptr, true, -1},
    {"advOutAEncLabel", "QLabel", "Basic.Settings.Output.Encoder.Audio", true, -1},
    {"advOutAEncoder", "QComboBox", nullptr, true, -1},
    {"advOutEncLabel", "QLabel", "Basic.Settings.Output.Encoder.Video", true, -1},
    {"advOutEncoder", "QComboBox", nullptr, true, -1},
    {"advOutUseRescale", "QCheckBox", "Basic.Settings.Output.Adv.Rescale", true, -1},
    {"advOutRescale", "QComboBox", nullptr, false, -1},
    {"advOutEncoderProps", "QGroupBox", "Basic.Settings.Output.Adv.Encoder", true, -1},
    {"advOutRecTypeContainer", "QFrame", nullptr, true, -1},
    {"label_31", "QLabel", "Basic.Settings.Output.Adv.Recording.Type", true, -1},
    {"advOutRecType", "QComboBox", nullptr, true, -1},
    {"stackedWidget", "QStackedWidget", nullptr, true, -1},
    {"advOutRecTopContainer", "QGroupBox", "Basic.Settings.Output.Adv.Recording.Settings", true, -1},
    {"label_32", "QLabel", "Basic.Settings.Output.Simple.SavePath", true, -1},
    {"advOutRecPath", "QLineEdit", nullptr, true, -1},
    {"advOutRecPathBrowse", "QPushButton", "Browse", true, -1},
    {"advOutNoSpace", "QCheckBox", "Basic.Settings.Output.NoSpaceFileName", true, 1},
    {"label_43", "QLabel", "Basic.Settings.Output.Format", true, -1},
    {"advOutRecFormat", "QComboBox", nullptr, true, -1},
    {"advOutRecEncLabel", "QLabel", "Basic.Settings.Output.Encoder.Video", true, -1},
    {"advOutRecEncoder", "QComboBox", nullptr, true, -1},
    {"advOutRecAEncLabel", "QLabel", "Basic.Settings.Output.Encoder.Audio", true, -1},
    {"advOutRecAEncoder", "QComboBox", nullptr, true, -1},
    {"label_29", "QLabel", "Basic.Settings.Output.Adv.AudioTrack", true, -1},
    {"advRecTrackWidget", "QStackedWidget", nullptr, true, -1},
    {"advOutRecUseRescale", "QCheckBox", "Basic.Settings.Output.Adv.Rescale", true, -1},
    {"advOutRecRescaleContainer", "QFrame", nullptr, true, -1},
    {"advOutRecRescale", "QComboBox", nullptr, false, -1},
    {"label_9001", "QLabel", "Basic.Settings.Output.CustomMuxerSettings", true, -1},
    {"advOutMuxCustom", "QLineEdit", nullptr, true, -1},
    {"advOutSplitFile", "QCheckBox", "Basic.Settings.Output.EnableSplitFile", true, -1},
    {"advOutSplitFileType", "QComboBox", nullptr, false, -1},
    {"advOutSplitFileTimeLabel", "QLabel", "Basic.Settings.Output.SplitFile.Time", true, -1},
    {"advOutSplitFileTime", "QSpinBox", nullptr, true, -1},
    {"advOutSplitFileSizeLabel", "QLabel", "Basic.Settings.Output.SplitFile.Size", true, -1},
    {"advOutSplitFileSize", "QSpinBox", nullptr, true, -1},
    {"advOutRecEncoderProps", "QGroupBox", "Basic.Settings.Output.Adv.Encoder", true, -1},
    {"advOutRecFFmpeg", "QGroupBox", "Basic.Settings.Output.Adv.FFmpeg.Settings", true, -1},
    {"label_48", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.Type", true, -1},
    {"advOutFFType", "QComboBox", nullptr, true, -1},
    {"label_36", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.SavePathURL", true, -1},
    {"stackedWidget_2", "QStackedWidget", nullptr, true, -1},
    {"advOutFFRecPath", "QLineEdit", nullptr, true, -1},
    {"advOutFFPathBrowse", "QPushButton", "Browse", true, -1},
    {"advOutFFURL", "QLineEdit", nullptr, true, -1},
    {"advOutFFNoSpace", "QCheckBox", "Basic.Settings.Output.NoSpaceFileName", true, 1},
    {"label_16", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.Format", true, -1},
    {"advOutFFFormat", "QComboBox", nullptr, true, -1},
    {"label_44", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.FormatDesc", true, -1},
    {"advOutFFFormatDesc", "QLabel", nullptr, true, -1},
    {"label_1337", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.MuxerSettings", true, -1},
    {"advOutFFMCfg", "QLineEdit", nullptr, true, -1},
    {"label_40", "QLabel", "Basic.Settings.Output.VideoBitrate", true, -1},
    {"advOutFFVBitrate", "QSpinBox", nullptr, true, -1},
    {"label_63", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.GOPSize", true, -1},
    {"advOutFFVGOPSize", "QSpinBox", nullptr, true, -1},
    {"advOutFFUseRescale", "QCheckBox", "Basic.Settings.Output.Adv.Rescale", true, -1},
    {"advOutFFRescale", "QComboBox", nullptr, false, -1},
    {"advOutFFIgnoreCompat", "QCheckBox", "Basic.Settings.Output.Adv.FFmpeg.IgnoreCodecCompat", true, -1},
    {"label_37", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.VEncoder", true, -1},
    {"advOutFFVEncoder", "QComboBox", nullptr, true, -1},
    {"label_38", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.VEncoderSettings", true, -1},
    {"advOutFFVCfg", "QLineEdit", nullptr, true, -1},
    {"label_41", "QLabel", "Basic.Settings.Output.AudioBitrate", true, -1},
    {"advOutFFABitrate", "QSpinBox", nullptr, true, -1},
    {"label_47", "QLabel", "Basic.Settings.Output.Adv.AudioTrack", true, -1},
    {"widget_10", "QFrame", nullptr, true, -1},
    {"label_39", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.AEncoder", true, -1},
    {"advOutFFAEncoder", "QComboBox", nullptr, true, -1},
    {"label_46", "QLabel", "Basic.Settings.Output.Adv.FFmpeg.AEncoderSettings", true, -1},
    {"advOutFFACfg", "QLineEdit", nullptr, true, -1},
    {"advOutputReplayFrame", "QFrame", nullptr, true, -1},
    {"advReplayBufCustomFFmpeg", "QLabel", "Basic.Settings.Output.ReplayBuffer.UnavailableCustomFFmpeg", true, -1},
    {"advReplayBuf", "QCheckBox", "Basic.Settings.Output.UseReplayBuffer", true, 0},
    {"advReplayBufferFrame", "QFrame", nullptr, true, -1},
    {"advRBSecMaxLabel", "QLabel", "Basic.Settings.Output.ReplayBuffer.SecondsMax", true, -1},
    {"advRBSecMax", "QSpinBox", nullptr, true, -1},
    {"advRBMegsMaxLabel", "QLabel", "Basic.Settings.Output.ReplayBuffer.MegabytesMax", true, -1},
    {"advRBMegsMax", "QSpinBox", nullptr, true, -1},
    {"advRBEstimate", "QLabel", "", true, -1},
    {"simpleOutRecTrack1", "QCheckBox", "1", true, 0},
    {"simpleOutRecTrack2", "QCheckBox", "2", true, 0},
    {"simpleOutRecTrack3", "QCheckBox", "3", true, 0},
    {"simpleOutRecTrack4", "QCheckBox", "4", true, 0},
    {"simpleOutRecTrack5", "QCheckBox", "5", true, 0},
    {"simpleOutRecTrack6", "QCheckBox", "6", true, 0},
    {"simpleFlvTrack1", "QRadioButton", "1", false, 1},
    {"simpleFlvTrack2", "QRadioButton", "2", false, 0},
    {"simpleFlvTrack3", "QRadioButton", "3", false, 0},
    {"simpleFlvTrack4", "QRadioButton", "4", false, 0},
    {"simpleFlvTrack5", "QRadioButton", "5", false, 0},
    {"simpleFlvTrack6", "QRadioButton", "6", false, 0},
    {"advOutTrack1", "QRadioButton", "1", true, 1},
    {"advOutTrack2", "QRadioButton", "2", true, 0},
    {"advOutTrack3", "QRadioButton", "3", true, 0},
    {"advOutTrack4", "QRadioButton", "4", true, 0},
    {"advOutTrack5", "QRadioButton", "5", true, 0},
    {"advOutTrack6", "QRadioButton", "6", true, 0},
    {"advOutRecTrack1", "QCheckBox", "1", true, 0},
    {"advOutRecTrack2", "QCheckBox", "2", true, 0},
    {"advOutRecTrack3", "QCheckBox", "3", true, 0},
    {"advOutRecTrack4", "QCheckBox", "4", true, 0},
    {"advOutRecTrack5", "QCheckBox", "5", true, 0},
    {"advOutRecTrack6", "QCheckBox", "6", true, 0},
    {"flvTrack1", "QRadioButton", "1", true, 0},
    {"flvTrack2", "QRadioButton", "2", true, 0},
    {"flvTrack3", "QRadioButton", "3", true, 0},
    {"flvTrack4", "QRadioButton", "4", true, 0},
    {"flvTrack5", "QRadioButton", "5", true, 0},
    {"flvTrack6", "QRadioButton", "6", true, 0},
    {"advOutFFTrack1", "QCheckBox", "1", true, 1},
    {"advOutFFTrack2", "QCheckBox", "2", true, 0},
    {"advOutFFTrack3", "QCheckBox", "3", true, 0},
    {"advOutFFTrack4", "QCheckBox", "4", true, 0},
    {"advOutFFTrack5", "QCheckBox", "5", true, 0},
    {"advOutFFTrack6", "QCheckBox", "6", true, 0},
    {"color1", "QLabel", "color here", false, -1},
    {"choose1", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color2", "QLabel", "color here", false, -1},
    {"choose2", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color3", "QLabel", "color here", false, -1},
    {"choose3", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color4", "QLabel", "color here", false, -1},
    {"choose4", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color5", "QLabel", "color here", false, -1},
    {"choose5", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color6", "QLabel", "color here", false, -1},
    {"choose6", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color7", "QLabel", "color here", false, -1},
    {"choose7", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color8", "QLabel", "color here", false, -1},
    {"choose8", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"color9", "QLabel", "color here", false, -1},
    {"choose9", "QPushButton", "Basic.PropertiesWindow.SelectColor", false, -1},
    {"advOutTrack1Bitrate", "QComboBox", nullptr, true, -1},
    {"advOutTrack1Name", "QLineEdit", nullptr, true, -1},
    {"advOutTrack2Bitrate", "QComboBox", nullptr, true, -1},
    {"advOutTrack2Name", "QLineEdit", nullptr, true, -1},
    {"advOutTrack3Bitrate", "QComboBox", nullptr, true, -1},
    {"advOutTrack3Name", "QLineEdit", nullptr, true, -1},
    {"advOutTrack4Bitrate", "QComboBox", nullptr, true, -1},
    {"advOutTrack4Name", "QLineEdit", nullptr, true, -1},
    {"advOutTrack5Bitrate", "QComboBox", nullptr, true, -1},
    {"advOutTrack5Name", "QLineEdit", nullptr, true, -1},
    {"advOutTrack6Bitrate", "QComboBox", nullptr, true, -1},
    {"advOutTrack6Name", "QLineEdit", nullptr, true, -1},
    {"colorSelectLabel_1", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.SelectRed", false, -1},
    {"colorSelectLabel_2", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.SelectGreen", false, -1},
    {"colorSelectLabel_3", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.SelectBlue", false, -1},
    {"colorSelectLabel_4", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.MixerGreen", false, -1},
    {"colorSelectLabel_5", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.MixerYellow", false, -1},
    {"colorSelectLabel_6", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.MixerRed", false, -1},
    {"colorSelectLabel_7", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.MixerGreenActive", false, -1},
    {"colorSelectLabel_8", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.MixerYellowActive", false, -1},
    {"colorSelectLabel_9", "QLabel", "Basic.Settings.Accessibility.ColorOverrides.MixerRedActive", false, -1},
};

// Builds a fresh form for each test that uses it. GoogleTest makes a new fixture object per test,
// so a test may tick boxes, change pages or overwrite values without putting them back; within one
// test the changes do add up.
struct SettingsFormTest : ::testing::Test {
	// Owns the widgets of the form as its descendants. The pointers in ui are valid only as long
	// as this dialog lives, and they mean nothing until setupUi has run.
	QDialog dialog;
	Ui::VYNBasicSettings ui;

	// No translator is installed by this fixture, so the captions compared in its tests are source
	// texts, mostly bare keys such as "Basic.Settings.General".
	void SetUp() override { ui.setupUi(&dialog); }

	// Looks a descendant up by object name and type together: a widget with the right name but
	// another class also comes back as null. T defaults to QWidget for tests that need only common
	// state such as isEnabled().
	template <typename T = QWidget> T *find(const char *name)
	{
		// findChild searches recursively by default, so widgets deep inside stacks, tabs and
		// scroll areas are found from the dialog.
		T *w = dialog.findChild<T *>(QString::fromUtf8(name));
		// An ASSERT macro returns void and cannot stand in a function that returns a value, so a
		// miss is recorded and null still goes back. Callers that want to stop cleanly repeat the
		// test with ASSERT_NE; check(), enabled() and shown() dereference at once, so the names
		// given to them must exist.
		EXPECT_NE(w, nullptr) << name;
		return w;
	}
	// Works for check boxes and radio buttons alike through their common base. A checkable group
	// box is not a QAbstractButton and has to be ticked directly. Setting the state a button
	// already has emits no toggled signal, so a connection is exercised only when the call changes
	// something.
	void check(const char *name, bool on) { find<QAbstractButton>(name)->setChecked(on); }
	// One digit per widget: 1 enabled, 0 disabled.
	QString enabled(std::initializer_list<const char *> names)
	{
		// Digits follow the order of the names: {"systemTrayWhenStarted", "systemTrayAlways"}
		// gives "10" when only the first is enabled. One string compares the whole group at once,
		// and a failure shows which position is off.
		QString s;
		for (const char *n : names)
			s += find(n)->isEnabled() ? '1' : '0';
		return s;
	}
	// Like enabled(), but 1 means not hidden. It reads the widget's own hidden flag, because
	// isVisible() would be false for every widget while the dialog itself has not been shown.
	QString shown(std::initializer_list<const char *> names)
	{
		// The flag is not inherited: a widget on a stack page that is not current still gives 1
		// unless it was hidden itself. That is what lets the form's show and hide connections be
		// read on an unshown dialog.
		QString s;
		for (const char *n : names)
			s += find(n)->isHidden() ? '0' : '1';
		return s;
	}
};

// Returns the text a user reads on a widget, whichever of three accessors its class has. Labels,
// buttons and group boxes share no caption method in QWidget, hence the casts.
QString Caption(QWidget *w)
{
	// The three classes are not derived from one another, so at most one cast succeeds and their
	// order does not matter. Derived classes are accepted, which is how a UrlPushButton yields its
	// text through QAbstractButton.
	if (auto *label = qobject_cast<QLabel *>(w))
		return label->text();
	if (auto *button = qobject_cast<QAbstractButton *>(w))
		return button->text();
	if (auto *group = qobject_cast<QGroupBox *>(w))
		return group->title();
	// Combo boxes, spin boxes, frames and the like have no caption here. The empty string also
	// passes the bare-key search in EveryCaptionIsEnglish, since both patterns there need at least
	// one letter.
	return QString();
}

// Reads the entries by index, so comparing the result with a list checks the order as well as the
// content. An empty combo box gives an empty list.
QStringList Items(QComboBox *combo)
{
	QStringList items;
	for (int i = 0; i < combo->count(); i++)
		items << combo->itemText(i);
	return items;
}

// Spells out the names of a group of six tracks: "advOutTrack" gives advOutTrack1 up to
// advOutTrack6. An optional suffix goes after the number, as in advOutTrack1Name.
QStringList Numbered(const char *prefix, const char *suffix = "")
{
	QStringList names;
	// Starts at 1 because the object names do; the bound of 6 has to match the number of track
	// widgets that each group has in the form.
	for (int i = 1; i <= 6; i++)
		names << QString("%1%2%3").arg(prefix).arg(i).arg(suffix);
	return names;
}

} // namespace

// Covers the outer frame: the dialog's own properties, the page list on the side and the stack it
// selects from. The list rows and the stack pages are checked as pairs, since a row's index is
// what chooses the page.
TEST_F(SettingsFormTest, FrameHasItsSizeTitleAndEightPageRows)
{
	// The fixture's dialog had no name before setupUi, so this one comes from the form.
	EXPECT_EQ(dialog.objectName(), "VYNBasicSettings");
	// Read before the dialog is shown, so this is the size the form asked for, not one that a
	// window system granted.
	EXPECT_EQ(dialog.size(), QSize(981, 730));
	EXPECT_EQ(dialog.minimumSize(), QSize(700, 512));
	EXPECT_TRUE(dialog.isSizeGripEnabled());
	EXPECT_EQ(dialog.windowTitle(), "Settings");
	EXPECT_EQ(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
	EXPECT_EQ(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
	// Compares the whole flag set, so an extra button fails just as a missing one does.
	EXPECT_EQ(ui.buttonBox->standardButtons(),
		  QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);

	// Position matters: entry i describes list row i and stack page i together. Entry 3, for
	// example, ties the audio icon, the key "Basic.Settings.Audio" and the page audioPage to index
	// 3.
	const struct {
		const char *icon, *text, *page;
	} rows[] = {
	    {"general", "Basic.Settings.General", "generalPage"},
	    {"stream", "Basic.Settings.Stream", "streamPage"},
	    {"output", "Basic.Settings.Output", "outputPage"},
	    {"audio", "Basic.Settings.Audio", "audioPage"},
	    {"video", "Basic.Settings.Video", "videoPage"},
	    {"hotkeys", "Basic.Settings.Hotkeys", "hotkeyPage"},
	    {"accessibility", "Basic.Settings.Accessibility", "accessPage"},
	    {"advanced", "Basic.Settings.Advanced", "advancedPage"},
	};
	// These two must stop the test on failure, because the loop below dereferences item(i) and
	// widget(i) for all eight indexes and a shorter list would hand back null.
	ASSERT_EQ(ui.listWidget->count(), 8);
	ASSERT_EQ(ui.settingsPages->count(), 8);
	for (int i = 0; i < 8; i++) {
		QListWidgetItem *item = ui.listWidget->item(i);
		EXPECT_EQ(item->text(), rows[i].text);
		// Tests that the picture is compiled into the resources under this exact path. It is
		// separate from the rendering check below, so a failure tells a missing file from one that
		// cannot be drawn.
		EXPECT_TRUE(QFile::exists(QString(":/settings/images/settings/%1.svg").arg(rows[i].icon))) << i;
		// QIcon reads a file only when a pixmap is asked for, so an icon object alone proves
		// little. Asking for 16 by 16, the icon size of the list, makes it load and draw the SVG.
		EXPECT_FALSE(item->icon().pixmap(16, 16).isNull()) << rows[i].icon;
		// Guards the page order. If two pages were swapped in the stack, the rows would still look
		// right but would open the wrong page.
		EXPECT_EQ(ui.settingsPages->widget(i)->objectName(), rows[i].page);
	}
	EXPECT_EQ(ui.listWidget->maximumWidth(), 180);
	EXPECT_EQ(ui.listWidget->iconSize(), QSize(16, 16));
	EXPECT_EQ(ui.listWidget->currentRow(), 0);
	// The selected row and the visible page must agree at the start, because the connection
	// between them acts only when the row changes.
	EXPECT_EQ(ui.settingsPages->currentWidget(), ui.generalPage);

	// The pictures the form and the dialog name are built in.
	for (const char *picture : {":/res/images/revert.svg", ":/res/images/warning.svg", ":/res/images/help.svg",
				    ":/res/images/help_light.svg"})
		EXPECT_FALSE(QIcon(picture).pixmap(16, 16).isNull()) << picture;
	// Only the presence of an icon is asserted here; the loop above is what shows that the
	// pictures can be rendered.
	EXPECT_FALSE(ui.hotkeyFilterReset->icon().isNull());
}

TEST_F(SettingsFormTest, WindowCannotBeMadeSmallerThanItsMinimum)
{
	// Shown first so that the layout is active and the native window exists when the sizes are
	// set. The explicit minimum set by the form must hold in that state too.
	dialog.show();
	dialog.resize(300, 200);
	// Both dimensions asked for lie below the minimum, so each is raised: 300 becomes 700 and 200
	// becomes 512.
	EXPECT_EQ(dialog.size(), QSize(700, 512));
	// The counter-check: a size above the minimum is taken as given, which rules out a fixed or
	// maximum size that would also have passed the first comparison.
	dialog.resize(1200, 900);
	EXPECT_EQ(dialog.size(), QSize(1200, 900));
}

// Builds its own dialog instead of using the fixture, whose SetUp would already have run setupUi
// on an unnamed dialog.
TEST(SettingsFormNameTest, DialogWithANameKeepsIt)
{
	QDialog dialog;
	// Must come before setupUi. The form sets its name only when it finds none, and set afterwards
	// this name would win whatever the form did.
	dialog.setObjectName("mySettings");
	Ui::VYNBasicSettings ui;
	ui.setupUi(&dialog);
	EXPECT_EQ(dialog.objectName(), "mySettings");
}

// Goes through kWidgets for the properties that all widgets share, then checks the particular
// properties, start pages and tabs that do not fit a row.
TEST_F(SettingsFormTest, EveryWidgetHasItsClassCaptionAndState)
{
	for (const WidgetRow &row : kWidgets) {
		// Adds the widget's name to each failure in this round of the loop; without it a failed
		// isEnabled comparison would not say which row it came from.
		SCOPED_TRACE(row.name);
		QWidget *w = find(row.name);
		// Leaves the test at the first missing widget, since the lines below dereference it. The
		// other comparisons are EXPECTs, so a wrong caption does not stop the rows after it from
		// being examined.
		ASSERT_NE(w, nullptr);
		// className() gives the most derived class that declares Q_OBJECT. A widget replaced by a
		// subclass would pass a cast but fails here.
		EXPECT_STREQ(w->metaObject()->className(), row.cls);
		if (row.text) {
			// Caption() knows labels, buttons and group boxes only, so a row for another class,
			// such as a combo box, has to carry nullptr unless an empty text is expected.
			EXPECT_EQ(Caption(w), QString::fromUtf8(row.text));
		}
		// A checkable group box that is unticked disables its contents, so the rows depend on each
		// other: colorsGroupBox is listed with 0, and the rows of colorPreset, choose1 and their
		// neighbours therefore expect false.
		EXPECT_EQ(w->isEnabled(), row.enabled);
		// No widget on any page is hidden by the form.
		EXPECT_FALSE(w->isHidden());
		// Group boxes are taken first because they are checkable without being buttons. Plain
		// group boxes and ordinary push buttons fall through both branches, and their checked
		// column is not looked at.
		if (auto *group = qobject_cast<QGroupBox *>(w); group && group->isCheckable()) {
			EXPECT_EQ(group->isChecked(), row.checked == 1);
		} else if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->isCheckable()) {
			// Anything but 1 means unticked. enableAutoUpdates has 1 and must be ticked;
			// recordWhenStreaming has -1 and must not be.
			EXPECT_EQ(button->isChecked(), row.checked == 1);
		}
	}

	// Tooltips are not part of a kWidgets row, so the ones that matter are compared here, again as
	// untranslated texts.
	EXPECT_EQ(ui.hideVYNFromCapture->toolTip(), "Basic.Settings.General.HideVYNWindowsFromCapture.Tooltip");
	EXPECT_EQ(ui.dynBitrate->toolTip(), "Basic.Settings.Output.DynamicBitrate.TT");
	EXPECT_EQ(ui.hotkeyFilterReset->toolTip(), "Clear");
	// A dynamic property, by which a theme can select this widget. A property that was never set
	// comes back as an empty string, so leaving it out of the form fails this comparison.
	EXPECT_EQ(ui.hotkeyFilterReset->property("themeID").toString(), "revertIcon");
	EXPECT_TRUE(ui.hotkeyFilterReset->property("toolButton").toBool());
	EXPECT_EQ(ui.hotkeyFilterReset->iconSize(), QSize(20, 20));
	EXPECT_EQ(ui.audioMsg->property("themeID").toString(), "error");
	EXPECT_EQ(ui.audioMsg_2->property("themeID").toString(), "warning");
	EXPECT_EQ(ui.videoMsg->property("themeID").toString(), "error");
	// advancedMsg and advancedMsg2 have no row in kWidgets. This test covers them through these
	// two properties and the word-wrap loop below.
	EXPECT_EQ(ui.advancedMsg->property("themeID").toString(), "error");
	EXPECT_EQ(ui.advancedMsg2->property("themeID").toString(), "error");
	EXPECT_EQ(ui.advReplayBufCustomFFmpeg->property("themeID").toString(), "warning");
	for (QLabel *msg : {ui.audioMsg, ui.audioMsg_2, ui.videoMsg, ui.advancedMsg, ui.advancedMsg2})
		EXPECT_TRUE(msg->wordWrap()) << msg->objectName().toStdString();

	// Masked entries, the read-only path and the hotkey filter that takes only key combinations.
	EXPECT_EQ(ui.key->echoMode(), QLineEdit::Password);
	// Only the echo mode is masked; text() would still return what was typed.
	EXPECT_EQ(ui.authPw->echoMode(), QLineEdit::Password);
	EXPECT_TRUE(ui.advOutFFRecPath->isReadOnly());
	EXPECT_TRUE(ui.hotkeyFilterInput->isReadOnly());
	EXPECT_EQ(ui.service->maxVisibleItems(), 20);
	// A lower bound, not an equality: the label may be wider, but the column must not fall below
	// 170.
	EXPECT_GE(ui.serviceLabel->minimumWidth(), 170);
	EXPECT_EQ(ui.connectedAccountText->styleSheet(), "font-weight: bold");
	EXPECT_EQ(ui.connectAccount2->cursor().shape(), Qt::PointingHandCursor);
	// A braced list in a range-for must have one element type. The casts fix it to QWidget,
	// whatever classes the boxes are declared with. Right-to-left layout puts the tick box on the
	// right of its caption.
	for (QWidget *box :
	     {static_cast<QWidget *>(ui.advOutUseRescale), static_cast<QWidget *>(ui.advOutRecUseRescale),
	      static_cast<QWidget *>(ui.advOutFFUseRescale), static_cast<QWidget *>(ui.advOutSplitFile)})
		EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft) << box->objectName().toStdString();

	// Stacks and tabs show the pages the form starts on.
	EXPECT_EQ(ui.streamStackWidget->currentWidget(), ui.loginPage);
	EXPECT_EQ(ui.serverStackedWidget->currentWidget(), ui.customPage);
	EXPECT_EQ(ui.outputModePages->currentWidget(), ui.easyOutputsPage);
	EXPECT_EQ(ui.simpleRecTrackWidget->currentWidget(), ui.simpleRecTracks);
	// Disabling the page disables the six radio buttons on it, which is why their rows in kWidgets
	// expect false even though simpleFlvTrack1 is ticked.
	EXPECT_FALSE(ui.simpleFlvTracks->isEnabled());
	EXPECT_EQ(ui.advOutTabs->currentIndex(), 0);
	EXPECT_TRUE(ui.advOutTabs->usesScrollButtons());
	EXPECT_EQ(ui.stackedWidget->currentWidget(), ui.advOutRecStandard);
	EXPECT_EQ(ui.stackedWidget_2->currentWidget(), ui.page_7);
	EXPECT_EQ(ui.advRecTrackWidget->currentWidget(), ui.recTracks);
	// The frame-rate stack starts on the integer page while its chooser shows the first entry.
	EXPECT_EQ(ui.fpsType->currentIndex(), 0);
	// The two disagree until the chooser changes: entry 0 belongs to another page, and selecting
	// an entry that is already current emits no signal. FormConnectionsActOnTheirReceivers allows
	// for this in the order of its frame-rate steps.
	EXPECT_EQ(ui.fpsTypes->currentWidget(), ui.page_3);
	// Joins each tab's object name and caption, so a single comparison covers the number of tabs,
	// their order and that each caption sits on its own page.
	QStringList tabs;
	for (int i = 0; i < ui.advOutTabs->count(); i++)
		tabs << ui.advOutTabs->widget(i)->objectName() + "=" + ui.advOutTabs->tabText(i);
	EXPECT_EQ(tabs,
		  (QStringList{"advOutputStreamTab=Basic.Settings.Output.Adv.Streaming",
			       "advOutputRecordTab=Basic.Settings.Output.Adv.Recording",
			       "advOutputAudioTracksTab=Basic.Settings.Audio", "advOutputReplayTab=ReplayBuffer"}));
}

// Runs through the integer spin boxes from a table, then handles the one double spin box
// separately because its values are not integers.
TEST_F(SettingsFormTest, SpinBoxesHaveTheirRangesStepsAndStartValues)
{
	// The start values come from the form, not from saved settings. Several equal their minimum,
	// such as sdrWhiteLevel with 80 and streamDelaySec with 1.
	const struct {
		const char *name;
		int min, max, value, step;
		// Qt puts the suffix directly behind the number, so the blank belongs to the text: 15 with
		// " sec" reads "15 sec". The units are not uniform between pages: simpleRBSecMax uses "
		// sec" and advRBSecMax " s".
		const char *suffix;
	} rows[] = {
	    {"simpleOutputVBitrate", 200, 1000000, 2000, 1, ""},
	    {"simpleRBSecMax", 5, 21600, 15, 1, " sec"},
	    {"simpleRBMegsMax", 20, 8192, 512, 1, " MB"},
	    {"advOutSplitFileTime", 1, 525600, 15, 1, " min"},
	    {"advOutSplitFileSize", 20, 1073741824, 2048, 1, " MB"},
	    {"advOutFFVBitrate", 0, 1000000000, 2500, 1, ""},
	    {"advOutFFVGOPSize", 0, 1000000000, 250, 1, ""},
	    {"advOutFFABitrate", 32, 4096, 128, 16, ""},
	    {"advRBSecMax", 5, 21600, 15, 1, " s"},
	    {"advRBMegsMax", 20, 8192, 512, 1, " MB"},
	    {"fpsInteger", 1, 120, 30, 1, ""},
	    {"fpsNumerator", 1, 1000000, 30, 1, ""},
	    {"fpsDenominator", 1, 1000000, 1, 1, ""},
	    {"sdrWhiteLevel", 80, 480, 80, 1, " nits"},
	    {"hdrNominalPeakLevel", 400, 10000, 400, 1, " nits"},
	    {"streamDelaySec", 1, 1800, 1, 1, " s"},
	    {"reconnectRetryDelay", 1, 30, 1, 1, " s"},
	    {"reconnectMaxRetries", 1, 10000, 1, 1, ""},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		auto *spin = find<QSpinBox>(row.name);
		// Also catches a widget of the right name that is no longer a QSpinBox, for which
		// find<QSpinBox>() returns null.
		ASSERT_NE(spin, nullptr);
		EXPECT_EQ(spin->minimum(), row.min);
		EXPECT_EQ(spin->maximum(), row.max);
		// Has to be read before the clamping checks below, which overwrite the value.
		EXPECT_EQ(spin->value(), row.value);
		// The step is 1 in all rows but one: advOutFFABitrate moves by 16, so one step up from 128
		// gives 144.
		EXPECT_EQ(spin->singleStep(), row.step);
		EXPECT_EQ(spin->suffix(), row.suffix);
		// Values outside the range are clamped to it.
		spin->setValue(row.max == INT_MAX ? row.max : row.max + 1);
		EXPECT_EQ(spin->value(), row.max);
		// The lower side: for simpleOutputVBitrate 199 must become 200, and for a minimum of 0, as
		// in advOutFFVBitrate, -1 must become 0.
		spin->setValue(row.min - 1);
		EXPECT_EQ(spin->value(), row.min);
	}

	// With one decimal, a step of 0.5 can be shown exactly; with none, the box would round each
	// half step away.
	EXPECT_EQ(ui.snapDistance->decimals(), 1);
	EXPECT_DOUBLE_EQ(ui.snapDistance->singleStep(), 0.5);
	EXPECT_DOUBLE_EQ(ui.snapDistance->value(), 10.0);
	// Shows the step at work through the same call the arrow button uses: 10.0 plus 0.5 gives
	// 10.5, still within the range.
	ui.snapDistance->stepUp();
	EXPECT_DOUBLE_EQ(ui.snapDistance->value(), 10.5);
}

// Separates the combo boxes whose entries the form itself supplies, compared entry by entry, from
// those that must be left empty for the dialog to fill.
TEST_F(SettingsFormTest, ListsHaveTheirEntriesInOrder)
{
	// Shared by the three bitrate rows below. Their current index of 8 counts from 0 and so
	// selects "192".
	const QStringList bitrates = {"32", "48", "64", "80", "96", "112", "128", "160", "192", "256", "320"};
	const struct {
		const char *name;
		// The entries are compared as a whole list: an added, lost or moved one fails. Order
		// matters because connections and current indexes refer to an entry by position.
		QStringList items;
		int current;
	} rows[] = {
	    {"outputMode", {"Basic.Settings.Output.Mode.Simple", "Basic.Settings.Output.Mode.Adv"}, 0},
	    {"simpleOutputABitrate", bitrates, 8},
	    {"advOutTrack1Bitrate", bitrates, 8},
	    {"advOutTrack6Bitrate", bitrates, 8},
	    {"advOutRecType",
	     {"Basic.Settings.Output.Adv.Recording.Type.Standard",
	      "Basic.Settings.Output.Adv.Recording.Type.FFmpegOutput"},
	     0},
	    {"advOutSplitFileType",
	     {"Basic.Settings.Output.SplitFile.TypeTime", "Basic.Settings.Output.SplitFile.TypeSize",
	      "Basic.Settings.Output.SplitFile.TypeManual"},
	     0},
	    {"advOutFFType",
	     {"Basic.Settings.Output.Adv.FFmpeg.Type.RecordToFile", "Basic.Settings.Output.Adv.FFmpeg.Type.URL"},
	     0},
	    {"sampleRate", {"44.1 kHz", "48 kHz"}, 0},
	    {"channelSetup", {"Mono", "Stereo", "2.1", "4.0", "4.1", "5.1", "7.1"}, 0},
	    {"meterDecayRate",
	     {"Basic.Settings.Audio.MeterDecayRate.Fast", "Basic.Settings.Audio.MeterDecayRate.Medium",
	      "Basic.Settings.Audio.MeterDecayRate.Slow"},
	     0},
	    {"peakMeterType",
	     {"Basic.Settings.Audio.PeakMeterType.SamplePeak", "Basic.Settings.Audio.PeakMeterType.TruePeak"},
	     0},
	    {"fpsType",
	     {"Basic.Settings.Video.FPSCommon", "Basic.Settings.Video.FPSInteger", "Basic.Settings.Video.FPSFraction"},
	     0},
	    {"fpsCommon", {"10", "20", "24 NTSC", "25 PAL", "29.97", "30", "48", "50 PAL", "59.94", "60"}, 0},
	    {"colorPreset",
	     {"Basic.Settings.Accessibility.ColorOverrides.Preset.Default",
	      "Basic.Settings.Accessibility.ColorOverrides.Preset.ColorBlind1",
	      "Basic.Settings.Accessibility.ColorOverrides.Preset.Custom"},
	     0},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.name);
		auto *combo = find<QComboBox>(row.name);
		ASSERT_NE(combo, nullptr);
		// Items() reads through the pointer at once, so the ASSERT above has to come first.
		EXPECT_EQ(Items(combo), row.items);
		EXPECT_EQ(combo->currentIndex(), row.current);
	}

	// The lists the dialog fills start empty.
	for (const char *name : {"language",
				 "theme",
				 "updateChannelBox",
				 "multiviewLayout",
				 "service",
				 "server",
				 "twitchAddonDropdown",
				 "simpleOutStrEncoder",
				 "simpleOutPreset",
				 "simpleOutStrAEncoder",
				 "simpleOutRecQuality",
				 "simpleOutRecFormat",
				 "simpleOutRecEncoder",
				 "simpleOutRecAEncoder",
				 "advOutAEncoder",
				 "advOutEncoder",
				 "advOutRescale",
				 "advOutRecFormat",
				 "advOutRecEncoder",
				 "advOutRecAEncoder",
				 "advOutRecRescale",
				 "advOutFFFormat",
				 "advOutFFRescale",
				 "advOutFFVEncoder",
				 "advOutFFAEncoder",
				 "desktopAudioDevice1",
				 "desktopAudioDevice2",
				 "auxAudioDevice1",
				 "auxAudioDevice2",
				 "auxAudioDevice3",
				 "auxAudioDevice4",
				 "monitoringDevice",
				 "baseResolution",
				 "outputResolution",
				 "downscaleFilter",
				 "processPriority",
				 "renderer",
				 "adapter",
				 "colorFormat",
				 "colorSpace",
				 "colorRange",
				 "ipFamily",
				 "bindToIP",
				 "hotkeyFocusType"})
		EXPECT_EQ(find<QComboBox>(name)->count(), 0) << name;

	// Resolutions are typed in, without adding an entry twice.
	for (QComboBox *combo :
	     {ui.baseResolution, ui.outputResolution, ui.advOutRescale, ui.advOutRecRescale, ui.advOutFFRescale})
		EXPECT_TRUE(combo->isEditable()) << combo->objectName().toStdString();
	// Applies to text the user types: an entry equal to an existing one is not inserted a second
	// time.
	EXPECT_FALSE(ui.baseResolution->duplicatesEnabled());
	// These layouts must start with no items at all, and count() includes spacers as well as
	// widgets, so even a leftover spacer fails.
	EXPECT_EQ(ui.audioSourceLayout->count(), 0);
	EXPECT_EQ(ui.advOutEncoderLayout->count(), 0);
	EXPECT_EQ(ui.verticalLayout_15->count(), 0);
	EXPECT_EQ(ui.simpleOutInfoLayout->count(), 0);
}

// Exercises the connections that the form makes between its own widgets. The rows form one
// sequence on a single dialog: each starts from the state the rows before it left, so reordering
// them can change the expected values.
TEST_F(SettingsFormTest, FormConnectionsActOnTheirReceivers)
{
	// Attached before any row runs, so it counts every click on the first button. Only the row
	// "second connect button" should add one, by clicking connectAccount2, whose click the form
	// passes on; the count of 1 also shows that it is passed on just once.
	QSignalSpy connectClicks(ui.connectAccount, &QPushButton::clicked);
	// One step of the sequence: act changes a control, then state reads the receivers as a short
	// string for comparison. No event loop is run in between, since a direct connection has called
	// its slot by the time the setter returns.
	const struct {
		// Names the step in the failure message, as the rows have no object name in common to
		// trace by.
		const char *what;
		std::function<void()> act;
		// Two rows leave act empty and do their work in here, because they need a reading after
		// each of several changes and not just one at the end.
		std::function<QString()> state;
		const char *expected;
	} rows[] = {
	    {"untick snapping", [&] { check("snappingEnabled", false); },
	     [&] {
		     // snappingEnabled starts ticked, so the sequence unticks it first; ticking it first
		     // would change nothing and no signal would reach the receivers. The label is listed
		     // too, because the connection must dim it together with the field.
		     return enabled({"label_9", "snapDistance", "screenSnapping", "sourceSnapping", "centerSnapping"});
	     },
	     "00000"},
	    {"tick snapping", [&] { check("snappingEnabled", true); },
	     [&] {
		     return enabled({"label_9", "snapDistance", "screenSnapping", "sourceSnapping", "centerSnapping"});
	     },
	     "11111"},
	    {"tick tray", [&] { check("systemTrayEnabled", true); },
	     [&] {
		     // The tray box starts unticked, so here the order is the other way round: tick first
		     // and expect "11", then untick and expect "00".
		     return enabled({"systemTrayWhenStarted", "systemTrayAlways"});
	     },
	     "11"},
	    {"untick tray", [&] { check("systemTrayEnabled", false); },
	     [&] {
		     return enabled({"systemTrayWhenStarted", "systemTrayAlways"});
	     },
	     "00"},
	    {"record and replay while streaming",
	     [&] {
		     // Each box governs one option, recordWhenStreaming the first digit and
		     // replayWhileStreaming the second. Both options start disabled, so "11" needs both
		     // connections.
		     check("recordWhenStreaming", true);
		     check("replayWhileStreaming", true);
	     },
	     [&] {
		     return enabled({"keepRecordStreamStops", "keepReplayStreamStops"});
	     },
	     "11"},
	    {"page rows", [] {},
	     [&] {
		     QString pages;
		     // Moves away from row 0, where the form starts, and comes back to it last, so all
		     // four calls change the row. Each digit is the page index after a move, giving "3710"
		     // when rows and pages run in step.
		     for (int row : {3, 7, 1, 0}) {
			     ui.listWidget->setCurrentRow(row);
			     pages += QString::number(ui.settingsPages->currentIndex());
		     }
		     return pages;
	     },
	     "3710"},
	    {"advanced output mode", [&] { ui.outputMode->setCurrentIndex(1); },
	     [&] { return ui.outputModePages->currentWidget()->objectName(); }, "advOutputsPage"},
	    {"simple output mode", [&] { ui.outputMode->setCurrentIndex(0); },
	     [&] { return ui.outputModePages->currentWidget()->objectName(); }, "easyOutputsPage"},
	    {"untick advanced encoder settings", [&] { check("simpleOutAdvanced", false); },
	     [&] {
		     // This box hides its receivers instead of disabling them, so the row reads shown(),
		     // not enabled(). It starts ticked, hence unticking comes first.
		     return shown({"simpleOutCustom", "label_23"});
	     },
	     "00"},
	    {"tick advanced encoder settings", [&] { check("simpleOutAdvanced", true); },
	     [&] {
		     return shown({"simpleOutCustom", "label_23"});
	     },
	     "11"},
	    {"split files", [&] { check("advOutSplitFile", true); }, [&] { return enabled({"advOutSplitFileType"}); },
	     "1"},
	    {"stream rescale", [&] { check("advOutUseRescale", true); },
	     [&] {
		     // The three rescale boxes are ticked one after another and stay ticked, so the digits
		     // fill up as "100", "110" and "111". The zeros in the first two readings show that a
		     // box enables its own list and not another page's.
		     return enabled({"advOutRescale", "advOutRecRescale", "advOutFFRescale"});
	     },
	     "100"},
	    {"recording rescale", [&] { check("advOutRecUseRescale", true); },
	     [&] {
		     return enabled({"advOutRescale", "advOutRecRescale", "advOutFFRescale"});
	     },
	     "110"},
	    {"custom output rescale", [&] { check("advOutFFUseRescale", true); },
	     [&] {
		     return enabled({"advOutRescale", "advOutRecRescale", "advOutFFRescale"});
	     },
	     "111"},
	    {"custom output recording", [&] { ui.advOutRecType->setCurrentIndex(1); },
	     [&] { return ui.stackedWidget->currentWidget()->objectName(); }, "advOutRecFFmpegPage"},
	    {"custom output to a URL", [&] { ui.advOutFFType->setCurrentIndex(1); },
	     [&] { return ui.stackedWidget_2->currentWidget()->objectName(); }, "page_8"},
	    {"frame rate kinds", [] {},
	     [&] {
		     QString pages;
		     // Begins with 2 because the chooser already stands at 0 while the stack shows page_3:
		     // selecting 0 first would emit nothing and leave that page up. From 2, the change to
		     // 0 reaches "page", and 1 then brings back page_3.
		     for (int kind : {2, 0, 1}) {
			     ui.fpsType->setCurrentIndex(kind);
			     pages += ui.fpsTypes->currentWidget()->objectName() + " ";
		     }
		     return pages;
	     },
	     "page_2 page page_3 "},
	    {"new socket loop", [&] { check("enableNewSocketLoop", true); },
	     [&] { return enabled({"enableLowLatencyMode"}); }, "1"},
	    {"untick stream delay", [&] { check("streamDelayEnable", false); },
	     [&] {
		     // The info label is included, so the whole group must go grey with the box.
		     // streamDelayEnable starts ticked, which is why unticking precedes ticking here.
		     return enabled({"label_56", "streamDelaySec", "streamDelayInfo", "streamDelayPreserve"});
	     },
	     "0000"},
	    {"tick stream delay", [&] { check("streamDelayEnable", true); },
	     [&] {
		     return enabled({"label_56", "streamDelaySec", "streamDelayInfo", "streamDelayPreserve"});
	     },
	     "1111"},
	    {"tick colour overrides", [&] { ui.colorsGroupBox->setChecked(true); },
	     [&] {
		     // A sample of the group's contents: the preset list, the first selector label, one
		     // colour field and the first and last buttons. They are enabled by their checkable
		     // group box, which is ticked directly because check() accepts buttons only.
		     return enabled({"colorPreset", "colorSelectLabel_1", "color5", "choose1", "choose9"});
	     },
	     "11111"},
	    {"second connect button", [&] { ui.connectAccount2->click(); },
	     [&] { return QString::number(connectClicks.count()); }, "1"},
	    {"radio tracks stay exclusive", [&] { check("simpleFlvTrack3", true); },
	     [&] { return QString("%1%2").arg(ui.simpleFlvTrack1->isChecked()).arg(ui.simpleFlvTrack3->isChecked()); },
	     "01"},
	};
	// In the last row simpleFlvTrack1 starts ticked, and ticking simpleFlvTrack3 must clear it,
	// giving "01". That works although their page is disabled, since being disabled blocks user
	// input and not setChecked().
	for (const auto &row : rows) {
		// Must precede state(), which reads the result. The rows go on after a failure, but later
		// ones may then fail as well because they build on this state.
		row.act();
		EXPECT_EQ(row.state(), row.expected) << row.what;
	}
	// Reconnecting has no form connection: whatever it governs is the dialog's.
	check("reconnectEnable", false);
	// Both fields stay enabled after the box is unticked, unlike those of the stream delay. A
	// connection added to the form for them would make this "00" and fail here.
	EXPECT_EQ(enabled({"reconnectRetryDelay", "reconnectMaxRetries"}), "11");
}

// Compares the tab order with a written-out list. Reordering widgets in the form, or adding a tab
// stop in the middle, is only noticed if the widget's name is in the list, so a new field should
// be added here as well.
TEST_F(SettingsFormTest, FocusChainFollowsThePagesInOrder)
{
	// The first part covers the page list and the general page with 40 names. The list must begin
	// with listWidget, because the walk below starts there.
	QStringList expected = {"listWidget",
				"scrollArea_2",
				"language",
				"theme",
				"openStatsOnStartup",
				"hideVYNFromCapture",
				"updateChannelBox",
				"enableAutoUpdates",
				"warnBeforeStreamStart",
				"warnBeforeStreamStop",
				"warnBeforeRecordStop",
				"recordWhenStreaming",
				"keepRecordStreamStops",
				"replayWhileStreaming",
				"keepReplayStreamStops",
				"snappingEnabled",
				"snapDistance",
				"screenSnapping",
				"sourceSnapping",
				"centerSnapping",
				"hideProjectorCursor",
				"projectorAlwaysOnTop",
				"saveProjectors",
				"closeProjectors",
				"systemTrayEnabled",
				"systemTrayWhenStarted",
				"systemTrayAlways",
				"overflowHide",
				"overflowAlwaysVisible",
				"overflowSelectionHide",
				"previewSafeAreas",
				"previewSpacingHelpers",
				"automaticSearch",
				"doubleClickSwitch",
				"studioPortraitLayout",
				"prevProgLabelToggle",
				"multiviewMouseSwitch",
				"multiviewDrawNames",
				"multiviewDrawAreas",
				"multiviewLayout"};
	// The 17 names of the stream page, in which the server and key fields come before the sign-in
	// ones.
	expected << QStringList{"service",
				"moreInfoButton",
				"connectAccount",
				"useStreamKey",
				"server",
				"customServer",
				"key",
				"show",
				"getStreamKeyButton",
				"connectAccount2",
				"disconnectAccount",
				"bandwidthTestEnable",
				"useAuth",
				"twitchAddonDropdown",
				"authUsername",
				"authPw",
				"authPwShow"};
	// The output page, with 52 names. Track groups are inserted by Numbered() at the point where
	// focus reaches them, so six consecutive stops stand for one call.
	expected << QStringList{"outputMode",          "simpleOutputVBitrate", "simpleOutputABitrate",
				"simpleOutStrEncoder", "simpleOutPreset",      "simpleOutAdvanced",
				"simpleOutCustom"}
		 << Numbered("simpleOutRecTrack")
		 << QStringList{"simpleOutputPath",    "simpleOutputBrowse", "simpleNoSpace",
				"simpleOutRecQuality", "simpleOutRecFormat", "simpleOutRecEncoder",
				"simpleOutMuxCustom",  "simpleReplayBuf",    "simpleRBSecMax",
				"simpleRBMegsMax",     "advOutTabs"}
		 << Numbered("advOutTrack")
		 << QStringList{"advOutEncoder", "advOutUseRescale",    "advOutRescale", "advOutRecType",
				"advOutRecPath", "advOutRecPathBrowse", "advOutNoSpace", "advOutRecFormat"}
		 << Numbered("advOutRecTrack")
		 << QStringList{"advOutRecEncoder",    "advOutRecUseRescale", "advOutRecRescale",
				"advOutMuxCustom",     "advOutSplitFile",     "advOutSplitFileType",
				"advOutSplitFileTime", "advOutSplitFileSize"};
	// Bitrate and name alternate within each track: advOutTrack1Bitrate, advOutTrack1Name,
	// advOutTrack2Bitrate and so on. Numbered() cannot give that order, since it runs through all
	// six numbers with one suffix.
	for (int i = 1; i <= 6; i++)
		expected << QString("advOutTrack%1Bitrate").arg(i) << QString("advOutTrack%1Name").arg(i);
	// The rest: 16 names for replay and audio, 8 for video, 29 for the advanced page and 6 that
	// close the chain. Those last six include stream and hotkey widgets, so this tail does not
	// follow the order of the page list.
	expected << QStringList{"advRBSecMax",     "advRBMegsMax",        "scrollArea_50",       "sampleRate",
				"channelSetup",    "desktopAudioDevice1", "desktopAudioDevice2", "auxAudioDevice1",
				"auxAudioDevice2", "auxAudioDevice3",     "auxAudioDevice4",     "meterDecayRate",
				"peakMeterType",   "monitoringDevice",    "disableAudioDucking", "lowLatencyBuffering"}
		 << QStringList{"baseResolution", "outputResolution", "downscaleFilter", "fpsType",
				"fpsCommon",      "fpsInteger",       "fpsNumerator",    "fpsDenominator"}
		 << QStringList{"scrollArea",
				"processPriority",
				"confirmOnExit",
				"renderer",
				"adapter",
				"colorFormat",
				"colorSpace",
				"colorRange",
				"sdrWhiteLevel",
				"hdrNominalPeakLevel",
				"disableOSXVSync",
				"resetOSXVSync",
				"filenameFormatting",
				"overwriteIfExists",
				"autoRemux",
				"simpleRBPrefix",
				"simpleRBSuffix",
				"streamDelayEnable",
				"streamDelaySec",
				"streamDelayPreserve",
				"reconnectEnable",
				"reconnectRetryDelay",
				"reconnectMaxRetries",
				"bindToIP",
				"dynBitrate",
				"enableNewSocketLoop",
				"enableLowLatencyMode",
				"browserHWAccel",
				"hotkeyFocusType"}
		 << QStringList{"ignoreRecommended", "useStreamKeyAdv",   "hotkeyFilterSearch",
				"hotkeyFilterInput", "hotkeyFilterReset", "hotkeyScrollArea"};
	// Guards the table itself: 40 + 17 + 52 + 12 + 16 + 8 + 29 + 6 = 180. A name lost while
	// editing would otherwise also drop out of the filter below and go unnoticed.
	ASSERT_EQ(expected.size(), 180);

	// The chain's order, read from the first widget round the whole dialog.
	const QSet<QString> named(expected.begin(), expected.end());
	QStringList chain;
	// The chain is a ring, so the starting point decides which name comes first in the result.
	QWidget *w = ui.listWidget;
	do {
		// Keeps the first meeting of a name. A second widget with the same name further on would
		// otherwise lengthen the list and shift the comparison.
		if (named.contains(w->objectName()) && !chain.contains(w->objectName()))
			chain << w->objectName();
		// Advances before the loop condition is tested. With a plain while loop the condition
		// would be false at once, as the walk starts on the very widget that ends it.
		w = w->nextInFocusChain();
	} while (w && w != ui.listWidget);
	// A named widget missing from the chain shows up as a shorter list, and one out of place as a
	// difference at its position.
	EXPECT_EQ(chain, expected);
}

// A label's buddy is the field that takes the focus when the label's shortcut is used. The total
// is counted over the whole form, and then each buddy set on a label in a form layout is checked
// against the field beside it.
TEST_F(SettingsFormTest, EachBuddyIsTheFieldOfItsLabelsRow)
{
	// The count catches a lost buddy, which the row check below cannot see because it skips labels
	// without one. Labels outside form layouts count here too.
	int buddies = 0;
	for (QLabel *label : dialog.findChildren<QLabel *>())
		buddies += label->buddy() ? 1 : 0;
	EXPECT_EQ(buddies, 75);

	for (QFormLayout *form : dialog.findChildren<QFormLayout *>()) {
		for (int row = 0; row < form->rowCount(); row++) {
			// itemAt() returns null when a row has nothing in that role, for instance when one
			// widget spans both columns, so labelItem is tested before its widget is read.
			QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
			QLayoutItem *fieldItem = form->itemAt(row, QFormLayout::FieldRole);
			auto *label = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
			// Drops rows whose label side is empty or is not a QLabel, and labels that name no
			// buddy. What is left claims to describe a field.
			if (!label || !label->buddy())
				continue;
			SCOPED_TRACE(label->objectName().toStdString());
			// A label with a buddy but no field beside it would be pointing out of its row. The
			// test stops here because the field is dereferenced next.
			ASSERT_NE(fieldItem, nullptr);
			QWidget *buddy = label->buddy();
			// Three arrangements count as the same row: the buddy is the field, lies anywhere
			// inside a container widget that is the field, or is an item of a layout that is the
			// field. In the layout case indexOf() sees direct items only and returns -1 for a
			// widget nested deeper.
			bool inRow = fieldItem->widget()
					 ? (buddy == fieldItem->widget() || fieldItem->widget()->isAncestorOf(buddy))
					 : fieldItem->layout()->indexOf(buddy) >= 0;
			EXPECT_TRUE(inRow) << buddy->objectName().toStdString();
		}
	}
	// Spot checks of exact pairs, because the loop proves only that the buddy sits in the right
	// row, not which widget of that row it is.
	EXPECT_EQ(ui.label_34->buddy(), ui.colorRange);
	EXPECT_EQ(ui.label_58->buddy(), ui.simpleRBSuffix);
	EXPECT_EQ(ui.colorSelectLabel_9->buddy(), ui.choose9);
}

namespace {

// Counts the by-name slots that the form's own building could set off.
class SlotProbe : public QDialog {
	Q_OBJECT

public:
	// Gets one entry per slot call, in call order, so it shows both that a slot ran and how often.
	// The class needs Q_OBJECT for its slots to be found by name, and as it is declared in a
	// source file, the .moc include at the end must stay.
	QStringList calls;

public slots:
	// Qt connects a slot called on_<object>_<signal> to the child with that object name when the
	// signatures fit. Renaming a slot, its widget or its parameter types breaks the link without a
	// compile error, and the second half of the test would then miss an entry.
	void on_listWidget_itemSelectionChanged() { calls << "listWidget"; }
	void on_colorPreset_currentIndexChanged(int) { calls << "colorPreset"; }
	void on_advOutFFType_currentIndexChanged(int) { calls << "advOutFFType"; }
	void on_baseResolution_editTextChanged(const QString &) { calls << "baseResolution"; }
	void on_connectAccount_clicked() { calls << "connectAccount"; }
	void on_useAuth_toggled(bool) { calls << "useAuth"; }
};

} // namespace

// A dialog with such slots must not have them run on a half-built form. The test first demands
// silence during setupUi, then changes each widget once to prove that the slots really are
// connected and the silence was not empty.
TEST(SettingsFormSlotsTest, NoSlotConnectedByNameRunsWhileTheFormIsBuilt)
{
	SlotProbe probe;
	Ui::VYNBasicSettings ui;
	// The probe is passed as the dialog, so its own slots are the ones matched by name. No connect
	// call appears in the test, which means setupUi must have made the links by the time it
	// returns.
	ui.setupUi(&probe);
	// Lists the slots that ran if there were any, so the widget that emitted too early can be read
	// from the message.
	EXPECT_TRUE(probe.calls.isEmpty()) << probe.calls.join(", ").toStdString();

	// Each call moves a widget away from its start state, otherwise nothing would be emitted: the
	// row goes from 0 to 4, the preset from 0 to 2 and the output type from 0 to 1.
	ui.listWidget->setCurrentRow(4);
	ui.colorPreset->setCurrentIndex(2);
	ui.advOutFFType->setCurrentIndex(1);
	ui.baseResolution->setEditText("1920x1080");
	// Clicks the second button although the slot belongs to the first. The entry "connectAccount"
	// appears only if the form passes the click on.
	ui.connectAccount2->click();
	ui.useAuth->setChecked(true);
	// An exact comparison: a slot connected twice would put its name in the list twice.
	EXPECT_EQ(probe.calls, (QStringList{"listWidget", "colorPreset", "advOutFFType", "baseResolution",
					    "connectAccount", "useAuth"}));
}

// What a user reads: English captions everywhere, never a bare locale key.
TEST(SettingsFormEnglishTest, EveryCaptionIsEnglish)
{
	// Declared before the locale because its home directory is handed over on the next line. Being
	// destroyed in reverse order, the locale goes first and the directory last.
	TempRoot root;
	EnglishLocale english{root.home()};
	// Without a loaded locale the captions would stay keys and flood the result. Stopping here is
	// also before the translator is installed, so nothing is left behind in the application.
	ASSERT_TRUE(english.loaded());
	VYNTranslator translator;
	// Must be in place before setupUi, which fetches the texts while it builds. That is why this
	// test cannot use the fixture, whose form is already built when the body starts.
	QCoreApplication::installTranslator(&translator);
	QDialog dialog;
	Ui::VYNBasicSettings ui;
	ui.setupUi(&dialog);
	// Removed as soon as the form is built: the translator is a local object, and the application
	// must not go on using it in other tests. The texts already set stay, as a plain QDialog does
	// not fetch them again.
	QCoreApplication::removeTranslator(&translator);

	// Finds keys made of parts joined by dots. "Basic.Settings.General" matches; "2.1" does not
	// because it starts with a digit, and "44.1 kHz" fails for the same reason and for its blank.
	static const QRegularExpression dotted("^[A-Za-z]+(\\.[A-Za-z0-9]+)+$");
	// Needs a second capital after lower-case letters, with no blank anywhere: "ReplayBuffer"
	// matches, while "Replay Buffer" and "Enable" do not. A one-word key like "Show" therefore
	// passes unseen, and a real caption with an inner capital would be reported.
	static const QRegularExpression word("^[A-Z][a-z]+[A-Z]\\w*$"); // run-together words such as AspectRatio
	QStringList bare;
	// Collects offenders with the place they were found instead of failing on the spot, so one run
	// lists all the captions still to be translated.
	auto look = [&](const QString &where, const QString &text) {
		if (dotted.match(text).hasMatch() || word.match(text).hasMatch())
			bare << where + ": " + text;
	};
	// Covers the descendants but not the dialog itself, whose title is compared separately below.
	// Empty captions and tooltips match neither pattern and need no special case.
	for (QWidget *w : dialog.findChildren<QWidget *>()) {
		const QString name = w->objectName();
		look(name, Caption(w));
		look(name + " tip", w->toolTip());
		// Combo entries are data, not widgets, so they have to be read one by one. Lists that the
		// dialog fills later are empty here and add nothing.
		if (auto *combo = qobject_cast<QComboBox *>(w))
			for (const QString &item : Items(combo))
				look(name, item);
		// Tab captions belong to the tab widget and not to its pages, so Caption() on a page would
		// not return them.
		if (auto *tabs = qobject_cast<QTabWidget *>(w))
			for (int i = 0; i < tabs->count(); i++)
				look(name, tabs->tabText(i));
	}
	// The page list keeps its rows as items, which findChildren() does not return.
	for (int i = 0; i < ui.listWidget->count(); i++)
		look("listWidget", ui.listWidget->item(i)->text());
	EXPECT_TRUE(bare.isEmpty()) << bare.join("\n").toStdString();

	// Exact samples, needed because the patterns above only show that a text does not look like a
	// key, not that it is the right English.
	EXPECT_EQ(dialog.windowTitle(), "Settings");
	EXPECT_EQ(ui.listWidget->item(0)->text(), "General");
	EXPECT_EQ(ui.listWidget->item(7)->text(), "Advanced");
	EXPECT_EQ(ui.snappingEnabled->text(), "Enable");
	// Only the beginning is compared, so the locale's text may go on after these words, for
	// example with a place for the ratio.
	EXPECT_TRUE(ui.baseAspect->text().startsWith("Aspect Ratio")) << ui.baseAspect->text().toStdString();
	// The key of this tab is "ReplayBuffer", so the blank between the words shows that a
	// translation was found.
	EXPECT_EQ(ui.advOutTabs->tabText(3), "Replay Buffer");
	EXPECT_EQ(ui.channelSetup->currentText(), "Mono");
	EXPECT_EQ(ui.fpsCommon->itemText(2), "24 NTSC");
	// Fixed texts and units keep their leading blank.
	EXPECT_EQ(ui.sampleRate->currentText(), "44.1 kHz");
	// A lookup that trimmed its text would turn "512 MB" into "512MB"; these three suffixes watch
	// for that.
	EXPECT_EQ(ui.advRBMegsMax->suffix(), " MB");
	EXPECT_EQ(ui.advOutSplitFileTime->suffix(), " min");
	EXPECT_EQ(ui.reconnectRetryDelay->suffix(), " s");
	EXPECT_EQ(ui.color1->text(), "color here");
	// Theme selectors are looked up too, and stay what the themes expect.
	EXPECT_EQ(ui.hotkeyFilterReset->property("themeID").toString(), "revertIcon");
	// A translated value here would stop the theme's selector from matching, and the message would
	// lose its error look.
	EXPECT_EQ(ui.videoMsg->property("themeID").toString(), "error");
}

#include "settings_form_test.moc"
