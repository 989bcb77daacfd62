#pragma once

#include <QList>
#include <QTimer>

class VolumeMeter;

// The one timer that repaints every volume meter together.
class VolumeMeterTimer : public QTimer {
	Q_OBJECT

public:
	VolumeMeterTimer() = default;

	void AddVolControl(VolumeMeter *meter);
	void RemoveVolControl(VolumeMeter *meter);
	const QList<VolumeMeter *> &Meters() const { return volumeMeters; }

protected:
	void timerEvent(QTimerEvent *event) override;

private:
	QList<VolumeMeter *> volumeMeters;
};
