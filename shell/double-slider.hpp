#pragma once

#include "shell/slider-ignore-scroll.hpp"

// A slider over doubles: the integer positions stand for steps from the minimum.
class DoubleSlider : public SliderIgnoreScroll {
	Q_OBJECT

public:
	explicit DoubleSlider(QWidget *parent = nullptr);

	void SetDoubleConstraints(double newMin, double newMax, double newStep, double val);

signals:
	void doubleValChanged(double val);

public slots:
	void setDoubleVal(double val);

private:
	double minVal = 0.0;
	double maxVal = 1.0;
	double minStep = 1.0;
};
