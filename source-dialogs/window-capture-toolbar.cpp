/*
 * Fills the window list once BindProperty has accepted the property.
 */
#include "source-dialogs/window-capture-toolbar.hpp"

void WindowCaptureToolbar::FillDeviceCombo()
{
	if (BindProperty("mac-grab", "WindowUtils.Window", "window", true, true))
		ComboSelectToolbar::FillDeviceCombo();
}
