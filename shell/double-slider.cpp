/*
 * Converts between doubles and slider positions; the step must not be 0, since both directions
 * divide by it.
 */
#include "double-slider.hpp"

#include <cmath>

DoubleSlider::DoubleSlider(QWidget *parent) : SliderIgnoreScroll(parent)
{
	// With minimum 0.5 and step 0.25, position 3 gives 0.25 * (2 + 3) = 1.25.
	connect(this, &DoubleSlider::valueChanged, this,
		[this](int pos) { emit doubleValChanged(minStep * (minVal / minStep + pos)); });
}

void DoubleSlider::SetDoubleConstraints(double newMin, double newMax, double newStep, double val)
{
	minVal = newMin;
	maxVal = newMax;
	minStep = newStep;

	setMinimum(0);
	setMaximum(int((maxVal - minVal) / minStep));
	setSingleStep(1);
	setDoubleVal(val);
}

void DoubleSlider::setDoubleVal(double val)
{
	setValue(int(std::lround((val - minVal) / minStep)));
}
