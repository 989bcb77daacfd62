#pragma once

#include "shell/slider-ignore-scroll.hpp"

// A slider that moves only when its handle is dragged; a click on the groove does nothing.
class SliderIgnoreClick : public SliderIgnoreScroll {
	Q_OBJECT

public:
	using SliderIgnoreScroll::SliderIgnoreScroll;

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;

private:
	bool dragging = false;
};
