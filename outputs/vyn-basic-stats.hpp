#pragma once

#include <QFrame>

class QTimer;

// The stats window: engine and output figures, counted from a baseline.
class VYNBasicStats : public QFrame {
	Q_OBJECT

public:
	VYNBasicStats(QWidget *parent = nullptr, bool closable = true);

	// Takes the engine's current frame counts as the baseline of every stats window.
	static void InitializeValues();
	void Reset();

private:
	QTimer *timer;
};
