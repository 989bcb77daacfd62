/*
 * Keeps a meter's levels, motion and layout. Incoming levels are stored under the data mutex and
 * move peaks and holds at once, while decay and magnitude smoothing advance by the time between
 * paints. One timer, shared by the meters and kept alive by them, asks for repaints: of the bars
 * alone, or of the whole widget when the channel count, style, font scaling or thickness changed.
 * The new layout is then made during the paint and resets the levels. The ballistics and the reset
 * expect their caller to hold the mutex.
 */
#include "widgets/volume-meter.hpp"

#include "main-window/vyn-basic.hpp"
#include "widgets/volume-meter-timer.hpp"

#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-audio-controls.h>
#include <vyn-engine.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The meter's stand-in for minus infinity.
constexpr float MinusInfinity = -3.4e38f;

// Weak, so the timer ends with the last meter and the next meter creates a new one.
std::weak_ptr<VolumeMeterTimer> sharedTimer;

// Both tables follow the order of ColorIndex.
const QColor defaultColors[] = {{38, 127, 38}, {127, 127, 38}, {127, 38, 38},
				{76, 255, 76}, {255, 255, 76}, {255, 76, 76}};
const char *const overrideKeys[] = {"MixerGreen",       "MixerYellow",       "MixerRed",
				    "MixerGreenActive", "MixerYellowActive", "MixerRedActive"};

// Seconds between two readings of the monotonic clock; a clock that went back counts as none.
double SecondsBetween(uint64_t from, uint64_t to)
{
	return to > from ? double(to - from) * 1e-9 : 0.0;
}

} // namespace

VolumeMeter::VolumeMeter(QWidget *parent, struct vyn_volmeter *volmeter, bool vertical)
    : QWidget(parent), vertical(vertical), volmeter(volmeter), clipTimer(new QTimer(this))
{
	for (int i = 0; i < OverridableCount; i++)
		SetThemeColor(i, QColor());

	vyn_audio_info2 ai{};
	if (vyn_get_audio_info(&ai) && ai.speakers != SPEAKERS_UNKNOWN)
		outputChannels = int(ai.speakers);

	clipTimer->setSingleShot(true);
	clipTimer->setInterval(1000);
	connect(clipTimer, &QTimer::timeout, this, [this] { clipping = false; });

	// Every pixel is ours; Qt need not clear anything first.
	setAttribute(Qt::WA_OpaquePaintEvent, true);
	// Fills the level arrays, so it must run before the timer knows this meter. The channel count
	// is still zero; the first tick finds the real one and asks for a new layout.
	DoLayout();

	updateTimer = sharedTimer.lock();
	if (!updateTimer) {
		updateTimer = std::make_shared<VolumeMeterTimer>();
		updateTimer->setTimerType(Qt::PreciseTimer);
		updateTimer->start(16);
		sharedTimer = updateTimer;
	}
	updateTimer->AddVolControl(this);
}

VolumeMeter::~VolumeMeter()
{
	// The timer holds bare pointers, so the meter leaves its list before its share of the timer is
	// released.
	updateTimer->RemoveVolControl(this);
}

void VolumeMeter::SetThemeColor(int index, QColor color)
{
	themeColors[index] = color;
	config_t *global = VYNBasic::GlobalConfig();
	if (global && config_get_bool(global, "Accessibility", "OverrideColors")) {
		// Stored as 0x..BBGGRR; the top byte is not alpha here.
		const auto value = uint32_t(config_get_int(global, "Accessibility", overrideKeys[index]));
		// For example, 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF.
		colors[index] = QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
	} else {
		// Without a theme value the built-in colour stays, rather than an unset one.
		colors[index] = color.isValid() ? color : defaultColors[index];
	}
}

void VolumeMeter::RefreshColors()
{
	for (int i = 0; i < OverridableCount; i++)
		SetThemeColor(i, themeColors[i]);
	update();
}

void VolumeMeter::SetMeterThickness(int v)
{
	meterThickness = std::max(v, 1);
	recalculateLayout = true;
}

void VolumeMeter::SetMeterFontScaling(double v)
{
	meterFontScaling = v;
	recalculateLayout = true;
}

void VolumeMeter::ResetLevels()
{
	// Zero makes the next paint see the meter as idle until setLevels stamps a new time.
	currentLastUpdateTime = 0;
	for (int c = 0; c < MaxChannels; c++) {
		currentMagnitude[c] = MinusInfinity;
		currentPeak[c] = MinusInfinity;
		currentInputPeak[c] = MinusInfinity;
		displayMagnitude[c] = MinusInfinity;
		displayPeak[c] = MinusInfinity;
		displayPeakHold[c] = MinusInfinity;
		displayPeakHoldLastUpdateTime[c] = 0;
		displayInputPeakHold[c] = MinusInfinity;
		displayInputPeakHoldLastUpdateTime[c] = 0;
	}
}

void VolumeMeter::DoLayout()
{
	std::lock_guard lock(dataMutex);
	recalculateLayout = false;

	tickFont = font();
	tickFont.setPointSizeF(tickFont.pointSizeF() * meterFontScaling);
	QFontMetrics metrics(tickFont);
	const int bars = displayNrAudioChannels * (meterThickness + 1);
	if (vertical)
		setMinimumSize(bars + metrics.boundingRect(QStringLiteral("-88")).width() + 5, 130);
	else
		setMinimumSize(130, metrics.capHeight() + bars + 3);

	ResetLevels();
}

int VolumeMeter::EngineChannelCount() const
{
	const int channels = volmeter ? vyn_volmeter_get_nr_channels(volmeter) : 0;
	if (channels > 0)
		return channels;
	// Without a usable count from the engine meter the output layout decides: one for mono,
	// otherwise two.
	vyn_audio_info2 ai{};
	return vyn_get_audio_info(&ai) && ai.speakers == SPEAKERS_MONO ? 1 : 2;
}

bool VolumeMeter::ReadChannelCount()
{
	const int channels = std::clamp(EngineChannelCount(), 1, MaxChannels);
	if (channels == displayNrAudioChannels)
		return false;
	displayNrAudioChannels = channels;
	// The flag outlives this call, so the paint still redoes the layout although its own read
	// finds no change.
	recalculateLayout = true;
	return true;
}

QRect VolumeMeter::BarRect() const
{
	const int bars = displayNrAudioChannels * (meterThickness + 1) - 1;
	return vertical ? QRect(0, 0, bars, height()) : QRect(0, 0, width(), bars);
}

void VolumeMeter::TimerTick()
{
	if (ReadChannelCount() || recalculateLayout)
		update();
	else
		update(BarRect());
}

void VolumeMeter::setLevels(const float magnitude[MaxChannels], const float peak[MaxChannels],
			    const float inputPeak[MaxChannels])
{
	const uint64_t ts = os_gettime_ns();
	std::lock_guard lock(dataMutex);
	currentLastUpdateTime = ts;
	std::copy(magnitude, magnitude + MaxChannels, currentMagnitude);
	std::copy(peak, peak + MaxChannels, currentPeak);
	std::copy(inputPeak, inputPeak + MaxChannels, currentInputPeak);
	// Holds catch every peak, even one that falls between two repaints.
	CalculateBallistics(ts, 0.0);
}

float VolumeMeter::CurrentPeak(int channel) const
{
	std::lock_guard lock(dataMutex);
	return channel >= 0 && channel < MaxChannels ? currentPeak[channel] : MinusInfinity;
}

VolumeMeter::Display VolumeMeter::Displayed(int channel) const
{
	std::lock_guard lock(dataMutex);
	if (channel < 0 || channel >= MaxChannels)
		return {MinusInfinity, MinusInfinity, MinusInfinity, MinusInfinity};
	return {displayMagnitude[channel], displayPeak[channel], displayPeakHold[channel],
		displayInputPeakHold[channel]};
}

void VolumeMeter::CalculateBallistics(uint64_t ts, qreal timeSinceLastRedraw)
{
	for (int c = 0; c < MaxChannels; c++)
		CalculateBallisticsForChannel(c, ts, timeSinceLastRedraw);
}

void VolumeMeter::CalculateBallisticsForChannel(int c, uint64_t ts, qreal dt)
{
	const float peak = currentPeak[c];
	// A rise shows at once; a fall is limited to the decay rate. At 11.76 dB per second, half a
	// second takes -10 dB to -15.88, but not below the current peak.
	if (peak >= displayPeak[c] || std::isnan(displayPeak[c])) {
		displayPeak[c] = peak;
	} else {
		const float decayed = displayPeak[c] - float(peakDecayRate * dt);
		// A NaN peak loses std::max in this argument order, so the decay goes on.
		displayPeak[c] = std::min(std::max(decayed, peak), 0.0f);
	}

	// An equal peak renews the hold time. After the duration the marker drops straight to the
	// current peak rather than sliding.
	if (peak >= displayPeakHold[c] || !std::isfinite(displayPeakHold[c]) ||
	    SecondsBetween(displayPeakHoldLastUpdateTime[c], ts) > peakHoldDuration) {
		displayPeakHold[c] = peak;
		displayPeakHoldLastUpdateTime[c] = ts;
	}

	const float inputPeak = currentInputPeak[c];
	if (inputPeak >= displayInputPeakHold[c] || !std::isfinite(displayInputPeakHold[c]) ||
	    SecondsBetween(displayInputPeakHoldLastUpdateTime[c], ts) > inputPeakHoldDuration) {
		displayInputPeakHold[c] = inputPeak;
		displayInputPeakHoldLastUpdateTime[c] = ts;
	}

	const float magnitude = currentMagnitude[c];
	if (!std::isfinite(displayMagnitude[c])) {
		displayMagnitude[c] = magnitude;
	} else if (!std::isnan(magnitude)) {
		// A long gap between repaints reaches the level, it never shoots past it.
		const double attack = std::min(dt / magnitudeIntegrationTime, 1.0);
		// From -60 toward -30 with a dt of 0.03 and an integration time of 0.3, attack is 0.1 and
		// the step 0.1 * 30 * 0.99 = 2.97.
		const double step = attack * double(magnitude - displayMagnitude[c]) * 0.99;
		displayMagnitude[c] = std::clamp(displayMagnitude[c] + float(step), float(minimumLevel), 0.0f);
	}
}

void VolumeMeter::mousePressEvent(QMouseEvent *event)
{
	setFocus(Qt::MouseFocusReason);
	event->accept();
}

void VolumeMeter::wheelEvent(QWheelEvent *event)
{
	// The meter has no use for scrolling itself, so the wheel goes to the focus proxy, if one is
	// set.
	if (focusProxy())
		QApplication::sendEvent(focusProxy(), event);
}

void VolumeMeter::changeEvent(QEvent *event)
{
	// A new style may change the font; the layout waits for the next tick and paint.
	if (event->type() == QEvent::StyleChange)
		recalculateLayout = true;
	QWidget::changeEvent(event);
}
