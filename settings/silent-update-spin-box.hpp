#pragma once

#include <QSpinBox>

// A spin box the engine can update without the update counting as the user's edit.
class SilentUpdateSpinBox : public QSpinBox {
	Q_OBJECT

public:
	using QSpinBox::QSpinBox;

public slots:
	void setValueSilently(int val);
};
