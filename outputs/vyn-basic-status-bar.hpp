#pragma once

#include <QPixmap>
#include <QPointer>
#include <QStatusBar>

#include <cstdint>
#include <vector>

class QTimer;
class StatusBarWidget;
typedef struct vyn_output vyn_output_t;
typedef struct calldata calldata_t;

// The main window's status bar: notices, stream delay, dropped frames, network quality and
// bitrate, stream and recording times, CPU use and frame rate. It only reads the engine.
class VYNBasicStatusBar : public QStatusBar {
	Q_OBJECT

public:
	explicit VYNBasicStatusBar(QWidget *parent);
	~VYNBasicStatusBar() override;

	// Entries of the main window's stream and recording control.
	void StreamDelayStarting(int sec);
	void StreamDelayStopping(int sec);
	void StreamStarted(vyn_output_t *output);
	void StreamStopped();
	void RecordingStarted(vyn_output_t *output);
	void RecordingStopped();
	void RecordingPaused();
	void RecordingUnpaused();

	// A notice of the output code, shown for ten seconds.
	void ShowMessage(const QString &text);
	// The notice shown now; empty when none.
	QString CurrentMessage() const;

	StatusBarWidget *barWidget;

public slots:
	void UpdateCPUUsage();
	void clearMessage();
	void showMessage(QString message, int timeout);
	void showMessage(QString message);

private slots:
	void Reconnect(int seconds);
	void ReconnectSuccess();
	void UpdateStatusBar();
	void UpdateCurrentFPS();
	void UpdateIcons();

protected:
	void showEvent(QShowEvent *event) override;

private:
	void Activate();
	void Deactivate();
	void UpdateBandwidth();
	void UpdateStreamTime();
	void UpdateRecordTime();
	void UpdateDroppedFrames();
	void UpdateDelayMsg();
	void SetNetworkIcon(float value);
	void ConnectStreamSignals(bool connect);

	static void OnReconnect(void *data, calldata_t *params);
	static void OnReconnectSuccess(void *data, calldata_t *params);

	vyn_output_t *streamOut = nullptr;
	vyn_output_t *recordOut = nullptr;
	bool refreshing = false;
	bool trayOverloadNoticePending = true;
	bool pauseBlinkState = false;
	bool linkLost = false;
	bool congestionIconPending = false;
	std::vector<float> congestionSamples;
	int32_t reconnectAttempts = 0;
	int32_t streamSeconds = 0;
	int32_t recordSeconds = 0;
	int32_t reconnectCountdown = 0;
	int32_t delayTotal = 0;
	int32_t delayStartCountdown = 0;
	int32_t delayStopCountdown = 0;
	int32_t baseSkippedFrames = 0;
	int32_t baseTotalFrames = 0;
	int32_t lastSkippedDelta = 0;
	int32_t bitrateTick = 0;
	uint64_t prevTotalBytes = 0;
	uint64_t prevBytesTimeNs = 0;

	// Each picture is rendered the first time it is shown; the idle ones follow the theme.
	enum StatusPicture {
		pixExcellent,
		pixGood,
		pixMediocre,
		pixBad,
		pixDisconnected,
		pixNetInactive,
		pixRecActive,
		pixRecPause,
		pixRecPauseInactive,
		pixRecInactive,
		pixStreamActive,
		pixStreamInactive,
		pictureCount
	};
	const QPixmap &Pix(StatusPicture which);
	QPixmap pictures[pictureCount];
	bool iconsShown = false;

	float prevCongestion = 0.0f;
	QPointer<QTimer> tickTimer;
	QPointer<QTimer> noticeTimer;
};
