#pragma once

#include <QSlider>

// A slider whose double click means "back to the centre" instead of the base handling.
class BalanceSlider : public QSlider {
	Q_OBJECT

public:
	explicit BalanceSlider(QWidget *parent = nullptr);

signals:
	void doubleClicked();

protected:
	void mouseDoubleClickEvent(QMouseEvent *event) override;
};
