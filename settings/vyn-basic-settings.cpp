/*
 * Builds the settings dialog, connects its widgets to the handlers that keep dependent choices and
 * warnings current, and loads the pages. The constructor's order matters: form and hooks first,
 * then removal of widgets that do not apply, the choice lists, the engine signals and the page
 * loading, with some connections left until the values are in. Engine signals arrive in static
 * callbacks, which reach the dialog's slots through Qt's meta-object calls. Outputs are locked and
 * hotkeys are off while the dialog exists; the destructor undoes both and disconnects the engine.
 */
#include "settings/vyn-basic-settings.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/blocking-task.hpp"
#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-event-filter.hpp"
#include "ui_VYNBasicSettings.h"

#include <callback/calldata.h>
#include <util/config-file.h>
#include <vyn-encoder.h>
#include <vyn-service.h>
#include <vyn.h>

#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// Hotkeys go through the application object; a main window without one (tests, tools) sets
// the engine's background presses itself, the way the application would.
void TurnHotkeysOff()
{
	if (VYNApp *app = App())
		app->DisableHotkeys();
	else
		vyn_hotkey_enable_background_press(false);
}

// Undoes TurnHotkeysOff. Without an application object the flags are read from the global config
// as it stands on closing, and the current application state decides whether background presses
// are on.
void RestoreHotkeys()
{
	if (VYNApp *app = App()) {
		app->UpdateHotkeyFocusSetting(true);
		return;
	}
	const HotkeyFocusFlags flags = HotkeyFocusFlags::FromConfig(VYNBasic::GlobalConfig());
	vyn_hotkey_enable_background_press(flags.BackgroundPresses(QGuiApplication::applicationState()));
}

} // namespace

// CreateShortcutFilter is given no parent, so this object owns the filter and the destructor
// deletes it.
SettingsEventFilter::SettingsEventFilter(QObject *parent) : QObject(parent), shortcutFilter(CreateShortcutFilter()) {}

SettingsEventFilter::~SettingsEventFilter()
{
	delete shortcutFilter;
}

bool SettingsEventFilter::eventFilter(QObject *obj, QEvent *event)
{
	const QEvent::Type type = event->type();
	if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
		// Escape stays with the dialog so that it rejects.
		if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
			return false;
	}
	// eventFilter is public on QObject.
	return static_cast<QObject *>(shortcutFilter)->eventFilter(obj, event);
}

VYNBasicSettings::VYNBasicSettings(QWidget *parent)
    : QDialog(parent), mainWindow(qobject_cast<VYNBasic *>(parent)), ui(std::make_unique<Ui::VYNBasicSettings>())
{
	// Needed under this very name before HotkeyUnregistered can pass an id through Q_ARG: a queued
	// call copies its arguments by registered type.
	qRegisterMetaType<vyn_hotkey_id>("vyn_hotkey_id");

	EnableThreadedMessageBoxes(true);
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);

	// The destructor unlocks under the same test, so lock and unlock stay paired; a parent that is
	// no VYNBasic gives a null mainWindow.
	if (mainWindow)
		mainWindow->LockOutputs();

	ui->listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);

	// The hooks have to run while the form still has its full set of widgets, before the
	// monitoring and platform widgets are deleted and their pointers set to null.
	HookWidgets();

	ui->hotkeyFocusType->addItem(LocaleText("Basic.Settings.Advanced.Hotkeys.NeverDisableHotkeys"),
				     "NeverDisableHotkeys");
	ui->hotkeyFocusType->addItem(LocaleText("Basic.Settings.Advanced.Hotkeys.DisableHotkeysInFocus"),
				     "DisableHotkeysInFocus");
	ui->hotkeyFocusType->addItem(LocaleText("Basic.Settings.Advanced.Hotkeys.DisableHotkeysOutOfFocus"),
				     "DisableHotkeysOutOfFocus");

	ui->simpleOutputVBitrate->setSingleStep(50);
	ui->simpleOutputVBitrate->setSuffix(" Kbps");
	ui->advOutFFVBitrate->setSingleStep(50);
	ui->advOutFFVBitrate->setSuffix(" Kbps");
	ui->advOutFFABitrate->setSuffix(" Kbps");

	if (IsUpdaterDisabled())
		ui->updateSettingsGroupBox->hide();

	// The pointers are cleared because the form still carries them: later code has to test them or
	// ask for availability again, as the filling of the device list below does.
	if (!vyn_audio_monitoring_available()) {
		delete ui->monitoringDeviceLabel;
		delete ui->monitoringDevice;
		ui->monitoringDeviceLabel = nullptr;
		ui->monitoringDevice = nullptr;
	}
	DeletePlatformWidgets();

	const auto delayChanged = &VYNBasicSettings::UpdateStreamDelayEstimate;
	connect(ui->streamDelaySec, &QSpinBox::valueChanged, this, delayChanged);
	connect(ui->outputMode, &QComboBox::currentIndexChanged, this, delayChanged);
	connect(ui->simpleOutputVBitrate, &QSpinBox::valueChanged, this, delayChanged);
	connect(ui->simpleOutputABitrate, &QComboBox::currentIndexChanged, this, delayChanged);
	for (QComboBox *bitrate : {ui->advOutTrack1Bitrate, ui->advOutTrack2Bitrate, ui->advOutTrack3Bitrate,
				   ui->advOutTrack4Bitrate, ui->advOutTrack5Bitrate, ui->advOutTrack6Bitrate})
		connect(bitrate, &QComboBox::currentIndexChanged, this, delayChanged);

	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);

	installEventFilter(new SettingsEventFilter(this));

	// Lists are filled before ReloadPages, so that the stored values have items to select.
	FillColorRangeList();
	FillColorSpaceList();
	FillColorFormatList();
	FillContainerFormatLists();
	FillFormatCombos();

	// The engine gets this as plain callback data and knows nothing of the dialog's lifetime, so
	// the destructor has to disconnect these four before the members go.
	signal_handler_t *engine = vyn_get_signal_handler();
	sourceCreateSignal = VYNSignal(engine, "source_create", AudioSourceSignal, this);
	channelChangeSignal = VYNSignal(engine, "channel_change", AudioSourceSignal, this);
	duplicateHotkeyIcon = QIcon::fromTheme("vyn", QIcon(":/res/images/warning.svg"));
	hotkeyRegisterSignal = VYNSignal(engine, "hotkey_register", HotkeyRegistered, this);
	hotkeyUnregisterSignal = VYNSignal(engine, "hotkey_unregister", HotkeyUnregistered, this);

	FillSimpleOutputChoices();
	if (vyn_audio_monitoring_available())
		FillMonitoringDeviceList();

	// These connections precede ReloadPages, so values that change while loading can run the
	// handlers too. clicked, unlike the change signals, is not sent by setChecked, which keeps
	// loading from triggering the low-latency handler.
	connect(ui->channelSetup, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::SurroundWarning);
	connect(ui->channelSetup, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::SpeakerLayoutChanged);
	connect(ui->lowLatencyBuffering, &QCheckBox::clicked, this, &VYNBasicSettings::LowLatencyBufferingChanged);
	connect(ui->simpleOutRecQuality, &QComboBox::currentIndexChanged, this,
		&VYNBasicSettings::SimpleRecordingQualityChanged);
	connect(ui->simpleOutRecQuality, &QComboBox::currentIndexChanged, this,
		&VYNBasicSettings::SimpleRecordingQualityLosslessWarning);
	const auto recEncoderChanged = &VYNBasicSettings::SimpleRecordingEncoderChanged;
	connect(ui->simpleOutRecFormat, &QComboBox::currentIndexChanged, this, recEncoderChanged);
	// Slots run in the order of their connections, so for this box the streaming handler finishes
	// before the recording one starts.
	connect(ui->simpleOutStrEncoder, &QComboBox::currentIndexChanged, this,
		&VYNBasicSettings::SimpleStreamingEncoderChanged);
	connect(ui->simpleOutStrEncoder, &QComboBox::currentIndexChanged, this, recEncoderChanged);
	connect(ui->simpleOutRecEncoder, &QComboBox::currentIndexChanged, this, recEncoderChanged);
	connect(ui->simpleOutRecAEncoder, &QComboBox::currentIndexChanged, this, recEncoderChanged);
	connect(ui->simpleOutputVBitrate, &QSpinBox::valueChanged, this, recEncoderChanged);
	connect(ui->simpleOutputABitrate, &QComboBox::currentIndexChanged, this, recEncoderChanged);
	connect(ui->simpleOutAdvanced, &QCheckBox::toggled, this, recEncoderChanged);
	connect(ui->ignoreRecommended, &QCheckBox::toggled, this, recEncoderChanged);
	const auto simpleReplayChanged = &VYNBasicSettings::SimpleReplayBufferChanged;
	connect(ui->simpleReplayBuf, &QCheckBox::toggled, this, simpleReplayChanged);
	connect(ui->simpleOutputVBitrate, &QSpinBox::valueChanged, this, simpleReplayChanged);
	connect(ui->simpleOutputABitrate, &QComboBox::currentIndexChanged, this, simpleReplayChanged);
	connect(ui->simpleRBSecMax, &QSpinBox::valueChanged, this, simpleReplayChanged);
	connect(ui->advOutSplitFile, &QCheckBox::stateChanged, this, &VYNBasicSettings::AdvOutSplitFileChanged);
	connect(ui->advOutSplitFileType, &QComboBox::currentIndexChanged, this,
		&VYNBasicSettings::AdvOutSplitFileChanged);
	const auto advReplayChanged = &VYNBasicSettings::AdvReplayBufferChanged;
	connect(ui->advReplayBuf, &QCheckBox::toggled, this, advReplayChanged);
	for (QCheckBox *track : {ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3, ui->advOutRecTrack4,
				 ui->advOutRecTrack5, ui->advOutRecTrack6})
		connect(track, &QCheckBox::toggled, this, advReplayChanged);
	for (QComboBox *bitrate : {ui->advOutTrack1Bitrate, ui->advOutTrack2Bitrate, ui->advOutTrack3Bitrate,
				   ui->advOutTrack4Bitrate, ui->advOutTrack5Bitrate, ui->advOutTrack6Bitrate})
		connect(bitrate, &QComboBox::currentIndexChanged, this, advReplayChanged);
	connect(ui->advOutRecType, &QComboBox::currentIndexChanged, this, advReplayChanged);
	connect(ui->advOutRecEncoder, &QComboBox::currentIndexChanged, this, advReplayChanged);
	connect(ui->advRBSecMax, &QSpinBox::valueChanged, this, advReplayChanged);

	FillNetworkLists();

	SetUpStreamPage();
	ReloadPages(false);

	// Columns are tracks, and the three buttons of a column share one text: i = 0 names
	// advOutTrack1, advOutRecTrack1 and advOutFFTrack1 after the key ending in Track1.
	QAbstractButton *const tracks[3][6] = {{ui->advOutTrack1, ui->advOutTrack2, ui->advOutTrack3, ui->advOutTrack4,
						ui->advOutTrack5, ui->advOutTrack6},
					       {ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3,
						ui->advOutRecTrack4, ui->advOutRecTrack5, ui->advOutRecTrack6},
					       {ui->advOutFFTrack1, ui->advOutFFTrack2, ui->advOutFFTrack3,
						ui->advOutFFTrack4, ui->advOutFFTrack5, ui->advOutFFTrack6}};
	for (int i = 0; i < 6; i++) {
		const QByteArray key = "Basic.Settings.Output.Adv.Audio.Track" + QByteArray::number(i + 1);
		for (QAbstractButton *const *row : tracks)
			row[i]->setAccessibleName(LocaleText(key.constData()));
	}
	ui->snappingEnabled->setAccessibleName(LocaleText("Basic.Settings.General.Snapping"));
	ui->systemTrayEnabled->setAccessibleName(LocaleText("Basic.Settings.General.SysTray"));
	ui->label_31->setAccessibleName(LocaleText("Basic.Settings.Output.Adv.Recording.RecType"));
	ui->streamDelayEnable->setAccessibleName(LocaleText("Basic.Settings.Advanced.StreamDelay"));
	ui->reconnectEnable->setAccessibleName(LocaleText("Basic.Settings.Output.Reconnect"));

	// Connected after loading and on clicked, so the user's clicks run these checks, not the
	// values being filled in.
	for (QCheckBox *track : {ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3, ui->advOutRecTrack4,
				 ui->advOutRecTrack5, ui->advOutRecTrack6})
		connect(track, &QCheckBox::clicked, this, &VYNBasicSettings::AdvOutRecCheckWarnings);
	connect(ui->advOutRecFormat, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::AdvOutRecCheckWarnings);
	connect(ui->advOutRecEncoder, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::AdvOutRecCheckWarnings);
	connect(ui->advOutRecFormat, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::AdvOutRecCheckCodecs);

	const QString codecPlaceholder = LocaleText("CodecCompat.CodecPlaceholder");
	for (QComboBox *combo : {ui->advOutAEncoder, ui->advOutRecEncoder, ui->advOutRecAEncoder,
				 ui->simpleOutRecEncoder, ui->simpleOutRecAEncoder})
		combo->setPlaceholderText(codecPlaceholder);
	ui->simpleOutRecFormat->setPlaceholderText(LocaleText("CodecCompat.ContainerPlaceholder"));

	// A change signal stays away when a loaded value equals the one already in the widget, and the
	// connections just above came after loading, so the dependent states are worked out once by
	// hand.
	SimpleRecordingQualityChanged();
	AdvOutSplitFileChanged();
	AdvOutRecCheckCodecs();
	AdvOutRecCheckWarnings();
	UpdateAutomaticReplayBufferCheckboxes();

	TurnHotkeysOff();

	// Taken after ReloadPages, so they hold the loaded settings rather than the form's initial
	// values.
	loadedChannelIndex = ui->channelSetup->currentIndex();
	loadedSampleRateIndex = ui->sampleRate->currentIndex();
	loadedLowLatencyBuffering = ui->lowLatencyBuffering->isChecked();

	// The pattern limits the form of the text, not its range: 99999x99999 passes here and fails in
	// ParseResolutionText. The dialog owns the one validator the boxes share; a box that is not
	// editable has no line edit and is skipped.
	auto *validator = new QRegularExpressionValidator(QRegularExpression("\\d{1,5}x\\d{1,5}"), this);
	for (QComboBox *combo :
	     {ui->baseResolution, ui->outputResolution, ui->advOutRescale, ui->advOutRecRescale, ui->advOutFFRescale})
		if (QLineEdit *edit = combo->lineEdit())
			edit->setValidator(validator);

	connect(ui->useStreamKeyAdv, &QPushButton::clicked, this, &VYNBasicSettings::UseStreamKeyAdvClicked);
	connect(ui->simpleOutStrAEncoder, &QComboBox::currentIndexChanged, this,
		&VYNBasicSettings::SimpleStreamAudioEncoderChanged);
	connect(ui->advOutAEncoder, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::AdvAudioEncodersChanged);
	connect(ui->advOutRecAEncoder, &QComboBox::currentIndexChanged, this,
		&VYNBasicSettings::AdvAudioEncodersChanged);

	// The audio encoder handlers were connected after loading and have not run for the loaded
	// values, so the warnings and protocol options are brought up to date here.
	UpdateAudioWarnings();
	UpdateNetworkOptionsForProtocol();
}

// Gives back what the constructor took, then cuts the engine off while the members still exist; ui
// and the signal objects are destroyed after this body ends.
VYNBasicSettings::~VYNBasicSettings()
{
	delete ui->filenameFormatting->completer();

	if (mainWindow)
		mainWindow->UnlockOutputs();

	RestoreHotkeys();
	EnableThreadedMessageBoxes(false);

	// The engine may still signal while the members go; nothing may reach a half-destroyed dialog.
	hotkeyUnregisterSignal.Disconnect();
	hotkeyRegisterSignal.Disconnect();
	channelChangeSignal.Disconnect();
	sourceCreateSignal.Disconnect();
	audioSourceSignals.clear();
}

void VYNBasicSettings::DeletePlatformWidgets()
{
	// Settings of other systems; their hooks were made above and can no longer fire.
	auto drop = [](auto *&widget) {
		// The parameter is a reference to the pointer, so the member in ui itself is cleared; code
		// that touches one of these widgets must test for null.
		delete widget;
		widget = nullptr;
	};
	drop(ui->rendererLabel);
	drop(ui->renderer);
	drop(ui->adapterLabel);
	drop(ui->adapter);
	drop(ui->processPriorityLabel);
	drop(ui->processPriority);
	drop(ui->enableNewSocketLoop);
	drop(ui->enableLowLatencyMode);
	drop(ui->hideVYNFromCapture);
	drop(ui->disableAudioDucking);
}

// False loads the seven pages; true reloads those marked as modified, which puts stored values
// back over the edits. The hotkey page is built separately, by BuildHotkeyPage, and is not covered
// here.
void VYNBasicSettings::ReloadPages(bool changedOnly)
{
	if (!changedOnly || generalModified)
		LoadGeneralPage();
	if (!changedOnly || stream1Modified)
		LoadStream1Settings();
	if (!changedOnly || outputsModified)
		LoadOutputPage();
	if (!changedOnly || audioModified)
		LoadAudioPage();
	if (!changedOnly || videoModified)
		LoadVideoPage();
	if (!changedOnly || a11yModified)
		LoadAccessibilityPage(false);
	if (!changedOnly || advancedModified)
		LoadAdvancedPage();
}

// Sources without audio are left out, as is a null source. The queued call rebuilds the rows later
// from the dialog's event loop, not in the middle of the engine's signal, and Qt drops it if the
// dialog is gone by then.
void VYNBasicSettings::AudioSourceSignal(void *data, calldata_t *params)
{
	auto *source = static_cast<vyn_source_t *>(calldata_get_data(params, "source"));
	if (!source || !(vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO))
		return;
	QMetaObject::invokeMethod(static_cast<VYNBasicSettings *>(data), "ReloadAudioSources", Qt::QueuedConnection);
}

// An automatic connection runs the slot at once when the signal comes on the dialog's thread and
// queues it otherwise.
void VYNBasicSettings::HotkeyRegistered(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNBasicSettings *>(data), "ReloadHotkeys", Qt::AutoConnection);
}

// The id is read here because the slot may run later, when the key itself may no longer exist; the
// rebuild gets it as the one to ignore.
void VYNBasicSettings::HotkeyUnregistered(void *data, calldata_t *params)
{
	auto *key = static_cast<vyn_hotkey_t *>(calldata_get_data(params, "key"));
	if (!key)
		return;
	QMetaObject::invokeMethod(static_cast<VYNBasicSettings *>(data), "ReloadHotkeys", Qt::AutoConnection,
				  Q_ARG(vyn_hotkey_id, vyn_hotkey_get_id(key)));
}

// Called by its name as a string, so a renamed slot would still compile and fail at run time;
// ReloadHotkeys is reached the same way.
void VYNBasicSettings::ReloadAudioSources()
{
	BuildAudioSourceRows();
}

void VYNBasicSettings::ReloadHotkeys(vyn_hotkey_id ignoreKey)
{
	if (!hotkeyPageBuilt)
		return;
	BuildHotkeyPage(ignoreKey);
}

void VYNBasicSettings::SetPageIcon(int row, const QIcon &icon)
{
	if (QListWidgetItem *item = ui->listWidget->item(row))
		item->setIcon(icon);
}

// The setters only change the list rows; the members the properties read stay as they are.
#define PAGE_ICON_SETTER(setter, row)                                                                                  \
	void VYNBasicSettings::setter(const QIcon &icon)                                                               \
	{                                                                                                              \
		SetPageIcon(row, icon);                                                                                \
	}

// The numbers are rows of listWidget, so they have to follow the order of its items: if a page
// moves there, its number moves here.
PAGE_ICON_SETTER(SetGeneralIcon, 0)
PAGE_ICON_SETTER(SetStreamIcon, 1)
PAGE_ICON_SETTER(SetOutputIcon, 2)
PAGE_ICON_SETTER(SetAudioIcon, 3)
PAGE_ICON_SETTER(SetVideoIcon, 4)
PAGE_ICON_SETTER(SetHotkeysIcon, 5)
PAGE_ICON_SETTER(SetAccessibilityIcon, 6)
PAGE_ICON_SETTER(SetAdvancedIcon, 7)
