/*
 * Tests the parts of a mixer strip singly and then together: the level meters and their common
 * timer, the mute box, the level text for accessibility, and the strip that joins them to a
 * source. The first tests need no source and pass null where a meter could take one. The strip
 * test changes mute and track assignment from both sides and checks that box, meter and engine
 * agree. The strip lives in an inner block there, so that the source outlasts it.
 */
#include "widgets/mute-check-box.hpp"
#include "widgets/vol-control.hpp"
#include "widgets/volume-accessible-interface.hpp"
#include "widgets/volume-meter-timer.hpp"
#include "widgets/volume-meter.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(VolumeMeter, MetersShareOneTimerThatGoesWithTheLastMeter)
{
	QWidget parent;
	auto *first = new VolumeMeter(&parent, nullptr, false);
	auto *second = new VolumeMeter(&parent, nullptr, true);

	// A guarded pointer, since the timer is deleted together with the last meter and the test has
	// to notice that.
	QPointer<VolumeMeterTimer> timer = first->UpdateTimer();
	ASSERT_TRUE(timer);
	EXPECT_EQ(second->UpdateTimer(), timer);
	EXPECT_TRUE(timer->isActive());
	EXPECT_EQ(timer->interval(), 16);
	EXPECT_EQ(timer->Meters(), (QList<VolumeMeter *>{first, second}));

	// Deleting one of two meters takes it off the timer's list but must leave the timer running
	// for the other.
	delete first;
	ASSERT_TRUE(timer);
	EXPECT_EQ(timer->Meters(), (QList<VolumeMeter *>{second}));
	delete second;
	EXPECT_FALSE(timer);

	// A new meter after the last one went starts a new timer.
	VolumeMeter again(&parent, nullptr, false);
	ASSERT_NE(again.UpdateTimer(), nullptr);
	EXPECT_TRUE(again.UpdateTimer()->isActive());
}

TEST(VolumeMeter, KeepsTheLatestLevels)
{
	VolumeMeter meter(nullptr, nullptr, false);
	// Before any level arrives the peak is a huge negative number, so a new meter does not look
	// like 0 dB, which is full scale.
	EXPECT_LT(meter.CurrentPeak(0), -1e38f);

	// The six channels not listed are zero. Three different arrays show that CurrentPeak reads the
	// peaks and not the magnitude or input levels.
	float magnitude[8] = {-30, -30}, peak[8] = {-12.5f, -6}, input[8] = {-10, -5};
	meter.setLevels(magnitude, peak, input);
	EXPECT_FLOAT_EQ(meter.CurrentPeak(0), -12.5f);
	EXPECT_FLOAT_EQ(meter.CurrentPeak(1), -6.0f);
	// Channels run from 0 to 7, so 8 is out of range and gets the "no level" value instead of a
	// read past the end.
	EXPECT_LT(meter.CurrentPeak(8), -1e38f);
}

TEST(MuteCheckBox, ClicksMuteUnlessMuted)
{
	MuteCheckBox box;
	EXPECT_TRUE(box.isTristate());
	// A plain tristate check box goes from unchecked to partly checked on a click. Here the
	// partial state can be set by code but is not reached by clicking.
	struct Case {
		Qt::CheckState before, after;
	} cases[] = {
	    {Qt::Unchecked, Qt::Checked},
	    {Qt::PartiallyChecked, Qt::Checked},
	    {Qt::Checked, Qt::Unchecked},
	};
	for (const Case &c : cases) {
		box.setCheckState(c.before);
		box.click();
		EXPECT_EQ(box.checkState(), c.after) << int(c.before);
	}
}

TEST(VolumeAccessibleInterface, LevelText)
{
	// The limit itself, -96.0, still has a number; what lies below it reads as silence.
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(-96.5f), "-inf dB");
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(-96.0f), "-96.0 dB");
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(-3.24f), "-3.2 dB");
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(0.0f), "0.0 dB");

	QWidget slider;
	VolumeAccessibleInterface accessible(&slider);
	EXPECT_EQ(accessible.role(), QAccessible::Slider);
}

namespace {

struct VolControlTest : ::testing::Test {
	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};

} // namespace

TEST_F(VolControlTest, MuteBoxFollowsTheSourceAndTheUnassignedRule)
{
	VYNSource source = Adopt(vyn_source_create("color_source", "Mic", nullptr, nullptr));
	vyn_source_set_audio_mixers(source, 0x1);
	{
		// The block ends the strip before the source, which the last call needs.
		VolControl strip(source, true, false);
		EXPECT_EQ(strip.objectName(), "Mic");
		EXPECT_EQ(strip.GetName(), "Mic");
		EXPECT_EQ(strip.GetSource(), source.operator vyn_source_t *());
		EXPECT_EQ(strip.MuteBox()->checkState(), Qt::Unchecked);
		EXPECT_FALSE(strip.Meter()->muted);

		// The user's click mutes the engine source.
		strip.MuteBox()->click();
		EXPECT_TRUE(vyn_source_muted(source));
		EXPECT_TRUE(strip.Meter()->muted);

		// The engine's own change reaches the box.
		vyn_source_set_muted(source, false);
		EXPECT_EQ(strip.MuteBox()->checkState(), Qt::Unchecked);

		// No track and no monitoring: shown partly checked, and the meter greys out.
		vyn_source_set_audio_mixers(source, 0);
		// The mute changes above are seen at once, but this one is read after the event loop has
		// run. Partly checked is not muted in the engine, yet the meter greys out all the same.
		QCoreApplication::processEvents();
		EXPECT_EQ(strip.MuteBox()->checkState(), Qt::PartiallyChecked);
		EXPECT_TRUE(strip.Meter()->muted);

		strip.SetName("Renamed");
		EXPECT_EQ(strip.GetName(), "Renamed");
		strip.SetMeterDecayRate(23.53);
		EXPECT_DOUBLE_EQ(strip.Meter()->GetPeakDecayRate(), 23.53);
		// The meter type moves both thresholds: -13 and -2 for type 1, -20 and -9 for type 0.
		// Switching back shows that the first pair does not stick.
		strip.SetPeakMeterType(1);
		EXPECT_DOUBLE_EQ(strip.Meter()->GetWarningLevel(), -13.0);
		EXPECT_DOUBLE_EQ(strip.Meter()->GetErrorLevel(), -2.0);
		strip.SetPeakMeterType(0);
		EXPECT_DOUBLE_EQ(strip.Meter()->GetWarningLevel(), -20.0);
		EXPECT_DOUBLE_EQ(strip.Meter()->GetErrorLevel(), -9.0);
	}
	// The strip's signal connections went with it.
	vyn_source_set_muted(source, true);
}
