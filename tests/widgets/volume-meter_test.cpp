#include "main-window/vyn-basic.hpp"
#include "widgets/volume-meter-timer.hpp"
#include "widgets/volume-meter.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint64_t Second = 1000000000ull;

// A meter on a driven engine clock, painted into an image on demand.
struct VolumeMeterTest : ::testing::Test {
	VolumeMeterTest() { standin_clock_set_ns(100 * Second); }
	~VolumeMeterTest() override { standin_reset(); }

	static void Levels(VolumeMeter &meter, float magnitude, float peak, float inputPeak)
	{
		float m[8], p[8], in[8];
		for (int c = 0; c < 8; c++) {
			m[c] = magnitude;
			p[c] = peak;
			in[c] = inputPeak;
		}
		meter.setLevels(m, p, in);
	}

	static QImage Paint(VolumeMeter &meter)
	{
		QImage image(meter.size(), QImage::Format_RGB32);
		image.fill(Qt::black);
		meter.render(&image);
		return image;
	}

	static void Advance(double seconds) { standin_clock_advance_ns(uint64_t(seconds * 1e9)); }
};

} // namespace

TEST_F(VolumeMeterTest, PeaksDecayHoldsLastTheirTimeAndSilenceEmptiesTheBars)
{
	VolumeMeter meter(nullptr, nullptr, false);
	meter.resize(200, 30);
	Paint(meter);

	Levels(meter, -20, -10, -10);
	// The level callback alone lifts the peak and both holds.
	EXPECT_FLOAT_EQ(meter.Displayed(0).peak, -10.0f);
	EXPECT_FLOAT_EQ(meter.Displayed(0).peakHold, -10.0f);

	Advance(0.25);
	Levels(meter, -40, -30, -30);
	Paint(meter);
	const VolumeMeter::Display d = meter.Displayed(0);
	EXPECT_NEAR(d.peak, -10.0 - 11.76 * 0.25, 1e-3);
	EXPECT_FLOAT_EQ(d.peakHold, -10.0f);
	EXPECT_FLOAT_EQ(d.inputPeakHold, -10.0f);
	EXPECT_GE(d.magnitude, -60.0f);
	EXPECT_LE(d.magnitude, 0.0f);

	// The input hold lets go after one second, the peak hold after twenty.
	for (int i = 0; i < 5; i++) {
		Advance(0.25);
		Levels(meter, -40, -30, -30);
	}
	EXPECT_FLOAT_EQ(meter.Displayed(0).inputPeakHold, -30.0f);
	EXPECT_FLOAT_EQ(meter.Displayed(0).peakHold, -10.0f);
	for (int i = 0; i < 80; i++) {
		Advance(0.25);
		Levels(meter, -40, -30, -30);
	}
	EXPECT_FLOAT_EQ(meter.Displayed(0).peakHold, -30.0f);

	// The magnitude moves toward the level without shooting past it, however long the gap.
	Paint(meter);
	Advance(0.4);
	Levels(meter, -40, -30, -30);
	Paint(meter);
	EXPECT_NEAR(meter.Displayed(0).magnitude, -40.0f, 0.5f);

	// Half a second without levels: empty bars.
	Advance(0.6);
	Paint(meter);
	EXPECT_LT(meter.Displayed(0).peak, -1e38f);
	EXPECT_LT(meter.Displayed(1).inputPeakHold, -1e38f);
}

TEST_F(VolumeMeterTest, BarsPaintTheirLevelAndAClipLightsTheWholeBarForASecond)
{
	for (bool vertical : {false, true}) {
		SCOPED_TRACE(vertical ? "vertical" : "horizontal");
		VolumeMeter meter(nullptr, nullptr, vertical);
		meter.resize(vertical ? QSize(40, 200) : QSize(200, 30));
		Paint(meter);
		// A pixel inside channel 0's bar at about -3 dB, and one near its quiet end.
		const QPoint loud = vertical ? QPoint(1, 11) : QPoint(meter.width() - 10, 1);
		const QPoint quiet = vertical ? QPoint(1, meter.height() - 12) : QPoint(10, 1);

		Levels(meter, -50, -40, -40);
		QImage image = Paint(meter);
		EXPECT_EQ(image.pixelColor(quiet), meter.EffectiveForegroundNominalColor());
		EXPECT_EQ(image.pixelColor(loud), QColor(127, 38, 38));
		EXPECT_FALSE(meter.Clipping());

		// A peak at the end of the bar: the whole bar in the error colour, held for a second.
		Levels(meter, 0, 0, 0);
		image = Paint(meter);
		EXPECT_TRUE(meter.Clipping());
		EXPECT_TRUE(meter.ClipTimer()->isActive());
		EXPECT_EQ(meter.ClipTimer()->interval(), 1000);
		EXPECT_EQ(image.pixelColor(loud), meter.EffectiveForegroundErrorColor());

		Advance(0.1);
		Levels(meter, -50, -50, -50);
		image = Paint(meter);
		EXPECT_EQ(image.pixelColor(loud), meter.EffectiveForegroundErrorColor());
		QMetaObject::invokeMethod(meter.ClipTimer(), "timeout");
		EXPECT_FALSE(meter.Clipping());
		Advance(0.3);
		Levels(meter, -50, -50, -50);
		image = Paint(meter);
		EXPECT_EQ(image.pixelColor(loud), QColor(127, 38, 38));

		// Muted: bars in the disabled colours.
		meter.muted = true;
		image = Paint(meter);
		EXPECT_EQ(image.pixelColor(quiet), meter.GetForegroundNominalColorDisabled());
	}
}

TEST_F(VolumeMeterTest, AccessibilityColoursOverrideTheTheme)
{
	config_t *global = nullptr;
	ASSERT_EQ(config_open(&global, "/nonexistent/vyn-test-global.ini", CONFIG_OPEN_ALWAYS), 0);
	VYNBasic::SetStandaloneInstance(nullptr, global);

	VolumeMeter meter(nullptr, nullptr, false);
	meter.setProperty("backgroundNominalColor", QColor(1, 2, 3));
	EXPECT_EQ(meter.EffectiveBackgroundNominalColor(), QColor(1, 2, 3));
	EXPECT_EQ(meter.property("backgroundNominalColor").value<QColor>(), QColor(1, 2, 3));
	// Before any theme value, the built-in colour is painted.
	EXPECT_EQ(meter.EffectiveForegroundNominalColor(), QColor(76, 255, 76));

	config_set_bool(global, "Accessibility", "OverrideColors", true);
	// Lowest byte red; the top byte is no alpha.
	config_set_int(global, "Accessibility", "MixerGreen", int64_t(0x80332211));
	meter.RefreshColors();
	EXPECT_EQ(meter.EffectiveBackgroundNominalColor(), QColor(0x11, 0x22, 0x33, 255));
	EXPECT_EQ(meter.property("backgroundNominalColor").value<QColor>(), QColor(1, 2, 3));

	config_set_bool(global, "Accessibility", "OverrideColors", false);
	meter.RefreshColors();
	EXPECT_EQ(meter.EffectiveBackgroundNominalColor(), QColor(1, 2, 3));

	VYNBasic::SetStandaloneInstance(nullptr, nullptr);
	config_close(global);
}

namespace {

struct PaintRecorder : QObject {
	QRect last;
	int count = 0;
	bool eventFilter(QObject *, QEvent *event) override
	{
		if (event->type() == QEvent::Paint) {
			last = static_cast<QPaintEvent *>(event)->rect();
			count++;
		}
		return false;
	}
};

} // namespace

TEST_F(VolumeMeterTest, TheSharedTimerRepaintsOnlyTheBarsOnceLaidOut)
{
	vyn_volmeter_t *engineMeter = vyn_volmeter_create(VYN_FADER_LOG);
	QWidget parent;
	auto *first = new VolumeMeter(&parent, engineMeter, false);
	auto *second = new VolumeMeter(&parent, nullptr, true);
	first->setGeometry(0, 0, 200, 30);
	second->setGeometry(0, 40, 40, 200);
	PaintRecorder records[2];
	first->installEventFilter(&records[0]);
	second->installEventFilter(&records[1]);
	parent.show();
	QCoreApplication::processEvents();

	VolumeMeterTimer *timer = first->UpdateTimer();
	auto tick = [timer] {
		QTimerEvent event(timer->timerId());
		QCoreApplication::sendEvent(timer, &event);
		QCoreApplication::processEvents();
	};
	EXPECT_EQ(first->DisplayedChannels(), 2);
	// A new channel count from the engine lays the meter out again: a full repaint.
	standin_volmeter_set_channels(engineMeter, 1);
	tick();
	EXPECT_EQ(first->DisplayedChannels(), 1);
	EXPECT_EQ(records[0].last, first->rect());
	tick();
	const int before[2] = {records[0].count, records[1].count};
	tick();
	VolumeMeter *meters[2] = {first, second};
	for (int i = 0; i < 2; i++) {
		EXPECT_GT(records[i].count, before[i]);
		EXPECT_EQ(records[i].last, meters[i]->BarRect());
	}
	delete first;
	vyn_volmeter_destroy(engineMeter);
}
