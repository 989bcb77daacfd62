/*
 * Shows the playback state of one source and follows its changes. AttachSource swaps the signal
 * connections and then calls RefreshControls, which picks the visible controls and enters the
 * playing, paused or restart state. From then on the signals call the same state methods. Ordinary
 * media gets its position from mediaTimer once a second, whereas a slideshow shows a slide counter
 * that is updated by signals.
 */
#include "source-dialogs/media-controls.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_MediaControls.h"

#include <util/config-file.h>
#include <vyn.h>

#include <QAction>
#include <QStyle>

#include <cstring>

namespace {

// Engine callbacks only hand the work to the UI thread, by slot name.
template <const char *Slot> void InvokeSlot(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<MediaControls *>(data), Slot, Qt::AutoConnection);
}

// These strings must match the slot names exactly. They are resolved at run time, so a renamed
// slot still compiles but is no longer called.
constexpr char playingSlot[] = "SetPlayingState";
constexpr char pausedSlot[] = "SetPausedState";
constexpr char restartSlot[] = "SetRestartState";
constexpr char slideSlot[] = "UpdateSlideCounter";

bool IsType(vyn_source_t *source, const char *id)
{
	const char *type = vyn_source_get_unversioned_id(source);
	return type && std::strcmp(type, id) == 0;
}

} // namespace

MediaControls::MediaControls(QWidget *parent) : QWidget(parent), ui(new Ui::MediaControls)
{
	ui->setupUi(this);
	ui->playPauseButton->setProperty("themeID", "playIcon");
	ui->previousButton->setProperty("themeID", "previousIcon");
	ui->nextButton->setProperty("themeID", "nextIcon");
	ui->stopButton->setProperty("themeID", "stopIcon");
	// The shortcuts below work only while this widget or one of its children has the focus, so it
	// must be able to take it.
	setFocusPolicy(Qt::StrongFocus);

	connect(&mediaTimer, &QTimer::timeout, this, &MediaControls::SetSliderPosition);
	connect(&seekTimer, &QTimer::timeout, this, &MediaControls::SeekTimerCallback);
	connect(ui->slider, &MediaSlider::sliderPressed, this, &MediaControls::MediaSliderClicked);
	connect(ui->slider, &MediaSlider::mediaSliderHovered, this, &MediaControls::MediaSliderHovered);
	connect(ui->slider, &MediaSlider::sliderReleased, this, &MediaControls::MediaSliderReleased);
	connect(ui->slider, &MediaSlider::sliderMoved, this, &MediaControls::MediaSliderMoved);

	if (config_t *global = VYNBasic::GlobalConfig())
		countDownTimer = config_get_bool(global, "BasicWindow", "MediaControlsCountdownTimer");

	auto addKey = [this](const QKeySequence &key, auto slot) {
		auto *action = new QAction(this);
		action->setShortcut(key);
		action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
		connect(action, &QAction::triggered, this, slot);
		addAction(action);
	};
	addKey(Qt::Key_R, &MediaControls::RestartMedia);
	// A lambda, because triggered carries a bool: connected directly, it would arrive as the
	// number of seconds in place of the default argument.
	addKey(Qt::Key_Right, [this]() { MoveSliderFoward(); });
	addKey(Qt::Key_Left, [this]() { MoveSliderBackwards(); });
	addKey(Qt::Key_Space, &MediaControls::on_playPauseButton_clicked);
}

MediaControls::~MediaControls()
{
	// Disconnect before the widget the callbacks point at goes.
	sigs.clear();
}

// Cuts milliseconds down to whole seconds and formats them: 3725000 ms is 3725 s and gives
// 01:02:05. Hours are not wrapped at 24.
QString MediaControls::TimeText(int64_t ms)
{
	const int total = int(float(ms) / 1000.0f);
	const int hours = total / 3600;
	const int minutes = (total / 60) % 60;
	const int seconds = total % 60;
	return QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds);
}

void MediaControls::AttachSource(VYNSource source)
{
	// The old connections go first, so that the previous source can no longer change the controls.
	// This also holds when source is null, which detaches the widget.
	sigs.clear();
	if (source) {
		weakSource = GetWeakRef(source);
		signal_handler_t *sh = vyn_source_get_signal_handler(source);
		sigs.emplace_back(sh, "media_play", InvokeSlot<playingSlot>, this);
		sigs.emplace_back(sh, "media_pause", InvokeSlot<pausedSlot>, this);
		// A restart leads to the playing state. Despite its name, SetRestartState is for stopped
		// or ended media, where the button offers a restart.
		sigs.emplace_back(sh, "media_restart", InvokeSlot<playingSlot>, this);
		sigs.emplace_back(sh, "media_stopped", InvokeSlot<restartSlot>, this);
		sigs.emplace_back(sh, "media_started", InvokeSlot<playingSlot>, this);
		sigs.emplace_back(sh, "media_ended", InvokeSlot<restartSlot>, this);
		sigs.emplace_back(sh, "media_next", InvokeSlot<slideSlot>, this);
		sigs.emplace_back(sh, "media_previous", InvokeSlot<slideSlot>, this);
	} else {
		weakSource = nullptr;
	}
	// Signals report only later changes, so the present state is read once here. Connecting first
	// means that a change during the refresh is still reported.
	RefreshControls();
}

void MediaControls::RefreshControls()
{
	VYNSource source = CurrentSource();
	// Without a source, or with one that lacks the media flag, the widget resets itself and
	// disappears. SetRestartState also stops mediaTimer.
	if (!source || !(vyn_source_get_output_flags(source) & VYN_SOURCE_CONTROLLABLE_MEDIA)) {
		SetRestartState();
		setEnabled(false);
		hide();
		return;
	}
	setEnabled(true);
	show();

	const bool ffmpeg = IsType(source, "ffmpeg_source");
	ui->previousButton->setVisible(!ffmpeg);
	ui->nextButton->setVisible(!ffmpeg);

	// Must be set before the state methods run, as they use it to choose between timer and slide
	// counter and for the placeholder text.
	isSlideshow = IsType(source, "slideshow");
	ui->slider->setVisible(!isSlideshow);
	ui->emptySpaceAgain->setVisible(isSlideshow);

	switch (vyn_source_media_get_state(source)) {
	case VYN_MEDIA_STATE_NONE:
	case VYN_MEDIA_STATE_STOPPED:
	case VYN_MEDIA_STATE_ENDED:
		SetRestartState();
		break;
	case VYN_MEDIA_STATE_PLAYING:
		SetPlayingState();
		break;
	case VYN_MEDIA_STATE_PAUSED:
		SetPausedState();
		break;
	default:
		break;
	}

	if (isSlideshow)
		UpdateSlideCounter();
	else
		SetSliderPosition();
}

void MediaControls::SetButtonTheme(const char *themeId, const char *tooltipKey)
{
	ui->playPauseButton->setProperty("themeID", themeId);
	// The caption names what a click does, like the tooltip.
	ui->playPauseButton->setText(LocaleText(tooltipKey));
	ui->playPauseButton->setToolTip(LocaleText(tooltipKey));
	// A style sheet does not react to a changed property by itself; unpolish and polish make it
	// evaluate themeID again and load the new icon.
	ui->playPauseButton->style()->unpolish(ui->playPauseButton);
	ui->playPauseButton->style()->polish(ui->playPauseButton);
}

void MediaControls::SetPlayingState()
{
	ui->slider->setEnabled(true);
	SetButtonTheme("pauseIcon", "ContextBar.MediaControls.PauseMedia");
	// Playback is running, so a later slider release must resume it and not treat it as paused.
	prevPaused = false;
	UpdateSlideCounter();
	// The check keeps repeated signals from restarting the interval and delaying the next tick.
	if (!isSlideshow && !mediaTimer.isActive())
		mediaTimer.start(1000);
}

void MediaControls::SetPausedState()
{
	// Leaves prevPaused alone: MediaSliderClicked pauses playing media for a drag, and a pause
	// signal from that must not stop the release from resuming playback.
	SetButtonTheme("playIcon", "ContextBar.MediaControls.PlayMedia");
	mediaTimer.stop();
}

void MediaControls::SetRestartState()
{
	SetButtonTheme("restartIcon", "ContextBar.MediaControls.RestartMedia");
	ui->slider->setValue(0);
	// There is no position to seek to until SetPlayingState enables the slider again.
	ui->slider->setEnabled(false);
	const QString none = isSlideshow ? "-" : "--:--:--";
	ui->timerLabel->setText(none);
	ui->durationLabel->setText(none);
	mediaTimer.stop();
}

// Called by mediaTimer and after seeks. With a slider maximum of 1000, 30000 ms of 120000 ms puts
// the slider at 250 and the labels at 00:00:30 and 00:02:00, or -00:01:30 when counting down.
void MediaControls::SetSliderPosition()
{
	VYNSource source = CurrentSource();
	if (!source)
		return;
	const float time = float(vyn_source_media_get_time(source));
	const float duration = float(vyn_source_media_get_duration(source));
	// A duration of 0 would mean a division by zero, so the slider then stays at the start.
	const int value = duration > 0.0f ? int(time / duration * float(ui->slider->maximum())) : 0;
	// On a slider that is not pressed, setValue emits no sliderMoved, so this update is not taken
	// for a drag.
	ui->slider->setValue(value);
	ui->timerLabel->setText(TimeText(int64_t(time)));
	if (countDownTimer)
		ui->durationLabel->setText("-" + TimeText(int64_t(duration - time)));
	else
		ui->durationLabel->setText(TimeText(int64_t(duration)));
}

// Asks the source's procedures for the slide index and the number of files. SetPlayingState calls
// it for other media as well, hence the early return.
void MediaControls::UpdateSlideCounter()
{
	if (!isSlideshow)
		return;
	VYNSource source = CurrentSource();
	if (!source)
		return;
	proc_handler_t *ph = vyn_source_get_proc_handler(source);
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(ph, "current_index", &cd);
	const int64_t current = calldata_int(&cd, "current_index");
	// Both calls share one calldata, which is freed only after the second result has been read.
	proc_handler_call(ph, "total_files", &cd);
	const int64_t total = calldata_int(&cd, "total_files");
	calldata_free(&cd);

	// An empty slideshow has no current slide, so dashes are shown in place of "1" of "0".
	if (total < 1) {
		ui->timerLabel->setText("-");
		ui->durationLabel->setText("-");
	} else {
		// The index counts from 0 and the label from 1: index 0 of 5 files shows 1 and 5.
		ui->timerLabel->setText(QString::number(current + 1));
		ui->durationLabel->setText(QString::number(total));
	}
}
