/*
 * Declares the transport widget for one media source: play, stop, skip and seek requests arrive as
 * Qt slots, and two timers sit beside the slider state. The source is held through a weak
 * reference, so the widget does not keep it alive. Code that needs it takes a strong reference
 * from CurrentSource() and must handle null, since the source can go away between two calls.
 */
#pragma once

#include "shell/vyn-refs.hpp"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class MediaControls;
}

// The context bar's transport controls of a media source.
class MediaControls : public QWidget {
	Q_OBJECT

public:
	explicit MediaControls(QWidget *parent = nullptr);
	// Defined out of line because unique_ptr needs the complete Ui::MediaControls to delete it,
	// and here that type is only forward declared.
	~MediaControls() override;

	void AttachSource(VYNSource source);
	// The attached source, null when none or gone.
	VYNSource CurrentSource() const { return GetStrongRef(weakSource); }

	// Milliseconds as hh:mm:ss; the hours do not wrap.
	static QString TimeText(int64_t ms);

public slots:
	void PlayMedia();
	void PauseMedia();

private slots:
	void on_playPauseButton_clicked();
	void on_stopButton_clicked();
	void on_nextButton_clicked();
	void on_previousButton_clicked();
	void on_durationLabel_clicked();

	void StopMedia();
	void PlaylistNext();
	void PlaylistPrevious();
	void RestartMedia();
	void MoveSliderFoward(int seconds = 5);
	void MoveSliderBackwards(int seconds = 5);

	void MediaSliderClicked();
	void MediaSliderMoved(int value);
	void MediaSliderReleased();
	void MediaSliderHovered(int value);
	void SeekTimerCallback();

	void SetSliderPosition();
	void SetPlayingState();
	void SetPausedState();
	void SetRestartState();
	void UpdateSlideCounter();

private:
	void RefreshControls();
	int64_t SliderValueToTime(int value) const;
	void SetButtonTheme(const char *themeId, const char *tooltipKey);

	std::vector<VYNSignal> sigs;
	VYNWeakSource weakSource;
	QTimer mediaTimer;
	QTimer seekTimer;
	int seek = -1;
	int lastSeek = -1;
	bool prevPaused = false;
	bool countDownTimer = false;
	bool isSlideshow = false;
	std::unique_ptr<Ui::MediaControls> ui;
};
