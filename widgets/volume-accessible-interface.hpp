#pragma once

#include <QAccessibleWidget>

// What screen readers hear of a mixer volume slider: a slider whose value is its level.
class VolumeAccessibleInterface : public QAccessibleWidget {
public:
	explicit VolumeAccessibleInterface(QWidget *widget);

	QAccessible::Role role() const override;
	QString text(QAccessible::Text type) const override;

	// "-inf dB" below -96 dB, else the level with one decimal.
	static QString LevelText(float db);
};
