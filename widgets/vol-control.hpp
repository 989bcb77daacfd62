#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn-audio-controls.h>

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
	VolumeSlider *Slider() const { return slider; }
	MuteCheckBox *MuteBox() const { return mute; }
	QPushButton *MenuButton() const { return config; }
	vyn_volmeter_t *EngineMeter() const { return volmeter; }
	QString VolumeText() const;

	// The once-only note that an unmuted source with no track and no monitoring stays silent.
	static void ShowUnassignedWarning(const QString &name);

	QPointer<QMenu> contextMenu;

signals:
	void ConfigClicked();

public slots:
	void SetMuted(bool checked);
	void SliderChanged(int vol);
	void updateText();

private slots:
	void VolumeChanged();
	void VolumeMuted(bool muted);
	void MixersOrMonitoringChanged();

private:
	static void OnFaderChanged(void *data, float db);
	static void OnLevels(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
			     const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS]);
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
	VYNAdoptedRef<vyn_fader_t *, vyn_fader_destroy> fader;
	VYNAdoptedRef<vyn_volmeter_t *, vyn_volmeter_destroy> volmeter;
	bool vertical;
	VYNSignal muteSignal;
	VYNSignal mixersSignal;
	VYNSignal monitoringSignal;
};
