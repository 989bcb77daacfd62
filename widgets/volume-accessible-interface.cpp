/*
 * Reports a volume slider to assistive tools with its fader's level in decibels as the spoken
 * value.
 */
#include "widgets/volume-accessible-interface.hpp"

#include "widgets/volume-slider.hpp"

#include <vyn-audio-controls.h>

VolumeAccessibleInterface::VolumeAccessibleInterface(QWidget *widget) : QAccessibleWidget(widget) {}

QAccessible::Role VolumeAccessibleInterface::role() const
{
	return QAccessible::Slider;
}

QString VolumeAccessibleInterface::text(QAccessible::Text type) const
{
	auto *slider = qobject_cast<VolumeSlider *>(widget());
	// A hidden slider, a widget of another class and text kinds other than the value get the base
	// class's answer.
	if (type == QAccessible::Value && slider && slider->isVisible())
		return LevelText(vyn_fader_get_db(slider->fad));
	return QAccessibleWidget::text(type);
}

QString VolumeAccessibleInterface::LevelText(float db)
{
	if (db < -96.0f)
		return QStringLiteral("-inf dB");
	return QString::number(db, 'f', 1) + QStringLiteral(" dB");
}
