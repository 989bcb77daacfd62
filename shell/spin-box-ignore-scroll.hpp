#pragma once

#include <QSpinBox>

// A spin box that leaves wheel turns to its scroll area unless it has keyboard focus.
class SpinBoxIgnoreScroll : public QSpinBox {
	Q_OBJECT

public:
	explicit SpinBoxIgnoreScroll(QWidget *parent = nullptr);

protected:
	void wheelEvent(QWheelEvent *event) override;
};
