#pragma once

#include <QProxyStyle>

// Makes a click on a slider's groove jump to the clicked position, with the left or middle button.
class SliderAbsoluteSetStyle : public QProxyStyle {
public:
	// Takes ownership of baseStyle; none means the application's style.
	explicit SliderAbsoluteSetStyle(QStyle *baseStyle = nullptr);

	int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
		      QStyleHintReturn *returnData = nullptr) const override;
};
