#pragma once

#include "source-dialogs/combo-select-toolbar.hpp"

// Picks the device of an audio capture.
class AudioCaptureToolbar : public ComboSelectToolbar {
	Q_OBJECT

public:
	using ComboSelectToolbar::ComboSelectToolbar;

	void FillDeviceCombo() override;
};
