/*
 * Builds a mixer strip around an engine fader and level meter attached to one source. Slider moves
 * go through the fader to the source, and the fader's callback brings volume changes back to the
 * slider and text. Mute, mixer and monitoring signals meet in ApplyMuteState, which sets the box
 * and the meter together. The constructor makes the widgets before it registers callbacks, and the
 * destructor removes those before it releases the engine objects.
 */
#include "widgets/vol-control.hpp"

#include "shell/locale-text.hpp"
#include "shell/slider-absolute-set-style.hpp"
#include "widgets/mute-check-box.hpp"
#include "widgets/volume-accessible-interface.hpp"
#include "widgets/volume-meter.hpp"
#include "widgets/volume-slider.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleFactory>

VolControl::VolControl(VYNSource source_, bool showConfig, bool vertical)
    : source(std::move(source_)), nameLabel(new QLabel), volLabel(new QLabel), mute(new MuteCheckBox),
      vertical(vertical)
{
	fader = Adopt(vyn_fader_create(VYN_FADER_LOG));
	volmeter = Adopt(vyn_volmeter_create(VYN_FADER_LOG));

	QString sourceName = QString::fromUtf8(vyn_source_get_name(source));
	setObjectName(sourceName);

	volMeter = new VolumeMeter(nullptr, volmeter, vertical);
	slider = new VolumeSlider(fader, vertical ? Qt::Vertical : Qt::Horizontal);
	slider->setLayoutDirection(Qt::LeftToRight);
	slider->setMinimum(0);
	slider->setMaximum(4096);
	// Keyboard focus given to the meter goes to the slider instead.
	volMeter->setFocusProxy(slider);

	// Without this button config stays null, which is why both layouts below test it.
	if (showConfig) {
		config = new QPushButton(this);
		config->setProperty("themeID", "menuIconSmall");
		config->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
		config->setMaximumSize(22, 22);
		config->setAutoDefault(false);
		config->setAccessibleName(LocaleText("VolControl.Properties").arg(sourceName));
		connect(config, &QPushButton::clicked, this, &VolControl::ConfigClicked);
	}

	auto *mainLayout = new QVBoxLayout(this);
	mainLayout->setContentsMargins(4, 4, 4, 4);
	mainLayout->setSpacing(2);
	if (vertical) {
		mainLayout->addWidget(nameLabel, 0, Qt::AlignHCenter);
		mainLayout->addWidget(volLabel, 0, Qt::AlignHCenter);
		auto *meterRow = new QHBoxLayout;
		meterRow->setContentsMargins(0, 0, 0, 0);
		meterRow->setSpacing(0);
		meterRow->addWidget(volMeter);
		meterRow->addWidget(slider);
		mainLayout->addLayout(meterRow);
		auto *controls = new QHBoxLayout;
		controls->setContentsMargins(0, 0, 0, 0);
		controls->setSpacing(0);
		if (config)
			controls->addWidget(config, 0, Qt::AlignVCenter);
		controls->addSpacing(3);
		controls->addWidget(mute, 0, Qt::AlignVCenter);
		mainLayout->addLayout(controls);
		QFont font = nameLabel->font();
		// A font of 10 points becomes 8, to suit the narrow strip.
		font.setPointSizeF(font.pointSizeF() * 0.8);
		nameLabel->setFont(font);
		setMaximumWidth(110);
	} else {
		auto *textRow = new QHBoxLayout;
		textRow->setContentsMargins(0, 0, 0, 0);
		textRow->addWidget(nameLabel, 0, Qt::AlignLeft);
		textRow->addWidget(volLabel, 0, Qt::AlignRight);
		mainLayout->addLayout(textRow);
		mainLayout->addWidget(volMeter);
		auto *controls = new QHBoxLayout;
		controls->setContentsMargins(0, 0, 0, 0);
		controls->setSpacing(5);
		controls->addWidget(slider, 0, Qt::AlignVCenter);
		controls->addWidget(mute, 0, Qt::AlignVCenter);
		if (config)
			controls->addWidget(config, 0, Qt::AlignVCenter);
		mainLayout->addLayout(controls);
	}

	nameLabel->setText(sourceName);
	mute->setAccessibleName(LocaleText("VolControl.Mute").arg(sourceName));
	ApplyMuteState(vyn_source_muted(source));

	// From here on the engine can call into this object, so the widgets its callbacks reach have
	// to exist already. Attaching the source comes after this, so changes it causes are reported
	// too.
	vyn_fader_add_callback(fader, OnFaderChanged, this);
	vyn_volmeter_add_callback(volmeter, OnLevels, this);
	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	muteSignal = VYNSignal(handler, "mute", OnMute, this);
	mixersSignal = VYNSignal(handler, "audio_mixers", OnMixersOrMonitoring, this);
	monitoringSignal = VYNSignal(handler, "audio_monitoring", OnMixersOrMonitoring, this);
	connect(slider, &QSlider::valueChanged, this, &VolControl::SliderChanged);
	connect(mute, &QCheckBox::clicked, this, &VolControl::SetMuted);

	vyn_fader_attach_source(fader, source);
	vyn_volmeter_attach_source(volmeter, source);

	// The slider owns its style; clicks on the groove jump there.
	auto *style = new SliderAbsoluteSetStyle(QStyleFactory::create(slider->style()->name()));
	style->setParent(slider);
	slider->setStyle(style);

	{
		// The slider is already connected to SliderChanged; unblocked, showing the starting volume
		// would write it back and record an undo step.
		QSignalBlocker blocker(slider);
		slider->setValue(int(vyn_fader_get_deflection(fader) * 4096.0f));
	}
	updateText();
}

VolControl::~VolControl()
{
	// Callbacks carry a pointer to this object, so they are removed while the fader and the meter
	// are still held.
	vyn_fader_remove_callback(fader, OnFaderChanged, this);
	vyn_volmeter_remove_callback(volmeter, OnLevels, this);
	muteSignal.Disconnect();
	mixersSignal.Disconnect();
	monitoringSignal.Disconnect();
	if (contextMenu)
		contextMenu->close();
	volmeter = nullptr;
	fader = nullptr;
}

QString VolControl::GetName() const
{
	return nameLabel->text();
}

void VolControl::SetName(const QString &newName)
{
	nameLabel->setText(newName);
}

void VolControl::EnableSlider(bool enable)
{
	slider->setEnabled(enable);
}

void VolControl::SetMeterDecayRate(qreal rate)
{
	volMeter->SetPeakDecayRate(rate);
}

void VolControl::SetPeakMeterType(int peakMeterType)
{
	// Type 1 selects true peak and any other value sample peak. The meter's limits move with it:
	// warning and error at -13 and -2 for true peak, at -20 and -9 for sample peak.
	bool truePeak = peakMeterType == 1;
	vyn_volmeter_set_peak_meter_type(volmeter, truePeak ? VYN_TRUE_PEAK_METER : VYN_SAMPLE_PEAK_METER);
	volMeter->SetWarningLevel(truePeak ? -13.0 : -20.0);
	volMeter->SetErrorLevel(truePeak ? -2.0 : -9.0);
}

void VolControl::RefreshColors()
{
	volMeter->RefreshColors();
}

QString VolControl::VolumeText() const
{
	return volLabel->text();
}

void VolControl::updateText()
{
	// The level comes from the fader, not the slider, whose position is rounded to whole steps.
	volLabel->setText(VolumeAccessibleInterface::LevelText(vyn_fader_get_db(fader)));
	const QString name = QString::fromUtf8(vyn_source_get_name(source));
	slider->setAccessibleName(
	    LocaleText(vyn_source_muted(source) ? "VolControl.SliderMuted" : "VolControl.SliderUnmuted").arg(name));
	volMeter->setAccessibleName(LocaleText("Basic.Settings.Audio.Meters"));
	volMeter->setAccessibleDescription(name);
}

void VolControl::VolumeChanged()
{
	{
		// Keeps an engine change from returning as a user's move. A deflection of 0.3 gives
		// 1228.8, shown as 1228; sent back, it would become about 0.2998 and alter the volume.
		QSignalBlocker blocker(slider);
		slider->setValue(int(vyn_fader_get_deflection(fader) * 4096.0f));
	}
	updateText();
}

Qt::CheckState VolControl::MuteState(bool muted) const
{
	// Muted takes precedence over a missing assignment.
	if (muted)
		return Qt::Checked;
	// Only the low six mixer bits count: 0x40 leaves 0 and so is unassigned, 0x41 leaves 1 and is
	// not. A source that is only monitored needs no mixer, so it stays unchecked.
	bool unassigned = (vyn_source_get_audio_mixers(source) & 0x3F) == 0 &&
			  vyn_source_get_monitoring_type(source) != VYN_MONITORING_TYPE_MONITOR_ONLY;
	return unassigned ? Qt::PartiallyChecked : Qt::Unchecked;
}

void VolControl::ApplyMuteState(bool muted)
{
	Qt::CheckState state = MuteState(muted);
	if (mute->checkState() != state)
		mute->setCheckState(state);
	// The meter shows the middle state as muted too, not only a real mute.
	volMeter->muted = state != Qt::Unchecked;
	volMeter->update();
}

void VolControl::VolumeMuted(bool muted)
{
	ApplyMuteState(muted);
}

void VolControl::MixersOrMonitoringChanged()
{
	// These signals are passed on without their parameters, so the mute state is read from the
	// source again.
	ApplyMuteState(vyn_source_muted(source));
}

void VolControl::OnFaderChanged(void *data, float)
{
	// In the strip's own thread this runs at once, possibly still inside SliderChanged's call to
	// the fader; the blocker in VolumeChanged keeps that from going round in a circle.
	QMetaObject::invokeMethod(static_cast<VolControl *>(data), "VolumeChanged");
}

void VolControl::OnLevels(void *data, const float magnitude[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
			  const float inputPeak[MAX_AUDIO_CHANNELS])
{
	// Levels go straight to the meter in the calling thread instead of through the event loop, so
	// nothing else of the strip is touched here.
	static_cast<VolControl *>(data)->volMeter->setLevels(magnitude, peak, inputPeak);
}

void VolControl::OnMute(void *data, calldata_t *params)
{
	bool muted = calldata_get_bool(params, "muted");
	QMetaObject::invokeMethod(static_cast<VolControl *>(data), "VolumeMuted", Q_ARG(bool, muted));
}

void VolControl::OnMixersOrMonitoring(void *data, calldata_t *)
{
	// Queued whatever the thread, so the slot reads the source's mixers and monitoring once
	// control is back in the event loop, not in the middle of the signal.
	QMetaObject::invokeMethod(static_cast<VolControl *>(data), "MixersOrMonitoringChanged", Qt::QueuedConnection);
}
