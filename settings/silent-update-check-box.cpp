/*
 * Sets the state with signals blocked, then restores the earlier blocking.
 */
#include "settings/silent-update-check-box.hpp"

void SilentUpdateCheckBox::setCheckedSilently(bool checked)
{
	const bool wasBlocked = blockSignals(true);
	setChecked(checked);
	blockSignals(wasBlocked);
}
