/*
 * Fills the combo with displays once the required module is found.
 */
#include "source-dialogs/display-capture-toolbar.hpp"

void DisplayCaptureToolbar::FillDeviceCombo()
{
	if (BindProperty("mac-grab", "DisplayCapture.Display", "display_uuid", false, true))
		ComboSelectToolbar::FillDeviceCombo();
}
