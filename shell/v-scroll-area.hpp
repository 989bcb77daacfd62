#pragma once

#include <QScrollArea>

// A scroll area whose content is never wider than the viewport, so it scrolls only vertically.
class VScrollArea : public QScrollArea {
	Q_OBJECT

public:
	explicit VScrollArea(QWidget *parent = nullptr) : QScrollArea(parent) {}

protected:
	void resizeEvent(QResizeEvent *event) override;
};
