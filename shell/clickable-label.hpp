/*
 * Emits clicked as soon as any mouse button goes down, without waiting for its release.
 */
#pragma once

#include <QLabel>
#include <QMouseEvent>

class ClickableLabel : public QLabel {
	Q_OBJECT

public:
	using QLabel::QLabel;

signals:
	void clicked();

protected:
	void mousePressEvent(QMouseEvent *event) override
	{
		emit clicked();
		event->accept();
	}
};
