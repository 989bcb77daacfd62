// The figures of the stats window: resource use, frame counts, output rows and the time left.
#include "outputs/vyn-basic-stats.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"

#include <util/platform.h>
#include <vyn.h>

#include <QLabel>

#include <climits>
#include <numeric>

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;
constexpr uint64_t kTiB = 1099511627776;

QString RatioClass(double pct)
{
	// Both limits are exclusive: exactly 5.0 is still a warning and exactly 1.0 is normal.
	return pct > 5.0 ? "error" : pct > 1.0 ? "warning" : "";
}

// Counts the engine may restart are shown from a baseline; a count below it becomes the baseline.
void CountFrom(uint32_t total, uint32_t part, uint32_t &baseTotal, uint32_t &basePart, uint32_t &num, uint32_t &den)
{
	// Both baselines move together, so neither unsigned subtraction can wrap. From a baseline of
	// 1000 and 10, counts of 1600 and 16 give 6 of 600; after a restart at 50 and 2 the result is
	// 0 of 0.
	if (total < baseTotal || part < basePart) {
		baseTotal = total;
		basePart = part;
	}
	num = part - basePart;
	den = total - baseTotal;
}

VYNOutput FrontendOutput(vyn_output_t *(*get)())
{
	// Adopt takes over the reference the getter returns, so it is released when the VYNOutput goes
	// out of scope.
	return Adopt(get());
}

} // namespace

QString VYNBasicStats::FormatFrameRatio(uint32_t num, uint32_t den, double pct)
{
	return QString("%1 / %2 (%3%)").arg(num).arg(den).arg(pct, 0, 'f', 1);
}

QString VYNBasicStats::FormatTimeLeft(int seconds)
{
	// Named byte arrays keep the UTF-8 text alive until asprintf has read it. Leftover seconds are
	// dropped: 9000 gives 2 hours, 30 minutes.
	const QByteArray hours = LocaleText("Hours").toUtf8();
	const QByteArray minutes = LocaleText("Minutes").toUtf8();
	return QString::asprintf("%d %s, %d %s", seconds / 3600, hours.constData(), (seconds / 60) % 60,
				 minutes.constData());
}

VYNBasicStats::Baselines VYNBasicStats::SharedBaselines()
{
	return {statsBaseVideoTotal, statsBaseVideoSkipped, statsBaseRenderTotal, statsBaseRenderLagged};
}

void VYNBasicStats::InitializeValues()
{
	// Taking the current counts as baselines makes the figures start from zero rather than from
	// the engine's start.
	video_t *video = vyn_get_video();
	statsBaseVideoTotal = video_output_get_total_frames(video);
	statsBaseVideoSkipped = video_output_get_skipped_frames(video);
	statsBaseRenderTotal = vyn_get_total_frames();
	statsBaseRenderLagged = vyn_get_lagged_frames();
}

void VYNBasicStats::RefreshStats()
{
	VYNBasic *main = VYNBasic::Get();
	vyn_video_info ovi = {};
	const bool haveVideo = vyn_get_video_info(&ovi);
	VYNOutput stream = FrontendOutput(vyn_frontend_get_streaming_output);
	VYNOutput record = FrontendOutput(vyn_frontend_get_recording_output);
	// With neither output there is nothing to measure, and the labels keep their last text.
	if (!stream && !record)
		return;

	const double fps = vyn_get_active_fps();
	// Without video information the target is 0 and no warning can appear. At a target of 60,
	// below 57 is a warning and below 48 an error.
	const double targetFps = haveVideo && ovi.fps_den ? double(ovi.fps_num) / ovi.fps_den : 0.0;
	fpsValue->setText(QString::number(fps, 'f', 2));
	SetThemeID(fpsValue, fps < targetFps * 0.8 ? "error" : fps < targetFps * 0.95 ? "warning" : "");

	cpuValue->setText(QString::asprintf("%.2g", os_cpu_usage_info_query(cpuInfo)) + "%");

	const char *recordPath = main ? main->GetCurrentOutputPath() : nullptr;
	const int64_t free = os_get_free_disk_space(recordPath);
	// A failed or negative query counts as no space. The value is kept because RecordingTimeLeft()
	// divides it by the bitrate.
	freeDiskBytes = free > 0 ? uint64_t(free) : 0;
	double v = double(freeDiskBytes) / kMiB;
	const char *unit = " MB";
	if (freeDiskBytes > kTiB) {
		// v is already in MiB, so dividing by another 1048576 gives TiB, while the GiB branch
		// needs only 1024.
		v /= kMiB;
		unit = " TB";
	} else if (freeDiskBytes > kGiB) {
		v /= 1024.0;
		unit = " GB";
	}
	diskValue->setText(QString::number(v, 'f', 1) + unit);
	SetThemeID(diskValue, freeDiskBytes < kGiB ? "error" : freeDiskBytes < 5 * kGiB ? "warning" : "");

	memoryValue->setText(QString::number(double(os_get_proc_resident_size()) / kMiB, 'f', 1) + " MB");

	const double renderMs = double(vyn_get_average_frame_time_ns()) / 1000000.0;
	renderTimeValue->setText(QString::number(renderMs, 'f', 1) + " ms");
	if (haveVideo && ovi.fps_num) {
		// The time one frame may take: at 60 fps about 16.7 ms, so rendering above 12.5 ms is a
		// warning and above 16.7 ms an error.
		const double frameMs = double(ovi.fps_den) * 1000.0 / ovi.fps_num;
		SetThemeID(renderTimeValue, renderMs > frameMs ? "error" : renderMs > frameMs * 0.75 ? "warning" : "");
	} else {
		SetThemeID(renderTimeValue, "");
	}

	uint32_t num = 0, den = 0;
	video_t *video = vyn_get_video();
	CountFrom(video_output_get_total_frames(video), video_output_get_skipped_frames(video), statsBaseVideoTotal,
		  statsBaseVideoSkipped, num, den);
	// The denominator is 0 right after a new baseline, which must show as 0%.
	double pct = den ? double(num) / den * 100.0 : 0.0;
	skippedValue->setText(FormatFrameRatio(num, den, pct));
	SetThemeID(skippedValue, RatioClass(pct));

	CountFrom(vyn_get_total_frames(), vyn_get_lagged_frames(), statsBaseRenderTotal, statsBaseRenderLagged, num,
		  den);
	pct = den ? double(num) / den * 100.0 : 0.0;
	missedValue->setText(FormatFrameRatio(num, den, pct));
	SetThemeID(missedValue, RatioClass(pct));

	outputRows[0].Refresh(stream, false);
	outputRows[1].Refresh(record, true);
	// Each refresh during a recording adds one sample, so this has to follow the row's Refresh(),
	// which computes lastKbps.
	if (vyn_output_active(record))
		recordBitrates.push_back(outputRows[1].lastKbps);
}

void StatsOutputRow::Refresh(vyn_output_t *output, bool rec)
{
	const uint64_t bytes = output ? vyn_output_get_total_bytes(output) : 0;
	const uint64_t now = os_gettime_ns();
	// A counter that went back (a new output, a restart) counts the bitrate from zero again.
	const uint64_t sent = bytes < prevTotalBytes ? 0 : bytes;
	// Clearing the previous total keeps the unsigned subtraction below from wrapping. If the
	// counter falls from 5000000 to 20000, this refresh shows 0 and the next one measures from
	// zero.
	if (!sent)
		prevTotalBytes = 0;
	const double seconds = double(now - prevBytesTimeNs) / 1000000000.0;
	// Bytes become kilobits per second: 750000 bytes in 2 seconds give 3000. Intervals under 10 ms
	// give 0, since dividing by them would produce wild values.
	lastKbps = seconds < 0.01 ? 0.0 : double((sent - prevTotalBytes) * 8) / seconds / 1000.0;

	QString status = LocaleText("Basic.Stats.Status.Inactive");
	QString themeID;
	if (output && vyn_output_active(output)) {
		if (rec) {
			status = LocaleText("Basic.Stats.Status.Recording");
		} else if (vyn_output_reconnecting(output)) {
			status = LocaleText("Basic.Stats.Status.Reconnecting");
			themeID = "error";
		} else {
			status = LocaleText("Basic.Stats.Status.Live");
			themeID = "good";
		}
	}
	if (statusLabel) {
		statusLabel->setText(status);
		SetThemeID(statusLabel, themeID);
	}
	// Shows the raw counter, so the total is right even in the refresh where sent was zeroed.
	if (sentLabel)
		sentLabel->setText(QString("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 1));
	if (bitrateLabel)
		bitrateLabel->setText(QString("%1 kb/s").arg(lastKbps, 0, 'f', 0));

	if (!rec && droppedLabel) {
		int32_t total = output ? vyn_output_get_total_frames(output) : 0;
		int32_t dropped = output ? vyn_output_get_frames_dropped(output) : 0;
		// Counts below the baseline mean that the output started over, so its own counts are shown
		// in full.
		if (total < rowBaseTotal || dropped < rowBaseDropped) {
			rowBaseTotal = 0;
			rowBaseDropped = 0;
		}
		total -= rowBaseTotal;
		dropped -= rowBaseDropped;
		const double pct = total ? double(dropped) / total * 100.0 : 0.0;
		droppedLabel->setText(QString("%1 / %2 (%3%)").arg(dropped).arg(total).arg(pct, 0, 'f', 1));
		SetThemeID(droppedLabel, RatioClass(pct));
	}

	// Stored last, because the bitrate above needs the values of the previous refresh.
	prevTotalBytes = sent;
	prevBytesTimeNs = now;
}

void VYNBasicStats::Reset()
{
	updateTimer.start();
	// The maximum lies above any ordinary count, so the next CountFrom() takes the current counts
	// as its baseline and shows 0 of 0.
	statsBaseVideoTotal = UINT32_MAX;
	statsBaseVideoSkipped = UINT32_MAX;
	statsBaseRenderTotal = UINT32_MAX;
	statsBaseRenderLagged = UINT32_MAX;

	struct {
		vyn_output_t *(*get)();
		int row;
	} outputs[] = {{vyn_frontend_get_streaming_output, 0}, {vyn_frontend_get_recording_output, 1}};
	for (const auto &entry : outputs) {
		VYNOutput output = FrontendOutput(entry.get);
		if (!output)
			continue;
		// The rows need their current counts set here: Refresh() would fall back to zero, not to
		// the present count.
		outputRows[entry.row].rowBaseTotal = vyn_output_get_total_frames(output);
		outputRows[entry.row].rowBaseDropped = vyn_output_get_frames_dropped(output);
	}
	RefreshStats();
}

void VYNBasicStats::BeginTimeLeftEstimate()
{
	// Restarting discards the old samples, so the new estimate does not mix two recordings.
	if (timeLeftTimer.isActive())
		EndTimeLeftEstimate();
	timeLeftValue->setText(LocaleText("Calculating"));
	timeLeftTimer.start();
}

void VYNBasicStats::EndTimeLeftEstimate()
{
	if (!timeLeftTimer.isActive())
		return;
	recordBitrates.clear();
	timeLeftTimer.stop();
	timeLeftValue->clear();
}

void VYNBasicStats::RecordingTimeLeft()
{
	if (recordBitrates.empty())
		return;
	// Averaging the samples evens out bitrate swings. A mean of zero is rejected below because it
	// would be the divisor.
	const double mean = std::accumulate(recordBitrates.begin(), recordBitrates.end(), 0.0) / recordBitrates.size();
	if (mean <= 0.0)
		return;

	// Clamped before the conversion: a huge disk at a tiny bitrate must not overflow.
	const double left = double(freeDiskBytes) / (mean * 0.125 * 1000.0);
	// The mean times 125 is bytes per second: 45000000000 free bytes at 5000 kb/s, or 625000 bytes
	// per second, last 72000 seconds, shown as 20 hours, 0 minutes.
	const int secondsLeft = left >= double(INT_MAX) ? INT_MAX : int(left);
	// Each estimate therefore uses only the samples since the previous one.
	recordBitrates.clear();
	timeLeftValue->setText(FormatTimeLeft(secondsLeft));
	// Holding the present width as the minimum keeps the label from shrinking when a later text is
	// shorter.
	timeLeftValue->setMinimumWidth(timeLeftValue->width());
}
