#pragma once

#include "shell/vyn-refs.hpp"
#include "widgets/balance-slider.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>

#include <array>
#include <cstdint>

class QGridLayout;

// One line of the advanced audio dialog: a source's volume, mono downmix, balance, sync offset,
// monitoring and tracks. Not a widget itself: it makes the widgets and the dialog's grid holds
// them. Every user edit goes to the engine at once as one undo step; engine changes come back
// through the source's signals and are shown without producing edits.
class VYNAdvAudioCtrl : public QObject {
	Q_OBJECT

public:
	VYNAdvAudioCtrl(QGridLayout *layout, vyn_source_t *source);
	~VYNAdvAudioCtrl() override;

	vyn_source_t *GetSource() const { return source; }

	// Puts the widgets into the next free line of the grid.
	void AddToGrid(QGridLayout *layout);
	// 0 the dB box, 1 the percent box; other values change nothing.
	void ShowVolumeEditor(int type);
	void ShowIcon(bool visible);

	QLabel *IconLabel() const { return iconLabel; }
	QLabel *NameLabel() const { return nameLabel; }
	QLabel *StatusLabel() const { return active; }
	QStackedWidget *VolumeStack() const { return stackedWidget; }
	QDoubleSpinBox *VolumeBox() const { return volume; }
	QSpinBox *PercentBox() const { return percent; }
	QCheckBox *MonoBox() const { return forceMono; }
	QWidget *BalanceContainer() const { return balanceContainer; }
	BalanceSlider *Balance() const { return balance; }
	QSpinBox *SyncOffsetBox() const { return syncOffset; }
	// Null when the engine has no audio monitoring.
	QComboBox *MonitoringBox() const { return monitoringType; }
	QWidget *TrackContainer() const { return mixerContainer; }
	QCheckBox *TrackBox(int index) const { return mixers[size_t(index)]; }

public slots:
	void SourceActiveChanged(bool active);
	void SourceFlagsChanged(uint32_t flags);
	void SourceVolumeChanged(float volume);
	void SourceSyncChanged(int64_t offset);
	void SourceMonitoringTypeChanged(int type);
	void SourceMixersChanged(uint32_t mixers);
	void SourceBalanceChanged(int balance);
	void SetSourceName(QString newName);

	void volumeChanged(double db);
	void percentChanged(int percent);
	void downmixMonoChanged(bool checked);
	void balanceChanged(int val);
	void syncOffsetChanged(int milliseconds);
	void monitoringTypeChanged(int index);

	void ResetBalance();

private:
	void setMixer(vyn_source_t *source, int index, bool checked);

	static void OnActivate(void *data, calldata_t *params);
	static void OnDeactivate(void *data, calldata_t *params);
	static void OnVolume(void *data, calldata_t *params);
	static void OnSync(void *data, calldata_t *params);
	static void OnFlags(void *data, calldata_t *params);
	static void OnMonitoring(void *data, calldata_t *params);
	static void OnMixers(void *data, calldata_t *params);
	static void OnBalance(void *data, calldata_t *params);
	static void OnRename(void *data, calldata_t *params);

	VYNSource source;

	QPointer<QWidget> mixerContainer;
	QPointer<QWidget> balanceContainer;
	QPointer<QLabel> iconLabel;
	QPointer<QLabel> nameLabel;
	QPointer<QLabel> active;
	QPointer<QStackedWidget> stackedWidget;
	QPointer<QSpinBox> percent;
	QPointer<QDoubleSpinBox> volume;
	QPointer<QCheckBox> forceMono;
	QPointer<BalanceSlider> balance;
	QPointer<QLabel> labelL;
	QPointer<QLabel> labelR;
	QPointer<QSpinBox> syncOffset;
	QPointer<QComboBox> monitoringType;
	std::array<QPointer<QCheckBox>, 6> mixers;

	VYNSignal activateSignal;
	VYNSignal deactivateSignal;
	VYNSignal volumeSignal;
	VYNSignal syncOffsetSignal;
	VYNSignal flagsSignal;
	VYNSignal monitoringSignal;
	VYNSignal mixersSignal;
	VYNSignal balanceSignal;
	VYNSignal renameSignal;
};
