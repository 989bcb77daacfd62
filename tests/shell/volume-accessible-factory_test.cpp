/*
 * Calls the factory with matching and mismatching pairs of class name and object. "VolumeSlider"
 * with a real QSlider yields an interface, while a plain QObject, a null object or another class
 * name yields null.
 */
#include "shell/volume-accessible-factory.hpp"

#include <QAccessible>
#include <QObject>
#include <QSlider>
#include <gtest/gtest.h>

TEST(VolumeAccessibleFactory, OnlyVolumeSliderWidgets)
{
	QSlider slider;
	QAccessibleInterface *iface = VolumeAccessibleFactory("VolumeSlider", &slider);
	ASSERT_NE(iface, nullptr);
	EXPECT_EQ(iface->object(), &slider);
	// Qt owns interfaces once they are registered.
	QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(iface));

	QObject plain;
	EXPECT_EQ(VolumeAccessibleFactory("VolumeSlider", &plain), nullptr);
	EXPECT_EQ(VolumeAccessibleFactory("VolumeSlider", nullptr), nullptr);
	EXPECT_EQ(VolumeAccessibleFactory("QSlider", &slider), nullptr);
	EXPECT_EQ(VolumeAccessibleFactory("SliderIgnoreScroll", &slider), nullptr);
}
