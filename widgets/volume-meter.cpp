#include "widgets/volume-meter.hpp"

#include "widgets/volume-meter-timer.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr float MinusInfinity = -3.4e38f;

std::weak_ptr<VolumeMeterTimer> sharedTimer;

} // namespace

VolumeMeter::VolumeMeter(QWidget *parent, struct vyn_volmeter *volmeter, bool vertical)
    : QWidget(parent), vertical(vertical), volmeter(volmeter)
{
	std::fill(std::begin(currentMagnitude), std::end(currentMagnitude), MinusInfinity);
	std::fill(std::begin(currentPeak), std::end(currentPeak), MinusInfinity);
	std::fill(std::begin(currentInputPeak), std::end(currentInputPeak), MinusInfinity);
	setAttribute(Qt::WA_OpaquePaintEvent, true);
	if (vertical)
		setMinimumSize(12, 100);
	else
		setMinimumSize(100, 12);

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
	updateTimer->RemoveVolControl(this);
}

void VolumeMeter::setLevels(const float magnitude[MaxChannels], const float peak[MaxChannels],
			    const float inputPeak[MaxChannels])
{
	std::lock_guard lock(dataMutex);
	std::copy(magnitude, magnitude + MaxChannels, currentMagnitude);
	std::copy(peak, peak + MaxChannels, currentPeak);
	std::copy(inputPeak, inputPeak + MaxChannels, currentInputPeak);
}

float VolumeMeter::CurrentPeak(int channel) const
{
	std::lock_guard lock(dataMutex);
	return channel >= 0 && channel < MaxChannels ? currentPeak[channel] : MinusInfinity;
}

void VolumeMeter::paintEvent(QPaintEvent *)
{
	QPainter painter(this);
	painter.fillRect(rect(), muted ? QColor(90, 90, 90) : QColor(38, 127, 38));

	float peak = CurrentPeak(0);
	double range = -minimumLevel;
	double fraction = range > 0 ? std::clamp((double(peak) - minimumLevel) / range, 0.0, 1.0) : 0.0;
	QColor bar = muted ? QColor(163, 163, 163) : QColor(76, 255, 76);
	if (vertical) {
		int h = int(height() * fraction);
		painter.fillRect(QRect(0, height() - h, width(), h), bar);
	} else {
		painter.fillRect(QRect(0, 0, int(width() * fraction), height()), bar);
	}
}

void VolumeMeter::mousePressEvent(QMouseEvent *event)
{
	setFocus(Qt::MouseFocusReason);
	event->accept();
}

void VolumeMeter::wheelEvent(QWheelEvent *event)
{
	if (focusProxy())
		QApplication::sendEvent(focusProxy(), event);
}
