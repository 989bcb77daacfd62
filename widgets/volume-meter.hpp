/*
 * Declares the level meter widget: styling through Qt properties, levels through setLevels, and
 * painting driven by a shared timer. Two sets of level arrays carry the data: the current ones
 * hold what arrived last, the display ones what the ballistics made of it, and the paint draws
 * from the latter. One mutex guards both sets and the numeric settings the ballistics use. Changes
 * of thickness or font scaling set a flag, and the layout follows in a later paint.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <mutex>

class QTimer;
class VolumeMeterTimer;
struct vyn_volmeter;

// For colours the accessibility override does not touch. The setter neither locks nor asks for a
// repaint; the value shows when its part is next painted.
#define VOLUME_METER_COLOR(name, Name)                                                                                 \
	QColor Get##Name() const                                                                                       \
	{                                                                                                              \
		return name;                                                                                           \
	}                                                                                                              \
	void Set##Name(QColor c)                                                                                       \
	{                                                                                                              \
		name = c;                                                                                              \
	}

// The audio thread reads these in the ballistics, so they change under the data mutex.
#define VOLUME_METER_DOUBLE(name, Name)                                                                                \
	double Get##Name() const                                                                                       \
	{                                                                                                              \
		return name;                                                                                           \
	}                                                                                                              \
	void Set##Name(double v)                                                                                       \
	{                                                                                                              \
		std::lock_guard lock(dataMutex);                                                                       \
		name = v;                                                                                              \
	}

// The level meter of one mixer strip. Levels arrive on an engine thread and are only stored
// (with the peak holds updated); the shared timer repaints every meter together.
class VolumeMeter : public QWidget {
	Q_OBJECT
	Q_PROPERTY(QColor backgroundNominalColor READ GetBackgroundNominalColor WRITE SetBackgroundNominalColor
		       DESIGNABLE true)
	Q_PROPERTY(QColor backgroundWarningColor READ GetBackgroundWarningColor WRITE SetBackgroundWarningColor
		       DESIGNABLE true)
	Q_PROPERTY(
	    QColor backgroundErrorColor READ GetBackgroundErrorColor WRITE SetBackgroundErrorColor DESIGNABLE true)
	Q_PROPERTY(QColor foregroundNominalColor READ GetForegroundNominalColor WRITE SetForegroundNominalColor
		       DESIGNABLE true)
	Q_PROPERTY(QColor foregroundWarningColor READ GetForegroundWarningColor WRITE SetForegroundWarningColor
		       DESIGNABLE true)
	Q_PROPERTY(
	    QColor foregroundErrorColor READ GetForegroundErrorColor WRITE SetForegroundErrorColor DESIGNABLE true)
	Q_PROPERTY(QColor backgroundNominalColorDisabled READ GetBackgroundNominalColorDisabled WRITE
		       SetBackgroundNominalColorDisabled DESIGNABLE true)
	Q_PROPERTY(QColor backgroundWarningColorDisabled READ GetBackgroundWarningColorDisabled WRITE
		       SetBackgroundWarningColorDisabled DESIGNABLE true)
	Q_PROPERTY(QColor backgroundErrorColorDisabled READ GetBackgroundErrorColorDisabled WRITE
		       SetBackgroundErrorColorDisabled DESIGNABLE true)
	Q_PROPERTY(QColor foregroundNominalColorDisabled READ GetForegroundNominalColorDisabled WRITE
		       SetForegroundNominalColorDisabled DESIGNABLE true)
	Q_PROPERTY(QColor foregroundWarningColorDisabled READ GetForegroundWarningColorDisabled WRITE
		       SetForegroundWarningColorDisabled DESIGNABLE true)
	Q_PROPERTY(QColor foregroundErrorColorDisabled READ GetForegroundErrorColorDisabled WRITE
		       SetForegroundErrorColorDisabled DESIGNABLE true)
	Q_PROPERTY(QColor clipColor READ GetClipColor WRITE SetClipColor DESIGNABLE true)
	Q_PROPERTY(QColor magnitudeColor READ GetMagnitudeColor WRITE SetMagnitudeColor DESIGNABLE true)
	Q_PROPERTY(QColor majorTickColor READ GetMajorTickColor WRITE SetMajorTickColor DESIGNABLE true)
	Q_PROPERTY(QColor minorTickColor READ GetMinorTickColor WRITE SetMinorTickColor DESIGNABLE true)
	Q_PROPERTY(int meterThickness READ GetMeterThickness WRITE SetMeterThickness DESIGNABLE true)
	Q_PROPERTY(double meterFontScaling READ GetMeterFontScaling WRITE SetMeterFontScaling DESIGNABLE true)
	Q_PROPERTY(double minimumLevel READ GetMinimumLevel WRITE SetMinimumLevel DESIGNABLE true)
	Q_PROPERTY(double warningLevel READ GetWarningLevel WRITE SetWarningLevel DESIGNABLE true)
	Q_PROPERTY(double errorLevel READ GetErrorLevel WRITE SetErrorLevel DESIGNABLE true)
	Q_PROPERTY(double clipLevel READ GetClipLevel WRITE SetClipLevel DESIGNABLE true)
	Q_PROPERTY(double minimumInputLevel READ GetMinimumInputLevel WRITE SetMinimumInputLevel DESIGNABLE true)
	Q_PROPERTY(double peakDecayRate READ GetPeakDecayRate WRITE SetPeakDecayRate DESIGNABLE true)
	Q_PROPERTY(double magnitudeIntegrationTime READ GetMagnitudeIntegrationTime WRITE SetMagnitudeIntegrationTime
		       DESIGNABLE true)
	Q_PROPERTY(double peakHoldDuration READ GetPeakHoldDuration WRITE SetPeakHoldDuration DESIGNABLE true)
	Q_PROPERTY(
	    double inputPeakHoldDuration READ GetInputPeakHoldDuration WRITE SetInputPeakHoldDuration DESIGNABLE true)

public:
	// The length setLevels reads from each of its arrays, and the upper limit of the bars shown.
	static constexpr int MaxChannels = 8;

	// The engine meter is not owned and is queried on timer ticks, so it must outlive this widget;
	// null is accepted and falls back to the output's layout. Construction also registers the
	// meter with the shared timer.
	VolumeMeter(QWidget *parent, struct vyn_volmeter *volmeter, bool vertical);
	~VolumeMeter() override;

	// Read back the theme's value; what is painted may come from the accessibility settings.
	QColor GetBackgroundNominalColor() const { return themeColors[BgNominal]; }
	// These six go through SetThemeColor, so an accessibility override can win over the value
	// passed. No repaint is requested here.
	void SetBackgroundNominalColor(QColor c) { SetThemeColor(BgNominal, c); }
	QColor GetBackgroundWarningColor() const { return themeColors[BgWarning]; }
	void SetBackgroundWarningColor(QColor c) { SetThemeColor(BgWarning, c); }
	QColor GetBackgroundErrorColor() const { return themeColors[BgError]; }
	void SetBackgroundErrorColor(QColor c) { SetThemeColor(BgError, c); }
	QColor GetForegroundNominalColor() const { return themeColors[FgNominal]; }
	void SetForegroundNominalColor(QColor c) { SetThemeColor(FgNominal, c); }
	QColor GetForegroundWarningColor() const { return themeColors[FgWarning]; }
	void SetForegroundWarningColor(QColor c) { SetThemeColor(FgWarning, c); }
	QColor GetForegroundErrorColor() const { return themeColors[FgError]; }
	void SetForegroundErrorColor(QColor c) { SetThemeColor(FgError, c); }

	// A muted meter's bars use the Disabled colours, which no accessibility override replaces.
	VOLUME_METER_COLOR(backgroundNominalColorDisabled, BackgroundNominalColorDisabled)
	VOLUME_METER_COLOR(backgroundWarningColorDisabled, BackgroundWarningColorDisabled)
	VOLUME_METER_COLOR(backgroundErrorColorDisabled, BackgroundErrorColorDisabled)
	VOLUME_METER_COLOR(foregroundNominalColorDisabled, ForegroundNominalColorDisabled)
	VOLUME_METER_COLOR(foregroundWarningColorDisabled, ForegroundWarningColorDisabled)
	VOLUME_METER_COLOR(foregroundErrorColorDisabled, ForegroundErrorColorDisabled)
	VOLUME_METER_COLOR(clipColor, ClipColor)
	VOLUME_METER_COLOR(magnitudeColor, MagnitudeColor)
	VOLUME_METER_COLOR(majorTickColor, MajorTickColor)
	VOLUME_METER_COLOR(minorTickColor, MinorTickColor)

	int GetMeterThickness() const { return meterThickness; }
	void SetMeterThickness(int v);
	double GetMeterFontScaling() const { return meterFontScaling; }
	void SetMeterFontScaling(double v);

	// Levels are in dB, the decay rate in dB per second and the times in seconds. The minimum
	// level must stay below zero, since bar lengths are divided by it and the scale counts down to
	// it.
	VOLUME_METER_DOUBLE(minimumLevel, MinimumLevel)
	VOLUME_METER_DOUBLE(warningLevel, WarningLevel)
	VOLUME_METER_DOUBLE(errorLevel, ErrorLevel)
	VOLUME_METER_DOUBLE(clipLevel, ClipLevel)
	VOLUME_METER_DOUBLE(minimumInputLevel, MinimumInputLevel)
	VOLUME_METER_DOUBLE(peakDecayRate, PeakDecayRate)
	VOLUME_METER_DOUBLE(magnitudeIntegrationTime, MagnitudeIntegrationTime)
	VOLUME_METER_DOUBLE(peakHoldDuration, PeakHoldDuration)
	VOLUME_METER_DOUBLE(inputPeakHoldDuration, InputPeakHoldDuration)

	// The colour a bar segment of this kind is painted in now.
	QColor EffectiveBackgroundNominalColor() const { return colors[BgNominal]; }
	QColor EffectiveForegroundNominalColor() const { return colors[FgNominal]; }
	QColor EffectiveForegroundErrorColor() const { return colors[FgError]; }

	// Any thread: keeps the latest levels and moves the peak holds at once.
	void setLevels(const float magnitude[MaxChannels], const float peak[MaxChannels],
		       const float inputPeak[MaxChannels]);
	// The latest peak of a channel, in dB.
	float CurrentPeak(int channel) const;

	struct Display {
		float magnitude, peak, peakHold, inputPeakHold;
	};
	// What the bars of a channel show after the last ballistics step.
	Display Displayed(int channel) const;
	int DisplayedChannels() const { return displayNrAudioChannels; }
	bool Clipping() const { return clipping; }
	QTimer *ClipTimer() const { return clipTimer; }
	// The part the shared timer repaints: the bars, not the scale.
	QRect BarRect() const;

	// Re-applies the theme's six colours, so a change of the accessibility settings shows.
	void RefreshColors();

	VolumeMeterTimer *UpdateTimer() const { return updateTimer.get(); }
	// Called by the shared timer on every tick.
	void TimerTick();

	// Layout, scale and bars all branch on it, so a later change would need a new layout.
	bool vertical;
	// Picks the Disabled colours at the next paint; the timer's repaints make a separate update
	// needless.
	bool muted = false;

protected:
	// Advances decay and smoothing as well as drawing, so how the levels move depends on the time
	// between paints, not on their number.
	void paintEvent(QPaintEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void wheelEvent(QWheelEvent *event) override;
	void changeEvent(QEvent *event) override;

private:
	// The order matches the default colour and config key tables, and OverridableCount sizes the
	// colour arrays.
	enum ColorIndex { BgNominal, BgWarning, BgError, FgNominal, FgWarning, FgError, OverridableCount };

	void SetThemeColor(int index, QColor color);
	// Expects dataMutex to be held, as do the two ballistics functions.
	void ResetLevels();
	// Takes dataMutex itself, so it must not be called with the mutex held.
	void DoLayout();
	// Returns true just when the count changed, and then also sets recalculateLayout.
	bool ReadChannelCount();
	int EngineChannelCount() const;
	void CalculateBallistics(uint64_t ts, qreal timeSinceLastRedraw);
	// The redraw time is zero when called for new levels: peaks can rise and holds move, but
	// nothing decays or is smoothed.
	void CalculateBallisticsForChannel(int channel, uint64_t ts, qreal timeSinceLastRedraw);
	int ConvertToInt(float number) const;
	int LevelPosition(float level, int end, qreal scale) const;

	void PaintHTicks(QPainter &painter, int x, int y, int width);
	void PaintVTicks(QPainter &painter, int x, int y, int height);
	void PaintInputMeter(QPainter &painter, int x, int y, int width, int height, int channel);
	void PaintBar(QPainter &painter, int x, int y, int width, int height, int channel, bool horizontal);
	void StartClipFlash();

	struct vyn_volmeter *volmeter;
	std::shared_ptr<VolumeMeterTimer> updateTimer;

	// Mutable so that const readers can lock it. Not recursive: a function that locks it must not
	// be called by one holding it.
	mutable std::mutex dataMutex;
	// Cleared by DoLayout; while set, ticks repaint the whole widget instead of the bars.
	bool recalculateLayout = true;
	// Monotonic nanoseconds of the last setLevels; zero means none since the last reset.
	uint64_t currentLastUpdateTime = 0;
	float currentMagnitude[MaxChannels];
	float currentPeak[MaxChannels];
	float currentInputPeak[MaxChannels];

	// Zero until the first read, which clamps to at least 1 and so counts as a change.
	int displayNrAudioChannels = 0;
	float displayMagnitude[MaxChannels];
	float displayPeak[MaxChannels];
	float displayPeakHold[MaxChannels];
	// When the held peak was last matched or replaced; an age beyond peakHoldDuration lets it
	// fall.
	uint64_t displayPeakHoldLastUpdateTime[MaxChannels];
	float displayInputPeakHold[MaxChannels];
	uint64_t displayInputPeakHoldLastUpdateTime[MaxChannels];

	QFont tickFont;
	// What is painted: the override, else the theme's value, else the built-in colour.
	QColor colors[OverridableCount];
	QColor backgroundNominalColorDisabled{90, 90, 90};
	QColor backgroundWarningColorDisabled{117, 117, 117};
	QColor backgroundErrorColorDisabled{65, 65, 65};
	QColor foregroundNominalColorDisabled{163, 163, 163};
	QColor foregroundWarningColorDisabled{217, 217, 217};
	QColor foregroundErrorColorDisabled{113, 113, 113};
	QColor clipColor{255, 255, 255};
	QColor magnitudeColor{0, 0, 0};
	QColor majorTickColor{255, 255, 255};
	QColor minorTickColor{204, 204, 204};

	int meterThickness = 3;
	double meterFontScaling = 0.7;
	double minimumLevel = -60.0;
	// With these defaults bars are nominal below -20 dB, warning from there to -9 and error above.
	double warningLevel = -20.0;
	double errorLevel = -9.0;
	// Used by the input indicator alone; the bars' flash depends on the peak reaching the end of
	// the bar.
	double clipLevel = -0.5;
	double minimumInputLevel = -50.0;
	// A fall from 0 to -60 dB thus takes about 5.1 seconds.
	double peakDecayRate = 11.76;
	// A gap this long or longer makes a single step of 99 percent of the way to the new magnitude.
	double magnitudeIntegrationTime = 0.3;
	double peakHoldDuration = 20.0;
	double inputPeakHoldDuration = 1.0;

	// Kept apart from colors so that switching the override off can bring the theme back.
	QColor themeColors[OverridableCount];

	uint64_t lastRedrawTime = 0;
	// Read once at construction; above 2, a single bar shows channel index 2.
	int outputChannels = 2;
	// One flag for all channels, cleared when clipTimer fires.
	bool clipping = false;
	QTimer *clipTimer;
};

#undef VOLUME_METER_COLOR
#undef VOLUME_METER_DOUBLE
