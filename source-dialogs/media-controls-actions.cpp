/*
 * Carries out the user's media commands: buttons, shortcut keys and slider drags. The methods
 * fetch the source anew and do nothing to it when it is gone. A drag runs from MediaSliderClicked
 * through MediaSliderMoved to MediaSliderReleased, sharing seek, lastSeek and prevPaused, while
 * seekTimer limits how often the engine is asked to seek.
 */
#include "source-dialogs/media-controls.hpp"

#include "main-window/vyn-basic.hpp"
#include "ui_MediaControls.h"

#include <util/config-file.h>
#include <vyn.h>

#include <QCursor>
#include <QToolTip>

void MediaControls::on_playPauseButton_clicked()
{
	VYNSource source = CurrentSource();
	if (!source)
		return;
	// Stopped or ended media has to be restarted; the play_pause call takes true to pause and
	// false to play.
	switch (vyn_source_media_get_state(source)) {
	case VYN_MEDIA_STATE_STOPPED:
	case VYN_MEDIA_STATE_ENDED:
		vyn_source_media_restart(source);
		break;
	case VYN_MEDIA_STATE_PLAYING:
		vyn_source_media_play_pause(source, true);
		break;
	case VYN_MEDIA_STATE_PAUSED:
		vyn_source_media_play_pause(source, false);
		break;
	default:
		break;
	}
}

void MediaControls::on_stopButton_clicked()
{
	StopMedia();
}

void MediaControls::on_nextButton_clicked()
{
	PlaylistNext();
}

void MediaControls::on_previousButton_clicked()
{
	PlaylistPrevious();
}

void MediaControls::StopMedia()
{
	if (VYNSource source = CurrentSource())
		vyn_source_media_stop(source);
}

void MediaControls::PlaylistNext()
{
	if (VYNSource source = CurrentSource())
		vyn_source_media_next(source);
}

void MediaControls::PlaylistPrevious()
{
	if (VYNSource source = CurrentSource())
		vyn_source_media_previous(source);
}

void MediaControls::RestartMedia()
{
	if (VYNSource source = CurrentSource())
		vyn_source_media_restart(source);
}

void MediaControls::PlayMedia()
{
	if (VYNSource source = CurrentSource())
		vyn_source_media_play_pause(source, false);
}

void MediaControls::PauseMedia()
{
	if (VYNSource source = CurrentSource())
		vyn_source_media_play_pause(source, true);
}

void MediaControls::MoveSliderFoward(int seconds)
{
	VYNSource source = CurrentSource();
	if (!source)
		return;
	// Times are in milliseconds. The cast comes before the multiplication so that it is done in 64
	// bits.
	vyn_source_media_set_time(source, vyn_source_media_get_time(source) + int64_t(seconds) * 1000);
	SetSliderPosition();
}

void MediaControls::MoveSliderBackwards(int seconds)
{
	VYNSource source = CurrentSource();
	if (!source)
		return;
	vyn_source_media_set_time(source, vyn_source_media_get_time(source) - int64_t(seconds) * 1000);
	SetSliderPosition();
}

void MediaControls::on_durationLabel_clicked()
{
	countDownTimer = !countDownTimer;
	if (config_t *global = VYNBasic::GlobalConfig())
		config_set_bool(global, "BasicWindow", "MediaControlsCountdownTimer", countDownTimer);

	VYNSource source = CurrentSource();
	// While media plays, the next mediaTimer tick redraws the label in the new form. Paused media
	// has no tick, so it is redrawn here.
	if (source && vyn_source_media_get_state(source) == VYN_MEDIA_STATE_PAUSED)
		SetSliderPosition();
}

// Maps a slider value to its share of the duration: with a maximum of 1000 and a duration of
// 120000 ms, 250 gives 30000 ms. Without a source the result is 0.
int64_t MediaControls::SliderValueToTime(int value) const
{
	VYNSource source = CurrentSource();
	if (!source)
		return 0;
	const float share = float(value) / float(ui->slider->maximum());
	return int64_t(share * float(vyn_source_media_get_duration(source)));
}

void MediaControls::MediaSliderClicked()
{
	VYNSource source = CurrentSource();
	if (!source)
		return;
	const vyn_media_state state = vyn_source_media_get_state(source);
	// Playing media is paused for the drag, and prevPaused remembers whether the release should
	// resume it. mediaTimer stops too, or its updates would pull the slider away from the mouse.
	if (state == VYN_MEDIA_STATE_PLAYING) {
		prevPaused = false;
		vyn_source_media_play_pause(source, true);
		mediaTimer.stop();
	} else if (state == VYN_MEDIA_STATE_PAUSED) {
		prevPaused = true;
	}
	seek = ui->slider->value();
	seekTimer.start(100);
}

void MediaControls::MediaSliderMoved(int value)
{
	// Just notes the position; the seek itself waits for the timer. If the slider passes 10, 20
	// and 30 between two ticks, only 30 is sought.
	if (seekTimer.isActive())
		seek = value;
}

void MediaControls::SeekTimerCallback()
{
	// A slider held still causes no repeated seeks.
	if (seek == lastSeek)
		return;
	if (VYNSource source = CurrentSource())
		vyn_source_media_set_time(source, SliderValueToTime(seek));
	lastSeek = seek;
}

void MediaControls::MediaSliderReleased()
{
	VYNSource source = CurrentSource();
	if (!source)
		return;
	if (seekTimer.isActive()) {
		seekTimer.stop();
		// Catches a move made after the last tick, which would otherwise be lost with the timer
		// stopped.
		if (seek != lastSeek)
			vyn_source_media_set_time(source, SliderValueToTime(seek));
		// Reset so that a new drag to the same value as the last one still seeks.
		seek = lastSeek = -1;
	}
	if (!prevPaused) {
		vyn_source_media_play_pause(source, false);
		if (!isSlideshow && !mediaTimer.isActive())
			mediaTimer.start(1000);
	} else if (!isSlideshow) {
		// Paused media has no position timer: show the new time now.
		SetSliderPosition();
	}
}

void MediaControls::MediaSliderHovered(int value)
{
	QToolTip::showText(QCursor::pos(), TimeText(SliderValueToTime(value)), this);
}
