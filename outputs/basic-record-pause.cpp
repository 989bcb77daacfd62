/*
 * UpdatePause creates or removes the pause button as recordings start and end, and the button
 * leads through PauseToggled to PauseRecording or UnpauseRecording. Those two ask the engine first
 * and change the window only if it agrees; recordingPausedFlag then tells the rest of the window,
 * including OnDeactivate, which images to show. Separately, AutoRemux takes a finished file, lets
 * AutoRemuxTarget choose the new name from the profile and the codecs, and hands both paths to a
 * remux dialog.
 */
#include "main-window/vyn-basic.hpp"
#include "outputs/remux-queue-model.hpp"
#include "outputs/vyn-remux.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "outputs/vyn-basic-status-bar.hpp"
#include "shell/controls-split-button.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <util/bmem.h>
#include <util/config-file.h>
#include <vyn-encoder.h>
#include <vyn-output.h>
#include <vyn-platform.hpp>

#include <QFileInfo>
#include <QIcon>
#include <QPushButton>

// Pausing a recording and remuxing finished recordings.

namespace {

void SetPauseButtonText(QPushButton *button, const QString &text, bool checked)
{
	button->setAccessibleName(text);
	button->setToolTip(text);
	// setChecked would emit toggled for a change the user did not make. The previous blocking
	// state is restored afterwards, in case the signals were already blocked.
	const bool blocked = button->blockSignals(true);
	button->setChecked(checked);
	button->blockSignals(blocked);
}

void SetTrayImage(QSystemTrayIcon *tray, const char *name, const char *fallback)
{
	if (!tray || !tray->isVisible())
		return;
	QIcon mask(QString::fromLatin1(fallback));
	mask.setIsMask(true);
	tray->setIcon(QIcon::fromTheme(QString::fromLatin1(name), mask));
}

// A null value matches nothing, so unset settings can be passed in directly.
bool Equal(const char *value, const char *text)
{
	return value && astrcmpi(value, text) == 0;
}

} // namespace

// Called with true when a recording starts and with false when it ends. Without an active
// recording, any existing button is removed, whatever the argument.
void VYNBasic::UpdatePause(bool activate)
{
	if (!activate || !outputHandler || !outputHandler->RecordingActive()) {
		delete pauseButton.data();
		return;
	}

	config_t *profile = Config();
	// Whether pausing is offered depends on the recording setup. In advanced mode FFmpeg recording
	// qualifies only when it does not write to a file, and other types need a RecEncoder other
	// than "none". In simple mode only the quality "Stream" rules it out, and an unset quality
	// allows it.
	bool canPause;
	if (Equal(config_get_string(profile, "Output", "Mode"), "Advanced")) {
		const char *type = config_get_string(profile, "AdvOut", "RecType");
		if (Equal(type, "FFmpeg"))
			canPause = !config_get_bool(profile, "AdvOut", "FFOutputToFile");
		else
			canPause = !Equal(config_get_string(profile, "AdvOut", "RecEncoder"), "none");
	} else {
		const char *quality = config_get_string(profile, "SimpleOutput", "RecQuality");
		canPause = !quality || strcmp(quality, "Stream") != 0;
	}
	// The old button goes before a new one is made, so repeated calls leave at most one in the
	// layout.
	delete pauseButton.data();
	if (!canPause)
		return;

	auto *button = new QPushButton;
	button->setObjectName("pauseRecordButton");
	button->setAccessibleName(LocaleText("Basic.Main.PauseRecording"));
	button->setToolTip(LocaleText("Basic.Main.PauseRecording"));
	button->setCheckable(true);
	button->setChecked(false);
	button->setProperty("themeID", "pauseIconSmall");
	QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
	policy.setHeightForWidth(true);
	button->setSizePolicy(policy);
	connect(button, &QPushButton::clicked, this, &VYNBasic::PauseToggled);
	ui->recordingLayout->addWidget(button, 0);
	pauseButton = button;
}

void VYNBasic::PauseToggled()
{
	if (!pauseButton || !outputHandler || !outputHandler->recordOutput)
		return;
	// The output is asked for its state instead of the button, because a click has already flipped
	// the button's check mark.
	if (vyn_output_paused(outputHandler->recordOutput))
		UnpauseRecording();
	else
		PauseRecording();
}

void VYNBasic::PauseRecording()
{
	if (!pauseButton || !outputHandler || !outputHandler->recordOutput || recordingPausedFlag.load())
		return;
	// If the engine refuses, nothing in the window has changed yet, and no event is sent.
	if (!vyn_output_pause(outputHandler->recordOutput, true))
		return;

	SetPauseButtonText(pauseButton, LocaleText("Basic.Main.UnpauseRecording"), true);
	ui->statusbar->RecordingPaused();
	SetDockTileIcon(2);
	SetTrayImage(trayIcon.get(), "vyn-tray-paused", ":/res/images/vyn_paused_macos.svg");
	recordingPausedFlag = true;
	// The save icon exists only while the replay buffer runs.
	if (QPushButton *icon = replayBufferButton ? replayBufferButton->iconButton() : nullptr)
		icon->setEnabled(false);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_RECORDING_PAUSED);
	blog(LOG_INFO, "Recording paused");
	if (replayBufferActiveFlag.load())
		ShowReplayBufferPauseWarning();
}

// Mirrors PauseRecording step by step; a change to the controls or images in one needs its
// counterpart in the other.
void VYNBasic::UnpauseRecording()
{
	if (!pauseButton || !outputHandler || !outputHandler->recordOutput || !recordingPausedFlag.load())
		return;
	if (!vyn_output_pause(outputHandler->recordOutput, false))
		return;

	SetPauseButtonText(pauseButton, LocaleText("Basic.Main.PauseRecording"), false);
	ui->statusbar->RecordingUnpaused();
	SetDockTileIcon(1);
	SetTrayImage(trayIcon.get(), "vyn-tray-active", ":/res/images/tray_active_macos.svg");
	recordingPausedFlag = false;
	// The save icon exists only while the replay buffer runs.
	if (QPushButton *icon = replayBufferButton ? replayBufferButton->iconButton() : nullptr)
		icon->setEnabled(true);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_RECORDING_UNPAUSED);
	blog(LOG_INFO, "Recording unpaused");
}

// Returns the path to remux to, or an empty string when the file should stay as it is. It reads
// only its arguments, and either codec may be null.
QString VYNBasic::AutoRemuxTarget(config_t *profile, const QString &path, const char *videoCodec,
				  const char *audioCodec)
{
	if (!config_get_bool(profile, "Video", "AutoRemux"))
		return QString();
	const char *mode = config_get_string(profile, "Output", "Mode");
	const bool simple = !mode || strcmp(mode, "Simple") == 0;
	const char *section = simple ? "SimpleOutput" : "AdvOut";
	if (!simple && Equal(config_get_string(profile, "AdvOut", "RecType"), "FFmpeg"))
		return QString();
	if (path.isEmpty())
		return QString();

	const QFileInfo file(path);
	const QString suffix = file.suffix();
	if (suffix.compare(QStringLiteral("avi"), Qt::CaseInsensitive) == 0)
		return QString();

	const bool pcm = audioCodec && strncmp(audioCodec, "pcm", 3) == 0;
	// Nothing holds PCM audio beside AV1 video.
	if (pcm && videoCodec && strcmp(videoCodec, "av1") == 0)
		return QString();

	// The base keeps its dot: "/v/a.mkv" has 8 characters and a suffix of 3, which leaves "/v/a."
	// and gives "/v/a.mp4". A fragmented "/v/a.mp4" becomes "/v/a.remuxed.mp4", since the plain
	// name would be the source itself.
	const QString base = path.left(path.size() - suffix.size());
	const char *format = config_get_string(profile, section, "RecFormat2");
	if (format && strncmp(format, "fragmented", 10) == 0)
		return base + QStringLiteral("remuxed.") + suffix;
	if (pcm || (videoCodec && strcmp(videoCodec, "prores") == 0))
		return base + QStringLiteral("mov");
	return base + QStringLiteral("mp4");
}

void VYNBasic::AutoRemux(QString path, bool noShow)
{
	// Only the first audio track's codec is considered. Without an output both codecs are null,
	// and the target then depends on the path and the profile alone.
	vyn_output_t *output = outputHandler ? outputHandler->recordOutput.Get() : nullptr;
	vyn_encoder_t *video = output ? vyn_output_get_video_encoder(output) : nullptr;
	vyn_encoder_t *audio = output ? vyn_output_get_audio_encoder(output, 0) : nullptr;
	const QString target = AutoRemuxTarget(Config(), path, video ? vyn_encoder_get_codec(video) : nullptr,
					       audio ? vyn_encoder_get_codec(audio) : nullptr);
	if (target.isEmpty())
		return;

	const QString unusedTarget = UnusedRemuxTarget(target);
	const QByteArray folder = QFileInfo(path).absolutePath().toUtf8();
	auto *dialog = new VYNRemux(folder.constData(), this, true);
	if (!noShow)
		dialog->show();
	// Starts the remux whether or not the dialog was shown; noShow affects only its visibility.
	dialog->startAutomaticRemux(path, unusedTarget);
}
