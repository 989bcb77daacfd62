/*
 * Shows stream and recording state in a status bar: clocks, bit rate, dropped frames, delay,
 * network icon and short notices. The handlers for output starts and stops set or clear streamOut
 * and recordOut and then call Activate or Deactivate, which read those pointers, so the pointers
 * must change first. While an output runs, a one-second timer drives UpdateStatusBar, which
 * advances clocks and countdowns. Reconnect signals from the stream output reach the bar through
 * Qt's meta-call. Notices share one label and one single-shot timer, so code that writes a new
 * notice stops the timer first.
 */
#include "outputs/vyn-basic-status-bar.hpp"

#include "main-window/vyn-basic.hpp"
#include "outputs/status-bar-widget.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "ui_StatusBarWidget.h"
#include "outputs/basic-output-handler.hpp"

#include <callback/signal.h>
#include <util/platform.h>
#include <vyn-frontend-api.h>
#include <vyn-platform.hpp>
#include <vyn.h>

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

QPixmap Picture(const QString &path)
{
	return QIcon(path).pixmap(16, 16, QIcon::Normal, QIcon::Off);
}

// Idle pictures follow the theme: the dark theme has its own in the bundle.
QPixmap LoadStatusIcon(const char *name)
{
	if (vyn_frontend_is_theme_dark()) {
		std::string path;
		FindBundleDataFile((std::string("themes/Dark/") + name).c_str(), path);
		return Picture(QString::fromStdString(path));
	}
	return Picture(QStringLiteral(":/res") + QStringLiteral("/images/") + QLatin1String(name));
}

// 3725 seconds give 01:02:05: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5. Hours are not
// wrapped and simply grow past two digits.
QString ClockText(int32_t seconds)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
	return QString::fromLatin1(text);
}

QString DroppedFramesText(const QString &dropped, const QString &percent)
{
	return LocaleText("DroppedFrames").arg(dropped, percent);
}

// Lets a label grow but not shrink, so its neighbours stay put when a figure gets shorter. width()
// is the size from the last layout, so wider text set just before counts from a later call.
void RaiseMinimumWidth(QLabel *label)
{
	label->setMinimumWidth(label->width());
}

VYNBasic *MainOf(QObject *parent)
{
	return qobject_cast<VYNBasic *>(parent);
}

// A notice longer than the bar has room for is drawn with its middle left out, so that the end
// of a file name stays readable; the label keeps the whole text, also as its tool tip.
class MiddleElider : public QObject {
public:
	using QObject::QObject;

	bool eventFilter(QObject *watched, QEvent *event) override
	{
		auto *label = qobject_cast<QLabel *>(watched);
		if (!label || event->type() != QEvent::Paint)
			return QObject::eventFilter(watched, event);
		const QRect area = label->contentsRect();
		const bool fits = label->fontMetrics().horizontalAdvance(label->text()) <= area.width();
		label->setToolTip(fits ? QString() : label->text());
		if (fits)
			return QObject::eventFilter(watched, event);
		QPainter painter(label);
		const QString shown = label->fontMetrics().elidedText(label->text(), Qt::ElideMiddle, area.width());
		label->style()->drawItemText(&painter, area, int(label->alignment()), label->palette(),
					     label->isEnabled(), shown, label->foregroundRole());
		// Returning true keeps QLabel from painting its full text over the shortened one.
		return true;
	}
};

} // namespace

VYNBasicStatusBar::VYNBasicStatusBar(QWidget *parent) : QStatusBar(parent), barWidget(new StatusBarWidget(this))
{
	auto *ui = barWidget->ui.get();
	ui->delayInfo->setText(QString());
	ui->droppedFrames->setText(DroppedFramesText("0", "0.0"));
	ui->streamTime->setDisabled(true);
	ui->recordTime->setDisabled(true);
	ui->delayFrame->hide();
	ui->issuesFrame->hide();
	ui->kbps->hide();
	// Pictures have no text of their own, and a bare time says not what it counts.
	ui->statusIcon->setAccessibleName(LocaleText("Basic.Stats.Status"));
	ui->streamIcon->setAccessibleName(LocaleText("Basic.Stats.Output.Stream"));
	ui->recordIcon->setAccessibleName(LocaleText("Basic.Stats.Output.Recording"));
	ui->streamTime->setAccessibleDescription(LocaleText("Basic.Stats.Output.Stream"));
	ui->recordTime->setAccessibleDescription(LocaleText("Basic.Stats.Output.Recording"));

	ui->message->installEventFilter(new MiddleElider(ui->message));
	addPermanentWidget(barWidget, 1);
	setMinimumHeight(barWidget->height());

	if (VYNApp *app = App())
		connect(app, &VYNApp::StyleChanged, this, &VYNBasicStatusBar::UpdateIcons);

	noticeTimer = new QTimer(this);
	noticeTimer->setSingleShot(true);
	connect(noticeTimer.data(), &QTimer::timeout, this, &VYNBasicStatusBar::clearMessage);
	clearMessage();
}

// The watched outputs may already be gone with the window's output handler; their signal
// handlers went with them.
VYNBasicStatusBar::~VYNBasicStatusBar() = default;

// Connecting and disconnecting must name the same callback and the same this pointer to match. A
// null streamOut is ignored, so StreamStarted may disconnect before any stream was watched.
void VYNBasicStatusBar::ConnectStreamSignals(bool connect)
{
	if (!streamOut)
		return;
	signal_handler_t *handler = vyn_output_get_signal_handler(streamOut);
	if (connect) {
		signal_handler_connect(handler, "reconnect", OnReconnect, this);
		signal_handler_connect(handler, "reconnect_success", OnReconnectSuccess, this);
	} else {
		signal_handler_disconnect(handler, "reconnect", OnReconnect, this);
		signal_handler_disconnect(handler, "reconnect_success", OnReconnectSuccess, this);
	}
}

// May be called on another thread than the bar's: invokeMethod then queues the call, otherwise it
// runs at once. The slot is found by name and argument type at run time, so renaming Reconnect
// breaks this without a compile error.
void VYNBasicStatusBar::OnReconnect(void *data, calldata_t *params)
{
	const int seconds = int(calldata_get_int(params, "timeout_sec"));
	QMetaObject::invokeMethod(static_cast<VYNBasicStatusBar *>(data), "Reconnect", Q_ARG(int, seconds));
}

void VYNBasicStatusBar::OnReconnectSuccess(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNBasicStatusBar *>(data), "ReconnectSuccess");
}

// The first block runs only when nothing is refreshing yet, so a recording started during a stream
// leaves the stream clock and the skipped-frame baselines alone. The other blocks depend on which
// output pointer is set.
void VYNBasicStatusBar::Activate()
{
	auto *ui = barWidget->ui.get();
	if (!refreshing) {
		tickTimer = new QTimer(this);
		connect(tickTimer.data(), &QTimer::timeout, this, &VYNBasicStatusBar::UpdateStatusBar);
		video_t *video = vyn_get_video();
		baseSkippedFrames = int32_t(video_output_get_skipped_frames(video));
		baseTotalFrames = int32_t(video_output_get_total_frames(video));
		streamSeconds = 0;
		recordSeconds = 0;
		lastSkippedDelta = 0;
		tickTimer->start(1000);
		refreshing = true;
		if (streamOut)
			ui->statusIcon->setPixmap(Pix(pixNetInactive));
	}
	if (streamOut) {
		ui->streamIcon->setPixmap(Pix(pixStreamActive));
		ui->streamTime->setDisabled(false);
		ui->issuesFrame->show();
		ui->kbps->show();
		congestionIconPending = true;
	}
	if (recordOut) {
		ui->recordIcon->setPixmap(Pix(pixRecActive));
		ui->recordTime->setDisabled(false);
	}
}

// Expects the stopped output's pointer to be null already. Each half resets by its own pointer;
// the timer and shared state go only when the output handler is no longer active, so stopping a
// stream leaves a running recording's clock ticking.
void VYNBasicStatusBar::Deactivate()
{
	VYNBasic *main = MainOf(parent());
	if (!main)
		return;
	auto *ui = barWidget->ui.get();
	if (!streamOut) {
		ui->streamTime->setText(QStringLiteral("00:00:00"));
		ui->streamTime->setDisabled(true);
		ui->streamIcon->setPixmap(Pix(pixStreamInactive));
		ui->statusIcon->setPixmap(Pix(pixNetInactive));
		ui->delayFrame->hide();
		ui->issuesFrame->hide();
		ui->kbps->hide();
		streamSeconds = 0;
		congestionSamples.clear();
		linkLost = false;
		congestionIconPending = false;
	}
	if (!recordOut) {
		ui->recordTime->setText(QStringLiteral("00:00:00"));
		ui->recordTime->setDisabled(true);
		ui->recordIcon->setPixmap(Pix(pixRecInactive));
		recordSeconds = 0;
	}
	if (main->OutputHandler() && !main->OutputHandler()->Active()) {
		delete tickTimer.data();
		ui->delayInfo->setText(QString());
		ui->droppedFrames->setText(DroppedFramesText("0", "0.0"));
		ui->kbps->setText(QStringLiteral("0 kbps"));
		refreshing = false;
		trayOverloadNoticePending = true;
		reconnectCountdown = 0;
		delayTotal = 0;
		delayStartCountdown = 0;
		delayStopCountdown = 0;
		ui->statusIcon->setPixmap(Pix(pixNetInactive));
	}
}

void VYNBasicStatusBar::UpdateDelayMsg()
{
	if (!delayTotal)
		return;
	QString text;
	if (delayStartCountdown > 0 && delayStopCountdown > 0)
		text = LocaleText("Basic.StatusBar.DelayStartingStoppingIn")
			   .arg(QString::number(delayStopCountdown), QString::number(delayStartCountdown));
	else if (delayStartCountdown > 0)
		text = LocaleText("Basic.StatusBar.DelayStartingIn").arg(QString::number(delayStartCountdown));
	else if (delayStopCountdown > 0)
		text = LocaleText("Basic.StatusBar.DelayStoppingIn").arg(QString::number(delayStopCountdown));
	else
		text = LocaleText("Basic.StatusBar.Delay").arg(QString::number(delayTotal));

	auto *ui = barWidget->ui.get();
	if (ui->delayFrame->isHidden())
		ui->delayFrame->show();
	ui->delayInfo->setText(text);
}

void VYNBasicStatusBar::UpdateBandwidth()
{
	if (!streamOut)
		return;
	// Passes on every second tick: at 0 the first call only counts, the second sees 1, measures
	// and sets it back to 0. After a reset to -1 the first measurement takes three ticks.
	if (bitrateTick++ < 1)
		return;

	uint64_t bytes = vyn_output_get_total_bytes(streamOut);
	const uint64_t now = os_gettime_ns();
	// A restarted output counts from zero again.
	if (bytes < prevTotalBytes)
		bytes = 0;
	if (bytes == 0)
		prevTotalBytes = 0;

	// 750,000 bytes in 2 seconds are 6,000,000 bits, or 3000 kbps. Measured time is used because
	// timer ticks may come late.
	const double seconds = double(now - prevBytesTimeNs) / 1000000000.0;
	const double kbitsPerSec = double((bytes - prevTotalBytes) * 8) / seconds / 1000.0;

	QLabel *kbps = barWidget->ui->kbps;
	kbps->setText(QString::number(kbitsPerSec, 'f', 0) + QStringLiteral(" kbps"));
	RaiseMinimumWidth(kbps);
	if (kbps->isHidden())
		kbps->show();

	prevTotalBytes = bytes;
	prevBytesTimeNs = now;
	bitrateTick = 0;
}

void VYNBasicStatusBar::UpdateStreamTime()
{
	auto *ui = barWidget->ui.get();
	streamSeconds++;
	ui->streamTime->setText(ClockText(streamSeconds));
	if (!ui->streamTime->isEnabled())
		ui->streamTime->setDisabled(false);

	// With a countdown of 2, two ticks show 2 and 1; from the third on, the notice says that the
	// attempt is being made. The notice timer is stopped so that it cannot erase this text.
	if (reconnectCountdown >= 1) {
		noticeTimer->stop();
		ui->message->setText(LocaleText("Basic.StatusBar.Reconnecting")
					 .arg(QString::number(reconnectAttempts), QString::number(reconnectCountdown)));
		linkLost = true;
		ui->statusIcon->setPixmap(Pix(pixDisconnected));
		congestionSamples.clear();
		reconnectCountdown--;
	} else if (reconnectAttempts >= 1) {
		noticeTimer->stop();
		ui->message->setText(
		    LocaleText("Basic.StatusBar.AttemptingReconnect").arg(QString::number(reconnectAttempts)));
	}

	if (delayStopCountdown > 0) {
		delayStopCountdown--;
		if (delayStartCountdown > 0)
			delayStartCountdown--;
		UpdateDelayMsg();
	} else if (delayStartCountdown > 0) {
		delayStartCountdown--;
		UpdateDelayMsg();
	}
}

void VYNBasicStatusBar::UpdateRecordTime()
{
	auto *ui = barWidget->ui.get();
	// A paused recording does not advance its clock, and since the text is not rewritten the
	// suffix from RecordingPaused stays; only the icon alternates with each tick.
	if (recordingPausedFlag.load()) {
		ui->recordIcon->setPixmap(pauseBlinkState ? Pix(pixRecPauseInactive) : Pix(pixRecPause));
		pauseBlinkState = !pauseBlinkState;
		return;
	}
	recordSeconds++;
	ui->recordTime->setText(ClockText(recordSeconds));
	if (recordOut && !ui->recordTime->isEnabled())
		ui->recordTime->setDisabled(false);
}

// Maps congestion from 0 to 1 to four pictures; 0.5, for instance, gives the mediocre one. A value
// above 1 matches no branch and leaves the icon unchanged, so samples are capped at 1 before they
// get here.
void VYNBasicStatusBar::SetNetworkIcon(float value)
{
	QLabel *icon = barWidget->ui->statusIcon;
	if (value <= 0.0001f)
		icon->setPixmap(Pix(pixExcellent));
	else if (value <= 0.3333f)
		icon->setPixmap(Pix(pixGood));
	else if (value <= 0.6667f)
		icon->setPixmap(Pix(pixMediocre));
	else if (value <= 1.0f)
		icon->setPixmap(Pix(pixBad));
}

void VYNBasicStatusBar::UpdateDroppedFrames()
{
	if (!streamOut)
		return;
	const int dropped = vyn_output_get_frames_dropped(streamOut);
	const int total = vyn_output_get_total_frames(streamOut);
	if (total == 0)
		return;

	auto *ui = barWidget->ui.get();
	const double percent = double(dropped) / double(total) * 100.0;
	ui->droppedFrames->setText(DroppedFramesText(QString::number(dropped), QString::number(percent, 'f', 1)));
	if (ui->issuesFrame->isHidden())
		ui->issuesFrame->show();

	const float congestion = vyn_output_get_congestion(streamOut);
	// Takes the larger of the new value and the mean of the last two: a rise from 0.2 to 0.8
	// counts as 0.8 at once, while a fall from 0.8 to 0.2 counts as 0.5.
	float avg = (congestion + prevCongestion) * 0.5f;
	if (avg < congestion)
		avg = congestion;
	prevCongestion = congestion;

	// The disconnected picture must stay until ReconnectSuccess or Deactivate clears the flag.
	if (linkLost)
		return;

	// Four calls collect samples and the fifth averages them, without adding its own: 0.2, 0.4,
	// 0.6 and 0.8 give 0.5. The icon thus changes once in five ticks, except that a pending first
	// sample sets it at once.
	if (congestionSamples.size() < 4) {
		congestionSamples.push_back(std::fmin(avg, 1.0f));
		if (congestionIconPending) {
			SetNetworkIcon(congestionSamples.back());
			congestionIconPending = false;
		}
		return;
	}

	float sum = 0.0f;
	for (float sample : congestionSamples)
		sum += sample;
	congestionSamples.clear();
	SetNetworkIcon(sum / 4.0f);
	congestionIconPending = false;
}

// UpdateStreamTime runs before UpdateDroppedFrames, so a link marked lost in this tick already
// keeps its congestion away from the icon.
void VYNBasicStatusBar::UpdateStatusBar()
{
	UpdateBandwidth();
	if (streamOut)
		UpdateStreamTime();
	if (recordOut)
		UpdateRecordTime();
	UpdateDroppedFrames();

	video_t *video = vyn_get_video();
	const int32_t skipped = int32_t(video_output_get_skipped_frames(video));
	const int32_t total = int32_t(video_output_get_total_frames(video));
	const int32_t delta = skipped - baseSkippedFrames;
	// Warns when more than 10 frames were skipped since the last tick and the skips since
	// activation reach about 0.1 percent; 30 skipped of 3000 frames are 1 percent. The first test
	// keeps old skips from raising the notice again each second.
	if (delta - lastSkippedDelta > 10) {
		const double percent = double(delta) / double(total - baseTotalFrames) * 100.0;
		if (percent >= double(0.1f)) {
			const QString text = LocaleText("HighResourceUsage");
			noticeTimer->stop();
			barWidget->ui->message->setText(text);
			noticeTimer->start(4000);

			VYNBasic *main = MainOf(parent());
			if (main && !main->isVisible() && trayOverloadNoticePending) {
				main->SysTrayNotify(text, QSystemTrayIcon::Warning);
				trayOverloadNoticePending = false;
			}
		}
	}
	lastSkippedDelta = delta;
}

void VYNBasicStatusBar::UpdateCPUUsage()
{
	VYNBasic *main = MainOf(parent());
	if (!main)
		return;
	QLabel *cpu = barWidget->ui->cpuUsage;
	const double usage = main->CpuUsageInfo() ? os_cpu_usage_info_query(main->CpuUsageInfo()) : 0.0;
	// The figures never follow the user's locale.
	cpu->setText(QStringLiteral("CPU: ") + QString::number(usage, 'f', 1) + QStringLiteral("%"));
	RaiseMinimumWidth(cpu);
	UpdateCurrentFPS();
}

void VYNBasicStatusBar::UpdateCurrentFPS()
{
	vyn_video_info ovi{};
	vyn_get_video_info(&ovi);
	const float target = ovi.fps_den ? float(ovi.fps_num) / float(ovi.fps_den) : 0.0f;
	char text[64];
	std::snprintf(text, sizeof(text), "%.2f / %.2f FPS", vyn_get_active_fps(), double(target));
	QLabel *fps = barWidget->ui->fpsCurrent;
	fps->setText(QString::fromLatin1(text));
	RaiseMinimumWidth(fps);
}

void VYNBasicStatusBar::clearMessage()
{
	barWidget->ui->message->setText(QString());
}

// A timeout of 0 starts no timer, so the text stays until another notice or clearMessage replaces
// it. Stopping the old timer first keeps an earlier notice's timeout from cutting this one short.
void VYNBasicStatusBar::showMessage(QString message, int timeout)
{
	noticeTimer->stop();
	barWidget->ui->message->setText(message);
	if (timeout)
		noticeTimer->start(timeout);
}

void VYNBasicStatusBar::showMessage(QString message)
{
	showMessage(message, 0);
}

QString VYNBasicStatusBar::CurrentMessage() const
{
	return barWidget->ui->message->text();
}

void VYNBasicStatusBar::ShowMessage(const QString &text)
{
	clearMessage();
	showMessage(text, 10000);
}

void VYNBasicStatusBar::Reconnect(int seconds)
{
	// Zero attempts marks the first try of an outage, so the tray is told once and not for every
	// retry.
	if (reconnectAttempts == 0) {
		if (VYNBasic *main = VYNBasic::Get())
			main->SysTrayNotify(LocaleText("Basic.SystemTray.Message.Reconnecting"),
					    QSystemTrayIcon::Warning);
	}
	reconnectCountdown = seconds;
	if (streamOut) {
		delayTotal = int32_t(vyn_output_get_active_delay(streamOut));
		UpdateDelayMsg();
		reconnectAttempts++;
	}
}

void VYNBasicStatusBar::ReconnectSuccess()
{
	const QString text = LocaleText("Basic.StatusBar.ReconnectSuccessful");
	noticeTimer->stop();
	barWidget->ui->message->setText(text);
	noticeTimer->start(4000);
	if (VYNBasic *main = VYNBasic::Get())
		main->SysTrayNotify(text, QSystemTrayIcon::Information);

	// With both at zero UpdateStreamTime stops writing reconnect notices, which would otherwise
	// replace the success text at the next tick.
	reconnectAttempts = 0;
	reconnectCountdown = 0;
	bitrateTick = -1;
	prevTotalBytes = 0;
	prevBytesTimeNs = os_gettime_ns();
	delayTotal = 0;
	UpdateDelayMsg();

	if (streamOut) {
		delayTotal = int32_t(vyn_output_get_active_delay(streamOut));
		UpdateDelayMsg();
		linkLost = false;
		congestionIconPending = true;
	}
}

// Loads a picture on first use and keeps it. A null entry means not loaded, so a picture that
// failed to load is tried again on the next call. The reference points into the cache, whose
// themed entries UpdateIcons empties.
const QPixmap &VYNBasicStatusBar::Pix(StatusPicture which)
{
	QPixmap &picture = pictures[which];
	if (!picture.isNull())
		return picture;
	switch (which) {
	case pixExcellent:
		picture = Picture(":/res/images/network-excellent.svg");
		break;
	case pixGood:
		picture = Picture(":/res/images/network-good.svg");
		break;
	case pixMediocre:
		picture = Picture(":/res/images/network-mediocre.svg");
		break;
	case pixBad:
		picture = Picture(":/res/images/network-bad.svg");
		break;
	case pixRecActive:
		picture = Picture(":/res/images/recording-active.svg");
		break;
	case pixRecPause:
		picture = Picture(":/res/images/recording-pause.svg");
		break;
	case pixStreamActive:
		picture = Picture(":/res/images/streaming-active.svg");
		break;
	// The pictures from here on depend on the theme; one added here must also join the list in
	// UpdateIcons, or it keeps the old theme's look.
	case pixDisconnected:
		picture = LoadStatusIcon("network-disconnected.svg");
		break;
	case pixNetInactive:
		picture = LoadStatusIcon("network-inactive.svg");
		break;
	case pixStreamInactive:
		picture = LoadStatusIcon("streaming-inactive.svg");
		break;
	case pixRecInactive:
		picture = LoadStatusIcon("recording-inactive.svg");
		break;
	case pixRecPauseInactive:
		picture = LoadStatusIcon("recording-pause-inactive.svg");
		break;
	case pictureCount:
		break;
	}
	return picture;
}

void VYNBasicStatusBar::showEvent(QShowEvent *event)
{
	QStatusBar::showEvent(event);
	// Pictures wait for the first show; until then UpdateIcons only empties the cache.
	if (!iconsShown) {
		iconsShown = true;
		UpdateIcons();
	}
}

void VYNBasicStatusBar::UpdateIcons()
{
	for (StatusPicture themed :
	     {pixDisconnected, pixNetInactive, pixStreamInactive, pixRecInactive, pixRecPauseInactive})
		pictures[themed] = QPixmap();
	if (!iconsShown)
		return;

	auto *ui = barWidget->ui.get();
	if (!vyn_frontend_streaming_active()) {
		ui->streamIcon->setPixmap(Pix(pixStreamInactive));
		ui->statusIcon->setPixmap(Pix(pixNetInactive));
	} else if (linkLost) {
		ui->statusIcon->setPixmap(Pix(pixDisconnected));
	}
	if (!vyn_frontend_recording_active())
		ui->recordIcon->setPixmap(Pix(pixRecInactive));
}

void VYNBasicStatusBar::StreamDelayStarting(int sec)
{
	VYNBasic *main = MainOf(parent());
	if (!main || !main->OutputHandler())
		return;
	// Watches the output already while the delay runs, so that the clock and countdown tick; the
	// reconnect signals are connected only in StreamStarted.
	streamOut = main->OutputHandler()->streamOutput;
	delayTotal = delayStartCountdown = sec;
	UpdateDelayMsg();
	Activate();
}

void VYNBasicStatusBar::StreamDelayStopping(int sec)
{
	delayTotal = delayStopCountdown = sec;
	UpdateDelayMsg();
}

void VYNBasicStatusBar::StreamStarted(vyn_output_t *output)
{
	// A delayed start already watches this output; its signals are connected once.
	ConnectStreamSignals(false);
	// The disconnect above needs the old pointer and the connect below the new one, so the
	// assignment stands between them.
	streamOut = output;
	ConnectStreamSignals(true);
	reconnectAttempts = 0;
	prevTotalBytes = 0;
	prevBytesTimeNs = os_gettime_ns();
	Activate();
}

void VYNBasicStatusBar::StreamStopped()
{
	if (!streamOut)
		return;
	// Needs the pointer, so it comes before streamOut is cleared; Deactivate comes after, since it
	// resets the stream half only for a null pointer.
	ConnectStreamSignals(false);
	reconnectAttempts = 0;
	reconnectCountdown = 0;
	bitrateTick = -1;
	prevTotalBytes = 0;
	prevBytesTimeNs = os_gettime_ns();
	delayTotal = 0;
	UpdateDelayMsg();
	streamOut = nullptr;
	clearMessage();
	Deactivate();
}

void VYNBasicStatusBar::RecordingStarted(vyn_output_t *output)
{
	recordOut = output;
	Activate();
}

void VYNBasicStatusBar::RecordingStopped()
{
	recordOut = nullptr;
	Deactivate();
}

void VYNBasicStatusBar::RecordingPaused()
{
	auto *ui = barWidget->ui.get();
	// The suffix goes away by itself: the first tick after resuming writes the plain clock again.
	ui->recordTime->setText(ui->recordTime->text() + QStringLiteral(" (PAUSED)"));
	if (recordOut) {
		ui->recordIcon->setPixmap(Pix(pixRecPause));
		pauseBlinkState = true;
	}
}

void VYNBasicStatusBar::RecordingUnpaused()
{
	if (recordOut)
		barWidget->ui->recordIcon->setPixmap(Pix(pixRecActive));
}
