#pragma once

#include "shell/slider-ignore-scroll.hpp"

// The media controls' seek slider: clicks jump, the hovered position is reported, and neither
// the wheel nor Up/Down move it.
class MediaSlider : public SliderIgnoreScroll {
	Q_OBJECT

public:
	explicit MediaSlider(QWidget *parent = nullptr);

signals:
	void mediaSliderHovered(int value);

protected:
	bool eventFilter(QObject *obj, QEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
};
