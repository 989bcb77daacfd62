/*
 * Builds the widgets of one source's row, fills them from the engine and keeps them current. The
 * constructor creates the widgets before it hooks up the engine signals, because the slots behind
 * those signals use them, and connects the widgets' own signals last. An engine change arrives in
 * a static callback, which unpacks the value and invokes a slot. Slots for editable widgets block
 * the widget's signals while they set it, so the change is not written back as an edit.
 */
#include "widgets/vyn-adv-audio-ctrl.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "widgets/balance-slider.hpp"

#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

// Building a row, placing it, and showing what the engine reports.

namespace {

// Applies to the visible label only; the accessible names and the object name get the full source
// name.
constexpr int labelLimit = 80;
constexpr uint32_t monoFlag = 2;

// Engine values can lie outside what the boxes hold; converting those to int unclamped is undefined.
int ClampToInt(double value, int low, int high)
{
	// NaN compares false with both bounds, so clamp would let it through to the cast.
	if (std::isnan(value))
		return low;
	return int(std::clamp(value, double(low), double(high)));
}

// Turns a multiplier into whole percent within the box's range. A volume of 0.125 scales to 12.5,
// which gives 13 with round and 12 without; a volume of 25 is held to 2000.
int PercentOf(float volume, bool round)
{
	const float scaled = volume * 100.0f;
	return ClampToInt(round ? std::round(double(scaled)) : double(scaled), 0, 2000);
}

// Turns nanoseconds into whole milliseconds, dropping the rest towards zero, then holds them to
// the box's range: 1500000 gives 1 and 25000000000 gives 20000.
int MillisecondsOf(int64_t offset)
{
	return ClampToInt(double(offset / 1000000), -950, 20000);
}

void ShowStatus(QLabel *label, bool active)
{
	label->setText(LocaleText(active ? "Basic.Stats.Status.Active" : "Basic.Stats.Status.Inactive"));
	SetThemeID(label, active ? QStringLiteral("error") : QString());
}

// Finds the entry by its stored enum value, not by position. A type without an entry gives -1,
// which leaves the box with nothing selected.
void SelectMonitoringType(QComboBox *box, int type)
{
	box->setCurrentIndex(box->findData(type));
}

// Bit i of the mask belongs to box i, so mask 5 checks the boxes labelled 1 and 3 and clears the
// other four. Higher bits are ignored.
void SetTracks(const std::array<QPointer<QCheckBox>, 6> &boxes, uint32_t mask)
{
	for (size_t i = 0; i < boxes.size(); i++) {
		QSignalBlocker blocker(boxes[i]);
		boxes[i]->setChecked((mask & (1u << i)) != 0);
	}
}

} // namespace

// The grid argument is unused: AddToGrid places the row later, once the dialog has sorted it into
// its list.
VYNAdvAudioCtrl::VYNAdvAudioCtrl(QGridLayout *, vyn_source_t *source_) : source(source_)
{
	// Calls from other threads are queued with copies of their arguments, for which Qt has to know
	// these types by the names used in Q_ARG. The static does this once for all rows.
	static const bool registered = [] {
		qRegisterMetaType<int64_t>("int64_t");
		qRegisterMetaType<uint32_t>("uint32_t");
		return true;
	}();
	(void)registered;

	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	const char *rawName = vyn_source_get_name(source);
	const QString sourceName = QString::fromUtf8(rawName ? rawName : "");
	const float vol = vyn_source_get_volume(source);
	const uint32_t flags = vyn_source_get_flags(source);
	const uint32_t mixerMask = vyn_source_get_audio_mixers(source);
	const bool monitoringAvailable = vyn_audio_monitoring_available();

	mixerContainer = new QWidget;
	balanceContainer = new QWidget;
	iconLabel = new QLabel;
	nameLabel = new QLabel;
	active = new QLabel;
	stackedWidget = new QStackedWidget;
	percent = new QSpinBox;
	volume = new QDoubleSpinBox;
	forceMono = new QCheckBox;
	balance = new BalanceSlider;
	labelL = new QLabel;
	labelR = new QLabel;
	syncOffset = new QSpinBox;
	if (monitoringAvailable)
		monitoringType = new QComboBox;
	for (QPointer<QCheckBox> &box : mixers)
		box = new QCheckBox;

	activateSignal = VYNSignal(handler, "activate", OnActivate, this);
	deactivateSignal = VYNSignal(handler, "deactivate", OnDeactivate, this);
	volumeSignal = VYNSignal(handler, "volume", OnVolume, this);
	syncOffsetSignal = VYNSignal(handler, "audio_sync", OnSync, this);
	flagsSignal = VYNSignal(handler, "update_flags", OnFlags, this);
	if (monitoringAvailable)
		monitoringSignal = VYNSignal(handler, "audio_monitoring", OnMonitoring, this);
	mixersSignal = VYNSignal(handler, "audio_mixers", OnMixers, this);
	balanceSignal = VYNSignal(handler, "audio_balance", OnBalance, this);
	renameSignal = VYNSignal(handler, "rename", OnRename, this);

	auto *trackLayout = new QHBoxLayout(mixerContainer);
	trackLayout->setContentsMargins(0, 0, 0, 0);
	auto *balanceLayout = new QHBoxLayout(balanceContainer);
	balanceLayout->setContentsMargins(0, 0, 0, 0);
	balanceContainer->setFixedWidth(150);
	labelL->setText("L");
	labelR->setText("R");

	if (VYNBasic *main = VYNBasic::Get())
		iconLabel->setPixmap(main->GetSourceIcon(vyn_source_get_id(source)).pixmap(16, 16));
	iconLabel->setFixedSize(16, 16);
	iconLabel->setStyleSheet("background: none");

	TruncateLabelText(nameLabel, sourceName, labelLimit);
	nameLabel->setAlignment(Qt::AlignVCenter);

	const bool isActive = vyn_source_active(source);
	active->setText(LocaleText(isActive ? "Basic.Stats.Status.Active" : "Basic.Stats.Status.Inactive"));
	if (isActive)
		SetThemeID(active, "error");
	active->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

	// The extra step below -96.0 serves as the -inf position. Qt shows the special text only at
	// the minimum, and the box raises anything lower, even -infinity, to -96.1.
	volume->setMinimum(-96.1);
	volume->setMaximum(26.0);
	volume->setSingleStep(0.1);
	volume->setDecimals(1);
	volume->setSuffix(" dB");
	volume->setValue(double(vyn_mul_to_db(vol)));
	volume->setAccessibleName(LocaleText("Basic.AdvAudio.VolumeSource").arg(sourceName));
	if (volume->value() < -96.0) {
		volume->setSpecialValueText("-inf dB");
		volume->setAccessibleDescription("-inf dB");
	}

	percent->setMinimum(0);
	percent->setMaximum(2000);
	percent->setSuffix("%");
	percent->setValue(PercentOf(vol, false));
	percent->setAccessibleName(LocaleText("Basic.AdvAudio.VolumeSource").arg(sourceName));

	stackedWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
	stackedWidget->setFixedWidth(100);
	// The order matters: index 0 is the dB box and index 1 the percent box, matching the type
	// values of ShowVolumeEditor and the stored setting.
	stackedWidget->addWidget(volume);
	stackedWidget->addWidget(percent);
	ShowVolumeEditor(int(config_get_int(VYNBasic::GlobalConfig(), "BasicWindow", "AdvAudioVolumeType")));

	forceMono->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
	forceMono->setChecked((flags & monoFlag) != 0);
	forceMono->setAccessibleName(LocaleText("Basic.AdvAudio.MonoSource").arg(sourceName));

	balance->setOrientation(Qt::Horizontal);
	balance->setMinimum(0);
	balance->setMaximum(100);
	balance->setTickPosition(QSlider::TicksAbove);
	balance->setTickInterval(50);
	balance->setAccessibleName(LocaleText("Basic.AdvAudio.BalanceSource").arg(sourceName));
	VYNBasic *main = VYNBasic::Get();
	const char *channels = main ? config_get_string(main->Config(), "Audio", "ChannelSetup") : nullptr;
	// Only a channel setup of Mono switches the slider off; without a main window or a stored
	// setup it stays enabled.
	balance->setEnabled(!channels || strcmp(channels, "Mono") != 0);
	// The engine's 0.0 to 1.0 becomes 0 to 100, so a centred 0.5 puts the slider on 50.
	balance->setValue(ClampToInt(double(vyn_source_get_balance_value(source) * 100.0f), 0, 100));

	syncOffset->setMinimum(-950);
	syncOffset->setMaximum(20000);
	syncOffset->setSuffix(" ms");
	syncOffset->setValue(MillisecondsOf(vyn_source_get_sync_offset(source)));
	syncOffset->setFixedWidth(100);
	syncOffset->setAccessibleName(LocaleText("Basic.AdvAudio.SyncOffsetSource").arg(sourceName));

	if (monitoringType) {
		monitoringType->addItem(LocaleText("Basic.AdvAudio.Monitoring.None"), int(VYN_MONITORING_TYPE_NONE));
		monitoringType->addItem(LocaleText("Basic.AdvAudio.Monitoring.MonitorOnly"),
					int(VYN_MONITORING_TYPE_MONITOR_ONLY));
		monitoringType->addItem(LocaleText("Basic.AdvAudio.Monitoring.Both"),
					int(VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT));
		SelectMonitoringType(monitoringType, int(vyn_source_get_monitoring_type(source)));
		monitoringType->setAccessibleName(LocaleText("Basic.AdvAudio.MonitoringSource").arg(sourceName));
		monitoringType->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
	}

	static const char *const trackKeys[] = {
	    "Basic.Settings.Output.Adv.Audio.Track1", "Basic.Settings.Output.Adv.Audio.Track2",
	    "Basic.Settings.Output.Adv.Audio.Track3", "Basic.Settings.Output.Adv.Audio.Track4",
	    "Basic.Settings.Output.Adv.Audio.Track5", "Basic.Settings.Output.Adv.Audio.Track6"};
	for (size_t i = 0; i < mixers.size(); i++) {
		mixers[i]->setText(QString::number(i + 1));
		mixers[i]->setChecked((mixerMask & (1u << i)) != 0);
		mixers[i]->setAccessibleName(LocaleText(trackKeys[i]));
	}

	balanceLayout->addWidget(labelL);
	balanceLayout->addWidget(balance);
	balanceLayout->addWidget(labelR);
	// This disables the whole group, labels included, on top of the slider's own state set above:
	// both must be enabled for the slider to react.
	if (vyn_source_get_speaker_layout(source) != 2)
		balanceContainer->setEnabled(false);

	for (const QPointer<QCheckBox> &box : mixers)
		trackLayout->addWidget(box);
	mixerContainer->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

	// Connected only now: showing the initial values is no edit.
	connect(volume, &QDoubleSpinBox::valueChanged, this, &VYNAdvAudioCtrl::volumeChanged);
	connect(percent, &QSpinBox::valueChanged, this, &VYNAdvAudioCtrl::percentChanged);
	// setChecked does not emit clicked, so only an actual click reaches the slot.
	connect(forceMono, &QCheckBox::clicked, this, &VYNAdvAudioCtrl::downmixMonoChanged);
	connect(balance, &QSlider::valueChanged, this, &VYNAdvAudioCtrl::balanceChanged);
	connect(balance, &BalanceSlider::doubleClicked, this, &VYNAdvAudioCtrl::ResetBalance);
	connect(syncOffset, &QSpinBox::valueChanged, this, &VYNAdvAudioCtrl::syncOffsetChanged);
	if (monitoringType)
		connect(monitoringType, &QComboBox::currentIndexChanged, this, &VYNAdvAudioCtrl::monitoringTypeChanged);
	for (size_t i = 0; i < mixers.size(); i++) {
		const int index = int(i);
		connect(mixers[i], &QCheckBox::clicked, this,
			[this, index](bool checked) { setMixer(source, index, checked); });
	}

	// The dialog sorts its rows by this name, so it has to be set before the row goes into the
	// list.
	setObjectName(sourceName);
}

VYNAdvAudioCtrl::~VYNAdvAudioCtrl()
{
	// Deferred: the row may go while one of its own widgets is still handling an event.
	for (QWidget *widget :
	     std::initializer_list<QWidget *>{iconLabel, nameLabel, active, stackedWidget, forceMono, balanceContainer,
					      syncOffset, monitoringType, mixerContainer}) {
		// A QPointer reads null once its widget is gone, and monitoringType may never have been
		// made. The inner widgets are not listed, since they belong to the containers or to
		// stackedWidget and go with them.
		if (widget)
			widget->deleteLater();
	}

	// The callbacks hold a raw pointer to this row, so none may fire once it is gone.
	activateSignal.Disconnect();
	deactivateSignal.Disconnect();
	volumeSignal.Disconnect();
	syncOffsetSignal.Disconnect();
	flagsSignal.Disconnect();
	monitoringSignal.Disconnect();
	mixersSignal.Disconnect();
	balanceSignal.Disconnect();
	renameSignal.Disconnect();
	source = nullptr;
}

void VYNAdvAudioCtrl::AddToGrid(QGridLayout *layout)
{
	const int line = layout->rowCount();
	int column = 0;
	layout->addWidget(iconLabel, line, column++);
	layout->addWidget(nameLabel, line, column++);
	layout->addWidget(active, line, column++);
	layout->addWidget(stackedWidget, line, column++);
	layout->addWidget(forceMono, line, column++);
	layout->addWidget(balanceContainer, line, column++);
	layout->addWidget(syncOffset, line, column++);
	// Without monitoring the tracks take column 7 instead of 8. The dialog's PlaceHeader makes the
	// same choice, and the column order here must match its header order.
	if (monitoringType)
		layout->addWidget(monitoringType, line, column++);
	layout->addWidget(mixerContainer, line, column, Qt::AlignVCenter);
	layout->setHorizontalSpacing(15);
}

void VYNAdvAudioCtrl::ShowVolumeEditor(int type)
{
	if (type == 0 || type == 1)
		stackedWidget->setCurrentIndex(type);
}

void VYNAdvAudioCtrl::ShowIcon(bool visible)
{
	iconLabel->setVisible(visible);
}

void VYNAdvAudioCtrl::SourceActiveChanged(bool isActive)
{
	ShowStatus(active, isActive);
}

void VYNAdvAudioCtrl::SourceFlagsChanged(uint32_t flags)
{
	QSignalBlocker blocker(forceMono);
	forceMono->setChecked((flags & monoFlag) != 0);
}

// Sets both boxes, so the hidden one is right when the user switches editors. Without the blockers
// each box would send its rounded figure back: 0.125 shows as 13 percent and would be written as
// 0.13.
void VYNAdvAudioCtrl::SourceVolumeChanged(float vol)
{
	QSignalBlocker dbBlocker(volume);
	QSignalBlocker percentBlocker(percent);
	volume->setValue(double(vyn_mul_to_db(vol)));
	percent->setValue(PercentOf(vol, true));
}

void VYNAdvAudioCtrl::SourceSyncChanged(int64_t offset)
{
	QSignalBlocker blocker(syncOffset);
	syncOffset->setValue(MillisecondsOf(offset));
}

// A row built without monitoring has no box to update and ignores the call.
void VYNAdvAudioCtrl::SourceMonitoringTypeChanged(int type)
{
	if (!monitoringType)
		return;
	QSignalBlocker blocker(monitoringType);
	SelectMonitoringType(monitoringType, type);
}

void VYNAdvAudioCtrl::SourceMixersChanged(uint32_t mask)
{
	SetTracks(mixers, mask);
}

// As balanceChanged is not reached, an engine value near the centre, such as 45, is shown as it is
// and not snapped to 50.
void VYNAdvAudioCtrl::SourceBalanceChanged(int value)
{
	QSignalBlocker blocker(balance);
	balance->setValue(value);
}

void VYNAdvAudioCtrl::SetSourceName(QString newName)
{
	TruncateLabelText(nameLabel, newName, labelLimit);
}

// Engine threads: read the value, let the slot run on the row's thread.

void VYNAdvAudioCtrl::OnActivate(void *data, calldata_t *)
{
	// The slot is found by name at run time, so renaming it or changing its parameter types breaks
	// this call without a compile error. On the row's own thread it runs at once; from another
	// thread it is queued.
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceActiveChanged", Q_ARG(bool, true));
}

void VYNAdvAudioCtrl::OnDeactivate(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceActiveChanged", Q_ARG(bool, false));
}

void VYNAdvAudioCtrl::OnVolume(void *data, calldata_t *params)
{
	const float vol = float(calldata_get_float(params, "volume"));
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceVolumeChanged", Q_ARG(float, vol));
}

void VYNAdvAudioCtrl::OnSync(void *data, calldata_t *params)
{
	const int64_t offset = calldata_get_int(params, "offset");
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceSyncChanged", Q_ARG(int64_t, offset));
}

void VYNAdvAudioCtrl::OnFlags(void *data, calldata_t *params)
{
	const auto flags = uint32_t(calldata_get_int(params, "flags"));
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceFlagsChanged", Q_ARG(uint32_t, flags));
}

void VYNAdvAudioCtrl::OnMonitoring(void *data, calldata_t *params)
{
	const int type = int(calldata_get_int(params, "type"));
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceMonitoringTypeChanged",
				  Q_ARG(int, type));
}

void VYNAdvAudioCtrl::OnMixers(void *data, calldata_t *params)
{
	const auto mask = uint32_t(calldata_get_int(params, "mixers"));
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceMixersChanged", Q_ARG(uint32_t, mask));
}

void VYNAdvAudioCtrl::OnBalance(void *data, calldata_t *params)
{
	const float value = float(calldata_get_float(params, "balance"));
	// Converted to slider units before the call: 0.25 becomes 25, values outside 0 to 1 end at 0
	// or 100, and NaN becomes 0.
	const int slider = ClampToInt(double(value * 100.0f), 0, 100);
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SourceBalanceChanged", Q_ARG(int, slider));
}

void VYNAdvAudioCtrl::OnRename(void *data, calldata_t *params)
{
	const char *newName = calldata_get_string(params, "new_name");
	// The QString owns its text, so a queued call does not depend on the engine's buffer. A null
	// name becomes an empty one.
	QMetaObject::invokeMethod(static_cast<VYNAdvAudioCtrl *>(data), "SetSourceName",
				  Q_ARG(QString, QString::fromUtf8(newName ? newName : "")));
}
