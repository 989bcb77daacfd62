/*
 * Overrides one style hint so that sliders treat left and middle clicks as absolute positioning;
 * other hints go to the base style.
 */
#include "slider-absolute-set-style.hpp"

SliderAbsoluteSetStyle::SliderAbsoluteSetStyle(QStyle *baseStyle) : QProxyStyle(baseStyle) {}

int SliderAbsoluteSetStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
				      QStyleHintReturn *returnData) const
{
	if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
		return Qt::LeftButton | Qt::MiddleButton;
	return QProxyStyle::styleHint(hint, option, widget, returnData);
}
