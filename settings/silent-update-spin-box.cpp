/*
 * Sets the value with signals blocked, then restores the earlier blocking.
 */
#include "settings/silent-update-spin-box.hpp"

void SilentUpdateSpinBox::setValueSilently(int val)
{
	const bool wasBlocked = blockSignals(true);
	setValue(val);
	blockSignals(wasBlocked);
}
