#pragma once

#include <QCheckBox>

// A mixer strip's three-state mute box: a click mutes unless the source is muted.
class MuteCheckBox : public QCheckBox {
	Q_OBJECT

public:
	explicit MuteCheckBox(QWidget *parent = nullptr);

protected:
	void nextCheckState() override;
};
