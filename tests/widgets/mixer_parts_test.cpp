#include "widgets/mute-check-box.hpp"
#include "widgets/volume-accessible-interface.hpp"
#include "widgets/volume-meter-timer.hpp"
#include "widgets/volume-meter.hpp"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

TEST(VolumeMeter, MetersShareOneTimerThatGoesWithTheLastMeter)
{
	QWidget parent;
	auto *first = new VolumeMeter(&parent, nullptr, false);
	auto *second = new VolumeMeter(&parent, nullptr, true);

	QPointer<VolumeMeterTimer> timer = first->UpdateTimer();
	ASSERT_TRUE(timer);
	EXPECT_EQ(second->UpdateTimer(), timer);
	EXPECT_TRUE(timer->isActive());
	EXPECT_EQ(timer->interval(), 16);
	EXPECT_EQ(timer->Meters(), (QList<VolumeMeter *>{first, second}));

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
	EXPECT_LT(meter.CurrentPeak(0), -1e38f);

	float magnitude[8] = {-30, -30}, peak[8] = {-12.5f, -6}, input[8] = {-10, -5};
	meter.setLevels(magnitude, peak, input);
	EXPECT_FLOAT_EQ(meter.CurrentPeak(0), -12.5f);
	EXPECT_FLOAT_EQ(meter.CurrentPeak(1), -6.0f);
	EXPECT_LT(meter.CurrentPeak(8), -1e38f);
}

TEST(MuteCheckBox, ClicksMuteUnlessMuted)
{
	MuteCheckBox box;
	EXPECT_TRUE(box.isTristate());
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
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(-96.5f), "-inf dB");
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(-96.0f), "-96.0 dB");
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(-3.24f), "-3.2 dB");
	EXPECT_EQ(VolumeAccessibleInterface::LevelText(0.0f), "0.0 dB");

	QWidget slider;
	VolumeAccessibleInterface accessible(&slider);
	EXPECT_EQ(accessible.role(), QAccessible::Slider);
}
