#pragma once

#include <QProxyStyle>

// The application-wide style: combo boxes ignore the wheel and use native pop-ups.
class VYNProxyStyle : public QProxyStyle {
public:
	VYNProxyStyle() = default;
	~VYNProxyStyle() override;

	int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
		      QStyleHintReturn *returnData = nullptr) const override;
};

// The context bar's style: disabled icons are drawn in shades of the disabled window colour.
class VYNContextBarProxyStyle : public VYNProxyStyle {
public:
	VYNContextBarProxyStyle() = default;
	~VYNContextBarProxyStyle() override;

	QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap &pixmap,
				    const QStyleOption *option) const override;
};
