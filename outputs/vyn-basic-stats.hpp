#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <vector>

#include <vyn-frontend-api.h>

class QGridLayout;
class QLabel;
typedef struct os_cpu_usage_info os_cpu_usage_info_t;
typedef struct vyn_output vyn_output_t;

// One line of the output table; the labels belong to the stats window.
struct StatsOutputRow {
	QPointer<QLabel> nameLabel;
	QPointer<QLabel> statusLabel;
	QPointer<QLabel> droppedLabel;
	QPointer<QLabel> sentLabel;
	QPointer<QLabel> bitrateLabel;

	uint64_t prevTotalBytes = 0;
	uint64_t prevBytesTimeNs = 0;
	int32_t rowBaseTotal = 0;
	int32_t rowBaseDropped = 0;
	double lastKbps = 0.0;

	// output may be null; rec marks the recording row, which shows no dropped frames.
	void Refresh(vyn_output_t *output, bool rec);
};

// The stats window: resource use, frame counts and one row per output, every two seconds while
// shown. Frame counts are shown from baselines that every stats window shares.
class VYNBasicStats : public QFrame {
	Q_OBJECT

public:
	VYNBasicStats(QWidget *parent = nullptr, bool closable = true);
	~VYNBasicStats() override;

	// Takes the engine's current frame counts as the baseline of every stats window.
	static void InitializeValues();
	static QString FormatFrameRatio(uint32_t num, uint32_t den, double pct);
	// "H hours, M minutes" for a number of seconds.
	static QString FormatTimeLeft(int seconds);

	// The frame counts that every stats window counts from.
	struct Baselines {
		uint32_t videoTotal;
		uint32_t videoSkipped;
		uint32_t renderTotal;
		uint32_t renderLagged;
	};
	static Baselines SharedBaselines();

	const QList<StatsOutputRow> &OutputRows() const { return outputRows; }

private slots:
	void RecordingTimeLeft();

public slots:
	void Reset();

protected:
	void closeEvent(QCloseEvent *event) override;
	void showEvent(QShowEvent *event) override;
	void hideEvent(QHideEvent *event) override;

private:
	static void HandleFrontendEvent(enum vyn_frontend_event event, void *data);

	QLabel *AddValueLabel(const char *name);
	void AddOutputRow(const QString &name);
	void RefreshStats();
	void RestoreGeometry();
	void BeginTimeLeftEstimate();
	void EndTimeLeftEstimate();

	QLabel *fpsValue = nullptr;
	QLabel *cpuValue = nullptr;
	QLabel *diskValue = nullptr;
	QLabel *timeLeftValue = nullptr;
	QLabel *memoryValue = nullptr;
	QLabel *renderTimeValue = nullptr;
	QLabel *skippedValue = nullptr;
	QLabel *missedValue = nullptr;
	QGridLayout *outputGrid = nullptr;
	os_cpu_usage_info_t *cpuInfo = nullptr;
	QTimer updateTimer{this};
	QTimer timeLeftTimer{this};
	uint64_t freeDiskBytes = 0;
	std::vector<double> recordBitrates;
	QList<StatsOutputRow> outputRows;
	QPointer<QObject> hotkeyFilter;

	static uint32_t statsBaseVideoTotal;
	static uint32_t statsBaseVideoSkipped;
	static uint32_t statsBaseRenderTotal;
	static uint32_t statsBaseRenderLagged;
};
