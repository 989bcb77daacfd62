#pragma once

#include <QSlider>

// A slider that leaves wheel turns to its scroll area unless it has keyboard focus.
class SliderIgnoreScroll : public QSlider {
	Q_OBJECT

public:
	explicit SliderIgnoreScroll(QWidget *parent = nullptr);
	SliderIgnoreScroll(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
	void wheelEvent(QWheelEvent *event) override;
};
