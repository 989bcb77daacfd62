/*
 * Fills the device list only when binding the window property succeeds.
 */
#include "source-dialogs/application-audio-capture-toolbar.hpp"

void ApplicationAudioCaptureToolbar::FillDeviceCombo()
{
	if (BindProperty("win-audiograb", "Window", "window", false, false))
		ComboSelectToolbar::FillDeviceCombo();
}
