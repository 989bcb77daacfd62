#include "widgets/mute-check-box.hpp"

MuteCheckBox::MuteCheckBox(QWidget *parent) : QCheckBox(parent)
{
	setTristate(true);
}

void MuteCheckBox::nextCheckState()
{
	// Partially checked (unassigned) is only ever set by the strip.
	setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
