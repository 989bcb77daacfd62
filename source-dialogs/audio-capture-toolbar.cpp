/*
 * Fills the device list only when binding the device property succeeds.
 */
#include "source-dialogs/audio-capture-toolbar.hpp"

void AudioCaptureToolbar::FillDeviceCombo()
{
	if (BindProperty("mac-grab", "CoreAudio.Device", "device_id", false, true))
		ComboSelectToolbar::FillDeviceCombo();
}
