#pragma once

#include <QWidget>

#include <memory>
#include <mutex>

class VolumeMeterTimer;
struct vyn_volmeter;

// The level meter of one mixer strip. Levels arrive on an engine thread and are only stored;
// the shared timer repaints every meter together.
class VolumeMeter : public QWidget {
	Q_OBJECT
	Q_PROPERTY(double minimumLevel READ GetMinimumLevel WRITE SetMinimumLevel DESIGNABLE true)
	Q_PROPERTY(double warningLevel READ GetWarningLevel WRITE SetWarningLevel DESIGNABLE true)
	Q_PROPERTY(double errorLevel READ GetErrorLevel WRITE SetErrorLevel DESIGNABLE true)
	Q_PROPERTY(double peakDecayRate READ GetPeakDecayRate WRITE SetPeakDecayRate DESIGNABLE true)

public:
	static constexpr int MaxChannels = 8;

	VolumeMeter(QWidget *parent, struct vyn_volmeter *volmeter, bool vertical);
	~VolumeMeter() override;

	double GetMinimumLevel() const { return minimumLevel; }
	void SetMinimumLevel(double level) { minimumLevel = level; }
	double GetWarningLevel() const { return warningLevel; }
	void SetWarningLevel(double level) { warningLevel = level; }
	double GetErrorLevel() const { return errorLevel; }
	void SetErrorLevel(double level) { errorLevel = level; }
	double GetPeakDecayRate() const { return peakDecayRate; }
	void SetPeakDecayRate(double rate) { peakDecayRate = rate; }

	// Any thread: keeps the latest levels for the next repaint.
	void setLevels(const float magnitude[MaxChannels], const float peak[MaxChannels],
		       const float inputPeak[MaxChannels]);
	// The latest peak of a channel, in dB.
	float CurrentPeak(int channel) const;
	VolumeMeterTimer *UpdateTimer() const { return updateTimer.get(); }

	bool vertical;
	bool muted = false;

protected:
	void paintEvent(QPaintEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void wheelEvent(QWheelEvent *event) override;

private:
	struct vyn_volmeter *volmeter;
	std::shared_ptr<VolumeMeterTimer> updateTimer;

	mutable std::mutex dataMutex;
	float currentMagnitude[MaxChannels];
	float currentPeak[MaxChannels];
	float currentInputPeak[MaxChannels];

	double minimumLevel = -60.0;
	double warningLevel = -20.0;
	double errorLevel = -9.0;
	double peakDecayRate = 11.76;
};
