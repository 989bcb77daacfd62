/*
 * Connects the widgets of the settings dialog to slots that record which page was edited, and
 * writes single widget values to the profile. HookWidgets ties a widget's signal to the slot of
 * its page; the slot sets the page's modified flag, puts a "changed" property on the sending
 * widget and enables Apply. The Store methods read that property later and leave the key of an
 * unmarked widget alone. The slots do nothing while pagesLoading is set, so filling a page does
 * not count as an edit. Some slots also show a restart notice or check the resolutions first.
 */
#include "main-window/vyn-basic.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Fires for changes made by code as well as by the user, which is why the slots have to look at
// pagesLoading.
constexpr auto COMBO_CHANGED = &QComboBox::currentIndexChanged;
// For editable boxes, where typing changes the value without a change of index.
constexpr auto EDIT_COMBO_CHANGED = &QComboBox::editTextChanged;
// Declared in the base class of check boxes and radio buttons, so one constant serves both. It
// fires on a change of state, so setting a box to the state it already has marks nothing.
constexpr auto CHECK_CHANGED = &QAbstractButton::toggled;
constexpr auto GROUP_CHANGED = &QGroupBox::toggled;
// Unlike textEdited it also fires when code sets the text, so a field filled outside a loading
// phase is marked too.
constexpr auto EDIT_CHANGED = &QLineEdit::textChanged;
constexpr auto SCROLL_CHANGED = qOverload<int>(&QSpinBox::valueChanged);
constexpr auto DSCROLL_CHANGED = qOverload<double>(&QDoubleSpinBox::valueChanged);

} // namespace

// A widget that is not hooked is not marked by its edits, and the Store methods then skip it. Two
// kinds of audio controls are absent from this table: lowLatencyBuffering, whose changes reach
// AudioChangedRestart through LowLatencyBufferingChanged, and the push-to-mute and push-to-talk
// rows, which AddAudioSourceRow hooks as it creates them.
void VYNBasicSettings::HookWidgets()
{
	// The slot chosen in a row decides which page flag an edit sets, and whether a restart notice
	// or a resolution check comes with it.
	const ChangeSlot GENERAL_CHANGED = &VYNBasicSettings::GeneralChanged;
	const ChangeSlot STREAM1_CHANGED = &VYNBasicSettings::Stream1Changed;
	const ChangeSlot OUTPUTS_CHANGED = &VYNBasicSettings::OutputsChanged;
	const ChangeSlot AUDIO_RESTART = &VYNBasicSettings::AudioChangedRestart;
	const ChangeSlot AUDIO_CHANGED = &VYNBasicSettings::AudioChanged;
	const ChangeSlot VIDEO_RES = &VYNBasicSettings::VideoChangedResolution;
	const ChangeSlot VIDEO_CHANGED = &VYNBasicSettings::VideoChanged;
	const ChangeSlot A11Y_CHANGED = &VYNBasicSettings::A11yChanged;
	const ChangeSlot ADV_RESTART = &VYNBasicSettings::AdvancedChangedRestart;
	const ChangeSlot ADV_CHANGED = &VYNBasicSettings::AdvancedChanged;

	/* clang-format off */
	HookWidget(ui->language,             COMBO_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->theme,                COMBO_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->updateChannelBox,     COMBO_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->enableAutoUpdates,    CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->openStatsOnStartup,   CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->hideVYNFromCapture,   CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->warnBeforeStreamStart,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->warnBeforeStreamStop, CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->warnBeforeRecordStop, CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->hideProjectorCursor,  CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->projectorAlwaysOnTop, CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->recordWhenStreaming,  CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->keepRecordStreamStops,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->replayWhileStreaming, CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->keepReplayStreamStops,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->systemTrayEnabled,    CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->systemTrayWhenStarted,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->systemTrayAlways,     CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->saveProjectors,       CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->closeProjectors,      CHECK_CHANGED,  GENERAL_CHANGED);
	// A QDoubleSpinBox, so it takes the double signal; the other spin boxes in this table are
	// hooked with the int one.
	HookWidget(ui->snapDistance,         DSCROLL_CHANGED,GENERAL_CHANGED);
	HookWidget(ui->snappingEnabled,      CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->screenSnapping,       CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->centerSnapping,       CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->sourceSnapping,       CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->overflowHide,         CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->overflowAlwaysVisible,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->overflowSelectionHide,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->previewSafeAreas,     CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->automaticSearch,      CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->previewSpacingHelpers,CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->doubleClickSwitch,    CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->studioPortraitLayout, CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->prevProgLabelToggle,  CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->multiviewMouseSwitch, CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->multiviewDrawNames,   CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->multiviewDrawAreas,   CHECK_CHANGED,  GENERAL_CHANGED);
	HookWidget(ui->multiviewLayout,      COMBO_CHANGED,  GENERAL_CHANGED);

	HookWidget(ui->service,              COMBO_CHANGED,  STREAM1_CHANGED);
	HookWidget(ui->server,               COMBO_CHANGED,  STREAM1_CHANGED);
	HookWidget(ui->customServer,         EDIT_CHANGED,   STREAM1_CHANGED);
	HookWidget(ui->key,                  EDIT_CHANGED,   STREAM1_CHANGED);
	HookWidget(ui->bandwidthTestEnable,  CHECK_CHANGED,  STREAM1_CHANGED);
	HookWidget(ui->twitchAddonDropdown,  COMBO_CHANGED,  STREAM1_CHANGED);
	HookWidget(ui->useAuth,              CHECK_CHANGED,  STREAM1_CHANGED);
	HookWidget(ui->authUsername,         EDIT_CHANGED,   STREAM1_CHANGED);
	HookWidget(ui->authPw,               EDIT_CHANGED,   STREAM1_CHANGED);
	HookWidget(ui->ignoreRecommended,    CHECK_CHANGED,  STREAM1_CHANGED);

	// The widgets of the different output modes share one flag, so an edit in one mode marks the
	// whole output page. Only the changed property tells the edited widgets apart.
	HookWidget(ui->outputMode,           COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutputPath,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->simpleNoSpace,        CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecFormat,   COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutputVBitrate, SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutStrEncoder,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutStrAEncoder, COMBO_CHANGED,  OUTPUTS_CHANGED);
	// The mark set here also matters to the audio page: SaveAudioPage stores this box through
	// StoreComboText, which writes nothing for an unmarked box.
	HookWidget(ui->simpleOutputABitrate, COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutAdvanced,    CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutPreset,      COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutCustom,      EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecQuality,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecEncoder,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecAEncoder, COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutMuxCustom,   EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecTrack1,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecTrack2,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecTrack3,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecTrack4,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecTrack5,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleOutRecTrack6,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleReplayBuf,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->simpleRBSecMax,       SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->simpleRBMegsMax,      SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutEncoder,        COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutAEncoder,       COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutUseRescale,     CHECK_CHANGED,  OUTPUTS_CHANGED);
	// Hooked by text, so that a size typed by hand counts as an edit even if it matches no item of
	// the list.
	HookWidget(ui->advOutRescale,        EDIT_COMBO_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack1,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack2,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack3,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack4,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack5,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack6,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecType,        COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecPath,        EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutNoSpace,        CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecFormat,      COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecEncoder,     COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecAEncoder,    COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecUseRescale,  CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecRescale,     EDIT_COMBO_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutMuxCustom,      EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutSplitFile,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutSplitFileType,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutSplitFileTime,  SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutSplitFileSize,  SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecTrack1,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecTrack2,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecTrack3,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecTrack4,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecTrack5,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutRecTrack6,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->flvTrack1,            CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->flvTrack2,            CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->flvTrack3,            CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->flvTrack4,            CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->flvTrack5,            CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->flvTrack6,            CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFType,         COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFRecPath,      EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFNoSpace,      CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFURL,          EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFFormat,       COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFMCfg,         EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFVBitrate,     SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFVGOPSize,     SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFUseRescale,   CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFIgnoreCompat, CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFRescale,      EDIT_COMBO_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFVEncoder,     COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFVCfg,         EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFABitrate,     SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFTrack1,       CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFTrack2,       CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFTrack3,       CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFTrack4,       CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFTrack5,       CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFTrack6,       CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFAEncoder,     COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutFFACfg,         EDIT_CHANGED,   OUTPUTS_CHANGED);
	// SpeakerLayoutChanged rebuilds or caps the track bitrates when the layout changes, so a
	// choice on the audio page can mark the output page as well.
	HookWidget(ui->advOutTrack1Bitrate,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack1Name,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack2Bitrate,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack2Name,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack3Bitrate,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack3Name,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack4Bitrate,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack4Name,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack5Bitrate,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack5Name,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack6Bitrate,  COMBO_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advOutTrack6Name,     EDIT_CHANGED,   OUTPUTS_CHANGED);
	HookWidget(ui->advReplayBuf,         CHECK_CHANGED,  OUTPUTS_CHANGED);
	HookWidget(ui->advRBSecMax,          SCROLL_CHANGED, OUTPUTS_CHANGED);
	HookWidget(ui->advRBMegsMax,         SCROLL_CHANGED, OUTPUTS_CHANGED);

	HookWidget(ui->channelSetup,         COMBO_CHANGED,  AUDIO_RESTART);
	HookWidget(ui->sampleRate,           COMBO_CHANGED,  AUDIO_RESTART);
	// No restart notice from here on: SaveAudioPage hands the meter settings to the main window
	// and the device choices to ResetAudioDevice directly.
	HookWidget(ui->meterDecayRate,       COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->peakMeterType,        COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->desktopAudioDevice1,  COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->desktopAudioDevice2,  COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->auxAudioDevice1,      COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->auxAudioDevice2,      COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->auxAudioDevice3,      COMBO_CHANGED,  AUDIO_CHANGED);
	HookWidget(ui->auxAudioDevice4,      COMBO_CHANGED,  AUDIO_CHANGED);

	HookWidget(ui->baseResolution,       EDIT_COMBO_CHANGED, VIDEO_RES);
	HookWidget(ui->outputResolution,     EDIT_COMBO_CHANGED, VIDEO_RES);
	HookWidget(ui->downscaleFilter,      COMBO_CHANGED,  VIDEO_CHANGED);
	HookWidget(ui->fpsType,              COMBO_CHANGED,  VIDEO_CHANGED);
	HookWidget(ui->fpsCommon,            COMBO_CHANGED,  VIDEO_CHANGED);
	HookWidget(ui->fpsInteger,           SCROLL_CHANGED, VIDEO_CHANGED);
	HookWidget(ui->fpsNumerator,         SCROLL_CHANGED, VIDEO_CHANGED);
	HookWidget(ui->fpsDenominator,       SCROLL_CHANGED, VIDEO_CHANGED);

	HookWidget(ui->colorsGroupBox,       GROUP_CHANGED,  A11Y_CHANGED);
	HookWidget(ui->colorPreset,          COMBO_CHANGED,  A11Y_CHANGED);

	// Edits of renderer and adapter bring up the restart notice, and so does browserHWAccel at the
	// end; the other advanced widgets only mark the page.
	HookWidget(ui->renderer,             COMBO_CHANGED,  ADV_RESTART);
	HookWidget(ui->adapter,              COMBO_CHANGED,  ADV_RESTART);
	HookWidget(ui->colorFormat,          COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->colorSpace,           COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->colorRange,           COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->sdrWhiteLevel,        SCROLL_CHANGED, ADV_CHANGED);
	HookWidget(ui->hdrNominalPeakLevel,  SCROLL_CHANGED, ADV_CHANGED);
	HookWidget(ui->disableOSXVSync,      CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->resetOSXVSync,        CHECK_CHANGED,  ADV_CHANGED);
	// Without monitoring support the box is not hooked, so a change of its index sets no flag and
	// leaves no mark.
	if (vyn_audio_monitoring_available())
		HookWidget(ui->monitoringDevice, COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->processPriority,      COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->confirmOnExit,        CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->filenameFormatting,   EDIT_CHANGED,   ADV_CHANGED);
	HookWidget(ui->overwriteIfExists,    CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->simpleRBPrefix,       EDIT_CHANGED,   ADV_CHANGED);
	HookWidget(ui->simpleRBSuffix,       EDIT_CHANGED,   ADV_CHANGED);
	HookWidget(ui->streamDelayEnable,    CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->streamDelaySec,       SCROLL_CHANGED, ADV_CHANGED);
	HookWidget(ui->streamDelayPreserve,  CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->reconnectEnable,      CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->reconnectRetryDelay,  SCROLL_CHANGED, ADV_CHANGED);
	HookWidget(ui->reconnectMaxRetries,  SCROLL_CHANGED, ADV_CHANGED);
	HookWidget(ui->bindToIP,             COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->ipFamily,             COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->enableNewSocketLoop,  CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->enableLowLatencyMode, CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->hotkeyFocusType,      COMBO_CHANGED,  ADV_CHANGED);
	HookWidget(ui->autoRemux,            CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->dynBitrate,           CHECK_CHANGED,  ADV_CHANGED);
	HookWidget(ui->browserHWAccel,       CHECK_CHANGED,  ADV_RESTART);
	/* clang-format on */
}

namespace {

// Marks the widget whose signal reached the slot; hooks only connect widgets.
void MarkSender(QObject *sender)
{
	// sender() is null when a slot is called directly rather than by a signal; the page flag is
	// then set but no widget is marked.
	if (sender)
		sender->setProperty("changed", true);
}

} // namespace

// Defines one complete slot for a page that needs no extra steps. The flag argument is a member of
// the dialog, and sender() is called inside the slot because it only answers while a slot runs on
// a signal. The pagesLoading test comes first, so a page being filled sets no flag, leaves no mark
// and does not enable Apply. The button box must contain an Apply button, as button() returns null
// for one it lacks.
#define PAGE_CHANGED_SLOT(slot, flag)                                                                                  \
	void VYNBasicSettings::slot()                                                                                  \
	{                                                                                                              \
		if (pagesLoading)                                                                                      \
			return;                                                                                        \
		flag = true;                                                                                           \
		MarkSender(sender());                                                                                  \
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);                                      \
	}

// The first line, for example, becomes a method GeneralChanged that sets generalModified. Each
// line is a whole definition and so takes no semicolon. Slots that have more to do are written out
// below.
PAGE_CHANGED_SLOT(GeneralChanged, generalModified)
PAGE_CHANGED_SLOT(Stream1Changed, stream1Modified)
PAGE_CHANGED_SLOT(OutputsChanged, outputsModified)
PAGE_CHANGED_SLOT(AudioChanged, audioModified)
PAGE_CHANGED_SLOT(VideoChanged, videoModified)
PAGE_CHANGED_SLOT(A11yChanged, a11yModified)
PAGE_CHANGED_SLOT(AdvancedChanged, advancedModified)

void VYNBasicSettings::AudioChangedRestart()
{
	if (pagesLoading)
		return;
	// All three settings are compared, not just the one that changed, so the notice disappears
	// only when each is back at its loaded value. With a loaded channel index of 1, choosing 5
	// shows it and going back to 1 clears it, provided rate and buffering are as loaded.
	const bool asLoaded = ui->channelSetup->currentIndex() == loadedChannelIndex &&
			      ui->sampleRate->currentIndex() == loadedSampleRateIndex &&
			      ui->lowLatencyBuffering->isChecked() == loadedLowLatencyBuffering;
	ui->audioMsg->setText(asLoaded ? QString() : LocaleText("Basic.Settings.ProgramRestart"));
	// Set even if the values are back as loaded: the flag records that something was touched, not
	// that it differs.
	audioModified = true;
	// LowLatencyBufferingChanged calls this method directly; sender() then still names the object
	// whose signal started that slot, so the mark lands there.
	MarkSender(sender());
	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void VYNBasicSettings::AdvancedChangedRestart()
{
	if (pagesLoading)
		return;
	advancedModified = true;
	// Setting the value back does not take the notice away: the engine may already differ.
	ui->advancedMsg->setText(LocaleText("Basic.Settings.ProgramRestart"));
	MarkSender(sender());
	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void VYNBasicSettings::VideoChangedResolution()
{
	if (pagesLoading)
		return;
	// The check stands before the flag, the mark and the button. A text it rejects returns here
	// and leaves all three as they were, so it neither marks the box nor takes back an earlier
	// edit.
	if (!CheckResolutionTexts())
		return;
	videoModified = true;
	MarkSender(sender());
	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void VYNBasicSettings::UpdateStreamDelayEstimate()
{
	// Index 0 selects the simple estimate; every other index, including -1 for no selection, takes
	// the advanced branch.
	if (ui->outputMode->currentIndex() == 0)
		UpdateSimpleDelayEstimate();
	else
		UpdateAdvDelayEstimate();
	UpdateAutomaticReplayBufferCheckboxes();
}

// Stores the text the user sees. That suits boxes whose text is the value itself, such as a
// bitrate, but it would write translated words for a box with localised items; StoreComboData
// avoids that.
void VYNBasicSettings::StoreComboText(QComboBox *widget, const char *section, const char *key)
{
	// A property that was never set gives an invalid QVariant, whose toBool is false, so an
	// untouched widget is skipped and its key stays as it is.
	if (!widget || !widget->property("changed").toBool())
		return;
	// The temporary from toUtf8 lives until the end of the statement, so the pointer stays valid
	// during the call.
	config_set_string(mainWindow->Config(), section, key, widget->currentText().toUtf8().constData());
}

// Stores the data attached to the chosen item instead of its visible text. The data is converted
// to a string, so a number such as 160 is written as "160".
void VYNBasicSettings::StoreComboData(QComboBox *widget, const char *section, const char *key)
{
	if (!widget || !widget->property("changed").toBool())
		return;
	// A marked box with no selection writes an empty string rather than keeping the old value.
	const QString data = widget->currentIndex() == -1 ? QString() : widget->currentData().toString();
	config_set_string(mainWindow->Config(), section, key, data.toUtf8().constData());
}

void VYNBasicSettings::StoreCheckState(QAbstractButton *widget, const char *section, const char *key, bool invert)
{
	if (!widget || !widget->property("changed").toBool())
		return;
	// With invert set the opposite is stored: a checked box gives true != true, which is false.
	// Without it the same box gives true != false, which is true. This serves a box whose wording
	// is the reverse of its key.
	config_set_bool(mainWindow->Config(), section, key, widget->isChecked() != invert);
}

void VYNBasicSettings::StoreEditText(QLineEdit *widget, const char *section, const char *key)
{
	if (!widget || !widget->property("changed").toBool())
		return;
	// The text is stored as typed, without trimming, and a field the user has emptied writes an
	// empty string.
	config_set_string(mainWindow->Config(), section, key, widget->text().toUtf8().constData());
}

void VYNBasicSettings::AddComboItem(QComboBox *combo, const QString &text, const QVariant &data)
{
	// The null icon selects the overload that takes icon, text and data, and the item shows its
	// text only. The data is what StoreComboData later writes if this item is chosen.
	combo->addItem(QIcon(), text, data);
}
