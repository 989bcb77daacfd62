#pragma once

#include "shell/vyn-refs.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class MuteCheckBox;
class VolumeMeter;
class VolumeSlider;

// One mixer strip: name, level, meter, volume slider and mute box of one audio source.
class VolControl : public QWidget {
	Q_OBJECT

public:
	VolControl(VYNSource source, bool showConfig = false, bool vertical = false);
	~VolControl() override;

	vyn_source_t *GetSource() const { return source; }

	QString GetName() const;
	void SetName(const QString &newName);

	void EnableSlider(bool enable);
	void SetMeterDecayRate(qreal rate);
	// 1 is true peak; anything else sample peak.
	void SetPeakMeterType(int peakMeterType);
	void RefreshColors();

	bool IsVertical() const { return vertical; }
	VolumeMeter *Meter() const { return volMeter; }
	MuteCheckBox *MuteBox() const { return mute; }

	QPointer<QMenu> contextMenu;

signals:
	void ConfigClicked();

public slots:
	void SetMuted(bool checked);

private slots:
	void VolumeMuted(bool muted);
	void MixersOrMonitoringChanged();

private:
	static void OnMute(void *data, calldata_t *params);
	static void OnMixersOrMonitoring(void *data, calldata_t *params);
	// Checked when muted; partly checked when no track and no monitoring would play it.
	Qt::CheckState MuteState(bool muted) const;
	void ApplyMuteState(bool muted);

	VYNSource source;
	QLabel *nameLabel;
	QLabel *volLabel;
	VolumeMeter *volMeter;
	VolumeSlider *slider;
	MuteCheckBox *mute;
	QPushButton *config = nullptr;
	bool vertical;
	VYNSignal muteSignal;
	VYNSignal mixersSignal;
	VYNSignal monitoringSignal;
};
