#include "widgets/volume-accessible-interface.hpp"

VolumeAccessibleInterface::VolumeAccessibleInterface(QWidget *widget) : QAccessibleWidget(widget) {}

QAccessible::Role VolumeAccessibleInterface::role() const
{
	return QAccessible::Slider;
}

QString VolumeAccessibleInterface::text(QAccessible::Text type) const
{
	return QAccessibleWidget::text(type);
}

QString VolumeAccessibleInterface::LevelText(float db)
{
	if (db < -96.0f)
		return QStringLiteral("-inf dB");
	return QString::number(db, 'f', 1) + QStringLiteral(" dB");
}
