#pragma once

#include <QScrollArea>

// A scroll area whose content is never taller than the viewport, so it scrolls only horizontally.
class HScrollArea : public QScrollArea {
	Q_OBJECT

public:
	explicit HScrollArea(QWidget *parent = nullptr) : QScrollArea(parent) {}

protected:
	void resizeEvent(QResizeEvent *event) override;
};
