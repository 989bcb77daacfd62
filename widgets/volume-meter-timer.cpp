/*
 * Ticks a list of registered meters, which it does not own; each must be removed before it dies.
 */
#include "widgets/volume-meter-timer.hpp"

#include "widgets/volume-meter.hpp"

void VolumeMeterTimer::AddVolControl(VolumeMeter *meter)
{
	volumeMeters.push_back(meter);
}

void VolumeMeterTimer::RemoveVolControl(VolumeMeter *meter)
{
	volumeMeters.removeOne(meter);
}

void VolumeMeterTimer::timerEvent(QTimerEvent *)
{
	for (VolumeMeter *meter : volumeMeters)
		meter->TimerTick();
}
