#pragma once

#include <QCheckBox>

// A check box the engine can update without the update counting as the user's edit.
class SilentUpdateCheckBox : public QCheckBox {
	Q_OBJECT

public:
	using QCheckBox::QCheckBox;

public slots:
	void setCheckedSilently(bool checked);
};
