/*
 * Paints the meter from the levels stored under the data mutex. A paint first advances the
 * ballistics by the time since the previous one, then draws the scale if something other than just
 * the bars was asked for, and finally one bar per channel with its input indicator. Decibels
 * become pixels through a negative scale, length divided by the minimum level, so 0 dB falls on
 * the bar's end. The mutex is not recursive, so it is released before the layout and bar code,
 * which lock it again.
 */
#include "widgets/volume-meter.hpp"

#include <util/platform.h>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <climits>
#include <cmath>

// Drawing of the volume meter: scale, bars, markers and input indicators.

int VolumeMeter::ConvertToInt(float number) const
{
	// Converting NaN or an out-of-range float to int is undefined, so these cases are settled
	// before the cast.
	if (std::isnan(number))
		return 0;
	if (number >= float(INT_MAX))
		return INT_MAX;
	if (number <= float(INT_MIN))
		return INT_MIN;
	return int(number);
}

int VolumeMeter::LevelPosition(float level, int end, qreal scale) const
{
	// Kept far from the int limits, so the marker arithmetic below cannot overflow.
	const int64_t pos = int64_t(end) - ConvertToInt(float(level * scale));
	return int(std::clamp<int64_t>(pos, INT_MIN / 2, INT_MAX / 2));
}

void VolumeMeter::PaintHTicks(QPainter &painter, int x, int y, int width)
{
	const qreal scale = width / minimumLevel;
	QFontMetrics metrics(tickFont);
	painter.setFont(tickFont);
	painter.setPen(majorTickColor);

	// Neither i nor the scale is positive, so their product counts pixels leftward from 0 dB at
	// the right edge.
	for (int i = 0; i >= minimumLevel; i -= 5) {
		const int position = int(x + width - (i * scale) - 1);
		const QString str = QString::number(i);
		const int textWidth = metrics.horizontalAdvance(str);
		const int left = i == 0 ? position - textWidth : std::max(position - textWidth / 2, 0);
		painter.drawText(left, y + 4 + metrics.capHeight(), str);
		painter.drawLine(position, y, position, y + 2);
	}

	painter.setPen(minorTickColor);
	for (int i = 0; i >= minimumLevel; i--) {
		if (i % 5 == 0)
			continue;
		const int position = int(x + width - (i * scale) - 1);
		painter.drawLine(position, y, position, y + 1);
	}
}

void VolumeMeter::PaintVTicks(QPainter &painter, int x, int y, int height)
{
	const qreal scale = height / minimumLevel;
	QFontMetrics metrics(tickFont);
	painter.setFont(tickFont);
	painter.setPen(majorTickColor);

	for (int i = 0; i >= minimumLevel; i -= 5) {
		// Runs downward from 0 dB at the top, because the ticks are painted before the flip that
		// makes the bars grow upward.
		const int position = y + int(i * scale) + 1;
		const QString str = QString::number(i);
		if (i == 0)
			painter.drawText(x + 6, position + metrics.capHeight(), str);
		else
			painter.drawText(x + 4, position + metrics.capHeight() / 2, str);
		painter.drawLine(x, position, x + 2, position);
	}

	painter.setPen(minorTickColor);
	for (int i = 0; i >= minimumLevel; i--) {
		if (i % 5 == 0)
			continue;
		const int position = y + int(i * scale) + 1;
		painter.drawLine(x, position, x + 1, position);
	}
}

void VolumeMeter::PaintInputMeter(QPainter &painter, int x, int y, int width, int height, int channel)
{
	float value;
	{
		std::lock_guard lock(dataMutex);
		value = displayInputPeakHold[channel];
	}

	QColor color;
	if (value < minimumInputLevel)
		color = colors[BgNominal];
	else if (value < warningLevel)
		color = colors[FgNominal];
	else if (value < errorLevel)
		color = colors[FgWarning];
	else if (value <= clipLevel)
		color = colors[FgError];
	else
		color = clipColor;
	painter.fillRect(x, y, width, height, color);
}

void VolumeMeter::StartClipFlash()
{
	// A flash already running is not extended; the timer's end clears the flag, and a peak still
	// at the bar's end starts another.
	if (clipping)
		return;
	clipping = true;
	clipTimer->start();
}

void VolumeMeter::PaintBar(QPainter &painter, int x, int y, int width, int height, int channel, bool horizontal)
{
	// Positions run along the bar; the thickness lies across it.
	const int start = horizontal ? x : y;
	const int length = horizontal ? width : height;
	const int end = start + length;
	const qreal scale = length / minimumLevel;

	int warningPos, errorPos, magnitudePos, peakPos, peakHoldPos;
	{
		std::lock_guard lock(dataMutex);
		warningPos = LevelPosition(float(warningLevel), end, scale);
		errorPos = LevelPosition(float(errorLevel), end, scale);
		magnitudePos = LevelPosition(displayMagnitude[channel], end, scale);
		peakPos = LevelPosition(displayPeak[channel], end, scale);
		peakHoldPos = LevelPosition(displayPeakHold[channel], end, scale);
	}
	// The flag belongs to the whole meter, so a clip in one channel lights the other channels'
	// bars too until the timer ends.
	if (clipping)
		peakPos = end;

	auto fill = [&](int from, int to, const QColor &color) {
		if (to <= from)
			return;
		if (horizontal)
			painter.fillRect(from, y, to - from, height, color);
		else
			painter.fillRect(x, from, width, to - from, color);
	};

	const QColor &bgNominal = muted ? backgroundNominalColorDisabled : colors[BgNominal];
	const QColor &bgWarning = muted ? backgroundWarningColorDisabled : colors[BgWarning];
	const QColor &bgError = muted ? backgroundErrorColorDisabled : colors[BgError];
	const QColor &fgNominal = muted ? foregroundNominalColorDisabled : colors[FgNominal];
	const QColor &fgWarning = muted ? foregroundWarningColorDisabled : colors[FgWarning];
	const QColor &fgError = muted ? foregroundErrorColorDisabled : colors[FgError];

	// With warning at 205, error at 260 and the end at 305, a peak of -12 dB at 245 paints
	// foreground nominal to 205 and foreground warning to 245, then background warning to 260 and
	// background error to 305.
	if (peakPos < start) {
		fill(start, warningPos, bgNominal);
		fill(warningPos, errorPos, bgWarning);
		fill(errorPos, end, bgError);
	} else if (peakPos < warningPos) {
		fill(start, peakPos, fgNominal);
		fill(peakPos, warningPos, bgNominal);
		fill(warningPos, errorPos, bgWarning);
		fill(errorPos, end, bgError);
	} else if (peakPos < errorPos) {
		fill(start, warningPos, fgNominal);
		fill(warningPos, peakPos, fgWarning);
		fill(peakPos, errorPos, bgWarning);
		fill(errorPos, end, bgError);
	} else if (peakPos < end) {
		fill(start, warningPos, fgNominal);
		fill(warningPos, errorPos, fgWarning);
		fill(errorPos, peakPos, fgError);
		fill(peakPos, end, bgError);
	} else {
		// Both orientations light the whole bar, and keep it lit for a second.
		StartClipFlash();
		// Also reached just under 0 dB, since the product is truncated: at a scale of -5, -0.1 dB
		// gives 0.5, hence 0.
		fill(start, end, fgError);
	}

	if (peakHoldPos - 3 >= start) {
		const QColor &color = peakHoldPos < warningPos ? fgNominal
				      : peakHoldPos < errorPos ? fgWarning
							       : fgError;
		fill(peakHoldPos - 3, peakHoldPos, color);
	}
	if (magnitudePos - 3 >= start)
		fill(magnitudePos - 3, magnitudePos, magnitudeColor);
}

void VolumeMeter::paintEvent(QPaintEvent *event)
{
	const uint64_t ts = os_gettime_ns();
	bool idle;
	{
		std::lock_guard lock(dataMutex);
		CalculateBallistics(ts, ts > lastRedrawTime ? double(ts - lastRedrawTime) * 1e-9 : 0.0);
		// More than half a second without new levels counts as idle. The reset zeroes the update
		// time, so later paints stay idle until levels arrive.
		idle = ts <= currentLastUpdateTime ? false : double(ts - currentLastUpdateTime) * 1e-9 > 0.5;
		if (idle)
			ResetLevels();
	}

	const int width = this->width();
	const int height = vertical ? this->height() - 2 : this->height();

	QPainter painter(this);
	// The shared timer normally asks for exactly the bar rectangle, so background and scale are
	// redrawn just for requests that differ from it.
	if (event->region().boundingRect() != BarRect()) {
		if (ReadChannelCount() || recalculateLayout)
			DoLayout();
		painter.fillRect(rect(), palette().window().color());
		// Two channels of thickness 3 take 2 * 4 - 1 = 7 pixels, with one gap pixel between them.
		const int bars = displayNrAudioChannels * (meterThickness + 1) - 1;
		if (vertical)
			PaintVTicks(painter, bars, 0, height - 6);
		else
			PaintHTicks(painter, 6, bars, width - 6);
	}

	if (vertical) {
		// Bars grow upward from the bottom.
		painter.translate(0, height + 1);
		painter.scale(1, -1);
	}

	for (int c = 0; c < displayNrAudioChannels; c++) {
		// A lone bar reads the levels at index 2 when the output has more than two channels;
		// otherwise bars read their own index.
		const int channel = displayNrAudioChannels == 1 && outputChannels > 2 ? 2 : c;
		const int offset = c * (meterThickness + 1);
		if (vertical)
			PaintBar(painter, offset, 5, meterThickness, height - 5, channel, false);
		else
			PaintBar(painter, 5, offset, width - 5, meterThickness, channel, true);

		if (idle)
			continue;
		if (vertical)
			PaintInputMeter(painter, offset, 0, meterThickness, 3, channel);
		else
			PaintInputMeter(painter, 0, offset, 3, meterThickness, channel);
	}

	lastRedrawTime = ts;
}
