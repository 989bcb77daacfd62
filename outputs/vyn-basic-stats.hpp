#pragma once

#include <QFrame>

#include <cstdint>

class QTimer;

// The stats window: engine and output figures, counted from a baseline.
class VYNBasicStats : public QFrame {
	Q_OBJECT

public:
	VYNBasicStats(QWidget *parent = nullptr, bool closable = true);

	// Takes the engine's current frame counts as the baseline of every stats window.
	static void InitializeValues();
	void Reset();

	// What the engine counted when the baselines were taken.
	struct Baseline {
		uint32_t totalEncoded = 0;
		uint32_t skipped = 0;
		uint32_t totalRendered = 0;
		uint32_t lagged = 0;
	};
	static Baseline EngineBaseline() { return engineBaseline; }
	Baseline WindowBaseline() const { return windowBaseline; }
	int StreamDroppedBaseline() const { return streamDroppedBaseline; }
	int StreamTotalBaseline() const { return streamTotalBaseline; }
	int RecordTotalBaseline() const { return recordTotalBaseline; }

private:
	static Baseline ReadEngine();
	void Update();

	QTimer *timer;
	Baseline windowBaseline;
	int streamTotalBaseline = 0;
	int streamDroppedBaseline = 0;
	int recordTotalBaseline = 0;
	int recordDroppedBaseline = 0;

	static Baseline engineBaseline;
};
