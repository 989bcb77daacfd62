#pragma once

#include "source-dialogs/source-toolbar.hpp"

class QComboBox;

// A toolbar whose one combo box picks the value of one list property of the source.
class ComboSelectToolbar : public SourceToolbar {
	Q_OBJECT

public:
	ComboSelectToolbar(QWidget *parent, VYNSource source);

	// Fills the combo box from the list property and selects the source's value.
	virtual void FillDeviceCombo();

	QComboBox *Combo() const { return device; }

protected:
	QComboBox *device;
	const char *propName = "";
	bool isInt = false;
};
